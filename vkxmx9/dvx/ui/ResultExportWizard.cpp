/*
 * Lets the user set up an ExportSpecification for a MemTable and write the table out with it. The
 * constructor builds the controls, shows the preset through showSpecification and lists the saved
 * specifications through fillSpecifications. specification() reads the controls back, starting
 * from a copy of the preset, so fields without a control keep the preset's values. Choosing a
 * saved name loads its file into the controls, and saving writes the controls' specification and
 * refreshes the list. Exporting checks for a column and a file, writes through MeasuredDataExport
 * and then accepts the dialog.
 */
#include "ResultExportWizard.h"

#include "MemTable.h"
#include "TemplateStore.h"
#include "WindowUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

using Kind = ExportSpecification::Kind;

// Pairs each export kind with its combo caption and file suffix. Only "Text" is marked for
// translation, though tr() is applied to every name.
struct KindEntry {
    Kind kind;
    const char* name;
    const char* suffix;
};
const KindEntry Kinds[] = {{Kind::Text, QT_TRANSLATE_NOOP("ResultExportWizard", "Text"), "txt"},
                           {Kind::Csv, "CSV", "csv"},
                           {Kind::Html, "HTML", "html"},
                           {Kind::Xml, "XML", "xml"}};

QString suffixOf(Kind kind) {
    for (const KindEntry& k : Kinds)
        if (k.kind == kind)
            return QLatin1String(k.suffix);
    // A kind missing from Kinds falls back to the text suffix.
    return QStringLiteral("txt");
}

} // namespace

