/*
 * Builds Qt charts of the sample tables Messdaten0..4 from a chart template and shows them in a
 * measurement window with zoom, printing, image export and a way to edit the template and store it
 * again. buildMeasurementChart turns a template into a QChart with one date-time x axis and one
 * value y axis. setChart puts that chart into the view, deletes the previous one and ties the x
 * axis' range changes to the statistics. The caller sets SerialNr, ShowInfo and aktChart and then
 * calls FormShow, which loads the named template and fills the statistics. After that, mouse moves
 * over the plot drive the crosshair and the cursor labels through eventFilter, all read from the
 * one analysed series.
 */
#include "TFrmAnsichtMessung.h"

#include "AtomicFile.h"
#include "ChartEditor.h"
#include "DatabaseError.h"
#include "MemTableModel.h"
#include "ReadoutTables.h"
#include "ReportLayout.h"
#include "TfrmDatenModul.h"
#include "TfrmTest.h"
#include "WindowUi.h"

#include <QApplication>
#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGraphicsLineItem>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScatterSeries>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include <limits>

void showNumbersInShownLanguage(QChart& chart) {
    // The decimal point of the language, without thousands separators ("1013,25"), as every list shows it.
    QLocale locale;
    // The option is added to the locale's existing number options, so the other options stay as
    // they were.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    chart.setLocale(locale);
    // Without this the chart formats axis numbers in the C locale and ignores the locale set
    // above.
    chart.setLocalizeNumbers(true);
}

// Called when a chart is built and again on every range change of its time axis, so format and
// tick count always fit the span in view.
void setTimeAxisLabels(QDateTimeAxis& axis, double spanMs) {
    const ChartData::TimeAxisLabels labels = ChartData::timeAxisLabels(spanMs);
    axis.setFormat(labels.format);
    axis.setTickCount(labels.tickCount);
}

