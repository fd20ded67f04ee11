/*
 * Turns measurement sample tables into what the chart draws and labels. Points come from a sample
 * table's time column and one value column; template series naming every channel are expanded into
 * one series per filled AD column, then coloured so no two series share a colour. The axis format
 * and tick count follow from the time span, and the statistics texts are computed over the point
 * list together with the index range currently in view. No state is kept between calls;
 * loadSelection fills the data module's readout tables for the rows the user selected.
 */
#include "ChartData.h"

#include "DisplayText.h"
#include "MemTable.h"
#include "ReadoutTables.h"
#include "TemplateStore.h"
#include "TfrmDatenModul.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace ChartData {

QList<QPointF> seriesPoints(const MemTable& table, const QString& field) {
    QList<QPointF> points;
    // Both lookups must succeed; a table without DatumZeit or without the requested field yields
    // an empty list rather than partial points.
    const int xField = table.fieldIndex(u"DatumZeit");
    const int yField = table.fieldIndex(field);
    if (xField < 0 || yField < 0)
        return points;
    const int n = table.recordCount();
    points.reserve(n);
    for (int row = 0; row < n; ++row) {
        // A row counts only when both its time and its value are present, so the x and y lists
        // never fall out of step.
        if (table.isNullAt(row, xField) || table.isNullAt(row, yField))
            continue;
        const QDateTime x = table.dateTimeAt(row, xField);
        if (!x.isValid())
            continue;
        // x is the time as milliseconds since the epoch stored in a double, so QDateTime
        // conversions elsewhere can round it back with llround.
        points << QPointF(double(x.toMSecsSinceEpoch()), table.floatAt(row, yField));
    }
    return points;
}

QStringList filledChannels(const MemTable& table) {
    QStringList channels;
    const int n = table.recordCount();
    // Only the names AD0 to AD15 are probed; a column missing from the table is skipped, not
    // treated as empty.
    for (int k = 0; k < 16; ++k) {
        const QString name = QStringLiteral("AD%1").arg(k);
        const int field = table.fieldIndex(name);
        if (field < 0)
            continue;
        // The scan stops at the first non-null row, so a column counts as filled as soon as any
        // one row holds a value.
        for (int row = 0; row < n; ++row)
            if (!table.isNullAt(row, field)) {
                channels << name;
                break;
            }
    }
    return channels;
}

QList<ChartSeriesSpec> expandedSeries(const QList<ChartSeriesSpec>& series,
                                      const std::function<const MemTable*(int table)>& tableOf) {
    QList<ChartSeriesSpec> out;
    for (const ChartSeriesSpec& s : series) {
        // Only a series naming every channel and not bound to a dataset is expanded; everything
        // else is passed through unchanged, in its original position.
        if (s.field != QLatin1String(kEveryChannel) || !s.dataset.isEmpty()) {
            out << s;
            continue;
        }
        const MemTable* table = tableOf(s.table);
        // When tableOf has no table for the index, the wildcard series disappears from the result
        // instead of being passed on unexpanded.
        if (!table)
            continue;
        bool first = true;
        for (const QString& channel : filledChannels(*table)) {
            ChartSeriesSpec one = s;
            one.field = channel;
            const QString label = table->field(table->fieldIndex(channel)).displayName();
            // With template title "Gas" and column label "CO" the title becomes "Gas: CO"; with no
            // template title just "CO".
            one.title = s.title.isEmpty() ? label : s.title + QStringLiteral(": ") + label;
            // Only the first expanded series keeps the template's colour; the rest are cleared so
            // colourEverySeries gives each a distinct one.
            if (!first)
                one.color.clear();
            first = false;
            out << one;
        }
    }
    return out;
}

QString timeAxisFormat(double spanMs, const QLocale& locale) {
    constexpr double hour = 3600.0 * 1000.0;
    if (spanMs < hour)
        return DisplayText::timeFormat();
    // The date above the time of day: each label only as wide as a date, so that the labels of a longer
    // span fit a small chart without being cut.
    return DisplayText::dateFormat(locale) + QStringLiteral("'<br>'HH:mm");
}

