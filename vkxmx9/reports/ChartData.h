#pragma once

#include <QList>
#include <QLocale>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <functional>

class MemTable;
class ReadoutTables;
class TfrmDatenModul;
struct ChartSeriesSpec;

// What the measurement chart shows, without widgets: the points of a series, which series the statistics
// analyse, the statistics' label texts and the loading of the selected measurements.
namespace ChartData {

// Points of a sample table's field over DatumZeit: x = milliseconds since the epoch (UTC), y = the value.
// Rows whose time or value is null are left out.
QList<QPointF> seriesPoints(const MemTable& table, const QString& field);

// The AD columns (AD0..AD15) of a sample table that hold at least one value, in column order.
QStringList filledChannels(const MemTable& table);

// The field a template's series names to stand for every filled AD column of its table: the families fill
// the channels their device recorded, so a system template cannot name them.
inline constexpr const char* kEveryChannel = "AD*";

// The series a template's series stand for, in order: a series of kEveryChannel stands for one series per
// filled AD column of its table (titled by the template's title and the column's label; the template's
// colour for the first), every other series for itself. `tableOf` gives the sample table of an index, or
// nullptr.
QList<ChartSeriesSpec> expandedSeries(const QList<ChartSeriesSpec>& series,
                                      const std::function<const MemTable*(int table)>& tableOf);

// The time axis' label format for the span its labels cover, in milliseconds, in the shown forms of dates
// and times: the times of day with seconds for spans under an hour, so that the labels of a short measurement
// differ; for longer spans the date in a line above the time of day (the labels are rich text).
QString timeAxisFormat(double spanMs, const QLocale& locale = QLocale());

// The labels of a time axis over a span, in milliseconds: their format and how many are drawn (evenly
// spaced from the first point to the last). No two labels read alike: a span shorter than the labels'
// unit times four gets fewer labels, one shorter than a second shows milliseconds.
struct TimeAxisLabels {
    QString format;
    int tickCount = 5;
};
TimeAxisLabels timeAxisLabels(double spanMs, const QLocale& locale = QLocale());

// Gives every series a colour no other series has: a series keeps its own colour unless an earlier one has
// it; the others take the first of the program's series colours that no series has.
void colourEverySeries(QList<ChartSeriesSpec>& series);

// The analysed series: index 5 when the serial number begins with "561", else 0.
int analysedSeriesIndex(const QString& serialNr);

// The first and last point index whose x lies in [xMin, xMax]; first > last when none does.
struct VisibleRange {
    int first = 0;
    int last = -1;
    bool empty() const { return first > last; }
};
VisibleRange visibleRange(const QList<QPointF>& points, double xMin, double xMax);

// The first point whose x is at least x; -1 when there is none.
int pointAtOrAfter(const QList<QPointF>& points, double x);

// Texts of the statistics labels; each begins with a tab. Empty texts where the series does not give them:
// no point at all (whole-measurement values), fewer than two points from the first visible one on (storage
// interval), no visible point (window values). Only points of the series are read.
struct StatisticsTexts {
    QString minValue, maxValue, start, end, interval; // Label9, Label11, Label21, Label23, Label25
    QString windowMin, windowMax, windowMean;         // Label12, Label15, Label16
    int windowMinIndex = -1, windowMaxIndex = -1;
};
StatisticsTexts statistics(const QList<QPointF>& points, VisibleRange visible, const QLocale& locale = {});

// Date and time text of an x value: date, CR, tab, time.
QString dateTimeText(double x, const QLocale& locale = {});
// A number in general format with up to 15 significant digits.
QString numberText(double v, const QLocale& locale = {});

// Loads the measurements the chart shows into Messdaten0..4: with fewer than 2 selected rows the current
// row's five series; with 2 to 5 the first selected row's five series, then MeasuredData0 of rows 2..5 into
// Messdaten1..4. More than 5: nothing is loaded and false is returned (the caller shows the limit message).
bool loadSelection(TfrmDatenModul& dataModule, const QList<qint64>& selected, qint64 current);

// The message shown when more than five measurements are selected.
QString tooManyMessage();

// What a chart or a report's chart frame shows for a measurement without samples.
QString noSamplesText();

} // namespace ChartData