QChart* buildMeasurementChart(const ChartTemplate& chartTemplate, ReadoutTables& tables) {
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setTitle(chartTemplate.title);
    showNumbersInShownLanguage(*chart);
    auto* xAxis = new QDateTimeAxis(chart);
    // A placeholder format, the one given for the largest possible span; the real labels are set
    // once the sample range is known.
    xAxis->setFormat(ChartData::timeAxisFormat(std::numeric_limits<double>::max()));
    auto* yAxis = new QValueAxis(chart);
    yAxis->setTitleText(chartTemplate.valueAxisTitle);
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    // Inverted start values: the first sample overwrites all four, so xMin > xMax after the loop
    // means no series had any sample.
    double xMin = std::numeric_limits<double>::max(), xMax = std::numeric_limits<double>::lowest();
    double yMin = xMin, yMax = xMax;
    if (!chartTemplate.timeAxisTitle.isEmpty())
        xAxis->setTitleText(chartTemplate.timeAxisTitle);
    QList<ChartSeriesSpec> shown =
        ChartData::expandedSeries(chartTemplate.series, [&tables](int table) -> const MemTable* {
            // Template table numbers outside 0..4 get no table, so expandedSeries has nothing to
            // expand them from.
            return table >= 0 && table < 5 ? &tables.Messdaten(table) : nullptr;
        });
    // The series with samples each in a colour of its own, named in a legend below the chart when there are
    // several; series without samples draw nothing and are not named.
    QList<QList<QPointF>> pointsOf;
    QList<ChartSeriesSpec> drawn;
    for (const ChartSeriesSpec& spec : std::as_const(shown)) {
        // pointsOf runs parallel to shown, one entry per series, so index i below finds the
        // samples of shown[i].
        pointsOf << ChartData::seriesPoints(tables.Messdaten(spec.table), spec.field);
        if (!pointsOf.last().isEmpty())
            drawn << spec;
    }
    // Only the drawn series get colours. Example: three series with the middle one empty gives two
    // colours; shown[0] takes drawn[0] and shown[2] takes drawn[1], while shown[1] keeps its
    // template colour.
    ChartData::colourEverySeries(drawn);
    for (qsizetype i = 0, d = 0; i < shown.size(); ++i)
        if (!pointsOf[i].isEmpty())
            shown[i].color = drawn[d++].color;
    // With one drawn series the chart title names it well enough, so a legend is only shown for
    // two or more.
    chart->legend()->setVisible(drawn.size() > 1);
    chart->legend()->setAlignment(Qt::AlignBottom);
    for (qsizetype index = 0; index < shown.size(); ++index) {
        const ChartSeriesSpec& spec = shown[index];
        const QList<QPointF>& points = pointsOf[index];
        for (const QPointF& p : points) {
            xMin = std::min(xMin, p.x());
            xMax = std::max(xMax, p.x());
            yMin = std::min(yMin, p.y());
            yMax = std::max(yMax, p.y());
        }
        QAbstractSeries* added = nullptr;
        // The kind string picks the series type: "area" and "point" are handled, and any other
        // value draws a line.
        if (spec.kind == u"area") {
            // Filled down to the zero line, which the value axis then includes.
            auto* upper = new QLineSeries(chart);
            // The area's outline is a line series parented to the chart, and the area series is
            // built on it.
            upper->replace(points);
            auto* area = new QAreaSeries(upper);
            area->setName(spec.title);
            if (QColor(spec.color).isValid())
                area->setColor(QColor(spec.color));
            if (!points.isEmpty()) {
                // Example: samples from 1013 to 1020 give a value axis from 0 to 1020, so the foot
                // of the fill stays inside the plot.
                yMin = std::min(yMin, 0.0);
                yMax = std::max(yMax, 0.0);
            }
            added = area;
        } else {
            // The cast gives both branches of the conditional the common type QXYSeries.
            QXYSeries* series = spec.kind == u"point" ? static_cast<QXYSeries*>(new QScatterSeries(chart))
                                                      : new QLineSeries(chart);
            series->setName(spec.title);
            series->replace(points);
            if (QColor(spec.color).isValid())
                series->setColor(QColor(spec.color));
            added = series;
        }
        // Empty series are still added and attached, so series indices always match the template's
        // order (analysedSeriesIndex relies on that), but their legend markers are hidden.
        chart->addSeries(added);
        added->attachAxis(xAxis);
        added->attachAxis(yAxis);
        if (points.isEmpty())
            for (QLegendMarker* marker : chart->legend()->markers(added))
                marker->setVisible(false);
    }
    if (xMin > xMax) {
        // A measurement without samples: the chart says so instead of showing empty axes.
        xAxis->hide();
        yAxis->hide();
        chart->setTitle(chartTemplate.title.isEmpty() ? ChartData::noSamplesText()
                                                      : chartTemplate.title + QStringLiteral("<br>") +
                                                            ChartData::noSamplesText());
    } else {
        if (xMin == xMax)
            xMax = xMin + 1000;
        xAxis->setRange(QDateTime::fromMSecsSinceEpoch(qint64(xMin), Qt::UTC),
                        QDateTime::fromMSecsSinceEpoch(qint64(xMax), Qt::UTC));
        setTimeAxisLabels(*xAxis, xMax - xMin);
        // The same for a constant value: the range becomes yMin..yMin+1 before applyNiceNumbers
        // rounds it to tidy tick steps.
        yAxis->setRange(yMin, yMax == yMin ? yMin + 1 : yMax);
        yAxis->applyNiceNumbers();
    }
    return chart;
}

namespace {

// Adds a selectable, initially empty value label with its caption to a form and returns the label
// for later setText calls.
QLabel* valueLabel(QFormLayout* form, const QString& caption) {
    auto* label = new QLabel;
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    form->addRow(caption, label);
    return label;
}

// Adds a captioned group box to the info column and returns its form for the value labels.
QFormLayout* panel(QVBoxLayout* column, const QString& caption) {
    auto* box = new QGroupBox(caption);
    auto* form = new QFormLayout(box);
    column->addWidget(box);
    return form;
}

} // namespace

