/*
 * Edits a ChartTemplate in a dialog. The constructor copies the title and value-axis title into
 * line edits and adds one table row per stored series through addSeries. The add and remove
 * buttons grow and shrink that table, and chart() reads the controls back into a new template.
 * Each row holds an editable dataset combo and a field combo as cell widgets, with plain items for
 * title and colour. chart() relies on that layout when it casts the cell widgets back to combo
 * boxes.
 */
#include "DvxChartEditor.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Column indexes of the series table, in the same order as the header labels set in the
// constructor.
enum Column { CDataset, CField, CTitle, CColor };
}

DvxChartEditor::DvxChartEditor(const ChartTemplate& chart, const QStringList& datasets, QWidget* parent)
    : QDialog(parent), m_datasets(datasets) {
    setWindowTitle(tr("Diagramm bearbeiten"));
    resize(640, 360);
    auto* form = new QFormLayout;
    Title = new QLineEdit(chart.title);
    AxisTitle = new QLineEdit(chart.valueAxisTitle);
    form->addRow(tr("Titel"), Title);
    form->addRow(tr("Werteachse"), AxisTitle);
    Series = new QTableWidget(0, 4);
    Series->setHorizontalHeaderLabels({tr("Kanal"), tr("Wert"), tr("Titel"), tr("Farbe")});
    Series->horizontalHeader()->setStretchLastSection(true);
    AddButton = new QPushButton(tr("Reihe hinzufügen"));
    RemoveButton = new QPushButton(tr("Reihe entfernen"));
    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(AddButton);
    rowButtons->addWidget(RemoveButton);
    rowButtons->addStretch();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Series, 1);
    layout->addLayout(rowButtons);
    layout->addWidget(buttons);
    // A lambda calls addSeries with its default empty spec, because clicked's bool argument cannot
    // be passed on as a ChartSeriesSpec.
    connect(AddButton, &QPushButton::clicked, this, [this] { addSeries(); });
    connect(RemoveButton, &QPushButton::clicked, this, &DvxChartEditor::removeSeries);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Rows are added only after the table and m_datasets exist, one row per stored series and in
    // their order.
    for (const ChartSeriesSpec& s : chart.series)
        addSeries(s);
}

void DvxChartEditor::addSeries(const ChartSeriesSpec& spec) {
    const int row = Series->rowCount();
    Series->insertRow(row);
    auto* dataset = new QComboBox;
    // Editable, so a dataset that is not in m_datasets can be kept or typed in.
    dataset->setEditable(true);
    dataset->addItems(m_datasets);
    // A spec without a dataset takes the first listed one. For example, a new row with datasets
    // {"A","B"} shows "A". With no datasets the text stays empty, and chart() later drops that
    // row.
    dataset->setCurrentText(spec.dataset.isEmpty() && !m_datasets.isEmpty() ? m_datasets.first()
                                                                            : spec.dataset);
    Series->setCellWidget(row, CDataset, dataset);
    auto* field = new QComboBox;
    field->addItems({QStringLiteral("Value1"), QStringLiteral("Value2")});
    // Any field other than exactly "Value2", including an empty or unknown one, becomes "Value1".
    field->setCurrentText(spec.field == u"Value2" ? spec.field : QStringLiteral("Value1"));
    Series->setCellWidget(row, CField, field);
    Series->setItem(row, CTitle, new QTableWidgetItem(spec.title));
    Series->setItem(row, CColor, new QTableWidgetItem(spec.color));
}

void DvxChartEditor::removeSeries() {
    // currentRow is -1 when no row is current, and then nothing is removed.
    if (Series->currentRow() >= 0)
        Series->removeRow(Series->currentRow());
}

ChartTemplate DvxChartEditor::chart() const {
    ChartTemplate t;
    t.title = Title->text();
    t.valueAxisTitle = AxisTitle->text();
    for (int r = 0; r < Series->rowCount(); ++r) {
        ChartSeriesSpec s;
        // The static_cast relies on addSeries having put a QComboBox in every row's dataset cell.
        // Text that is empty after trimming drops the whole row.
        s.dataset = static_cast<QComboBox*>(Series->cellWidget(r, CDataset))->currentText().trimmed();
        if (s.dataset.isEmpty())
            continue;
        s.field = static_cast<QComboBox*>(Series->cellWidget(r, CField))->currentText();
        s.title = Series->item(r, CTitle)->text();
        // The colour is trimmed, while the title is kept exactly as typed.
        s.color = Series->item(r, CColor)->text().trimmed();
        t.series << s;
    }
    return t;
}
