#include "AddressImportDialog.h"

#include "AddressSources.h"
#include "TableFieldSource.h"
#include "TfrmDatenModul.h"
#include "WindowUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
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
#include <QWheelEvent>

namespace {
// Records read to show the source's columns.
constexpr qsizetype PreviewRecords = 100;
const QString SpecFilter = QStringLiteral("Importvorgabe (*.SMI);;* (*)");

// The progress of reading a source into a progress dialog, the window answering meanwhile: the records
// received of those announced, a moving bar while the file is still being read. False when cancelled.
bool showProgress(QProgressDialog& progress, qint64 done, qint64 total) {
    if (total <= 0) {
        progress.setRange(0, 0);
    } else {
        progress.setRange(0, 1000);
        progress.setValue(int(qMin<qint64>(999, done * 1000 / total)));
    }
    QCoreApplication::processEvents();
    return !progress.wasCanceled();
}
} // namespace

AddressImportDialog::AddressImportDialog(TfrmDatenModul& dm, WindowUi& ui, QWidget* parent)
    : QDialog(parent), m_dm(dm), m_ui(ui) {
    setObjectName(QStringLiteral("AdressImport"));
    setWindowTitle(tr("Adressimport"));
    // The targets are offered by their captions, as the address list shows them; the key is the database's
    // and never a target.
    TableFieldSource fields(m_dm, QStringLiteral("Addresses"));
    fields.AdressenAfterOpen();
    for (const FieldDef& f : fields.fields())
        if (f.name.compare(u"ID", Qt::CaseInsensitive) != 0)
            m_fields.append({f.name, f.displayName()});

    fileEdit = new QLineEdit(this);
    chooseFileButton = new QPushButton(QStringLiteral("…"), this);
    separatorEdit = new QLineEdit(QStringLiteral(";"), this);
    quoteEdit = new QLineEdit(QStringLiteral("\""), this);
    quoteEdit->setMaxLength(1);
    encodingBox = new QComboBox(this);
    encodingBox->addItems(AddressImport::encodings());
    captionsBox = new QCheckBox(tr("Erste Zeile enthält Spaltennamen"), this);
    captionsBox->setChecked(true);
    tableBox = new QComboBox(this);
    tableBox->setEnabled(false);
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
    form->addRow(tr("Zeichensatz"), encodingBox);
    form->addRow(QString(), captionsBox);
    form->addRow(tr("Tabelle"), tableBox);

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
    connect(fileEdit, &QLineEdit::editingFinished, this, [this] {
        // Only a name the user typed is read again, not one the focus merely leaves (for a progress dialog or
        // when the window closes).
        if (!fileEdit->isModified())
            return;
        fileEdit->setModified(false);
        readTables();
        readColumns();
    });
    connect(tableBox, &QComboBox::activated, this, &AddressImportDialog::readColumns);
    connect(separatorEdit, &QLineEdit::editingFinished, this, &AddressImportDialog::readColumns);
    connect(quoteEdit, &QLineEdit::editingFinished, this, &AddressImportDialog::readColumns);
    connect(captionsBox, &QCheckBox::toggled, this, &AddressImportDialog::readColumns);
    connect(encodingBox, &QComboBox::activated, this, &AddressImportDialog::readColumns);
    connect(loadButton, &QPushButton::clicked, this, &AddressImportDialog::loadSpecification);
    connect(saveButton, &QPushButton::clicked, this, &AddressImportDialog::saveSpecification);
    connect(deleteButton, &QPushButton::clicked, this, &AddressImportDialog::deleteSpecification);
    connect(runButton, &QPushButton::clicked, this, &AddressImportDialog::runImport);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The last import's settings and mapping come back.
    const QString last = QDir(specificationFolder()).filePath(AddressImport::LastSpecificationFile);
    if (QFileInfo::exists(last))
        if (const std::optional<ImportSpecification> s = ImportSpecification::load(last))
            setSpecification(*s);
}

