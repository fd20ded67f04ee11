/*
 * Tests the pure helpers of ChartData: picking the analysed series from a serial number, finding
 * the visible range, the statistics texts, and the cursor lookup. Then a fixture run once per
 * database provider checks how loadSelection fills the five sample tables from up to five stored
 * measurements. The series helper places points one minute apart from T0, so x values are
 * milliseconds since the epoch.
 */
#include "ChartData.h"
#include "ReadoutTables.h"
#include "RecordCopy.h"

#include "tests/ProviderFixture.h"

#include <QDateTime>

using dbtest::ProviderFixture;

namespace {

// Kept as a double because chart x values are held in QPointF.
const double T0 = double(QDateTime(QDate(2024, 3, 1), QTime(8, 0, 0), Qt::UTC).toMSecsSinceEpoch());

// Points 60 s apart with these values.
QList<QPointF> series(std::initializer_list<double> ys) {
    QList<QPointF> points;
    for (double y : ys)
        points << QPointF(T0 + 60000.0 * points.size(), y);
    return points;
}

TEST(ChartData, AnalysedSeriesFollowsTheSerialNumber) {
    // A serial starting with "561" picks series 5. Any other serial picks 0, including "12561",
    // where 561 is not at the start, and the empty string.
    EXPECT_EQ(ChartData::analysedSeriesIndex("561A0042"), 5);
    EXPECT_EQ(ChartData::analysedSeriesIndex("561"), 5);
    EXPECT_EQ(ChartData::analysedSeriesIndex("12561"), 0);
    EXPECT_EQ(ChartData::analysedSeriesIndex("56"), 0);
    EXPECT_EQ(ChartData::analysedSeriesIndex(""), 0);
}

TEST(ChartData, StatisticsOfTheWholeSeriesAndOfTheVisiblePart) {
    const QLocale de(QLocale::German, QLocale::Germany);
    const QString t = "\t";
    // Visible: points 1..3 (values 4, 2, 2): ties keep the first, the mean is rounded.
    const QList<QPointF> points = series({9.5, 4, 2, 2, 7.25, 1});
    // The window from T0+30 s to T0+200 s holds the points at 60, 120 and 180 s, which are indices
    // 1 to 3.
    const ChartData::VisibleRange visible = ChartData::visibleRange(points, T0 + 30000, T0 + 200000);
    EXPECT_EQ(visible.first, 1);
    EXPECT_EQ(visible.last, 3);
    const ChartData::StatisticsTexts s = ChartData::statistics(points, visible, de);
    // Whole-series values come from all six points (min 1, max 9.5, 08:00 to 08:05). Each text
    // starts with a tab, and lines are joined by "\r\t".
    EXPECT_EQ(s.minValue, t + "1");
    EXPECT_EQ(s.maxValue, t + "9,5");
    EXPECT_EQ(s.start, t + "01.03.2024\r\t08:00:00");
    EXPECT_EQ(s.end, t + "01.03.2024\r\t08:05:00");
    EXPECT_EQ(s.interval, t + "60,0");
    // In the window, 2 occurs at indices 2 and 3 and the first is kept. The mean (4+2+2)/3 = 2.67
    // prints as 3.
    EXPECT_EQ(s.windowMinIndex, 2);
    EXPECT_EQ(s.windowMaxIndex, 1);
    EXPECT_EQ(s.windowMin, t + "01.03.2024\r\t08:02:00\r\t2");
    EXPECT_EQ(s.windowMax, t + "01.03.2024\r\t08:01:00\r\t4");
    EXPECT_EQ(s.windowMean, t + "3");

    // Two equal visible values: min and max both report the first.
    const QList<QPointF> flat = series({3, 3});
    const auto f = ChartData::statistics(flat, ChartData::visibleRange(flat, T0, T0 + 60000), de);
    EXPECT_EQ(f.windowMinIndex, 0);
    EXPECT_EQ(f.windowMaxIndex, 0);

    // A storage interval below one second has no leading zero.
    QList<QPointF> fast = {QPointF(T0, 1), QPointF(T0 + 500, 2)};
    // A spacing of 500 ms gives 0.5 s, printed as ",5".
    EXPECT_EQ(ChartData::statistics(fast, {0, 1}, de).interval, t + ",5");
}

TEST(ChartData, StatisticsNeverReadPastTheSeries) {
    const QLocale de(QLocale::German, QLocale::Germany);
    struct Case {
        const char* what;
        QList<QPointF> points;
        ChartData::VisibleRange visible;
        bool whole, interval, window;
    };
    const QList<QPointF> one = series({5});
    const QList<QPointF> three = series({1, 2, 3});
    // The flags say which groups of texts come out non-empty. The interval appears only when the
    // visible range spans more than one point. The range 1..10 over three points still yields
    // every text.
    for (const Case& c :
         {Case{"no point", {}, {0, -1}, false, false, false},
          Case{"one point", one, {0, 0}, true, false, true},
          Case{"none visible", three, ChartData::visibleRange(three, T0 + 1e9, T0 + 2e9), true, false, false},
          Case{"last point visible", three, {2, 2}, true, false, true},
          Case{"range past the end", three, {1, 10}, true, true, true}}) {
        const ChartData::StatisticsTexts s = ChartData::statistics(c.points, c.visible, de);
        EXPECT_EQ(!s.minValue.isEmpty() && !s.end.isEmpty(), c.whole) << c.what;
        EXPECT_EQ(!s.interval.isEmpty(), c.interval) << c.what;
        EXPECT_EQ(!s.windowMin.isEmpty() && !s.windowMean.isEmpty(), c.window) << c.what;
    }
    EXPECT_EQ(ChartData::statistics(one, {0, 0}, de).windowMean, "\t5");
}

TEST(ChartData, CursorTakesTheFirstPointAtOrAfterX) {
    const QList<QPointF> points = series({1, 2, 3});
    // An exact x returns that point; one millisecond later moves on to the next point; past the
    // last point the result is -1.
    EXPECT_EQ(ChartData::pointAtOrAfter(points, T0 - 1), 0);
    EXPECT_EQ(ChartData::pointAtOrAfter(points, T0 + 60000), 1);
    EXPECT_EQ(ChartData::pointAtOrAfter(points, T0 + 60001), 2);
    EXPECT_EQ(ChartData::pointAtOrAfter(points, T0 + 120001), -1);
}

class ChartSelectionTest : public ProviderFixture {
protected:
    // A stored measurement whose five series hold one sample each: value = base + series number.
    qint64 measurement(double base) {
        ReadoutTables& ro = dm->Readout;
        for (int i = 0; i < 5; ++i) {
            ro.Messdaten(i).emptyTable();
            // Series i of the stored measurement holds base + i.
            ro.Messdaten(i).appendRecord({QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC), base + i});
        }
        SqlRow row = newMeasurementRow(*dm);
        const qint64 id = row.insert().toLongLong();
        ro.SaveMessTable2(*dm, id);
        return id;
    }
    QList<double> loaded() {
        QList<double> values;
        for (int i = 0; i < 5; ++i)
            values << dm->Readout.Messdaten(i).value(u"AD0").toDouble();
        return values;
    }
};