TimeAxisLabels timeAxisLabels(double spanMs, const QLocale& locale) {
    constexpr int most = 5;
    TimeAxisLabels labels{timeAxisFormat(spanMs, locale), most};
    // The smallest step the format tells apart: a minute with the date, else a second.
    double unit = spanMs < 3600.0 * 1000.0 ? 1000.0 : 60.0 * 1000.0;
    if (spanMs < unit) {
        labels.format +=
            locale.decimalPoint() == QStringLiteral(",") ? QStringLiteral(",zzz") : QStringLiteral(".zzz");
        unit = 1.0;
    }
    // Labels at least one unit apart, truncated to the unit, always differ.
    labels.tickCount = int(std::clamp(std::floor(spanMs / unit) + 1.0, 2.0, double(most)));
    return labels;
}

void colourEverySeries(QList<ChartSeriesSpec>& series) {
    static const char* const colors[] = {"#c00000", "#0050c0", "#008000", "#c08000", "#800080", "#009090",
                                         "#606060", "#e040a0", "#6080ff", "#80c000", "#ff8040", "#404000"};
    const int count = int(std::size(colors));
    // The first series of a colour keeps it; the others, and those without one, take the first of the
    // program's colours that no series has (the colours come round again when there are more series).
    QStringList own;
    // Every explicit colour is gathered first, lower-cased, so palette entries that a later series
    // will claim are not handed out earlier.
    for (const ChartSeriesSpec& s : std::as_const(series))
        if (!s.color.isEmpty())
            own << s.color.toLower();
    QStringList used;
    int next = 0;
    for (ChartSeriesSpec& s : series) {
        const QString colour = s.color.toLower();
        // A colour is kept only by the first series that has it; comparison is case-insensitive
        // but the series keeps its own spelling.
        if (!colour.isEmpty() && !used.contains(colour)) {
            used << colour;
            continue;
        }
        // E.g. with palette entries 0 and 1 already owned, an uncoloured series gets entry 2 and
        // next moves to 3.
        while (next < count &&
               (used.contains(QLatin1String(colors[next])) || own.contains(QLatin1String(colors[next]))))
            ++next;
        // Once next has passed the end of the palette, entries are reused in order via the modulo,
        // even if already used.
        s.color = QString::fromLatin1(colors[next < count ? next : next % count]);
        ++next;
        used << s.color;
    }
}

int analysedSeriesIndex(const QString& serialNr) {
    return serialNr.startsWith(QLatin1String("561")) ? 5 : 0;
}

VisibleRange visibleRange(const QList<QPointF>& points, double xMin, double xMax) {
    VisibleRange r;
    // first starts past the end so the first point inside the window lowers it; last stays -1
    // until one is found.
    r.first = int(points.size());
    for (int i = 0; i < points.size(); ++i)
        if (points[i].x() >= xMin && points[i].x() <= xMax) {
            if (r.first > i)
                r.first = i;
            r.last = i;
        }
    // With no point in the window, first is reset to 0, leaving first > last so empty() is true.
    if (r.last < 0)
        r.first = 0;
    return r;
}

int pointAtOrAfter(const QList<QPointF>& points, double x) {
    for (int i = 0; i < points.size(); ++i)
        if (points[i].x() >= x)
            return i;
    return -1;
}

QString numberText(double v, const QLocale& locale) {
    return locale.toString(v, 'g', 15);
}

QString dateTimeText(double x, const QLocale& locale) {
    // x is rounded to whole milliseconds and read as UTC, matching how seriesPoints encoded it.
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(x)), Qt::UTC);
    return DisplayText::date(dt.date(), locale) + QStringLiteral("\r\t") +
           DisplayText::time(dt.time(), locale);
}

