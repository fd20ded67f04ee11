/*
 * Builds the test dialog in code: a bar with a four-button record navigator, the export buttons
 * and a table chooser, above a table view. Choosing a name loads a QSqlTableModel over the DVX
 * database connection or a MemTableModel over a report dataset, and the model shown before is
 * deleted only after the view has the new one. Export copies what the grid shows into a MemTable
 * for the export wizard, and the result export opens as a modal child.
 */
#include "TfrmTestDVX.h"

#include "AppFolders.h"
#include "DbNavigator.h"
#include "ExportWizard.h"
#include "MemTable.h"
#include "MemTableModel.h"
#include "TFrmDVX_Datenmodul.h"
#include "TFrm_ResultExport.h"
#include "WindowUi.h"

#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSqlTableModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The tables of the DVX database, by the names the data module gives them.
const QStringList DatabaseTables = {"Devices",      "Meas",   "Meas_Data",   "Device_Menu", "Meas_Result",
                                    "Resultfields", "Design", "DVX_Reports", "DVX_Charts",  "Version_MX9"};

} // namespace

TfrmTestDVX::TfrmTestDVX(TFrmDVX_Datenmodul& dm, WindowUi* ui, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_ui(ui) {
    setWindowTitle(tr("Test"));
    resize(780, 570);
    // Closing deletes the dialog, and with it the models and windows parented to it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QWidget(this);
    auto* bar = new QHBoxLayout(top);
    DBNavigator1 = new QWidget(top);
    auto* nav = new QHBoxLayout(DBNavigator1);
    nav->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(DBNavigator1);
    Button1 = new QPushButton(tr("Export"), top);
    Label1 = new QLabel(tr("Tabellen"), top);
    ComboBox1 = new QComboBox(top);
    ComboBox1->setMinimumWidth(200);
    buExResults = new QPushButton(tr("Ergebnisse exportieren"), top);
    for (QWidget* w : {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Label1),
                       static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(buExResults)})
        bar->addWidget(w);
    bar->addStretch();
    DBGrid1 = new QTableView(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(top);
    layout->addWidget(DBGrid1, 1);

    // Makes one navigator button; move maps the current row and the last row index to the target
    // row.
    const auto step = [this](DbNavigator::NavButton b, const QString& symbol, auto move) {
        auto* button = new QToolButton(DBNavigator1);
        button->setText(symbol);
        button->setToolTip(DbNavigator::caption(b));
        DBNavigator1->layout()->addWidget(button);
        connect(button, &QToolButton::clicked, this, [this, move] {
            // Nothing to move in a missing or empty model.
            if (!DBGrid1->model() || DBGrid1->model()->rowCount() == 0)
                return;
            const int last = DBGrid1->model()->rowCount() - 1;
            // With no current row (-1), Next gives 0 and Prior gives -2, clamped to 0; with 10
            // rows Last gives 9.
            const int row = std::clamp(move(DBGrid1->currentIndex().row(), last), 0, last);
            DBGrid1->setCurrentIndex(
                DBGrid1->model()->index(row, std::max(0, DBGrid1->currentIndex().column())));
        });
    };
    step(DbNavigator::NavFirst, QStringLiteral("|<"), [](int, int) { return 0; });
    step(DbNavigator::NavPrior, QStringLiteral("<"), [](int r, int) { return r - 1; });
    step(DbNavigator::NavNext, QStringLiteral(">"), [](int r, int) { return r + 1; });
    step(DbNavigator::NavLast, QStringLiteral(">|"), [](int, int last) { return last; });

    ComboBox1->addItems(DatabaseTables);
    // Datasets called "Messungen" by name or by user name are left out of the chooser.
    for (const DvxReportDatasets::Dataset& d : m_dm.MeasDatasets.datasets())
        if (d.name != QLatin1String("Messungen") && d.userName != QLatin1String("Messungen"))
            ComboBox1->addItem(d.name);
    // Nothing is loaded until the user picks; the signal is connected only after this, so this
    // reset does not run ComboBox1Change.
    ComboBox1->setCurrentIndex(-1);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(buExResults, &QPushButton::clicked, this, [this] { buExResultsClick(); });
}

WindowUi& TfrmTestDVX::ui() const {
    return m_ui ? *m_ui : QtWindowUi::instance();
}

void TfrmTestDVX::ComboBox1Change() {
    const QString name = ComboBox1->currentText();
    QAbstractItemModel* old = m_model;
    // A name of the fixed table list wins over a dataset of the same name.
    if (DatabaseTables.contains(name)) {
        auto* model = new QSqlTableModel(this, m_dm.connection());
        model->setTable(name);
        model->select();
        m_model = model;
    } else {
        m_model = nullptr;
        // When several datasets share the name, the last one found is the one shown.
        for (const DvxReportDatasets::Dataset& d : m_dm.MeasDatasets.datasets())
            if (d.name == name)
                m_model = new MemTableModel(*d.table, this);
    }
    DBGrid1->setModel(m_model);
    // Deleted only after setModel, so the view never holds a deleted model; m_model is a QPointer,
    // so old is null if the model is already gone.
    delete old;
}

void TfrmTestDVX::Button1Click() {
    if (!DBGrid1->model())
        return;
    // The wizard writes what the grid shows; specifications are shared with the DVX result export. The
    // target is proposed in the settings folder: the program folder is not writable once installed.
    MemTable table(ComboBox1->currentText());
    // The export works on a copy of the grid's rows, not on the model.
    fillFromGrid(table, *DBGrid1);
    ExportSpecification preset;
    // The proposed target is the table's name inside the settings folder.
    preset.targetFile = QDir(AppFolders::settingsFolder()).filePath(ComboBox1->currentText());
    ExportWizard wizard(table, ui(), AppFolders::settingsFolder(), QStringLiteral("DVX"), preset, this);
    wizard.exec();
}

void TfrmTestDVX::buExResultsClick() {
    // ResultExport is a QPointer, so it reads null once the window has closed and deleted itself.
    ResultExport = new TFrm_ResultExport(m_dm, m_ui, this);
    ResultExport->setAttribute(Qt::WA_DeleteOnClose);
    ResultExport->exec();
}
