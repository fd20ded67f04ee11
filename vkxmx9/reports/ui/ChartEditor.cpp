/*
 * A dialog that edits a ChartTemplate: three line edits hold the chart title and axis titles, and
 * one table row per series holds widgets for its source, value field, title, colour and kind. The
 * constructor builds the form and adds one row per series of the given chart through addSeries.
 * chart() reads every row back into a new template. A source name of the form "MessdatenN" becomes
 * a sample table number only when that exact name was among the offered sources. Each row's colour
 * lives in a dynamic "colour" property on its button, written by colourButton and read by
 * colourOf.
 */
#include "ChartEditor.h"

#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Column indices of the series table. They must follow the header labels set in the constructor,
// because cell widgets are placed and read by these indices.
enum Column { CDataset, CField, CTitle, CColor, CKind };
// Series kinds as stored and as the editor names them.
const char* const KindNames[] = {"line", "point", "area"};
// KindTexts is parallel to KindNames by index. The texts are only marked for translation here and
// translated with tr where the combo box is filled.
const char* const KindTexts[] = {QT_TRANSLATE_NOOP("ChartEditor", "Linie"), QT_TRANSLATE_NOOP("ChartEditor", "Punkte"),
                                 QT_TRANSLATE_NOOP("ChartEditor", "Fläche")};

// The colour of a series as a button that shows it: a click chooses another, its menu goes back to the
// chart's automatic colour (no colour stored).
QToolButton* colourButton(const QString& colour, QWidget* parent) {
    // The "colour" property is the stored value, and an empty value means automatic colour;
    // chart() reads it back through colourOf.
    auto* button = new QToolButton(parent);
    button->setObjectName(QStringLiteral("ColourButton"));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    // show keeps property, icon and label in step. An invalid or empty name gives a transparent
    // swatch and the label "automatisch"; a valid one gives a framed 16×16 swatch and no label.
    const auto show = [button](const QString& c) {
        button->setProperty("colour", c);
        const QColor shown(c);
        QPixmap swatch(16, 16);
        swatch.fill(Qt::transparent);
        if (shown.isValid()) {
            QPainter painter(&swatch);
            painter.setPen(Qt::black);
            painter.setBrush(shown);
            painter.drawRect(0, 0, 15, 15);
        }
        button->setIcon(QIcon(swatch));
        button->setText(shown.isValid() ? QString() : ChartEditor::tr("automatisch"));
    };
    // A stored name that QColor cannot parse is shown and kept as automatic, so it is written back
    // empty.
    show(QColor(colour).isValid() ? colour : QString());
    auto* menu = new QMenu(button);
    // The menu entry clears the colour, so the chart's automatic colour applies again.
    menu->addAction(ChartEditor::tr("Automatisch"), button, [show] { show(QString()); });
    button->setMenu(menu);
    // The dialog opens on the current colour. Cancelling returns an invalid colour, and the button
    // keeps its old one.
    QObject::connect(button, &QToolButton::clicked, button, [button, show] {
        const QColor chosen =
            QColorDialog::getColor(QColor(button->property("colour").toString()), button, ChartEditor::tr("Farbe"));
        if (chosen.isValid())
            show(chosen.name());
    });
    return button;
}

// A cell without a tool button yields an empty string, the same as automatic colour.
QString colourOf(const QTableWidget* series, int row) {
    const auto* button = qobject_cast<const QToolButton*>(series->cellWidget(row, CColor));
    return button ? button->property("colour").toString() : QString();
}

} // namespace

// For example, 2 gives "Messdaten2", the name chart() maps back to table 2.
QString ChartEditor::sampleTableName(int n) {
    return QStringLiteral("Messdaten%1").arg(n);
}

// The source and field lists are copied into the dialog and offered in every row added later.
ChartEditor::ChartEditor(const ChartTemplate& chart, const QStringList& sources, const QStringList& fields,
                         QWidget* parent)
    : QDialog(parent), m_sources(sources), m_fields(fields) {
    setWindowTitle(tr("Diagramm bearbeiten"));
    resize(640, 360);
    auto* form = new QFormLayout;
    Title = new QLineEdit(chart.title);
    AxisTitle = new QLineEdit(chart.valueAxisTitle);
    TimeAxisTitle = new QLineEdit(chart.timeAxisTitle);
    form->addRow(tr("Titel"), Title);
    form->addRow(tr("Werteachse"), AxisTitle);
    form->addRow(tr("Zeitachse"), TimeAxisTitle);
    // Five columns, in the order of the Column enum.
    Series = new QTableWidget(0, 5);
    Series->setHorizontalHeaderLabels({tr("Kanal"), tr("Wert"), tr("Titel"), tr("Farbe"), tr("Art")});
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
    // The lambda calls addSeries with its default empty spec, because the bool of clicked does not
    // fit addSeries' parameter.
    connect(AddButton, &QPushButton::clicked, this, [this] { addSeries(); });
    connect(RemoveButton, &QPushButton::clicked, this, &ChartEditor::removeSeries);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The chart's series become rows in their stored order.
    for (const ChartSeriesSpec& s : chart.series)
        addSeries(s);
}