TFrmAnsichtMessung::TFrmAnsichtMessung(TfrmDatenModul& dm, const QString& deviceKey, WindowUi* ui,
                                       QWidget* parent)
    : QDialog(parent), m_dm(dm), m_key(deviceKey), m_ui(ui) {
    setWindowTitle(tr("Ansicht Messung"));
    auto* layout = new QVBoxLayout(this);
    auto* menuBar = new QMenuBar(this);
    layout->setMenuBar(menuBar);
    QMenu* file = menuBar->addMenu(tr("Datei"));
    file->addAction(tr("Schließen"), this, &QDialog::close);
    // Kept as a member so FormShow can hide the whole menu for charts that may not be edited.
    Bearbeiten = menuBar->addMenu(tr("Bearbeiten"));
    AktuellesDiagramm = Bearbeiten->addAction(tr("aktuelles Diagramm"), this, &TFrmAnsichtMessung::editChart);
    QMenu* view = menuBar->addMenu(tr("Ansicht"));
    view->addAction(tr("100%"), this, &TFrmAnsichtMessung::resetZoom);
    Drucken = view->addAction(tr("Drucken"), this, &TFrmAnsichtMessung::printChart);
    view->addAction(tr("als Bild speichern"), this, [this] {
        // The standard save dialog through the window's own interface; a name without an ending becomes a
        // PNG picture.
        const QString name =
            this->ui().getSaveFileName(this, tr("als Bild speichern"), {},
                                       QStringLiteral("PNG (*.png);;Bitmap (*.bmp)"), QStringLiteral("png"));
        // An empty name means the dialog was cancelled; only a failed save is reported, with the
        // chosen file name.
        if (!name.isEmpty() && !saveImage(name))
            this->ui().showMessage(tr("Fehler: ") + name);
    });
    view->addAction(tr("in Zwischenablage"), this,
                    [this] { QApplication::clipboard()->setPixmap(DBChart1->grab()); });

    auto* top = new QWidget(this);
    Panel1 = top;
    // A double click on the top panel shows the sample values in the table window.
    Panel1->installEventFilter(this);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    SpeedButton2 = new QToolButton(top);
    SpeedButton2->setText(QStringLiteral("<"));
    SpeedButton1 = new QToolButton(top);
    SpeedButton1->setText(QStringLiteral(">"));
    // One page always: Qt charts are not paged.
    SpeedButton1->setEnabled(false);
    SpeedButton2->setEnabled(false);
    topLayout->addWidget(SpeedButton2);
    topLayout->addWidget(SpeedButton1);
    topLayout->addStretch();
    layout->addWidget(top);

    auto* body = new QHBoxLayout;
    layout->addLayout(body, 1);
    DBChart1 = new QChartView(this);
    // Dragging a rectangle zooms into it; that changes the time axis range and so recomputes the
    // window statistics.
    DBChart1->setRubberBand(QChartView::RectangleRubberBand);
    DBChart1->setCursor(Qt::CrossCursor);
    // Mouse events of a QChartView arrive at its viewport, so the filter is installed there and
    // not on the view.
    DBChart1->viewport()->installEventFilter(this);
    body->addWidget(DBChart1, 1);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setWidgetResizable(true);
    auto* info = new QWidget;
    auto* column = new QVBoxLayout(info);
    QFormLayout* p4 = panel(column, tr("Messwerte am Cursor"));
    Label6 = valueLabel(p4, tr("Datum:"));
    Label7 = valueLabel(p4, tr("Zeit:"));
    Label8 = valueLabel(p4, tr("Wert:"));
    QFormLayout* p5 = panel(column, tr("Daten zum aktuellen Fenster"));
    Label12 = valueLabel(p5, tr("Minwert Fenster:"));
    Label15 = valueLabel(p5, tr("Maxwert Fenster:"));
    Label16 = valueLabel(p5, tr("Mittelwert Fenster:"));
    QFormLayout* p6 = panel(column, tr("Daten zur Messung"));
    Label9 = valueLabel(p6, tr("Minwert der Messung:"));
    Label11 = valueLabel(p6, tr("Maxwert der Messung:"));
    Label21 = valueLabel(p6, tr("Start der Messung:"));
    Label23 = valueLabel(p6, tr("Ende der Messung:"));
    Label25 = valueLabel(p6, tr("Speicherintervall in Sek:"));
    column->addStretch();
    ScrollBox1->setWidget(info);
    // Hidden until FormShow shows it according to ShowInfo.
    ScrollBox1->hide();
    body->addWidget(ScrollBox1);

    // The window shows the design-time chart from the start, so setChart always finds a chart and
    // FormShow only needs to replace it.
    setChart(buildMeasurementChart(ChartTemplate::designTime(), m_dm.Readout));
}