namespace {

// "#.0": one decimal, no leading zero before the separator.
QString oneDecimal(double v, const QLocale& locale) {
    // E.g. 0.5 gives "0.5", shortened to ".5"; -0.5 gives "-.5", the zero after the sign being
    // removed.
    QString text = locale.toString(v, 'f', 1);
    const QString zero = QString(locale.zeroDigit()) + locale.decimalPoint();
    if (text.startsWith(zero))
        text.remove(0, 1);
    else if (text.startsWith(locale.negativeSign() + zero))
        text.remove(locale.negativeSign().size(), 1);
    return text;
}

} // namespace

StatisticsTexts statistics(const QList<QPointF>& points, VisibleRange visible, const QLocale& locale) {
    StatisticsTexts t;
    const int n = int(points.size());
    if (n == 0)
        return t;
    const QString tab = QStringLiteral("\t");
    // The whole-series minimum and maximum span every point, not only the visible ones.
    double lo = points[0].y();
    double hi = lo;
    for (const QPointF& p : points) {
        lo = std::min(lo, p.y());
        hi = std::max(hi, p.y());
    }
    t.minValue = tab + numberText(lo, locale);
    t.maxValue = tab + numberText(hi, locale);
    t.start = tab + dateTimeText(points.first().x(), locale);
    t.end = tab + dateTimeText(points.last().x(), locale);

    // The caller's range is clamped to the list so indices from another series cannot run past its
    // end.
    visible.first = std::max(visible.first, 0);
    visible.last = std::min(visible.last, n - 1);
    if (visible.empty())
        return t;
    // The storage interval is the gap, in seconds, between the first visible point and the next
    // one; a 500 ms gap shows as ".5".
    if (visible.first + 1 < n)
        t.interval =
            tab + oneDecimal((points[visible.first + 1].x() - points[visible.first].x()) / 1000.0, locale);

    int minIndex = visible.first;
    int maxIndex = visible.first;
    double sum = 0;
    int count = 0;
    for (int i = visible.first; i <= visible.last; ++i) {
        const double y = points[i].y();
        sum += y;
        ++count;
        // Strict comparisons keep the earliest index when several points share the extreme value.
        if (y < points[minIndex].y())
            minIndex = i;
        if (y > points[maxIndex].y())
            maxIndex = i;
    }
    t.windowMinIndex = minIndex;
    t.windowMaxIndex = maxIndex;
    t.windowMin = tab + dateTimeText(points[minIndex].x(), locale) + QStringLiteral("\r\t") +
                  numberText(points[minIndex].y(), locale);
    t.windowMax = tab + dateTimeText(points[maxIndex].x(), locale) + QStringLiteral("\r\t") +
                  numberText(points[maxIndex].y(), locale);
    // count is at least 1 here because the empty range returned above; the mean is rounded to
    // whole units.
    t.windowMean = tab + locale.toString(sum / count, 'f', 0);
    return t;
}

QString tooManyMessage() {
    // The translation context is the data module's, so both texts are looked up where its
    // translations are kept.
    return QCoreApplication::translate("TfrmDatenModul",
                                       "Es können max. 5 Messungen in einem Diagramm angezeigt werden.");
}

QString noSamplesText() {
    return QCoreApplication::translate("TfrmDatenModul",
                                       "Diese Messung enthält keine Messwerte: das Gerät hat zu ihr keine "
                                       "Messwerte gespeichert.");
}

bool loadSelection(TfrmDatenModul& dataModule, const QList<qint64>& selected, qint64 current) {
    ReadoutTables& tables = dataModule.Readout;
    // With fewer than two selected rows the selection is ignored and the current row is loaded.
    if (selected.size() < 2) {
        tables.LoadMessTable(dataModule, current);
        return true;
    }
    // Above five rows nothing is loaded and the tables keep what they held before.
    if (selected.size() > 5)
        return false;
    for (int i = 0; i < selected.size(); ++i) {
        // The first row fills the tables through LoadMessTable; every further row is loaded into
        // the matching Messdaten table, indices 1 to 4.
        if (i == 0)
            tables.LoadMessTable(dataModule, selected[i]);
        else
            tables.LoadMessTable_MultipleMeasurements(dataModule, selected[i], tables.Messdaten(i));
    }
    return true;
}

} // namespace ChartData