ResultExportWizard::ResultExportWizard(const MemTable& table, WindowUi& ui, QString specificationFolder,
                                       QString specificationKey, const ExportSpecification& preset,
                                       QWidget* parent)
    : QDialog(parent), m_table(table), m_ui(ui), m_folder(std::move(specificationFolder)),
      m_key(std::move(specificationKey)), m_preset(preset) {
    setObjectName(QStringLiteral("SMEWizardDlg1"));
    setWindowTitle(tr("Export"));
    cobSpecification = new QComboBox(this);
    cobKind = new QComboBox(this);
    for (const KindEntry& k : Kinds)
        cobKind->addItem(tr(k.name), int(k.kind));
    lwColumns = new QListWidget(this);
    for (int i = 0; i < table.fieldCount(); ++i) {
        auto* item = new QListWidgetItem(table.field(i).name, lwColumns);
        // Every column is checkable; its first check state comes from showSpecification.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    }
    cbCaptions = new QCheckBox(tr("Spaltenüberschriften"), this);
    const auto shortEdit = [this] {
        auto* e = new QLineEdit(this);
        e->setMaximumWidth(60);
        return e;
    };
    edThousands = shortEdit();
    edDecimal = shortEdit();
    // One character only, because specification() uses just the first character of this field.
    edDecimal->setMaxLength(1);
    edCurrency = shortEdit();
    edDateFormat = new QLineEdit(this);
    edTimeFormat = new QLineEdit(this);
    edFile = new QLineEdit(this);
    buChooseFile = new QPushButton(QStringLiteral("…"), this);
    edSpecificationName = new QLineEdit(this);
    buSaveSpecification = new QPushButton(tr("Vorgabe speichern"), this);

    auto* separators = new QHBoxLayout;
    separators->addWidget(edThousands);
    separators->addWidget(edDecimal);
    separators->addWidget(edCurrency);
    separators->addStretch();
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(edFile, 1);
    fileRow->addWidget(buChooseFile);
    auto* saveRow = new QHBoxLayout;
    saveRow->addWidget(edSpecificationName, 1);
    saveRow->addWidget(buSaveSpecification);
    auto* form = new QFormLayout(this);
    form->addRow(tr("Vorgabe"), cobSpecification);
    form->addRow(tr("Format"), cobKind);
    form->addRow(tr("Spalten"), lwColumns);
    form->addRow(QString(), cbCaptions);
    form->addRow(tr("Tausender / Dezimal / Währung"), separators);
    form->addRow(tr("Datumsformat"), edDateFormat);
    form->addRow(tr("Zeitformat"), edTimeFormat);
    form->addRow(tr("Datei"), fileRow);
    form->addRow(tr("Vorgabe speichern unter"), saveRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    buExport = buttons->addButton(tr("Exportieren"), QDialogButtonBox::AcceptRole);
    form->addRow(buttons);

    // The preset is shown first. fillSpecifications then rebuilds the list with no current name,
    // which leaves the empty first entry selected, matching the preset.
    showSpecification(m_preset);
    fillSpecifications();
    // activated fires only on user choices, so the clear and setCurrentIndex calls in
    // fillSpecifications never load a specification.
    connect(cobSpecification, &QComboBox::activated, this, &ResultExportWizard::specificationChosen);
    connect(buChooseFile, &QPushButton::clicked, this, &ResultExportWizard::chooseFile);
    connect(buSaveSpecification, &QPushButton::clicked, this, &ResultExportWizard::saveSpecification);
    connect(buExport, &QPushButton::clicked, this, &ResultExportWizard::exportTable);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The file's extension follows the kind chosen.
    connect(cobKind, &QComboBox::activated, this, [this] {
        // An empty file name stays empty rather than turning into a bare extension.
        if (edFile->text().isEmpty())
            return;
        const QFileInfo f(edFile->text());
        // Keeps the folder and everything before the last dot. For example, "/tmp/a.b.csv" with
        // XML chosen becomes "/tmp/a.b.xml", and a bare "out.txt" becomes "./out.csv" because
        // path() gives ".".
        edFile->setText(f.path() + u'/' + f.completeBaseName() + u'.' +
                        suffixOf(Kind(cobKind->currentData().toInt())));
    });
}

void ResultExportWizard::fillSpecifications(const QString& current) {
    QStringList names = exportSpecifications(m_folder, m_key);
    names.sort(Qt::CaseInsensitive);
    cobSpecification->clear();
    cobSpecification->addItem(QString());
    cobSpecification->addItems(names);
    // The +1 skips the empty first entry. With names {"A","B"}, current "B" gives 1+1=2, which is
    // "B". An unknown current name gives -1+1=0, and an empty one gives max(0,-1)=0, so both
    // select the empty entry.
    cobSpecification->setCurrentIndex(std::max(0, int(names.indexOf(current)) + (current.isEmpty() ? 0 : 1)));
}

ExportSpecification ResultExportWizard::specification() const {
    // Copying the preset keeps any fields this dialog has no control for.
    ExportSpecification spec = m_preset;
    spec.kind = Kind(cobKind->currentData().toInt());
    spec.columns.clear();
    bool all = true;
    for (int i = 0; i < lwColumns->count(); ++i) {
        if (lwColumns->item(i)->checkState() == Qt::Checked)
            spec.columns << lwColumns->item(i)->text();
        else
            all = false;
    }
    // A table with no fields also ends here with an empty list. showSpecification reads an empty
    // list as all columns checked, so the two methods round-trip.
    if (all)
        spec.columns.clear(); // every column, also those a later table has
    spec.captions = cbCaptions->isChecked();
    spec.thousandsSeparator = edThousands->text();
    // An empty decimal field falls back to the preset's separator rather than to nothing.
    spec.decimalSeparator = edDecimal->text().isEmpty() ? m_preset.decimalSeparator : edDecimal->text().at(0);
    spec.currencySymbol = edCurrency->text();
    spec.dateFormat = edDateFormat->text();
    spec.timeFormat = edTimeFormat->text();
    spec.targetFile = edFile->text();
    return spec;
}

void ResultExportWizard::showSpecification(const ExportSpecification& spec) {
    // A kind that is not in the combo gives findData -1, which is clamped to the first entry.
    cobKind->setCurrentIndex(std::max(0, cobKind->findData(int(spec.kind))));
    for (int i = 0; i < lwColumns->count(); ++i) {
        QListWidgetItem* item = lwColumns->item(i);
        // Listed names that the table lacks are ignored, and columns that the list lacks are
        // unchecked.
        const bool on = spec.columns.isEmpty() || spec.columns.contains(item->text());
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
    cbCaptions->setChecked(spec.captions);
    edThousands->setText(spec.thousandsSeparator);
    edDecimal->setText(QString(spec.decimalSeparator));
    edCurrency->setText(spec.currencySymbol);
    edDateFormat->setText(spec.dateFormat);
    edTimeFormat->setText(spec.timeFormat);
    // An empty target keeps whatever file the field already shows.
    if (!spec.targetFile.isEmpty())
        edFile->setText(spec.targetFile);
}

void ResultExportWizard::specificationChosen() {
    const QString name = cobSpecification->currentText();
    // The empty first entry restores the preset.
    if (name.isEmpty()) {
        showSpecification(m_preset);
        return;
    }
    QString error;
    const std::optional<ExportSpecification> spec =
        ExportSpecification::load(MeasuredDataExport::specificationFile(m_folder, name, m_key), &error);
    // On a load failure the controls keep their current values.
    if (!spec) {
        m_ui.showMessage(error);
        return;
    }
    showSpecification(*spec);
    edSpecificationName->setText(name);
}

bool ResultExportWizard::saveSpecification() {
    const QString name = edSpecificationName->text().trimmed();
    const QString file = MeasuredDataExport::specificationFile(m_folder, name, m_key);
    // An empty path from specificationFile is taken to mean the name cannot form a file name, for
    // example a blank one.
    if (file.isEmpty()) {
        m_ui.showMessage(tr("Ungültiger Name der Vorgabe: \"%1\"").arg(name));
        return false;
    }
    QString error;
    if (!specification().save(file, &error)) {
        m_ui.showMessage(file + QStringLiteral(": ") + error);
        return false;
    }
    // Refilling the list selects the name just saved.
    fillSpecifications(name);
    return true;
}

void ResultExportWizard::chooseFile() {
    const QString suffix = suffixOf(Kind(cobKind->currentData().toInt()));
    // The filter reads as the kind's caption followed by its pattern, for example "CSV (*.csv)",
    // and the suffix is passed as the default.
    const QString file =
        m_ui.getSaveFileName(this, windowTitle(), edFile->text(),
                             cobKind->currentText() + QStringLiteral(" (*.") + suffix + u')', suffix);
    if (!file.isEmpty())
        edFile->setText(file);
}

bool ResultExportWizard::exportTable() {
    const ExportSpecification spec = specification();
    bool anyColumn = false;
    // The check boxes are counted directly, because spec.columns is also empty when every column
    // is checked.
    for (int i = 0; i < lwColumns->count(); ++i)
        anyColumn = anyColumn || lwColumns->item(i)->checkState() == Qt::Checked;
    if (!anyColumn || spec.targetFile.isEmpty()) {
        m_ui.showMessage(!anyColumn ? tr("Keine Spalte gewählt.") : tr("Keine Datei gewählt."));
        return false;
    }
    QString error;
    // On failure the message is shown and the dialog stays open, so the user can correct the file
    // or settings.
    if (!MeasuredDataExport::write(m_table, spec, spec.targetFile, {}, &error)) {
        m_ui.showMessage(spec.targetFile + QStringLiteral(": ") + error);
        return false;
    }
    accept();
    return true;
}
