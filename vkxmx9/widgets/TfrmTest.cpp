/*
 * Shows one table at a time in a grid. The combo box lists the fixed database components plus any
 * in-memory tables handed in; choosing one either shows the caller's model as it is or builds a
 * RawTableModel on the SQL table, which this window owns and deletes on the next switch. The
 * navigator buttons map by index to moving, inserting, deleting, posting, cancelling and
 * refreshing, the last three only for SQL models. While Data is shown, a connection on the grid's
 * row changes reads IntIncNo into CurrentDataRow and calls LoadMessTable; it is dropped on every
 * switch and on close.
 */
#include "TfrmTest.h"

#include "DataGrid.h"
#include "DatabaseError.h"
#include "ExportWizard.h"
#include "FieldTypes.h"
#include "MemTable.h"
#include "MemTableModel.h"
#include "ReadoutTables.h"
#include "RecordCopy.h"
#include "TfrmDatenModul.h"
#include "WindowUi.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlRecord>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace {

// Database tables of the data module by component name.
const std::array<const char*, 9> DatabaseComponents = {
    "Adressen", "Daten", "Design", "Dokumente", "DropList", "Firma", "Reports", "Testgase", "VersionMX9"};

// A database table for raw editing: blob columns show their size and are not edited as text. Values show as
// stored; the columns' declared types go only to the export, which writes dates and numbers as such.
class RawTableModel : public SqlGridModel {
public:
    // blobColumns holds column indexes; fields gives each column's declared type, looked up by
    // name.
    RawTableModel(QObject* parent, const QSqlDatabase& db, QList<int> blobColumns, QList<TableField> fields)
        : SqlGridModel(parent, db), m_blobColumns(std::move(blobColumns)), m_fields(std::move(fields)) {}

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // The FieldType role on a horizontal header answers the declared type matched by name
        // ignoring case; an unknown name gives an invalid QVariant instead of the base header.
        if (orientation == Qt::Horizontal && role == GridRoles::FieldType) {
            const QString name = record().fieldName(section);
            for (const TableField& f : m_fields)
                if (f.name.compare(name, Qt::CaseInsensitive) == 0)
                    return int(f.type);
            return {};
        }
        return SqlGridModel::headerData(section, orientation, role);
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (index.isValid() && m_blobColumns.contains(index.column()) &&
            (role == Qt::DisplayRole || role == Qt::EditRole)) {
            // Both roles give the binaryCellText of the stored value, so blob cells never show or
            // edit raw bytes.
            return binaryCellText(SqlGridModel::data(index, Qt::EditRole));
        }
        return SqlGridModel::data(index, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = SqlGridModel::flags(index);
        // Blob cells are read-only, to match their text-only display.
        if (m_blobColumns.contains(index.column()))
            f &= ~Qt::ItemIsEditable;
        return f;
    }

private:
    QList<int> m_blobColumns;
    QList<TableField> m_fields;
};

bool isMeasuredDataTable(const QString& name) {
    // Exactly "Messdaten0" to "Messdaten4": ten characters with a last digit 0..4; "Messdaten5" or
    // "Messdaten10" fail.
    return name.size() == 10 && name.startsWith(QLatin1String("Messdaten")) && name[9] >= u'0' &&
           name[9] <= u'4';
}

} // namespace