WindowUi& TFrmAnsichtMessung::ui() const {
    // Without a window interface passed in, the application-wide one is used.
    return m_ui ? *m_ui : static_cast<WindowUi&>(QtWindowUi::instance());
}

QChart* TFrmAnsichtMessung::chart() const {
    return DBChart1->chart();
}

void TFrmAnsichtMessung::setChart(QChart* chart) {
    // The view releases but does not delete its previous chart, so it is deleted here. Its axes go
    // with it, along with their connections.
    QChart* old = DBChart1->chart();
    DBChart1->setChart(chart);
    delete old;
    // Zooming and scrolling change the time axis' range: the window statistics follow.
    if (auto* x = qobject_cast<QDateTimeAxis*>(chart->axes(Qt::Horizontal).value(0))) {
        // Each new chart's time axis is connected again, because the previous axis was deleted
        // with its chart.
        connect(x, &QDateTimeAxis::rangeChanged, this, &TFrmAnsichtMessung::DBChart1AfterDraw);
        // A zoomed-in stretch is labelled by its own span.
        connect(x, &QDateTimeAxis::rangeChanged, x, [x](const QDateTime& min, const QDateTime& max) {
            setTimeAxisLabels(*x, double(min.msecsTo(max)));
        });
    }
}

void TFrmAnsichtMessung::FormShow() {
    const TemplateStore charts(m_dm, m_key, TemplateStore::Kind::Chart);
    std::optional<TemplateStore::Row> row;
    // "noChart" is the marker for "no chart chosen". A named chart that is not stored loads
    // nothing, and the chart shown before stays.
    if (aktChart != QLatin1String("noChart")) {
        row = charts.find(aktChart);
        if (row)
            setWindowTitle(u'[' + aktChart + u']');
    } else {
        const QStringList names = charts.names();
        // No default chart chosen: the kind's first chart, named in the title as any other chart.
        if (!names.isEmpty()) {
            row = charts.find(names.first());
            if (row)
                setWindowTitle(u'[' + row->text + u']');
        }
    }
    // System charts are not edited here, also when one is opened as the kind's first chart.
    Bearbeiten->menuAction()->setVisible(TemplateRules::chartEditable(row ? row->text : aktChart));
    if (row) {
        m_chartName = row->text;
        // m_template stays empty when the blob cannot be read; editChart then starts from the
        // design-time chart.
        m_template = ChartTemplate::fromBlob(row->report);
        if (m_template) {
            // A system chart shows its titles in the shown language; the stored one stays as shipped.
            ChartTemplate shown = *m_template;
            if (TemplateRules::isSystemName(row->text))
                shown.translateSystemTexts();
            setChart(buildMeasurementChart(shown, m_dm.Readout));
            // A non-empty text from notCarriedMessage is shown after the chart is built.
            if (const QString left = notCarriedMessage(row->text, m_template->notCarried); !left.isEmpty())
                ui().showMessage(left);
        } else
            ui().showMessage(tr("Das Diagramm \"%1\" liegt in einem Format vor, das dieses Programm nicht "
                                "unterstützt.")
                                 .arg(row->text));
    }
    ScrollBox1->setVisible(ShowInfo);
    // Fills the statistics for the chart just loaded; it does nothing when ShowInfo is off.
    DBChart1AfterDraw();
}