// Appends one row built from spec. The source combo box is editable, so a source not in the list
// can still be shown or typed.
void ChartEditor::addSeries(const ChartSeriesSpec& spec) {
    const int row = Series->rowCount();
    Series->insertRow(row);
    auto* source = new QComboBox;
    source->setEditable(true);
    source->addItems(m_sources);
    // A dataset stays as named; a sample table that is not offered becomes the first source.
    const QString table = sampleTableName(spec.table);
    // Traced: with no dataset, table 3 and sources {Messdaten0, Messdaten1}, "Messdaten3" is not
    // offered, so the row shows Messdaten0. With no sources at all, the editable box shows
    // "Messdaten3" as typed text.
    source->setCurrentText(!spec.dataset.isEmpty()                          ? spec.dataset
                           : m_sources.contains(table) || m_sources.isEmpty() ? table
                                                                              : m_sources.first());
    Series->setCellWidget(row, CDataset, source);
    auto* field = new QComboBox;
    field->addItems(m_fields);
    // A field that is not offered falls back to the first offered field, or to an empty text when
    // none are offered.
    field->setCurrentText(m_fields.contains(spec.field) ? spec.field : m_fields.value(0));
    Series->setCellWidget(row, CField, field);
    Series->setItem(row, CTitle, new QTableWidgetItem(spec.title));
    Series->setCellWidget(row, CColor, colourButton(spec.color, Series));
    auto* kind = new QComboBox;
    // Each item carries its stored name as data. An unknown or empty kind sets no index, so the
    // first item added, "line", stays current.
    for (int k = 0; k < 3; ++k) {
        kind->addItem(tr(KindTexts[k]), QString::fromLatin1(KindNames[k]));
        if (spec.kind == QLatin1String(KindNames[k]))
            kind->setCurrentIndex(k);
    }
    Series->setCellWidget(row, CKind, kind);
}

// Nothing happens when no row is current.
void ChartEditor::removeSeries() {
    if (Series->currentRow() >= 0)
        Series->removeRow(Series->currentRow());
}

// Builds a new template from the widgets. The row order becomes the series order, and rows with a
// blank source are dropped.
ChartTemplate ChartEditor::chart() const {
    // Matches only Messdaten0 to Messdaten4 in full; "Messdaten5" or "Messdaten10" stay dataset
    // names.
    static const QRegularExpression sampleTable(QStringLiteral("^Messdaten([0-4])$"));
    ChartTemplate t;
    t.title = Title->text();
    t.valueAxisTitle = AxisTitle->text();
    t.timeAxisTitle = TimeAxisTitle->text();
    for (int r = 0; r < Series->rowCount(); ++r) {
        ChartSeriesSpec s;
        // The casts rely on addSeries having put a combo box in the source, field and kind cell of
        // every row.
        const QString source = static_cast<QComboBox*>(Series->cellWidget(r, CDataset))->currentText().trimmed();
        if (source.isEmpty())
            continue;
        // A sample table when the sources are the sample tables; otherwise a dataset of that name.
        const QRegularExpressionMatch table = sampleTable.match(source);
        // Traced: "Messdaten2" in the offered list gives table 2. The same name typed while the
        // sources are DVX datasets is stored as a dataset named "Messdaten2".
        if (table.hasMatch() && m_sources.contains(source))
            s.table = table.captured(1).toInt();
        else
            s.dataset = source;
        s.field = static_cast<QComboBox*>(Series->cellWidget(r, CField))->currentText();
        // addSeries sets a title item in every row, so item() is not null here.
        s.title = Series->item(r, CTitle)->text();
        s.color = colourOf(Series, r);
        s.kind = static_cast<QComboBox*>(Series->cellWidget(r, CKind))->currentData().toString();
        t.series << s;
    }
    return t;
}