TfrmTest::TfrmTest(TfrmDatenModul& dm, WindowUi* ui, QWidget* parent) : QDialog(parent), m_dm(dm), m_ui(ui) {
    setObjectName(QStringLiteral("frmTest"));
    setWindowTitle(tr("Test"));
    auto* panel = new QWidget(this);
    auto* top = new QHBoxLayout(panel);
    top->addWidget(new QLabel(tr("Tabellen"), panel));
    DBNavigator1 = new QWidget(panel);
    auto* nav = new QHBoxLayout(DBNavigator1);
    nav->setContentsMargins(0, 0, 0, 0);
    const std::array<const char*, 9> navTexts = {"|<", "<",      ">",      ">|",    "+",
                                                 "-",  "\u2713", "\u2717", "\u21bb"};
    // The index of each text is the action number navigate switches on: 0..3 move, 4 inserts, 5
    // deletes, 6 posts, 7 cancels, 8 refreshes.
    for (int i = 0; i < static_cast<int>(navTexts.size()); ++i) {
        auto* b = new QPushButton(QString::fromUtf8(navTexts[static_cast<std::size_t>(i)]), DBNavigator1);
        b->setMaximumWidth(36);
        connect(b, &QPushButton::clicked, this, [this, i] { navigate(i); });
        nav->addWidget(b);
    }
    ComboBox1 = new QComboBox(panel);
    Button1 = new QPushButton(tr("Export"), panel);
    top->addWidget(DBNavigator1);
    top->addWidget(ComboBox1, 1);
    top->addWidget(Button1);
    DBGrid1 = new QTableView(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(panel);
    layout->addWidget(DBGrid1, 1);
    resize(900, 600);

    // activated fires only on a user's choice, so filling the box here or in later refills
    // switches no table.
    refillNames();
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    Button1->setEnabled(false);
}

void TfrmTest::refillNames() {
    QStringList names;
    for (const char* n : DatabaseComponents)
        names << QLatin1String(n);
    // Memory tables follow the fixed components in key order; null entries and Messungen are not
    // listed.
    for (auto it = m_memoryTables.cbegin(); it != m_memoryTables.cend(); ++it)
        if (it.key() != QLatin1String("Messungen") && it.value())
            names << it.key();
    // The chosen name is kept across refills; when it is no longer listed, setCurrentText changes
    // nothing and the first entry stays current.
    const QString current = ComboBox1->currentText();
    ComboBox1->clear();
    ComboBox1->addItems(names);
    ComboBox1->setCurrentText(current);
}

void TfrmTest::setMemoryTables(const QMap<QString, QAbstractItemModel*>& tables) {
    m_memoryTables = tables;
    // The map is stored before refillNames, which reads it.
    m_memoryTables.remove(QStringLiteral("Messungen"));
    refillNames();
}

void TfrmTest::setReadoutTables(ReadoutTables& tables) {
    QMap<QString, QAbstractItemModel*> models;
    for (int i = 0; i < 5; ++i) {
        MemTable& t = tables.Messdaten(i);
        // Keys are the tables' own names, which isMeasuredDataTable recognises when one of them is
        // chosen.
        models.insert(t.name(), new MemTableModel(t, this));
    }
    setMemoryTables(models);
    // tables is captured by reference and must outlive the window's use of LoadMessTable. Failures
    // are shown rather than thrown, because the call comes from selection and combo handlers.
    LoadMessTable = [this, &tables](qlonglong intIncNo) {
        try {
            tables.LoadMessTable(m_dm, intIncNo);
        } catch (const std::exception& e) {
            WindowUi& answer = m_ui ? *m_ui : static_cast<WindowUi&>(QtWindowUi::instance());
            answer.showMessage(QString::fromUtf8(e.what()));
        }
    };
}

void TfrmTest::setTable(const QString& componentName) {
    ComboBox1->setCurrentText(componentName);
    ComboBox1Change();
}

void TfrmTest::detachAfterScroll() {
    if (m_afterScroll)
        disconnect(m_afterScroll);
    // Reset so that later calls are no-ops.
    m_afterScroll = {};
}

void TfrmTest::showModel(QAbstractItemModel* model) {
    // setModel does not delete the selection model it replaces, so it is deleted here; the
    // row-change connection to it is dropped beforehand by ComboBox1Change.
    QItemSelectionModel* oldSelection = DBGrid1->selectionModel();
    DBGrid1->setModel(model);
    delete oldSelection;
    // Every column shows its whole name; values widen a column up to a limit (long texts and blobs).
    if (model) {
        // Example: a header hint of 80 and values needing 450 give max(80, min(450, 300)) = 300;
        // values needing 40 leave 80.
        constexpr int kWidestByValues = 300;
        QHeaderView* header = DBGrid1->horizontalHeader();
        const QAbstractItemView& view = *DBGrid1;
        for (int c = 0; c < model->columnCount(); ++c)
            header->resizeSection(c, std::max(header->sectionSizeHint(c),
                                              std::min(view.sizeHintForColumn(c), kWidestByValues)));
    }
    // m_model is a QPointer, so it turns null if a caller-owned model is destroyed.
    m_model = model;
    Button1->setEnabled(model != nullptr);
}

void TfrmTest::ComboBox1Change() {
    const QString name = ComboBox1->currentText();
    if (name.isEmpty())
        return;
    detachAfterScroll();
    // The previous owned model is deleted only at the end, after the grid holds the new one, so
    // the view never points at a deleted model.
    QAbstractItemModel* old = m_ownedModel;
    m_ownedModel = nullptr;
    m_table = name;

    if (QAbstractItemModel* mem = m_memoryTables.value(name)) {
        showModel(mem);
        // A measured-data table shows the samples of CurrentDataRow, reloaded each time it is
        // chosen.
        if (isMeasuredDataTable(name) && LoadMessTable)
            LoadMessTable(CurrentDataRow);
    } else {
        const QString sqlTable = TfrmDatenModul::tableOfComponent(name);
        QList<int> blobs;
        QList<TableField> fields;
        try {
            fields = m_dm.tableFields(sqlTable);
            // Field i of the list is taken as model column i.
            for (int i = 0; i < fields.size(); ++i)
                if (fields[i].type == TFieldType::ftBlob)
                    blobs << i;
        } catch (const DatabaseError&) {
            // Without the column list every column is shown as it is.
        }
        // The model is kept and shown even when select fails, empty, and is still deleted on the
        // next switch.
        auto* model = new RawTableModel(this, m_dm.UniConnection1(), blobs, fields);
        model->setEditStrategy(QSqlTableModel::OnRowChange);
        model->setTable(sqlTable);
        if (!model->select()) {
            WindowUi& answer = m_ui ? *m_ui : static_cast<WindowUi&>(QtWindowUi::instance());
            answer.showMessage(sqlTable + QStringLiteral(": ") + model->lastError().text().trimmed());
        }
        m_ownedModel = model;
        showModel(model);
        // The connection goes on the new selection model that setModel just made; only table Data
        // follows the current row.
        if (sqlTable == QLatin1String("Data"))
            m_afterScroll = connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                                    [this] { MeinDataChange(); });
    }
    delete old;
}

