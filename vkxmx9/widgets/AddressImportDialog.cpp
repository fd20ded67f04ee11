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
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
// Records read to show the source's columns.
constexpr qsizetype PreviewRecords = 100;
const QString SpecFilter = QStringLiteral("Importvorgabe (*.SMI);;* (*)");
// Roles of a source column's caption item: whether the column holds a value in the records shown, and its
// caption in the source (empty where the source has none).
constexpr int HoldsValuesRole = Qt::UserRole + 1;
constexpr int SourceCaptionRole = Qt::UserRole + 2;

// Source columns as the user is told of them: each by its number and its caption where the source has one;
// a long list ends with the count of the rest.
QString columnList(const QList<std::pair<int, QString>>& list) {
    constexpr qsizetype Named = 10;
    QStringList texts;
    for (qsizetype i = 0; i < qMin(list.size(), Named); ++i) {
        const auto& [column, caption] = list[i];
        const QString number =
            QCoreApplication::translate("AddressImportDialog", "Spalte %1").arg(column + 1);
        texts << (caption.isEmpty() ? number : number + QStringLiteral(" \"%1\"").arg(caption));
    }
    QString text = texts.join(QStringLiteral(", "));
    if (list.size() > Named)
        text += u' ' + QCoreApplication::translate("AddressImportDialog", "und %n weitere", nullptr,
                                                   int(list.size() - Named));
    return text;
}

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

    sourceBox = new QComboBox(this);
    sourceBox->addItem(tr("Datei"));
    sourceBox->addItem(QStringLiteral("ODBC"));
    dataSourceEdit = new QLineEdit(this);
    dataSourceEdit->setPlaceholderText(tr("Datenquellenname oder Verbindungszeichenfolge"));
    userEdit = new QLineEdit(this);
    passwordEdit = new QLineEdit(this);
    passwordEdit->setEchoMode(QLineEdit::Password);
    connectButton = new QPushButton(tr("Verbinden"), this);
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
    unusedLabel = new QLabel(this);
    unusedLabel->setWordWrap(true);
    unusedLabel->setVisible(false);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileEdit);
    fileRow->addWidget(chooseFileButton);
    auto* dataSourceRow = new QHBoxLayout;
    dataSourceRow->addWidget(dataSourceEdit);
    dataSourceRow->addWidget(connectButton);
    auto* loginRow = new QHBoxLayout;
    loginRow->addWidget(userEdit);
    loginRow->addWidget(new QLabel(tr("Passwort"), this));
    loginRow->addWidget(passwordEdit);
    auto* form = new QFormLayout;
    form->addRow(tr("Quelle"), sourceBox);
    form->addRow(tr("Datei"), fileRow);
    form->addRow(tr("Datenquelle"), dataSourceRow);
    form->addRow(tr("Benutzer"), loginRow);
    form->addRow(tr("Trennzeichen"), separatorEdit);
    form->addRow(tr("Textbegrenzer"), quoteEdit);
    form->addRow(tr("Zeichensatz"), encodingBox);
    form->addRow(QString(), captionsBox);
    form->addRow(tr("Tabelle"), tableBox);

    auto* buttons = new QDialogButtonBox(this);
    loadButton = buttons->addButton(tr("Vorgabe laden"), QDialogButtonBox::ActionRole);
    saveButton = buttons->addButton(tr("Vorgabe speichern"), QDialogButtonBox::ActionRole);
    deleteButton = buttons->addButton(tr("Vorgabe löschen"), QDialogButtonBox::ActionRole);
    // No button is the default (an accepting button of the box would become it): Return in a field finishes
    // that field (in the file field: reads the file's columns) and never starts the import, which only its
    // own button runs.
    runButton = buttons->addButton(tr("Einlesen"), QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(columns);
    layout->addWidget(unusedLabel);
    layout->addWidget(buttons);

    connect(chooseFileButton, &QPushButton::clicked, this, &AddressImportDialog::chooseFile);
    connect(fileEdit, &QLineEdit::editingFinished, this, [this] {
        // Only a name the user typed is read again, not one the focus merely leaves (for a progress dialog or
        // when the window closes).
        if (!fileEdit->isModified())
            return;
        fileEdit->setModified(false);
        readSource();
    });
    // Return with the name unchanged reads the file again.
    connect(fileEdit, &QLineEdit::returnPressed, this, [this] {
        if (fileEdit->isModified())
            return; // read by editingFinished
        readSource();
    });
    connect(sourceBox, &QComboBox::activated, this, [this] {
        sourceChosen();
        // Back to the file: its columns again.
        if (!odbcChosen())
            readSource();
    });
    connect(connectButton, &QPushButton::clicked, this, &AddressImportDialog::connectDataSource);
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

    sourceChosen();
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

bool AddressImportDialog::odbcChosen() const {
    return sourceBox->currentIndex() == 1;
}

QString AddressImportDialog::sourceKey() const {
    return odbcChosen() ? QStringLiteral("ODBC:") + dataSourceEdit->text() + u'\n' + tableBox->currentText()
                        : fileEdit->text();
}

// The controls of the source chosen; the other source's stay as they are, disabled.
void AddressImportDialog::sourceChosen() {
    const bool odbc = odbcChosen();
    fileEdit->setEnabled(!odbc);
    chooseFileButton->setEnabled(!odbc);
    for (QWidget* w : std::initializer_list<QWidget*>{dataSourceEdit, userEdit, passwordEdit, connectButton})
        w->setEnabled(odbc);
    for (QWidget* w : std::initializer_list<QWidget*>{separatorEdit, quoteEdit, encodingBox, captionsBox})
        w->setEnabled(!odbc);
    if (odbc)
        tableBox->setEnabled(tableBox->count() > 0);
    else
        tableBox->clear();
    columns->setRowCount(0);
    m_shownFile.clear();
}

void AddressImportDialog::connectDataSource() {
    if (!odbcChosen() || dataSourceEdit->text().trimmed().isEmpty())
        return;
    readSource();
}

ImportSpecification AddressImportDialog::specification() const {
    ImportSpecification s;
    s.sourceFile = fileEdit->text();
    if (odbcChosen()) {
        s.dataSource = dataSourceEdit->text().trimmed();
        s.user = userEdit->text();
        s.password = passwordEdit->text();
    }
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
    if (spec.fromDataSource()) {
        // A data source is not connected before the user asks: its password is typed first. Its table and
        // mapping wait for its columns.
        sourceBox->setCurrentIndex(1);
        sourceChosen();
        dataSourceEdit->setText(spec.dataSource);
        userEdit->setText(spec.user);
        passwordEdit->clear();
        tableBox->clear();
        if (!spec.table.isEmpty())
            tableBox->addItem(spec.table);
        m_loadedMapping = spec.mapping;
        return;
    }
    sourceBox->setCurrentIndex(0);
    sourceChosen();
    separatorEdit->setText(spec.fieldSeparator);
    quoteEdit->setText(spec.quote.isNull() ? QString() : QString(spec.quote));
    {
        const QSignalBlocker block(captionsBox);
        captionsBox->setChecked(spec.captions);
    }
    encodingBox->setCurrentIndex(std::max(0, encodingBox->findText(spec.encoding)));
    if (!readTables()) {
        m_shownFile = sourceKey();
        columns->setRowCount(0);
        return;
    }
    if (const int t = tableBox->findText(spec.table); t >= 0)
        tableBox->setCurrentIndex(t);
    showColumns(spec.mapping, true);
}

void AddressImportDialog::readColumns() {
    if (columns->rowCount() == 0 && !m_loadedMapping.isEmpty()) {
        showColumns(m_loadedMapping, true);
        return;
    }
    showColumns(specification().mapping, sourceKey() == m_shownFile);
}

// The source's columns with their captions and first values.
void AddressImportDialog::showColumns(const QList<ImportSpecification::Mapping>& earlier, bool sameSource) {
    if (m_reading)
        return;
    const ImportSpecification previous = specification();
    m_shownFile = sourceKey();
    columns->setRowCount(0);
    const auto notice = qScopeGuard([this] { showUnusedColumns(); });
    const bool odbc = previous.fromDataSource();
    if (!odbc && (fileEdit->text().isEmpty() || !QFileInfo::exists(fileEdit->text())))
        return;
    if (odbc && (!odbcChosen() || tableBox->currentText().isEmpty()))
        return;
    // Separator, quote and character set belong to separated text; dBase, XML and data sources name their
    // columns.
    const AddressSources::Kind kind = AddressSources::kindOf(fileEdit->text());
    const bool text = kind == AddressSources::Kind::Text && !odbc;
    const bool named = odbc || AddressSources::namesColumns(kind);
    separatorEdit->setEnabled(text);
    quoteEdit->setEnabled(text);
    encodingBox->setEnabled(text);
    captionsBox->setEnabled(!named);
    if (named) {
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
    m_loadedMapping.clear();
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
    QList<bool> holdsValues(count, false);
    for (qsizetype r = s.captions ? 1 : 0; r < records->size(); ++r)
        for (qsizetype c = 0; c < records->at(r).size(); ++c)
            holdsValues[c] = holdsValues[c] || !records->at(r)[c].trimmed().isEmpty();
    for (int c = 0; c < count; ++c) {
        auto* caption = new QTableWidgetItem(captions.value(c, QString::number(c + 1)));
        caption->setData(HoldsValuesRole, holdsValues[c]);
        caption->setData(SourceCaptionRole, captions.value(c));
        columns->setItem(c, 0, caption);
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
        connect(box, &QComboBox::currentIndexChanged, this, &AddressImportDialog::showUnusedColumns);
    }
}

void AddressImportDialog::showUnusedColumns() {
    QList<std::pair<int, QString>> unused;
    for (int r = 0; r < columns->rowCount(); ++r) {
        const auto* box = qobject_cast<QComboBox*>(columns->cellWidget(r, 2));
        const QTableWidgetItem* caption = columns->item(r, 0);
        if (box && caption && box->currentData().toString().isEmpty() &&
            caption->data(HoldsValuesRole).toBool())
            unused.append({r, caption->data(SourceCaptionRole).toString()});
    }
    unusedLabel->setText(
        unused.isEmpty() ? QString()
                         : tr("Diese Spalten haben Werte, aber kein Feld, und werden nicht eingelesen: %1")
                               .arg(columnList(unused)));
    unusedLabel->setVisible(!unused.isEmpty());
}

void AddressImportDialog::readSource() {
    if (readTables()) {
        readColumns();
    } else {
        m_shownFile = sourceKey();
        columns->setRowCount(0);
        showUnusedColumns();
    }
}

// The tables of a source that has several, the first chosen; the choice stays where the file has it still.
bool AddressImportDialog::readTables() {
    if (m_reading)
        return true;
    const QString previous = tableBox->currentText();
    tableBox->clear();
    const bool odbc = odbcChosen();
    const AddressSources::Kind kind = AddressSources::kindOf(fileEdit->text());
    tableBox->setEnabled(odbc || AddressSources::hasTables(kind));
    if (!odbc && (!AddressSources::hasTables(kind) || !QFileInfo::exists(fileEdit->text())))
        return true;
    QProgressDialog progress(tr("Datei wird gelesen …"), tr("Abbrechen"), 0, 0, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    QString error;
    bool cancelled = false;
    m_reading = true;
    const auto shown = [&](qint64 done, qint64 total) {
        cancelled = !showProgress(progress, done, total);
        return !cancelled;
    };
    const std::optional<QStringList> tables =
        odbc ? AddressImport::sourceTables(specification(), &error, shown)
             : AddressImport::sourceTables(fileEdit->text(), &error, shown);
    m_reading = false;
    progress.reset();
    if (!tables) {
        if (!cancelled)
            m_ui.showMessage(error);
        return false;
    }
    tableBox->addItems(*tables);
    tableBox->setCurrentIndex(std::max(0, tableBox->findText(previous)));
    return true;
}

void AddressImportDialog::chooseFile() {
    const QString file = m_ui.getOpenFileName(
        this, windowTitle(), QFileInfo(fileEdit->text()).path(),
        tr("Adressen (*.csv *.txt *.xlsx *.ods *.xls *.dbf *.html *.htm *.xml *.sav *.zsav *.wk1 *.wks *.wk3 "
           "*.wk4 *.123 *.wq1 *.wq2 *.wb1 *.wb2 *.wb3 *.db *.dat *.mdb *.accdb *.docx *.doc);;* (*)"));
    if (file.isEmpty())
        return;
    fileEdit->setText(file);
    readSource();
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
    QString message = r.ok ? tr("%n Adresse(n) eingelesen.", nullptr, r.imported) : r.message;
    // What stayed behind is said with the success, so that no value is left out unnoticed.
    if (r.ok && !r.unusedColumns.isEmpty())
        message += QStringLiteral("\r\n") +
                   tr("Nicht eingelesen, da keinem Feld zugeordnet: %1").arg(columnList(r.unusedColumns));
    m_ui.showMessage(message);
    if (r.ok)
        accept();
}
