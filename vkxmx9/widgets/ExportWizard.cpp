/*
 * Holds the export dialog over a MemTable and the step that fills such a table from a shown list.
 * The dialog shows an ExportSpecification in its controls and builds one back from them. It lists,
 * loads and saves specifications kept as files whose names hold ".EXP-" followed by a key. It
 * exports through MeasuredDataExport to a file, to the clipboard or to an ODBC table. fillFromGrid
 * copies a table view's visible columns and every row, keeping typed values where the list allows.
 * exportList joins the two: it fills a table from the list and runs the dialog over it.
 */
#include "ExportWizard.h"

#include "DisplayText.h"
#include "GridLayout.h"
#include "MemTable.h"
#include "SourceProcess.h"
#include "WindowUi.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using Kind = ExportSpecification::Kind;

// A format's kind with its untranslated name; tr(k.name) in the constructor translates the names
// marked with QT_TRANSLATE_NOOP and returns the others as they are.
struct KindEntry {
    Kind kind;
    const char* name;
};
// This order is the order of the format combo box, whose item data is int(kind), read back by
// every slot that needs the chosen kind.
const KindEntry Kinds[] = {{Kind::Text, QT_TRANSLATE_NOOP("ExportWizard", "Text")},
                           {Kind::Csv, "CSV"},
                           {Kind::Html, "HTML"},
                           {Kind::Xml, "XML"},
                           {Kind::Xlsx, QT_TRANSLATE_NOOP("ExportWizard", "Excel (.xlsx)")},
                           {Kind::Ods, QT_TRANSLATE_NOOP("ExportWizard", "OpenDocument-Tabelle (.ods)")},
                           {Kind::Clipboard, QT_TRANSLATE_NOOP("ExportWizard", "Zwischenablage")},
                           {Kind::Sql, QT_TRANSLATE_NOOP("ExportWizard", "SQL-Skript")},
                           {Kind::Rtf, "RTF"},
                           {Kind::Pdf, "PDF"},
                           {Kind::Dbf, "dBase (.dbf)"},
                           {Kind::Sylk, "SYLK"},
                           {Kind::Dif, "DIF"},
                           {Kind::Ldif, "LDIF"},
                           {Kind::Sav, "SPSS (.sav)"},
                           {Kind::Docx, QT_TRANSLATE_NOOP("ExportWizard", "Word-Tabelle (.docx)")},
                           {Kind::Xls, "XLS (.xls)"},
                           {Kind::Wks, "WKS (.wk1)"},
                           {Kind::Quattro, "Quattro (.wq1)"},
                           {Kind::Odbc, "ODBC"}};

// Each separator's text is the combo item's data, so showSpecification can find a specification's
// separator with findData; the name is what the list shows.
const QList<QPair<QString, const char*>> RecordSeparators = {
    {QStringLiteral("\r\n"), "CR LF"}, {QStringLiteral("\n"), "LF"}, {QStringLiteral("\r"), "CR"}};

// The field separator as typed: "\t" for a tab.
QString shownSeparator(const QString& s) {
    // A real tab shows as the two characters backslash and t, so it can be seen and typed in the
    // edit.
    return s == u"\t" ? QStringLiteral("\\t") : s;
}
QString typedSeparator(const QString& s) {
    // Only the exact two-character text backslash-t becomes a tab; any other text is kept as the
    // separator unchanged.
    return s == u"\\t" ? QStringLiteral("\t") : s;
}

} // namespace