bool AddressImportDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && qobject_cast<QComboBox*>(watched)) {
        QCoreApplication::sendEvent(columns->viewport(), event);
        return true;
    }
    return QDialog::eventFilter(watched, event);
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
    s.encoding = encodingBox->currentText();
    s.table = tableBox->isEnabled() ? tableBox->currentText() : QString();
    // A column is remembered by its caption too, so that another file's columns find their fields by it.
    for (int r = 0; r < columns->rowCount(); ++r) {
        const auto* box = qobject_cast<QComboBox*>(columns->cellWidget(r, 2));
        const QTableWidgetItem* caption = columns->item(r, 0);
        if (box && !box->currentData().toString().isEmpty())
            s.mapping.append(
                {r, box->currentData().toString(), s.captions && caption ? caption->text() : QString()});
    }
    return s;
}

void AddressImportDialog::setSpecification(const ImportSpecification& spec) {
    fileEdit->setText(spec.sourceFile);
    separatorEdit->setText(spec.fieldSeparator);
    quoteEdit->setText(spec.quote.isNull() ? QString() : QString(spec.quote));
    {
        const QSignalBlocker block(captionsBox);
        captionsBox->setChecked(spec.captions);
    }
    encodingBox->setCurrentIndex(std::max(0, encodingBox->findText(spec.encoding)));
    readTables();
    if (const int t = tableBox->findText(spec.table); t >= 0)
        tableBox->setCurrentIndex(t);
    showColumns(spec.mapping, true);
}

void AddressImportDialog::readColumns() {
    showColumns(specification().mapping, fileEdit->text() == m_shownFile);
}

