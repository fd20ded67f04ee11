/*
 * A dialog that sets up and runs an address import from a delimited text file into the Addresses
 * table. The file name, separator, quote character, caption flag and column table together form an
 * ImportSpecification. specification() reads it from the widgets and setSpecification() writes it
 * back. readColumns() rebuilds the column table from a preview of the file whenever a source
 * setting changes. Specifications are loaded, saved and deleted as files in the data module's
 * IniDateiPfad folder, and runImport() passes the current one to AddressImport::run, closing the
 * dialog only on success.
 */
#include "AddressImportDialog.h"

#include "TfrmDatenModul.h"
#include "WindowUi.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Records read to show the source's columns.
constexpr qsizetype PreviewRecords = 100;
const QString SpecFilter = QStringLiteral("Importvorgabe (*.SMI);;* (*)");
}

// Collects the field names of Addresses once. Every column row's combo box offers these names
// after an empty first entry, so they are the only fields a mapping can choose.
AddressImportDialog::AddressImportDialog(TfrmDatenModul& dm, WindowUi& ui, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_ui(ui) {
    setObjectName(QStringLiteral("AdressImport"));
    setWindowTitle(tr("Adressimport"));
    for (const TableField& f : m_dm.tableFields(QStringLiteral("Addresses")))
        m_fields << f.name;

    fileEdit = new QLineEdit(this);
    chooseFileButton = new QPushButton(QStringLiteral("…"), this);
    separatorEdit = new QLineEdit(QStringLiteral(";"), this);
    quoteEdit = new QLineEdit(QStringLiteral("\""), this);
    // Only one quote character is kept. specification() takes the first character, or a null QChar
    // when the edit is empty.
    quoteEdit->setMaxLength(1);
    captionsBox = new QCheckBox(tr("Erste Zeile enthält Spaltennamen"), this);
    captionsBox->setChecked(true);
    columns = new QTableWidget(0, 3, this);
    columns->setHorizontalHeaderLabels({tr("Spalte"), tr("Erster Wert"), tr("Feld")});
    columns->horizontalHeader()->setStretchLastSection(true);
    columns->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileEdit);
    fileRow->addWidget(chooseFileButton);
    auto* form = new QFormLayout;
    form->addRow(tr("Datei"), fileRow);
    form->addRow(tr("Trennzeichen"), separatorEdit);
    form->addRow(tr("Textbegrenzer"), quoteEdit);
    form->addRow(QString(), captionsBox);

    auto* buttons = new QDialogButtonBox(this);
    loadButton = buttons->addButton(tr("Vorgabe laden"), QDialogButtonBox::ActionRole);
    saveButton = buttons->addButton(tr("Vorgabe speichern"), QDialogButtonBox::ActionRole);
    deleteButton = buttons->addButton(tr("Vorgabe löschen"), QDialogButtonBox::ActionRole);
    runButton = buttons->addButton(tr("Einlesen"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(columns);
    layout->addWidget(buttons);

    connect(chooseFileButton, &QPushButton::clicked, this, &AddressImportDialog::chooseFile);
    // setText() does not emit editingFinished, so code that changes the file name must call
    // readColumns() itself, as chooseFile() does.
    connect(fileEdit, &QLineEdit::editingFinished, this, &AddressImportDialog::readColumns);
    connect(separatorEdit, &QLineEdit::editingFinished, this, &AddressImportDialog::readColumns);
    connect(quoteEdit, &QLineEdit::editingFinished, this, &AddressImportDialog::readColumns);
    connect(captionsBox, &QCheckBox::toggled, this, &AddressImportDialog::readColumns);
    connect(loadButton, &QPushButton::clicked, this, &AddressImportDialog::loadSpecification);
    connect(saveButton, &QPushButton::clicked, this, &AddressImportDialog::saveSpecification);
    connect(deleteButton, &QPushButton::clicked, this, &AddressImportDialog::deleteSpecification);
    connect(runButton, &QPushButton::clicked, this, &AddressImportDialog::runImport);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString AddressImportDialog::specificationFolder() const {
    return m_dm.IniDateiPfad;
}

ImportSpecification AddressImportDialog::specification() const {
    ImportSpecification s;
    s.sourceFile = fileEdit->text();
    s.fieldSeparator = separatorEdit->text();
    s.quote = quoteEdit->text().isEmpty() ? QChar() : quoteEdit->text()[0];
    s.captions = captionsBox->isChecked();
    // A mapping is kept only for rows whose box shows a field. The row index is the source column,
    // so row 0 maps the file's first column.
    for (int r = 0; r < columns->rowCount(); ++r) {
        const auto* box = qobject_cast<QComboBox*>(columns->cellWidget(r, 2));
        if (box && !box->currentText().isEmpty())
            s.mapping.append({r, box->currentText()});
    }
    return s;
}

void AddressImportDialog::setSpecification(const ImportSpecification& spec) {
    fileEdit->setText(spec.sourceFile);
    separatorEdit->setText(spec.fieldSeparator);
    quoteEdit->setText(spec.quote.isNull() ? QString() : QString(spec.quote));
    {
        // Blocking the toggled signal stops readColumns() from running once for the caption change
        // and then again just below.
        const QSignalBlocker block(captionsBox);
        captionsBox->setChecked(spec.captions);
    }
    // readColumns() previews the file with the new settings. The stored mapping is applied
    // afterwards, by column index.
    readColumns();
    // A field name the box does not offer makes findText return -1, which clears the selection.
    // specification() then drops that column.
    for (const ImportSpecification::Mapping& m : spec.mapping)
        if (auto* box = qobject_cast<QComboBox*>(columns->cellWidget(m.sourceColumn, 2)))
            box->setCurrentIndex(box->findText(m.field, Qt::MatchFixedString));
}

// The source's columns with their captions and first values; field choices of unchanged rows are kept.
void AddressImportDialog::readColumns() {
    // The current choices must be read before setRowCount(0) below, because that call deletes the
    // combo boxes.
    const ImportSpecification previous = specification();
    columns->setRowCount(0);
    // With no file name, or a file that does not exist, the table stays empty.
    if (fileEdit->text().isEmpty() || !QFileInfo::exists(fileEdit->text()))
        return;
    const ImportSpecification s = previous;
    // The first records show the columns; a large file is not read whole for that.
    const auto records = AddressImport::readSource(s.sourceFile, s, nullptr, PreviewRecords);
    // A source that could not be read, or that holds no records, also leaves the table empty.
    if (!records || records->isEmpty())
        return;
    // Records may differ in length. The longest one sets the row count, and value() gives shorter
    // ones empty cells.
    qsizetype count = 0;
    for (const QStringList& r : *records)
        count = qMax(count, r.size());
    const QStringList captions = s.captions ? records->first() : QStringList();
    // With captions, record 1 holds the first values. For example, captions Name;City followed by
    // the record Smith;Bonn gives the rows Name/Smith and City/Bonn.
    const QStringList first = records->value(s.captions ? 1 : 0);
    columns->setRowCount(int(count));
    for (int c = 0; c < count; ++c) {
        // A column without a caption is named by its 1-based number, e.g. 3 for c = 2.
        columns->setItem(c, 0, new QTableWidgetItem(captions.value(c, QString::number(c + 1))));
        columns->setItem(c, 1, new QTableWidgetItem(first.value(c)));
        auto* box = new QComboBox(columns);
        box->addItem(QString());
        box->addItems(m_fields);
        // A caption that names a field chooses it at first.
        box->setCurrentIndex(qMax(0, box->findText(captions.value(c), Qt::MatchFixedString)));
        // A previous choice for the same column index overrides the caption match. Matching is
        // case-insensitive, and a name that is not found falls back to the empty entry at index 0.
        for (const ImportSpecification::Mapping& m : previous.mapping)
            if (m.sourceColumn == c)
                box->setCurrentIndex(qMax(0, box->findText(m.field, Qt::MatchFixedString)));
        columns->setCellWidget(c, 2, box);
    }
}

void AddressImportDialog::chooseFile() {
    // The file chooser opens in the folder of the current file name.
    const QString file = m_ui.getOpenFileName(this, windowTitle(), QFileInfo(fileEdit->text()).path(),
                                              QStringLiteral("Text (*.csv *.txt);;* (*)"));
    // Cancelling leaves both the file name and the table unchanged.
    if (file.isEmpty())
        return;
    fileEdit->setText(file);
    readColumns();
}

void AddressImportDialog::loadSpecification() {
    const QString file = m_ui.getOpenFileName(this, loadButton->text(), specificationFolder(), SpecFilter);
    if (file.isEmpty())
        return;
    QString error;
    // A failed load shows the text left in error and keeps the dialog's current settings.
    const std::optional<ImportSpecification> s = ImportSpecification::load(file, &error);
    if (!s) {
        m_ui.showMessage(error);
        return;
    }
    setSpecification(*s);
}

void AddressImportDialog::saveSpecification() {
    // The suggested name is AddressImport::DefaultSpecificationFile inside the specification
    // folder.
    const QString file =
        m_ui.getSaveFileName(this, saveButton->text(),
                             QDir(specificationFolder()).filePath(AddressImport::DefaultSpecificationFile),
                             SpecFilter, QStringLiteral("SMI"));
    if (file.isEmpty())
        return;
    QString error;
    if (!specification().save(file, &error))
        m_ui.showMessage(error);
}

void AddressImportDialog::deleteSpecification() {
    const QString file = m_ui.getOpenFileName(this, deleteButton->text(), specificationFolder(), SpecFilter);
    QString error;
    // The chosen file is loaded first, so only a file that reads as a specification can be
    // deleted. A file that fails to load shows its error and is kept.
    if (!file.isEmpty() && !ImportSpecification::load(file, &error)) {
        m_ui.showMessage(error);
        return;
    }
    // Cancel in the file chooser or No to the question deletes nothing.
    if (file.isEmpty() || !m_ui.askYesNo(tr("Vorgabe %1 löschen?").arg(QFileInfo(file).fileName())))
        return;
    QFile f(file);
    if (!f.remove())
        m_ui.showMessage(f.errorString());
}

void AddressImportDialog::runImport() {
    const ImportSpecification s = specification();
    // Read as a stream with its progress shown; Cancel takes nothing of the file.
    QProgressDialog progress(tr("Adressen werden eingelesen …"), tr("Abbrechen"), 0, 1000, this);
    // WindowModal blocks this dialog and its parents while the import runs. The progress dialog
    // appears only once the run is expected to take longer than 500 ms.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    const AddressImport::Result r =
        AddressImport::run(m_dm, s, s.sourceFile, [&progress](qint64 done, qint64 total) {
            // Progress is scaled to 0..999, e.g. 500 of 2000 gives 250, and an unknown total of 0
            // shows 0. It stays below the maximum of 1000 because reaching the maximum resets the
            // dialog before the run ends. processEvents() keeps the Cancel button responsive, and
            // the callback returns false once Cancel was pressed.
            progress.setValue(total > 0 ? int(qMin<qint64>(999, done * 1000 / total)) : 0);
            QCoreApplication::processEvents();
            return !progress.wasCanceled();
        });
    // Hides the progress dialog before the message box appears.
    progress.reset();
    // %n selects the singular or plural form for r.imported.
    m_ui.showMessage(r.ok ? tr("%n Adresse(n) eingelesen.", nullptr, r.imported) : r.message);
    // On failure the dialog stays open with its settings, so the import can be tried again.
    if (r.ok)
        accept();
}