void TfrmTest::MeinDataChange() {
    auto* model = qobject_cast<QSqlTableModel*>(m_model.data());
    const QModelIndex current = DBGrid1->currentIndex();
    if (!model || !current.isValid())
        return;
    // A missing or null IntIncNo gives 0, since toLongLong of an invalid value is 0.
    CurrentDataRow = model->record(current.row()).value(QStringLiteral("IntIncNo")).toLongLong();
    if (LoadMessTable)
        LoadMessTable(CurrentDataRow);
}

void TfrmTest::Button1Click() {
    if (!m_model)
        return;
    // Rows a lazily loading SQL model has not fetched are loaded first, so the export holds the
    // whole table rather than the first batch.
    while (m_model->canFetchMore({}))
        m_model->fetchMore({});
    WindowUi& answer = m_ui ? *m_ui : static_cast<WindowUi&>(QtWindowUi::instance());
    // The wizard writes what the grid shows; its specifications are kept under the table's name.
    MemTable table(ComboBox1->currentText());
    fillFromGrid(table, *DBGrid1);
    ExportSpecification preset;
    // The proposed target is Export.txt in the ini folder.
    preset.targetFile = QDir(m_dm.IniDateiPfad).filePath(QStringLiteral("Export.txt"));
    // The wizard names the file it wrote.
    ExportWizard wizard(table, answer, m_dm.IniDateiPfad, ComboBox1->currentText(), preset, this);
    wizard.exec();
}

