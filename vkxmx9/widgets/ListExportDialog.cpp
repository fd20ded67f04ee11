/*
 * Lets the user export the shown columns of a table view to a text, CSV, HTML or XML file. The
 * constructor lists the view's shown columns in their on-screen order and records the model column
 * of each list row in m_columns. exportList copies the ticked columns of every model row into an
 * in-memory table and hands it to MeasuredDataExport::write with the chosen kind and caption
 * setting. The dialog is accepted only when the file was written; errors are reported through
 * WindowUi and leave the dialog open.
 */
#include "ListExportDialog.h"

#include "MemTable.h"
#include "WindowUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>

namespace {

using Kind = ExportSpecification::Kind;
// Format choices in box order; only "Text" is marked for translation.
const QList<QPair<Kind, const char*>> Kinds = {{Kind::Text, QT_TRANSLATE_NOOP("ListExportDialog", "Text")},
                                               {Kind::Csv, "CSV"},
                                               {Kind::Html, "HTML"},
                                               {Kind::Xml, "XML"}};

// File suffix for each kind; Text and any other kind get txt.
QString suffixOf(Kind kind) {
    switch (kind) {
    case Kind::Csv:
        return QStringLiteral("csv");
    case Kind::Html:
        return QStringLiteral("html");
    case Kind::Xml:
        return QStringLiteral("xml");
    default:
        return QStringLiteral("txt");
    }
}

} // namespace

ListExportDialog::ListExportDialog(const QTableView& grid, WindowUi& ui, const QString& proposedFile,
                                   QWidget* parent)
    : QDialog(parent), m_grid(grid), m_ui(ui) {
    setObjectName(QStringLiteral("SMEWizardDlgListe"));
    setWindowTitle(tr("Liste exportieren"));
    kindBox = new QComboBox(this);
    for (const auto& [kind, name] : Kinds)
        kindBox->addItem(tr(name), int(kind));
    columnList = new QListWidget(this);
    const QAbstractItemModel* model = grid.model();
    const QHeaderView* header = grid.horizontalHeader();
    // Walks the header in visual order so the list matches the screen and skips hidden columns;
    // m_columns[i] is the model column of list row i. Without a model the list stays empty.
    for (int visual = 0; model && visual < header->count(); ++visual) {
        const int column = header->logicalIndex(visual);
        if (header->isSectionHidden(column))
            continue;
        auto* item = new QListWidgetItem(model->headerData(column, Qt::Horizontal).toString(), columnList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
        m_columns << column;
    }
    captionsBox = new QCheckBox(tr("Spaltenüberschriften"), this);
    captionsBox->setChecked(true);
    fileEdit = new QLineEdit(proposedFile, this);
    chooseFileButton = new QPushButton(QStringLiteral("…"), this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileEdit);
    fileRow->addWidget(chooseFileButton);
    auto* form = new QFormLayout(this);
    form->addRow(tr("Format"), kindBox);
    form->addRow(tr("Spalten"), columnList);
    form->addRow(QString(), captionsBox);
    form->addRow(tr("Datei"), fileRow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    exportButton = buttons->addButton(tr("Exportieren"), QDialogButtonBox::AcceptRole);
    form->addRow(buttons);

    connect(chooseFileButton, &QPushButton::clicked, this, &ListExportDialog::chooseFile);
    connect(exportButton, &QPushButton::clicked, this, &ListExportDialog::exportList);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The proposed file follows the kind chosen.
    connect(kindBox, &QComboBox::currentIndexChanged, this, [this] {
        // The directory and the complete base name are kept and only the suffix is replaced:
        // "/tmp/a.b.txt" becomes "/tmp/a.b.csv" for CSV. An empty file name stays empty.
        const QFileInfo f(fileEdit->text());
        if (!fileEdit->text().isEmpty())
            fileEdit->setText(f.path() + u'/' + f.completeBaseName() + u'.' +
                              suffixOf(Kind(kindBox->currentData().toInt())));
    });
}

void ListExportDialog::chooseFile() {
    const QString suffix = suffixOf(Kind(kindBox->currentData().toInt()));
    // The filter reads like "CSV (*.csv)". A cancelled chooser returns an empty name, and the edit
    // keeps its text.
    const QString file =
        m_ui.getSaveFileName(this, windowTitle(), fileEdit->text(),
                             kindBox->currentText() + QStringLiteral(" (*.") + suffix + u')', suffix);
    if (!file.isEmpty())
        fileEdit->setText(file);
}

// Exports every row of the model, with the ticked columns in list order and their EditRole values;
// each column is named after its list text.
bool ListExportDialog::exportList() {
    const QAbstractItemModel* model = m_grid.model();
    const Kind kind = Kind(kindBox->currentData().toInt());
    MemTable table(QStringLiteral("Liste"));
    QList<int> chosen;
    for (int i = 0; i < columnList->count(); ++i)
        if (columnList->item(i)->checkState() == Qt::Checked) {
            QString name = columnList->item(i)->text();
            // XML element names: letters, digits, "_", "-", "."; not starting with a digit.
            if (kind == Kind::Xml) {
                for (QChar& c : name)
                    if (!c.isLetterOrNumber() && c != u'_' && c != u'-' && c != u'.')
                        c = u'_';
                // For example, "Wert (mV)" becomes "Wert__mV_" and "2nd" becomes "_2nd".
                if (name.isEmpty() || !(name[0].isLetter() || name[0] == u'_'))
                    name.prepend(u'_');
            }
            table.addField(name, TFieldType::ftUnknown);
            chosen << m_columns[i];
        }
    // With no ticked column the column message is shown, with no file name the file message; in
    // both cases the dialog stays open.
    if (chosen.isEmpty() || fileEdit->text().isEmpty() || !model) {
        m_ui.showMessage(chosen.isEmpty() ? tr("Keine Spalte gewählt.") : tr("Keine Datei gewählt."));
        return false;
    }
    table.open();
    for (int r = 0; r < model->rowCount(); ++r) {
        MemTable::Row row;
        for (int c : chosen)
            row << model->data(model->index(r, c), Qt::EditRole);
        table.appendRecord(row);
    }
    ExportSpecification spec;
    spec.kind = kind;
    spec.captions = captionsBox->isChecked();
    QString error;
    // If writing fails, the message joins the file name and the error text, and the dialog stays
    // open for another try.
    if (!MeasuredDataExport::write(table, spec, fileEdit->text(), {}, &error)) {
        m_ui.showMessage(fileEdit->text() + QStringLiteral(": ") + error);
        return false;
    }
    // The dialog closes before the confirmation is shown.
    accept();
    m_ui.showMessage(tr("Datei geschrieben:") + u'\n' + fileEdit->text());
    return true;
}
