/*
 * Edits the rows of table TestGases through a SqlGridModel in manual-submit mode. A list tab shows
 * all rows, while a details tab and twelve sensor tabs show the current row through one
 * QDataWidgetMapper. Selecting a row in the list moves the mapper, and the mapper writes widget
 * edits into the model. Nothing reaches the database until post() submits every pending change in
 * one transaction. Column names are built from four stems followed by a sensor number from 1 to
 * 12, and the same names drive labels, mappings and edit object names.
 */
#include "TfrmTestgase.h"

#include <DataGrid.h>
#include <PreparedSaves.h>
#include <TfrmDatenModul.h>
#include <UnsureWrite.h>

#include <QDataWidgetMapper>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Tab caption, and the unit shown beside the numeric fields, for one sensor kind.
struct Kind {
    const char* caption;
    const char* unit;
};
// Entry 0 is empty so the table is indexed by sensor number 1 to 12 directly.
const Kind kKinds[13] = {{"", ""},
                         {QT_TRANSLATE_NOOP("TfrmTestgase", "CH4-Sensor 1000 ppm"), "ppm"},
                         {QT_TRANSLATE_NOOP("TfrmTestgase", "CH4-Sensor UEG"), "% UEG"},
                         {QT_TRANSLATE_NOOP("TfrmTestgase", "CH4-Sensor 100%"), "% Vol."},
                         {QT_TRANSLATE_NOOP("TfrmTestgase", "5% CO2-Sensor"), "% Vol."},
                         {QT_TRANSLATE_NOOP("TfrmTestgase", ">5% CO2-Sensor"), "% Vol."},
                         {QT_TRANSLATE_NOOP("TfrmTestgase", "CO-Sensor"), "ppm"},
                         {QT_TRANSLATE_NOOP("TfrmTestgase", "H2S-Sensor"), "ppm"},
                         {QT_TRANSLATE_NOOP("TfrmTestgase", "O2-Sensor"), "% Vol."},
                         {QT_TRANSLATE_NOOP("TfrmTestgase", "CH4-Sensor 10 ppm"), "ppm"},
                         {QT_TRANSLATE_NOOP("TfrmTestgase", "Propan-Sensor 1000 ppm"), "ppm"},
                         {QT_TRANSLATE_NOOP("TfrmTestgase", "Propan-Sensor UEG"), "% UEG"},
                         {QT_TRANSLATE_NOOP("TfrmTestgase", "Propan-Sensor 100%"), "% Vol."}};
// Each stem followed by a sensor number is a column name, e.g. "Concentration3".
const char* const kStems[4] = {"GasSensor", "Concentration", "Tolerance_Value_min", "Tolerance_Value_max"};

} // namespace

TfrmTestgase::TfrmTestgase(TfrmDatenModul& dm, QWidget* parent, ReadoutUi* ui)
    : QDialog(parent), m_dm(dm), m_ui(ui ? ui : &ReadoutUi::standard()) {
    setObjectName(QStringLiteral("frmTestgase"));
    setWindowTitle(tr("Vortan Testgase"));
    model = new SqlGridModel(this, dm.UniConnection1());
    model->setTable(QStringLiteral("TestGases"));
    model->setFieldTypes(dm.tableFields(QStringLiteral("TestGases")));
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    QHash<QString, QString> labels{{QStringLiteral("Name"), tr("Name")}};
    const QString titles[4] = {tr("Gassensor"), tr("Konzentration"), tr("Toleranz Messwert min"),
                               tr("Toleranz Messwert max")};
    // Builds 48 labels, e.g. column "Tolerance_Value_max12" shows as "Toleranz Messwert max 12".
    for (int n = 1; n <= 12; ++n)
        for (int k = 0; k < 4; ++k)
            labels.insert(QLatin1String(kStems[k]) + QString::number(n),
                          titles[k] + QLatin1Char(' ') + QString::number(n));
    model->setDisplayLabels(labels);
    model->select();

    auto* layout = new QVBoxLayout(this);
    auto* nav = new QHBoxLayout;
    BtAppend = new QPushButton(tr("Neu"), this);
    BtDelete = new QPushButton(tr("Löschen"), this);
    BtPost = new QPushButton(tr("Speichern"), this);
    BtCancel = new QPushButton(tr("Abbrechen"), this);
    for (QPushButton* b : {BtAppend, BtDelete, BtPost, BtCancel})
        nav->addWidget(b);
    DBTextName = new QLabel(this);
    nav->addWidget(DBTextName, 1);
    layout->addLayout(nav);

    PageControl1 = new QTabWidget(this);
    DBGrid1 = new QTableView(PageControl1);
    DBGrid1->setModel(model);
    DBGrid1->hideColumn(model->record().indexOf(QStringLiteral("ID")));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Columns as wide as their titles and values; the list scrolls sideways.
    DBGrid1->resizeColumnsToContents();
    PageControl1->addTab(DBGrid1, tr("Liste"));
    auto* details = new QWidget(PageControl1);
    auto* detailsForm = new QFormLayout(details);
    EditName = new QLineEdit(details);
    detailsForm->addRow(tr("Name"), EditName);
    PageControl1->addTab(details, tr("Details"));

    mapper = new QDataWidgetMapper(this);
    mapper->setModel(model);
    // AutoSubmit writes an edit into the model when its widget loses focus; with OnManualSubmit it
    // is still only cached there.
    mapper->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);
    mapper->addMapping(EditName, model->record().indexOf(QStringLiteral("Name")));
    // The label shows the name through its text property and cannot change it.
    mapper->addMapping(DBTextName, model->record().indexOf(QStringLiteral("Name")), "text");
    const QString fieldLabels[4] = {tr("Gas Bezeichnung"), tr("Konzentration"), tr("Toleranz Messwert min:"),
                                    tr("Toleranz Messwert max:")};
    for (int n = 1; n <= 12; ++n) {
        auto* page = new QWidget(PageControl1);
        auto* form = new QFormLayout(page);
        for (int k = 0; k < 4; ++k) {
            auto* edit = new QLineEdit(page);
            edit->setObjectName(QLatin1String(kStems[k]) + QString::number(n));
            // Row 0 of Edits stays null because sensor numbers start at 1.
            Edits[n][k] = edit;
            QWidget* field = edit;
            // The concentration and both tolerances get the kind's unit beside them; the gas name
            // does not.
            if (k > 0) {
                field = new QWidget(page);
                auto* row = new QHBoxLayout(field);
                row->setContentsMargins(0, 0, 0, 0);
                row->addWidget(edit);
                row->addWidget(new QLabel(QString::fromUtf8(kKinds[n].unit), field));
            }
            form->addRow(fieldLabels[k], field);
            mapper->addMapping(edit, model->record().indexOf(QLatin1String(kStems[k]) + QString::number(n)));
        }
        // tr finds the caption because QT_TRANSLATE_NOOP marked it under this class's context.
        PageControl1->addTab(page, tr(kKinds[n].caption));
    }
    layout->addWidget(PageControl1);
    resize(700, 500);

    connect(BtAppend, &QPushButton::clicked, this, &TfrmTestgase::SMDBNavigator1AppendRecord);
    connect(BtDelete, &QPushButton::clicked, this, &TfrmTestgase::deleteRecord);
    connect(BtPost, &QPushButton::clicked, this, &TfrmTestgase::post);
    connect(BtCancel, &QPushButton::clicked, this, &TfrmTestgase::cancel);
    // Only a valid index moves the mapper, so a cleared selection keeps the shown row.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    mapper->setCurrentIndex(current.row());
            });
    if (model->rowCount() > 0)
        setCurrentRow(0);
}