QList<QPointF> TFrmAnsichtMessung::analysedPoints() const {
    const auto* series =
        qobject_cast<QXYSeries*>(chart()->series().value(ChartData::analysedSeriesIndex(SerialNr)));
    // An index beyond the series list gives a null series, and an area series is no QXYSeries;
    // both give an empty list.
    return series ? series->points() : QList<QPointF>();
}

void TFrmAnsichtMessung::DBChart1AfterDraw() {
    if (!ShowInfo)
        return;
    const int index = ChartData::analysedSeriesIndex(SerialNr);
    // With no analysed series the labels keep their previous texts.
    if (index >= chart()->series().size())
        return;
    const QList<QPointF> points = analysedPoints();
    ChartData::VisibleRange visible;
    // Without a date-time x axis, a default VisibleRange is handed to the statistics.
    if (auto* x = qobject_cast<QDateTimeAxis*>(chart()->axes(Qt::Horizontal).value(0)))
        visible = ChartData::visibleRange(points, double(x->min().toMSecsSinceEpoch()),
                                          double(x->max().toMSecsSinceEpoch()));
    const ChartData::StatisticsTexts t = ChartData::statistics(points, visible);
    Label9->setText(t.minValue);
    Label11->setText(t.maxValue);
    Label21->setText(t.start);
    Label23->setText(t.end);
    Label25->setText(t.interval);
    Label12->setText(t.windowMin);
    Label15->setText(t.windowMax);
    Label16->setText(t.windowMean);
}

void TFrmAnsichtMessung::showCursorValues(const QPointF& chartValue) {
    const QList<QPointF> points = analysedPoints();
    // A negative index means no sample lies at or after the cursor's time, and the labels keep
    // their last values.
    const int i = ChartData::pointAtOrAfter(points, chartValue.x());
    if (i < 0)
        return;
    // The date-time text holds date and time separated by "\r\t"; value() gives an empty text if a
    // part is missing.
    const QStringList dateTime = ChartData::dateTimeText(points[i].x()).split(QStringLiteral("\r\t"));
    Label6->setText(u'\t' + dateTime.value(0));
    Label7->setText(u'\t' + dateTime.value(1));
    Label8->setText(u'\t' + ChartData::numberText(points[i].y()));
}

bool TFrmAnsichtMessung::saveImage(const QString& fileName) const {
    // Written beside the chosen file and put in its place when complete; the format by the file's ending.
    const QString suffix = QFileInfo(fileName).suffix();
    // Example: "Chart.PNG" gives format "png". Without a suffix no format is passed, and
    // QPixmap::save chooses from the file name.
    const QByteArray format = suffix.toLower().toLatin1();
    AtomicFile::Replacement picture(fileName, suffix);
    picture.useCreationMask();
    // The && chain stops at the first failing step, so commit only runs after a complete save.
    return picture.create() &&
           DBChart1->grab().save(picture.path(), format.isEmpty() ? nullptr : format.constData()) &&
           picture.commit();
}

void TFrmAnsichtMessung::resetZoom() {
    chart()->zoomReset();
}

