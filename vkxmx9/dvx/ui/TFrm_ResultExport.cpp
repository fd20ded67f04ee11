/*
 * Builds an in-memory table of DVX results for one measuring menu and shows it in a grid through
 * MemTableModel. The menu list is loaded from the database on each show. Choosing a menu rebuilds
 * VTResults through DvxResultPivot::build, and the export button hands that table to ExportWizard.
 * Database errors are reported through WindowUi and leave the dialog usable, with whatever the
 * table then holds.
 */
#include "TFrm_ResultExport.h"

#include "AppFolders.h"
#include "DatabaseError.h"
#include "DvxResultPivot.h"
#include "ExportWizard.h"
#include "MemTableModel.h"
#include "TFrmDVX_Datenmodul.h"
#include "WindowUi.h"

#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

TFrm_ResultExport::TFrm_ResultExport(TFrmDVX_Datenmodul& dm, WindowUi* ui, QWidget* parent)
    : QDialog(parent), VTResults(QStringLiteral("VTResults")), m_dm(dm), m_ui(ui) {
    setWindowTitle(tr("Ergebnisse exportieren"));
    resize(635, 300);
    auto* top = new QWidget(this);
    top->setFixedHeight(100);
    auto* bar = new QHBoxLayout(top);
    ComboBox1 = new QComboBox(top);
    ComboBox1->setMinimumWidth(250);
    Button1 = new QPushButton(tr("Export"), top);
    bar->addWidget(ComboBox1);
    bar->addWidget(Button1);
    bar->addStretch();
    SMDBGrid1 = new QTableView(this);
    SMDBGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    SMDBGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SMDBGrid1->verticalHeader()->setDefaultSectionSize(24);
    m_model = new MemTableModel(VTResults, this);
    SMDBGrid1->setModel(m_model);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(top);
    layout->addWidget(SMDBGrid1, 1);
    // FormShow blocks this signal while it fills the list, so the table is built only once per
    // show.
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

TFrm_ResultExport::~TFrm_ResultExport() {
    // Members such as VTResults are destroyed before the QDialog base deletes the grid and model.
    // Detaching the model first stops the grid from reading a table that is being destroyed.
    SMDBGrid1->setModel(nullptr);
}

WindowUi& TFrm_ResultExport::ui() const {
    // Without a WindowUi passed in, messages go to the application-wide instance.
    return m_ui ? *m_ui : QtWindowUi::instance();
}

void TFrm_ResultExport::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Runs on every show event, so the menus and table are reloaded each time the dialog appears.
    FormShow();
}

void TFrm_ResultExport::FormShow() {
    // Without the blocker, clear and setCurrentIndex would each trigger ComboBox1Change and build
    // the table again.
    const QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
    try {
        // Each item carries the menu's id as its data, which RefreshDateset passes to build.
        for (const auto& [id, name] : DvxResultPivot::menus(m_dm.connection()))
            ComboBox1->addItem(name, id);
    } catch (const DatabaseError& e) {
        ui().showException(e.className(), e.message());
    }
    // With no menus nothing is selected, and RefreshDateset builds with -1.
    ComboBox1->setCurrentIndex(ComboBox1->count() ? 0 : -1);
    RefreshDateset();
}

void TFrm_ResultExport::ComboBox1Change() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    RefreshDateset();
    QGuiApplication::restoreOverrideCursor();
}

void TFrm_ResultExport::RefreshDateset() {
    try {
        // Without a menu the table keeps only its fixed columns.
        DvxResultPivot::build(m_dm.connection(),
                              ComboBox1->currentIndex() < 0 ? -1 : ComboBox1->currentData().toInt(),
                              VTResults);
    } catch (const DatabaseError& e) {
        ui().showException(e.className(), e.message());
    }
    // The fixed columns keep their names in the exported files; the list titles them in the shown language.
    const QString titles[] = {tr("ID"),        tr("Start Zeit"), tr("Start Datum"), tr("End Zeit"),
                              tr("End Datum"), tr("Prüfung"),    tr("Gerätename"),  tr("Serienummer")};
    const QStringList& fixed = DvxResultPivot::fixedColumns();
    // Fixed columns beyond the eight titles keep their own names. A column missing from the built
    // table (fieldIndex -1) is skipped.
    for (int i = 0; i < fixed.size() && i < int(std::size(titles)); ++i)
        if (const int field = VTResults.fieldIndex(fixed[i]); field >= 0)
            VTResults.setDisplayLabel(field, titles[i]);
}

void TFrm_ResultExport::Button1Click() {
    ExportSpecification preset = DvxResultPivot::exportSpecification();
    // The settings folder: the program folder is not writable once the program is installed.
    preset.targetFile = QDir(AppFolders::settingsFolder()).filePath(QStringLiteral("Exportfile"));
    // The wizard keeps saved specifications in the settings folder under the key "DVX" and runs
    // modally on the current table.
    ExportWizard wizard(VTResults, ui(), AppFolders::settingsFolder(), QStringLiteral("DVX"), preset, this);
    wizard.exec();
}