int TfrmTestgase::currentRow() const {
    // Gives -1 when no row is current.
    return mapper->currentIndex();
}

void TfrmTestgase::setCurrentRow(int row) {
    mapper->setCurrentIndex(row);
    // The grid's current index lands on the Name column; its row change also reaches the mapper
    // through currentRowChanged with the same row.
    DBGrid1->setCurrentIndex(model->index(row, model->record().indexOf(QStringLiteral("Name"))));
}

void TfrmTestgase::SMDBNavigator1AppendRecord() {
    // Pending widget edits go into the model before the new row is added; the new row exists only
    // in the model until post().
    mapper->submit();
    // Tab 1 is Details, where the name is entered.
    PageControl1->setCurrentIndex(1);
    const int row = model->rowCount();
    model->insertRow(row);
    setCurrentRow(row);
    EditName->setFocus();
}

bool TfrmTestgase::post() {
    mapper->submit();
    QSqlDatabase db = m_dm.UniConnection1();
    const int row = currentRow();
    // submitAll and commit run inside one transaction, so either every pending change is stored or
    // none is.
    db.transaction();
    if (!model->submitAll()) {
        const QString error = model->lastError().text();
        db.rollback();
        // Three kinds of failure are told apart: a lock refusal gets the lock text, a missing row
        // gets its plain error text, and anything else gets the error dialog.
        if (PreparedSaves::isLockRefusal(model->lastError().nativeErrorCode(), error))
            m_ui->showMessage(PreparedSaves::lockedText(db));
        else if (UnsureWrite::isRowNotFound(model->lastError()))
            m_ui->showMessage(error);
        else
            m_ui->showError(QStringLiteral("EDatabaseError"), error);
        return false;
    }
    if (!db.commit()) {
        if (PreparedSaves::isLockRefusal(db.lastError().nativeErrorCode(), db.lastError().text()))
            m_ui->showMessage(PreparedSaves::lockedText(db));
        else
            m_ui->showError(QStringLiteral("EDatabaseError"), db.lastError().text());
        // After a failed commit, the model reloads from the database.
        model->select();
        return false;
    }
    // Keeps the position within range, e.g. deleting row 4 of 5 leaves 4 rows and row 3 current.
    if (model->rowCount() > 0)
        setCurrentRow(std::clamp(row, 0, model->rowCount() - 1));
    return true;
}

void TfrmTestgase::cancel() {
    const int row = currentRow();
    // Drops all unsubmitted changes, appended rows included, e.g. reverting a new row 5 of 6
    // leaves row 4 current.
    model->revertAll();
    if (model->rowCount() > 0)
        setCurrentRow(std::clamp(row, 0, model->rowCount() - 1));
}

void TfrmTestgase::deleteRecord() {
    const int row = currentRow();
    if (row < 0)
        return;
    model->removeRow(row);
    // Stored at once: post submits the removal together with any other pending edits.
    post();
}