void TFrmAnsichtMessung::editChart() {
    QStringList sources;
    for (int n = 0; n < 5; ++n)
        sources << ChartEditor::sampleTableName(n);
    QStringList fields;
    // Only fields of the first sample table are offered, and date and time fields are left out
    // because they form the x axis.
    for (const FieldDef& f : m_dm.Readout.Messdaten(0).fields())
        if (f.type != TFieldType::ftDateTime && f.type != TFieldType::ftDate && f.type != TFieldType::ftTime)
            fields << f.name;
    // Editing starts from the loaded template, or from the design-time chart when none was loaded.
    ChartEditor editor(m_template.value_or(ChartTemplate::designTime()), sources, fields, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    const ChartTemplate edited = editor.chart();
    // The edited chart is kept as the loaded template even if it is not stored, so the next edit
    // starts from it.
    m_template = edited;
    setChart(buildMeasurementChart(edited, m_dm.Readout));
    DBChart1AfterDraw();
    // Only a stored chart can keep the change.
    if (m_chartName.isEmpty() || !ui().askYesNo(tr("Änderungen speichern?")))
        return;
    try {
        // A DatabaseError from the store is shown and not passed on; the edited chart stays on
        // screen either way.
        TemplateStore(m_dm, m_key, TemplateStore::Kind::Chart).setReport(m_chartName, edited.toBlob());
    } catch (const DatabaseError& e) {
        ui().showException(e.className(), e.message());
    }
}

void TFrmAnsichtMessung::printChart() {
    // Printing happens only when the dialog is accepted; cancelling leaves the printer untouched.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QPainter painter(&printer);
    const QRect page = painter.viewport();
    QSize size = DBChart1->size();
    // Keeps the view's proportions. Example: an 800x600 view on a 9000x6000 page viewport is drawn
    // at 8000x6000 from the top left corner.
    size.scale(page.size(), Qt::KeepAspectRatio);
    DBChart1->render(&painter, QRectF(page.topLeft(), size));
}

void TFrmAnsichtMessung::showSampleTable() {
    // The sample tables as the chart shows them: the window reads nothing again.
    TfrmTest table(m_dm, m_ui, this);
    QMap<QString, QAbstractItemModel*> models;
    for (int n = 0; n < 5; ++n) {
        MemTable& t = m_dm.Readout.Messdaten(n);
        // Each model is parented to the table dialog and deleted with it; the map is keyed by each
        // table's own name.
        models.insert(t.name(), new MemTableModel(t, &table));
    }
    table.setMemoryTables(models);
    table.setTable(ChartEditor::sampleTableName(0));
    // The table window's own table chooser is hidden.
    table.ComboBox1->hide();
    table.exec();
}

bool TFrmAnsichtMessung::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel1 && event->type() == QEvent::MouseButtonDblClick) {
        showSampleTable();
        // The double click is consumed and goes no further.
        return true;
    }
    if (ShowInfo && watched == DBChart1->viewport() && event->type() == QEvent::MouseMove) {
        // The viewport position is mapped to the scene and then into the chart's coordinates,
        // which is what plotArea uses.
        const QPointF scenePos = DBChart1->mapToScene(static_cast<QMouseEvent*>(event)->position().toPoint());
        const QPointF chartPos = chart()->mapFromScene(scenePos);
        const QRectF plot = chart()->plotArea();
        // The crosshair lines are created on the first mouse move with ShowInfo on and are then
        // reused; Z value 1000 keeps them above the series.
        if (!m_crossV) {
            const QPen pen(QColor(Qt::yellow), 1, Qt::SolidLine);
            m_crossV = DBChart1->scene()->addLine(QLineF(), pen);
            m_crossH = DBChart1->scene()->addLine(QLineF(), pen);
            m_crossV->setZValue(1000);
            m_crossH->setZValue(1000);
        }
        // Outside the plot area the crosshair is hidden and the cursor labels keep their last
        // values.
        const bool inside = plot.contains(chartPos);
        m_crossV->setVisible(inside);
        m_crossH->setVisible(inside);
        if (inside) {
            m_crossV->setLine(QLineF(chart()->mapToScene(QPointF(chartPos.x(), plot.top())),
                                     chart()->mapToScene(QPointF(chartPos.x(), plot.bottom()))));
            m_crossH->setLine(QLineF(chart()->mapToScene(QPointF(plot.left(), chartPos.y())),
                                     chart()->mapToScene(QPointF(plot.right(), chartPos.y()))));
            const int index = ChartData::analysedSeriesIndex(SerialNr);
            if (QAbstractSeries* s = chart()->series().value(index))
                showCursorValues(chart()->mapToValue(chartPos, s));
        }
    }
    // Mouse moves are passed on, so the rubber band zoom still gets them.
    return QDialog::eventFilter(watched, event);
}