void TfrmTest::navigate(int action) {
    QAbstractItemModel* model = m_model;
    if (!model)
        return;
    auto* sql = qobject_cast<QSqlTableModel*>(model);
    // -1 without a current cell. go ignores any row outside 0..rowCount-1, so "<" on the first row
    // or ">" on the last does nothing.
    const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : -1;
    auto go = [this, model](int r) {
        if (r >= 0 && r < model->rowCount())
            DBGrid1->setCurrentIndex(model->index(r, std::max(0, DBGrid1->currentIndex().column())));
    };
    switch (action) {
    case 0:
        go(0);
        break;
    case 1:
        go(row - 1);
        break;
    case 2:
        go(row + 1);
        break;
    case 3:
        go(model->rowCount() - 1);
        break;
    case 4:
        // Appended at the end; under OnRowChange an SQL row is written when the user leaves it or
        // posts.
        model->insertRow(model->rowCount());
        // A new measurement belongs to the current device kind.
        if (sql && sql->tableName() == QLatin1String("Data")) {
            const TVkxDeviceType* kind = m_dm.Geraet ? m_dm.Geraet->AktGeraeteTyp : nullptr;
            // Type gets the internal name of the data module's current device kind, or an empty
            // string when there is none.
            sql->setData(sql->index(sql->rowCount() - 1, sql->fieldIndex(QStringLiteral("Type"))),
                         kind ? kind->Name_internal() : QString());
        }
        go(model->rowCount() - 1);
        break;
    case 5:
        if (row >= 0)
            deleteRow(row);
        break;
    case 6:
        // Buttons 6..8 do nothing for models that are not QSqlTableModel.
        if (sql && !sql->submitAll()) {
            WindowUi& answer = m_ui ? *m_ui : static_cast<WindowUi&>(QtWindowUi::instance());
            answer.showMessage(sql->lastError().text().trimmed());
        }
        break;
    case 7:
        if (sql)
            sql->revertAll();
        break;
    case 8:
        if (sql)
            sql->select();
        break;
    default:
        break;
    }
}

void TfrmTest::deleteRow(int row) {
    WindowUi& answer = m_ui ? *m_ui : static_cast<WindowUi&>(QtWindowUi::instance());
    auto* sql = qobject_cast<QSqlTableModel*>(m_model.data());
    // Only a Data row counts as a measurement; memory models and other SQL tables take the plain
    // path.
    const bool measurement = sql && sql->tableName() == QLatin1String("Data");
    if (!answer.askDelete(measurement ? tr("Aktuelle Messung und zugehörige Dokumente löschen?")
                                      : tr("Datensatz löschen?")))
        return;
    if (!measurement) {
        if (!m_model->removeRow(row) && sql)
            answer.showMessage(sql->lastError().text().trimmed());
        // The table is read again whether removeRow succeeded or not.
        if (sql)
            sql->select();
        return;
    }
    // A measurement goes with its documents, as everywhere else.
    const QVariant key = sql->record(row).value(QStringLiteral("IntIncNo"));
    if (key.isNull()) {
        // revertRow drops the pending insert from the model only; nothing reaches the database.
        sql->revertRow(row); // not written yet
        return;
    }
    try {
        // The delete goes through deleteMeasurementRows on the data module, not through the model,
        // and the grid is read again afterwards whether it succeeded or not.
        deleteMeasurementRows(m_dm, {key.toLongLong()});
    } catch (const DatabaseError& e) {
        answer.showMessage(TfrmDatenModul::writeFailedMessage(sql->tableName(), e.className(), e.message()));
    }
    sql->select();
}

void TfrmTest::done(int r) {
    // The row-change connection is dropped on both close paths, so no reload runs for a closing
    // window.
    detachAfterScroll();
    QDialog::done(r);
}

void TfrmTest::closeEvent(QCloseEvent* event) {
    detachAfterScroll();
    QDialog::closeEvent(event);
}