ExportWizard::ExportWizard(const MemTable& table, WindowUi& ui, QString specificationFolder,
                           QString specificationKey, const ExportSpecification& preset, QWidget* parent)
    : QDialog(parent), m_table(table), m_ui(ui), m_folder(std::move(specificationFolder)),
      m_key(std::move(specificationKey)), m_preset(preset) {
    setObjectName(QStringLiteral("SMEWizardDlg1"));
    setWindowTitle(tr("Export"));
    cobSpecification = new QComboBox(this);
    cobKind = new QComboBox(this);
    // The item data is the kind as an int, which cobKind->currentData().toInt() turns back into a
    // Kind.
    for (const KindEntry& k : Kinds)
        cobKind->addItem(tr(k.name), int(k.kind));
    lwColumns = new QListWidget(this);
    buColumnUp = new QPushButton(tr("Nach oben"), this);
    buColumnDown = new QPushButton(tr("Nach unten"), this);
    cbCaptions = new QCheckBox(tr("Spaltenüberschriften"), this);
    // Narrow edits for the one- or few-character settings (separators, currency).
    const auto shortEdit = [this] {
        auto* e = new QLineEdit(this);
        e->setMaximumWidth(60);
        return e;
    };
    edFieldSeparator = shortEdit();
    cobRecordSeparator = new QComboBox(this);
    for (const auto& [separator, name] : RecordSeparators)
        cobRecordSeparator->addItem(QLatin1String(name), separator);
    cobEncoding = new QComboBox(this);
    cobEncoding->addItems(ExportSpecification::encodings());
    edThousands = shortEdit();
    edDecimal = shortEdit();
    // Only the first character is kept as the decimal separator by specification(), so the edit
    // takes no more.
    edDecimal->setMaxLength(1);
    edCurrency = shortEdit();
    edDateFormat = new QLineEdit(this);
    edTimeFormat = new QLineEdit(this);
    edTrue = new QLineEdit(this);
    edFalse = new QLineEdit(this);
    edFile = new QLineEdit(this);
    buChooseFile = new QPushButton(QStringLiteral("…"), this);
    edDataSource = new QLineEdit(this);
    edDataSource->setPlaceholderText(tr("Datenquellenname oder Verbindungszeichenfolge"));
    edUser = new QLineEdit(this);
    edPassword = new QLineEdit(this);
    edPassword->setEchoMode(QLineEdit::Password);
    edTable = new QLineEdit(this);
    edSpecificationName = new QLineEdit(this);
    buSaveSpecification = new QPushButton(tr("Vorgabe speichern"), this);

    // The columns on the left, in output order; the settings on the right.
    auto* columnButtons = new QHBoxLayout;
    columnButtons->addWidget(buColumnUp);
    columnButtons->addWidget(buColumnDown);
    auto* columns = new QVBoxLayout;
    columns->addWidget(lwColumns, 1);
    columns->addLayout(columnButtons);
    columns->addWidget(cbCaptions);

    auto* separators = new QHBoxLayout;
    separators->addWidget(edFieldSeparator);
    separators->addWidget(cobRecordSeparator);
    separators->addWidget(cobEncoding);
    separators->addStretch();
    auto* numbers = new QHBoxLayout;
    numbers->addWidget(edThousands);
    numbers->addWidget(edDecimal);
    numbers->addWidget(edCurrency);
    numbers->addStretch();
    auto* booleans = new QHBoxLayout;
    booleans->addWidget(edTrue);
    booleans->addWidget(edFalse);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(edFile, 1);
    fileRow->addWidget(buChooseFile);
    auto* loginRow = new QHBoxLayout;
    loginRow->addWidget(edUser);
    loginRow->addWidget(edPassword);
    auto* saveRow = new QHBoxLayout;
    saveRow->addWidget(edSpecificationName, 1);
    saveRow->addWidget(buSaveSpecification);
    auto* form = new QFormLayout;
    form->addRow(tr("Vorgabe"), cobSpecification);
    form->addRow(tr("Format"), cobKind);
    form->addRow(tr("Feld- / Satztrenner / Zeichensatz"), separators);
    form->addRow(tr("Tausender / Dezimal / Währung"), numbers);
    form->addRow(tr("Datumsformat"), edDateFormat);
    form->addRow(tr("Zeitformat"), edTimeFormat);
    form->addRow(tr("Wahr / Falsch"), booleans);
    form->addRow(tr("Datei"), fileRow);
    form->addRow(tr("Datenquelle"), edDataSource);
    form->addRow(tr("Benutzer / Passwort"), loginRow);
    form->addRow(tr("Tabelle"), edTable);
    form->addRow(tr("Vorgabe speichern unter"), saveRow);

    auto* body = new QHBoxLayout;
    body->addLayout(columns, 1);
    body->addLayout(form, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buExport = buttons->addButton(tr("Exportieren"), QDialogButtonBox::AcceptRole);
    layout->addWidget(buttons);

    // The preset is shown and the list filled before any slot is connected, so filling the
    // controls runs no slot; kindChosen is therefore called by hand at the end.
    showSpecification(m_preset);
    fillSpecifications();
    connect(cobSpecification, &QComboBox::activated, this, &ExportWizard::specificationChosen);
    connect(buChooseFile, &QPushButton::clicked, this, &ExportWizard::chooseFile);
    connect(buSaveSpecification, &QPushButton::clicked, this, &ExportWizard::saveSpecification);
    connect(buExport, &QPushButton::clicked, this, &ExportWizard::exportTable);
    connect(buColumnUp, &QPushButton::clicked, this, [this] { moveColumn(-1); });
    connect(buColumnDown, &QPushButton::clicked, this, [this] { moveColumn(1); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The clipboard needs no file, a data source its own controls; for the others the file's extension
    // follows the kind the user chooses.
    connect(cobKind, &QComboBox::currentIndexChanged, this, &ExportWizard::kindChosen);
    // activated fires only on a user's choice, so a loaded specification's file is not changed.
    // The directory and complete base name are kept and the suffix replaced: "/tmp/a.b.txt"
    // becomes "/tmp/a.b." plus the kind's suffix; a bare "a.txt" has the path ".", giving "./a."
    // plus the suffix.
    connect(cobKind, &QComboBox::activated, this, [this] {
        const Kind kind = Kind(cobKind->currentData().toInt());
        if (edFile->text().isEmpty() || kind == Kind::Clipboard || kind == Kind::Odbc)
            return;
        const QFileInfo f(edFile->text());
        edFile->setText(f.path() + u'/' + f.completeBaseName() + u'.' + ExportSpecification::suffix(kind));
    });
    kindChosen();
}

// Clipboard and ODBC need no file; the data source, user, password and table edits are used only
// for ODBC.
void ExportWizard::kindChosen() {
    const Kind kind = Kind(cobKind->currentData().toInt());
    edFile->setEnabled(kind != Kind::Clipboard && kind != Kind::Odbc);
    buChooseFile->setEnabled(edFile->isEnabled());
    for (QLineEdit* e : {edDataSource, edUser, edPassword, edTable})
        e->setEnabled(kind == Kind::Odbc);
}

// current is the shown name to select after refilling; an empty or unknown name selects the blank
// first entry.
void ExportWizard::fillSpecifications(const QString& current) {
    // Every saved specification of the folder: those of this window's key by name, the others' with their
    // key after the name.
    struct Entry {
        QString shown, file;
    };
    QList<Entry> entries;
    const QStringList files = QDir(m_folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString& f : files) {
        // at <= 0 skips files without the marker and those starting with it, which would have an
        // empty name.
        const qsizetype at = f.lastIndexOf(QStringLiteral(".EXP-"), -1, Qt::CaseInsensitive);
        if (at <= 0)
            continue;
        const QString name = f.left(at);
        // at + 5 skips the five characters of ".EXP-". A file "Weekly.EXP-List" shows as "Weekly"
        // when m_key is "List" in any case, otherwise as "Weekly (List)".
        const QString key = f.mid(at + 5);
        entries.append(
            {key.compare(m_key, Qt::CaseInsensitive) == 0 ? name : name + QStringLiteral(" (") + key + u')',
             QDir(m_folder).filePath(f)});
    }
    // The sort is by shown text ignoring case; the stable sort keeps the directory's order for
    // equal texts.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.shown.compare(b.shown, Qt::CaseInsensitive) < 0;
    });
    cobSpecification->clear();
    // The blank first entry has no data; specificationChosen takes it as "back to the preset".
    cobSpecification->addItem(QString());
    for (const Entry& e : entries)
        cobSpecification->addItem(e.shown, e.file);
    // findText gives -1 for a name not listed; std::max turns that into the blank entry.
    cobSpecification->setCurrentIndex(current.isEmpty() ? 0
                                                        : std::max(0, cobSpecification->findText(current)));
}

// Starts from the preset, so settings no control shows, and the ODBC settings while another kind
// is chosen, keep the preset's values.
ExportSpecification ExportWizard::specification() const {
    ExportSpecification spec = m_preset;
    spec.kind = Kind(cobKind->currentData().toInt());
    spec.columns.clear();
    bool all = true;
    for (int i = 0; i < lwColumns->count(); ++i) {
        if (lwColumns->item(i)->checkState() == Qt::Checked)
            spec.columns << lwColumns->item(i)->text();
        else
            all = false;
        // all stays true only when every item is checked and item i names table field i, i.e.
        // every column in table order. With fields A, B, C, the list B, A, C all checked gives the
        // columns ["B", "A", "C"], while A, B, C all checked gives an empty list.
        all = all && lwColumns->item(i)->text() == m_table.field(i).name;
    }
    if (all)
        spec.columns.clear(); // every column in table order, also those a later table has
    spec.captions = cbCaptions->isChecked();
    spec.fieldSeparator = typedSeparator(edFieldSeparator->text());
    spec.recordSeparator = cobRecordSeparator->currentData().toString();
    spec.encoding = cobEncoding->currentText();
    spec.thousandsSeparator = edThousands->text();
    // An empty decimal edit keeps the preset's separator, since the specification holds one
    // character.
    spec.decimalSeparator = edDecimal->text().isEmpty() ? m_preset.decimalSeparator : edDecimal->text().at(0);
    spec.currencySymbol = edCurrency->text();
    spec.dateFormat = edDateFormat->text();
    spec.timeFormat = edTimeFormat->text();
    spec.trueText = edTrue->text();
    spec.falseText = edFalse->text();
    // The file is emptied for the kinds that take none, so a file left in the disabled edit is not
    // saved with them.
    spec.targetFile = spec.kind == Kind::Clipboard || spec.kind == Kind::Odbc ? QString() : edFile->text();
    if (spec.kind == Kind::Odbc) {
        spec.dataSource = edDataSource->text().trimmed();
        spec.user = edUser->text();
        spec.password = edPassword->text();
        spec.table = edTable->text().trimmed();
    }
    return spec;
}

void ExportWizard::showSpecification(const ExportSpecification& spec) {
    cobKind->setCurrentIndex(std::max(0, cobKind->findData(int(spec.kind))));
    // The export specification's columns first, in its order; the table's other columns after them,
    // unchecked. A specification of another table (none of its columns is here) takes every column of this
    // one.
    lwColumns->clear();
    // Only the specification's columns this table has are taken, each once, in the specification's
    // order.
    QStringList order;
    for (const QString& c : spec.columns)
        if (m_table.fieldIndex(c) >= 0 && !order.contains(c))
            order << c;
    // An empty order is a specification listing no column at all (as specification() writes for
    // "every column") or only columns of another table.
    const bool allColumns = order.isEmpty();
    for (int i = 0; i < m_table.fieldCount(); ++i)
        if (!order.contains(m_table.field(i).name))
            order << m_table.field(i).name;
    for (const QString& name : std::as_const(order)) {
        auto* item = new QListWidgetItem(name, lwColumns);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Table A, B, C with the columns ["B", "X"] lists B checked, then A and C unchecked; with
        // ["X"] or [] it lists A, B, C, all checked.
        const bool on = allColumns || spec.columns.contains(name);
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    cbCaptions->setChecked(spec.captions);
    edFieldSeparator->setText(shownSeparator(spec.fieldSeparator));
    // A separator or encoding not offered falls back to the first entry (CR LF, the first
    // encoding).
    cobRecordSeparator->setCurrentIndex(std::max(0, cobRecordSeparator->findData(spec.recordSeparator)));
    cobEncoding->setCurrentIndex(std::max(0, cobEncoding->findText(spec.encoding)));
    edThousands->setText(spec.thousandsSeparator);
    edDecimal->setText(QString(spec.decimalSeparator));
    edCurrency->setText(spec.currencySymbol);
    edDateFormat->setText(spec.dateFormat);
    edTimeFormat->setText(spec.timeFormat);
    edTrue->setText(spec.trueText);
    edFalse->setText(spec.falseText);
    // An empty target file leaves the file already in the edit.
    if (!spec.targetFile.isEmpty())
        edFile->setText(spec.targetFile);
    if (spec.kind == Kind::Odbc) {
        edDataSource->setText(spec.dataSource);
        edUser->setText(spec.user);
        // The password is never put into its edit; the edit is emptied and holds only what the
        // user types before exporting or saving.
        edPassword->clear();
        edTable->setText(spec.table);
    }
}

// A specification that fails to load shows its error and leaves the controls as they were.
void ExportWizard::specificationChosen() {
    const QString file = cobSpecification->currentData().toString();
    if (file.isEmpty()) {
        showSpecification(m_preset);
        return;
    }
    QString error;
    const std::optional<ExportSpecification> spec = ExportSpecification::load(file, &error);
    if (!spec) {
        m_ui.showMessage(error);
        return;
    }
    showSpecification(*spec);
    const QString name = QFileInfo(file).fileName();
    // The name before the marker goes into the save edit, so saving again writes to the same file.
    edSpecificationName->setText(
        name.left(name.lastIndexOf(QStringLiteral(".EXP-"), -1, Qt::CaseInsensitive)));
}

// An empty file name from specificationFile counts as an invalid name, and nothing is written.
bool ExportWizard::saveSpecification() {
    const QString name = edSpecificationName->text().trimmed();
    const QString file = MeasuredDataExport::specificationFile(m_folder, name, m_key);
    if (file.isEmpty()) {
        m_ui.showMessage(tr("Ungültiger Name der Vorgabe: \"%1\"").arg(name));
        return false;
    }
    QString error;
    if (!specification().save(file, &error)) {
        m_ui.showMessage(file + QStringLiteral(": ") + error);
        return false;
    }
    // The refilled list selects the saved entry: one of this window's key shows under its bare
    // name, which findText matches.
    fillSpecifications(name);
    return true;
}

// The filter shows the chosen format's name with its suffix, which is also the default suffix; a
// cancelled dialog gives an empty name, and the edit stays as it was.
void ExportWizard::chooseFile() {
    const Kind kind = Kind(cobKind->currentData().toInt());
    const QString suffix = ExportSpecification::suffix(kind);
    const QString file =
        m_ui.getSaveFileName(this, windowTitle(), edFile->text(),
                             cobKind->currentText() + QStringLiteral(" (*.") + suffix + u')', suffix);
    if (!file.isEmpty())
        edFile->setText(file);
}

// by is -1 or 1; nothing moves without a current row or past either end. takeItem and insertItem
// move the item with its check state, and the current row follows it.
void ExportWizard::moveColumn(int by) {
    const int row = lwColumns->currentRow();
    const int to = row + by;
    if (row < 0 || to < 0 || to >= lwColumns->count())
        return;
    QListWidgetItem* item = lwColumns->takeItem(row);
    lwColumns->insertItem(to, item);
    lwColumns->setCurrentRow(to);
}

// At least one column must be checked, and a file is needed for every kind but clipboard and ODBC;
// a failure leaves the dialog open.
bool ExportWizard::exportTable() {
    const ExportSpecification spec = specification();
    bool anyColumn = false;
    for (int i = 0; i < lwColumns->count(); ++i)
        anyColumn = anyColumn || lwColumns->item(i)->checkState() == Qt::Checked;
    const bool clipboard = spec.kind == Kind::Clipboard;
    const bool odbc = spec.kind == Kind::Odbc;
    if (!anyColumn || (spec.targetFile.isEmpty() && !clipboard && !odbc)) {
        m_ui.showMessage(!anyColumn ? tr("Keine Spalte gewählt.") : tr("Keine Datei gewählt."));
        return false;
    }
    QString error, changes;
    if (odbc) {
        // ODBC writes with an empty target file; the success message names the data source without
        // its password.
        if (!MeasuredDataExport::write(m_table, spec, {}, {}, &error)) {
            m_ui.showMessage(error);
            return false;
        }
        // The dialog is closed before the message is shown.
        accept();
        m_ui.showMessage(tr("Der Datenexport in die Tabelle %1 der Datenquelle %2 wurde erfolgreich beendet.")
                             .arg(spec.table, SourceProcess::withoutPassword(spec.dataSource)));
        return true;
    }
    if (clipboard) {
        const std::optional<QString> text =
            MeasuredDataExport::clipboardText(m_table, spec, {}, &error, &changes);
        if (!text) {
            m_ui.showMessage(error);
            return false;
        }
        // The clipboard gets the text only after it was built in full.
        QApplication::clipboard()->setText(*text);
    } else if (!MeasuredDataExport::write(m_table, spec, spec.targetFile, {}, &error, &changes)) {
        // The reason names the file already.
        m_ui.showProblem(error, {});
        return false;
    }
    accept();
    // The file is in place: the user is told where it went, as after a saved export, and what the format
    // could not take as it was.
    if (!clipboard)
        m_ui.showMessage(QCoreApplication::translate(
                             "TfrmDatenModul", "Der Datenexport in die Datei %1 wurde erfolgreich beendet.")
                             .arg(QDir::toNativeSeparators(spec.targetFile)) +
                         (changes.isEmpty() ? QString() : QStringLiteral("\n\n") + changes));
    else if (!changes.isEmpty())
        m_ui.showMessage(changes);
    return true;
}

// Adds one field per visible column of grid, in shown order, then opens table and appends every
// row; the fields are added before open.
void fillFromGrid(MemTable& table, const QTableView& grid) {
    QAbstractItemModel* model = grid.model();
    // Every row of the list, also those a model reads in portions and has not read yet.
    while (model && model->canFetchMore({}))
        model->fetchMore({});
    const QHeaderView* header = grid.horizontalHeader();
    // A column keeps the kind of its field where the list tells it: dates, times, numbers and Booleans are
    // written as such values; texts as the list shows them (result names in the shown language).
    struct Column {
        int section;
        QString name;
        TFieldType type;
    };
    QList<Column> columns;
    QStringList names;
    // Columns go in visual order, skipping hidden sections. Without a model there are no columns
    // and no rows, and the table opens with no fields.
    for (int visual = 0; model && visual < header->count(); ++visual) {
        const int section = header->logicalIndex(visual);
        if (header->isSectionHidden(section))
            continue;
        // The title falls back to the field name role, then to the 1-based section number: an
        // untitled, unnamed section 3 becomes "4".
        QString name = model->headerData(section, Qt::Horizontal).toString();
        // A column whose title the user emptied goes by its field's name.
        if (name.trimmed().isEmpty())
            name = model->headerData(section, Qt::Horizontal, GridRoles::FieldName).toString();
        if (name.trimmed().isEmpty())
            name = QString::number(section + 1);
        // Two columns of the same caption stay apart, also those whose captions differ only in case ("Kunde",
        // "KUNDE"): a table's columns, a database's and most formats' names are the same whatever their case.
        const QString caption = name;
        // "Kunde", "KUNDE", "kunde" become "Kunde", "KUNDE (2)", "kunde (3)": the third also meets
        // "KUNDE (2)" ignoring case.
        for (int n = 2; names.contains(name, Qt::CaseInsensitive); ++n)
            name = caption + QStringLiteral(" (%1)").arg(n);
        names << name;
        // A list without the field type role gives ftUnknown, which listColumnType then maps.
        const QVariant declared = model->headerData(section, Qt::Horizontal, GridRoles::FieldType);
        columns.append({section, name,
                        MeasuredDataExport::listColumnType(declared.isValid() ? TFieldType(declared.toInt())
                                                                              : TFieldType::ftUnknown)});
    }
    const int rowCount = model ? model->rowCount() : 0;
    // Rows are gathered column by column and appended only after open, when every field exists.
    QList<MemTable::Row> rows(rowCount);
    for (int c = 0; c < columns.size(); ++c) {
        Column& column = columns[c];
        const auto shownText = [&](int r) {
            const QVariant shown = model->data(model->index(r, column.section), Qt::DisplayRole);
            return shown.isNull() ? QVariant() : QVariant(shown.toString());
        };
        // A text field leaves as it is stored where the list shows it in the general form of a stored value,
        // which reads texts of a date's or time's form as dates and times ("2024-01-31" shows as a date);
        // a text the list makes of it (a result name in the shown language) leaves as shown.
        const auto storedText = [&](int r) {
            const QModelIndex at = model->index(r, column.section);
            const QVariant shown = model->data(at, Qt::DisplayRole);
            const QVariant stored = model->data(at, Qt::EditRole);
            if (!shown.isNull() && stored.typeId() == QMetaType::QString &&
                shown.toString() == DisplayText::value(stored))
                return QVariant(stored.toString());
            return shown.isNull() ? QVariant() : QVariant(shown.toString());
        };
        const bool textField = column.type == TFieldType::ftWideString;
        QList<QVariant> values(rowCount);
        // Text and unknown columns skip the typed pass; for the others the loop stops at the first
        // stored value listColumnValue rejects.
        bool typed = column.type != TFieldType::ftWideString && column.type != TFieldType::ftUnknown;
        for (int r = 0; typed && r < rowCount; ++r) {
            const QModelIndex at = model->index(r, column.section);
            const QVariant stored = model->data(at, Qt::EditRole);
            // A number the list leaves empty (a device's "no value") is written empty.
            const bool number = column.type == TFieldType::ftLargeint || column.type == TFieldType::ftFloat ||
                                column.type == TFieldType::ftCurrency;
            // That row keeps an invalid QVariant, which is written as an empty value.
            if (number && model->data(at, Qt::DisplayRole).isNull())
                continue;
            const std::optional<QVariant> value = MeasuredDataExport::listColumnValue(column.type, stored);
            if (value)
                values[r] = *value;
            else
                typed = false; // a value not of its field's kind: the column is written as the list shows it
        }
        // Any rejected value turns the whole column into text, overwriting the values already
        // converted. Declared text columns always land here, since typed started false for them.
        if (!typed && column.type != TFieldType::ftUnknown) {
            column.type = TFieldType::ftWideString;
            for (int r = 0; r < rowCount; ++r)
                values[r] = textField ? storedText(r) : shownText(r);
        } else if (column.type == TFieldType::ftUnknown) {
            for (int r = 0; r < rowCount; ++r)
                values[r] = model->data(model->index(r, column.section), Qt::EditRole);
        }
        for (int r = 0; r < rowCount; ++r)
            rows[r] << values[r];
        // Fields are added in the same order as each row's values were appended.
        table.addField(column.name, column.type);
    }
    table.open();
    for (const MemTable::Row& row : std::as_const(rows))
        table.appendRecord(row);
}

// The wizard runs modally while the filled table lives on the stack; the preset proposes
// "Export.txt" in the settings folder as the file.
void exportList(const QTableView& grid, WindowUi& ui, const QString& settingsFolder,
                const QString& specificationKey, QWidget* parent) {
    MemTable table(QStringLiteral("Liste"));
    fillFromGrid(table, grid);
    ExportSpecification preset;
    preset.targetFile = QDir(settingsFolder).filePath(QStringLiteral("Export.txt"));
    ExportWizard wizard(table, ui, settingsFolder, specificationKey, preset, parent);
    wizard.setObjectName(QStringLiteral("SMEWizardDlgListe"));
    wizard.exec();
}