// The source's columns with their captions and first values.
void AddressImportDialog::showColumns(const QList<ImportSpecification::Mapping>& earlier, bool sameSource) {
    if (m_reading)
        return;
    const ImportSpecification previous = specification();
    m_shownFile = fileEdit->text();
    columns->setRowCount(0);
    if (fileEdit->text().isEmpty() || !QFileInfo::exists(fileEdit->text()))
        return;
    // Separator, quote and character set belong to separated text; dBase and XML name their columns.
    const AddressSources::Kind kind = AddressSources::kindOf(fileEdit->text());
    const bool text = kind == AddressSources::Kind::Text;
    separatorEdit->setEnabled(text);
    quoteEdit->setEnabled(text);
    encodingBox->setEnabled(text);
    captionsBox->setEnabled(!AddressSources::namesColumns(kind));
    if (AddressSources::namesColumns(kind)) {
        const QSignalBlocker block(captionsBox);
        captionsBox->setChecked(true);
    }
    ImportSpecification s = previous;
    s.captions = captionsBox->isChecked();
    // The first records show the columns; a large file is not read whole for that. A source read apart says
    // why it could not be read.
    QProgressDialog progress(tr("Datei wird gelesen …"), tr("Abbrechen"), 0, 0, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    QString error;
    bool cancelled = false;
    m_reading = true;
    const auto records =
        AddressImport::readSource(s.sourceFile, s, &error, PreviewRecords, [&](qint64 done, qint64 total) {
            cancelled = !showProgress(progress, done, total);
            return !cancelled;
        });
    m_reading = false;
    progress.reset();
    if (!records && !text && !cancelled)
        m_ui.showMessage(error);
    if (!records || records->isEmpty())
        return;
    qsizetype count = 0;
    for (const QStringList& r : *records)
        count = qMax(count, r.size());
    const QStringList captions = s.captions ? records->first() : QStringList();
    const QStringList first = records->value(s.captions ? 1 : 0);
    columns->setRowCount(int(count));
    QStringList matched = captions;
    matched.resize(count);
    matched = AddressImport::matchColumns(matched, m_fields, earlier, sameSource);
    for (int c = 0; c < count; ++c) {
        columns->setItem(c, 0, new QTableWidgetItem(captions.value(c, QString::number(c + 1))));
        columns->setItem(c, 1, new QTableWidgetItem(first.value(c)));
        auto* box = new QComboBox(columns);
        box->installEventFilter(this);
        box->addItem(QString(), QString());
        for (const auto& [name, caption] : std::as_const(m_fields))
            box->addItem(caption, name);
        // The field chosen for the column's caption before, else the field of that caption or name.
        const QString field = matched.value(c);
        box->setCurrentIndex(
            field.isEmpty() ? 0 : qMax(0, box->findData(field, Qt::UserRole, Qt::MatchFixedString)));
        columns->setCellWidget(c, 2, box);
    }
}

// The tables of a source that has several, the first chosen; the choice stays where the file has it still.
void AddressImportDialog::readTables() {
    if (m_reading)
        return;
    const QString previous = tableBox->currentText();
    tableBox->clear();
    const AddressSources::Kind kind = AddressSources::kindOf(fileEdit->text());
    tableBox->setEnabled(AddressSources::hasTables(kind));
    if (!AddressSources::hasTables(kind) || !QFileInfo::exists(fileEdit->text()))
        return;
    QProgressDialog progress(tr("Datei wird gelesen …"), tr("Abbrechen"), 0, 0, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    QString error;
    bool cancelled = false;
    m_reading = true;
    const std::optional<QStringList> tables =
        AddressImport::sourceTables(fileEdit->text(), &error, [&](qint64 done, qint64 total) {
            cancelled = !showProgress(progress, done, total);
            return !cancelled;
        });
    m_reading = false;
    progress.reset();
    if (tables)
        tableBox->addItems(*tables);
    tableBox->setCurrentIndex(std::max(0, tableBox->findText(previous)));
}

void AddressImportDialog::chooseFile() {
    const QString file = m_ui.getOpenFileName(
        this, windowTitle(), QFileInfo(fileEdit->text()).path(),
        tr("Adressen (*.csv *.txt *.xlsx *.ods *.xls *.dbf *.html *.htm *.xml *.sav *.zsav *.wk1 *.wks *.wk3 "
           "*.wk4 *.123 *.wq1 *.wq2 *.wb1 *.wb2 *.wb3 *.db *.mdb *.accdb *.docx *.doc);;* (*)"));
    if (file.isEmpty())
        return;
    fileEdit->setText(file);
    readTables();
    readColumns();
}

void AddressImportDialog::loadSpecification() {
    const QString file = m_ui.getOpenFileName(this, loadButton->text(), specificationFolder(), SpecFilter);
    if (file.isEmpty())
        return;
    QString error;
    const std::optional<ImportSpecification> s = ImportSpecification::load(file, &error);
    if (!s) {
        m_ui.showMessage(error);
        return;
    }
    setSpecification(*s);
}

void AddressImportDialog::saveSpecification() {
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
    if (!file.isEmpty() && !ImportSpecification::load(file, &error)) {
        m_ui.showMessage(error);
        return;
    }
    if (file.isEmpty() || !m_ui.askDelete(tr("Vorgabe %1 löschen?").arg(QFileInfo(file).fileName())))
        return;
    QFile f(file);
    if (!f.remove())
        m_ui.showMessage(f.errorString());
}

void AddressImportDialog::runImport() {
    const ImportSpecification s = specification();
    // Read as a stream with its progress shown; Cancel takes nothing of the file.
    QProgressDialog progress(tr("Adressen werden eingelesen …"), tr("Abbrechen"), 0, 1000, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    const AddressImport::Result r =
        AddressImport::run(m_dm, s, s.sourceFile, [&progress](qint64 done, qint64 total) {
            return showProgress(progress, done, total);
        });
    progress.reset();
    if (r.ok) {
        // The next import starts from this one's settings and mapping.
        QString error;
        s.save(QDir(specificationFolder()).filePath(AddressImport::LastSpecificationFile), &error);
    }
    m_ui.showMessage(r.ok ? tr("%n Adresse(n) eingelesen.", nullptr, r.imported) : r.message);
    if (r.ok)
        accept();
}