TEST_P(ChartSelectionTest, UpToFiveMeasurementsFillTheSampleTables) {
    QList<qint64> ids;
    for (int n = 1; n <= 6; ++n)
        ids << measurement(n * 100);

    // One (or no) selected row: the current row's five series.
    ASSERT_TRUE(ChartData::loadSelection(*dm, {ids[2]}, ids[2]));
    EXPECT_EQ(loaded(), QList<double>({300, 301, 302, 303, 304}));

    // Five: series 0 of each, in selection order.
    ASSERT_TRUE(ChartData::loadSelection(*dm, {ids[4], ids[0], ids[1], ids[2], ids[3]}, ids[3]));
    EXPECT_EQ(loaded(), QList<double>({500, 100, 200, 300, 400}));

    // Two: the remaining tables keep the first measurement's series.
    ASSERT_TRUE(ChartData::loadSelection(*dm, {ids[1], ids[5]}, ids[5]));
    EXPECT_EQ(loaded(), QList<double>({200, 600, 202, 203, 204}));

    // Six: nothing is loaded.
    EXPECT_FALSE(ChartData::loadSelection(*dm, ids, ids[0]));
    EXPECT_EQ(loaded(), QList<double>({200, 600, 202, 203, 204}));
    EXPECT_EQ(ChartData::tooManyMessage(), "Es können max. 5 Messungen in einem Diagramm angezeigt werden.");
}

// Every test of the fixture runs once against SQLite and once against MySQL.
INSTANTIATE_TEST_SUITE_P(Providers, ChartSelectionTest,
                         ::testing::Values(QString("SQLite"), QString("MySQL")), dbtest::providerName);

} // namespace
