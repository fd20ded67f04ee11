// The rules of the Vortan calibration: sensor parameters with their gain limits from SET.INI and the refusals
// of positions 2 and 3, addresses of gain, flag and date (propane positions 16384 higher), test-gas columns,
// and the evaluation of live values (consecutive hold ticks, candidate gain, limits, extremes).
#include "VortanCalibration.h"

#include <IniFile.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace vortan;

namespace {

class VortanCalibrationRules : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    // EXPECT rather than ASSERT, because a fatal assertion cannot return from a helper with a
    // value; the returned IniFile reads the file just written.
    IniFile setIni(const QByteArray& text = {}) {
        const QString name = dir.filePath(QStringLiteral("SET.INI"));
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return IniFile(name);
    }
    QTemporaryDir dir;
};

TEST_F(VortanCalibrationRules, SensorParameters) {
    // The entries prove the parsing: a comma decimal is read as 2.5, and an unreadable MAXGAINS7
    // falls back to 1.5, as case 7 shows.
    const IniFile ini = setIni("[VORTAN]\nMAXGAINS6=2,5\nMINGAINS6=0.7\nMAXGAINS7=abc\n");
    struct Case {
        int position;
        TVortanSetting setting;
        int channel;
        double factor;
        float gainMax, gainMin;
        int holdTicks;
        std::uint8_t heating;
    };
    for (const Case& c : {Case{1, TVortanSetting::glCH4, 2, 1.0, 3.0f, 0.5f, 5, 5},
                          Case{2, TVortanSetting::glCH4, 10, 2.0, 1.2f, 0.8f, 5, 3},
                          Case{2, TVortanSetting::glPropan, 9, 2.0, 1.2f, 0.8f, 5, 3},
                          Case{3, TVortanSetting::glErdgas, 10, 1.0, 1.2f, 0.8f, 5, 3},
                          Case{6, TVortanSetting::glCH4, 5, 1.0, 2.5f, 0.7f, 5, 1},
                          Case{7, TVortanSetting::glCH4, 6, 1.0, 1.5f, 0.8f, 5, 1},
                          Case{8, TVortanSetting::glCH4, 3, 1.0, 1.5f, 0.8f, 10, 1},
                          Case{9, TVortanSetting::glCH4, 2, 1.0, 3.0f, 0.4f, 5, 5}}) {
        SCOPED_TRACE(c.position);
        const SensorParameters p =
            calibrationSensor(c.position, c.setting, 5000, ini, QStringLiteral("Vortan"));
        // ASSERT, because the checks that follow dereference the sensor.
        ASSERT_TRUE(p.sensor);
        EXPECT_EQ(p.sensor->channel, c.channel);
        EXPECT_DOUBLE_EQ(p.sensor->factor, c.factor);
        EXPECT_FLOAT_EQ(p.sensor->gainMax, c.gainMax);
        EXPECT_FLOAT_EQ(p.sensor->gainMin, c.gainMin);
        EXPECT_EQ(p.sensor->holdTicks, c.holdTicks);
        EXPECT_EQ(p.sensor->heating, c.heating);
    }
    // Positions 2 and 3 need a known gas setting, position 2 a positive divisor.
    EXPECT_FALSE(calibrationSensor(2, TVortanSetting::glCH4, 0, ini, "VORTAN").sensor);
    EXPECT_FALSE(calibrationSensor(2, TVortanSetting::glCH4, -5, ini, "VORTAN").refusal.isEmpty());
    EXPECT_FALSE(calibrationSensor(3, TVortanSetting::glUnknown, 5000, ini, "VORTAN").sensor);
    // The divisor is checked only for position 2, so position 3 with a known gas accepts a divisor
    // of 0.
    EXPECT_TRUE(calibrationSensor(3, TVortanSetting::glCH4, 0, ini, "VORTAN").sensor);
}

TEST_F(VortanCalibrationRules, AddressesColumnsAndZeroPoints) {
    // Position 1 of menu 2: gain at 2·600 + 60 − 4, flag 8 bytes later; the propane device keeps it in the
    // second memory, but not its CO sensor.
    EXPECT_EQ(gainAddress(2, 1, TVortanSetting::glCH4), 1256);
    EXPECT_EQ(testFlagAddress(2, 1, TVortanSetting::glCH4), 1264);
    // The propane device shifts position 1 by 16384 into the second memory, and position 9
    // likewise.
    EXPECT_EQ(gainAddress(2, 1, TVortanSetting::glPropan), 1256 + 16384);
    EXPECT_EQ(testFlagAddress(0, 9, TVortanSetting::glPropan), 16384 + 544);
    // Position 6 on propane gets no offset: 1556 is the plain address in the first memory.
    EXPECT_EQ(gainAddress(2, 6, TVortanSetting::glPropan), 1556);
    EXPECT_EQ(dateSlotAddress(8, TVortanSetting::glCH4), 13864);
    EXPECT_EQ(dateSlotAddress(3, TVortanSetting::glPropan), 16384 + 13819);
    // A date slot holds nine bytes: dd.mm.yy and a terminating zero.
    EXPECT_EQ(dateSlot(QDate(2026, 3, 10)), std::string("10.03.26\0", 9));

    // On propane, positions 1 and 3 move to columns 10 and 12, while position 9 keeps column 9; on
    // CH4, position 1 keeps column 1.
    EXPECT_EQ(testGasColumn(1, TVortanSetting::glPropan), 10);
    EXPECT_EQ(testGasColumn(3, TVortanSetting::glPropan), 12);
    EXPECT_EQ(testGasColumn(9, TVortanSetting::glPropan), 9);
    EXPECT_EQ(testGasColumn(1, TVortanSetting::glCH4), 1);

    // Among the cases shown, only position 8 records a minimum, and only on CH4 or natural gas.
    EXPECT_TRUE(recordsMinimum(8, TVortanSetting::glCH4));
    EXPECT_TRUE(recordsMinimum(8, TVortanSetting::glErdgas));
    EXPECT_FALSE(recordsMinimum(8, TVortanSetting::glPropan));
    EXPECT_FALSE(recordsMinimum(6, TVortanSetting::glCH4));

    // Position 1 has a zero point of −2 without the flag and 0 with it, and position 8 with the
    // flag has 20.9.
    EXPECT_FLOAT_EQ(zeroPoint(1, false), -2.0f);
    EXPECT_FLOAT_EQ(zeroPoint(1, true), 0.0f);
    EXPECT_FLOAT_EQ(zeroPoint(8, true), 20.9f);
    EXPECT_FLOAT_EQ(zeroPoint(9, false), -2.0f);
}

// Gain limits 0.8 to 1.5 for the evaluation tests; hold ticks default to 5.
CalibrationSensor sensor(int holdTicks = 5) {
    CalibrationSensor s;
    s.gainMin = 0.8f;
    s.gainMax = 1.5f;
    s.holdTicks = holdTicks;
    return s;
}

// Pass needs more than holdTicks inside values in a row. For hold 5: ticks 0 and 1 count, tick 2
// at 60 resets, and ticks 3 and 4 leave 2. Three values at 55 make 5, which is not yet a pass, and
// the value at 45 makes 6, which passes. The next value outside clears the pass.
TEST(VortanCalibrationEvaluation, PassesAfterMoreThanTheHoldTicksInARow) {
    for (int hold : {5, 10}) {
        SCOPED_TRACE(hold);
        SensorEvaluation e;
        e.startRun(sensor(hold), false, 50, 45, 55);
        for (int k = 0; k < hold; ++k) {
            e.evaluate(50, k == 2 ? 60 : 50); // the third tick lies outside: counting starts again
            EXPECT_FALSE(e.passed());
        }
        EXPECT_EQ(e.heldTicks(), hold - 3);
        for (int k = 0; k < 3; ++k)
            e.evaluate(50, 55); // the window's edges count as inside
        EXPECT_FALSE(e.passed());
        e.evaluate(50, 45);
        EXPECT_TRUE(e.passed());
        e.evaluate(50, 44.9f);
        EXPECT_FALSE(e.passed());
    }
}

TEST(VortanCalibrationEvaluation, EachRunStartsAfresh) {
    SensorEvaluation e;
    e.startRun(sensor(), false, 50, 45, 55);
    for (int k = 0; k < 6; ++k)
        e.evaluate(40, 50);
    EXPECT_TRUE(e.passed());
    // The candidate gain is the target divided by the first value: 50 / 40 = 1.25.
    EXPECT_FLOAT_EQ(*e.newGain(), 1.25f);
    e.record(50);
    e.record(52);
    // Without the minimum flag, the extreme tracks the largest value recorded.
    EXPECT_FLOAT_EQ(e.extreme(), 52);

    e.startRun(sensor(), false, 50, 45, 55);
    EXPECT_FALSE(e.passed());
    EXPECT_EQ(e.heldTicks(), 0);
    // startRun resets the pass, the held ticks and the extreme.
    EXPECT_FLOAT_EQ(e.extreme(), 0);
    // A sensor that shows nothing has no candidate gain and cannot be adjusted.
    e.evaluate(0, 0);
    EXPECT_FALSE(e.newGain());
    EXPECT_FALSE(e.gainWithinLimits());
}

TEST(VortanCalibrationEvaluation, GainLimitsAndMinimum) {
    struct Case {
        float original;
        bool within;
    };
    // Against target 50, the gain is 50 divided by the value: 62.5 gives 0.8 and 33.4 gives about
    // 1.497, both inside; 62.6 and 33.3 just miss the limits, and −10 gives a negative gain.
    for (const Case& c :
         {Case{62.5f, true}, Case{33.4f, true}, Case{62.6f, false}, Case{33.3f, false}, Case{-10, false}}) {
        SCOPED_TRACE(c.original);
        SensorEvaluation e;
        e.startRun(sensor(), false, 50, 45, 55);
        e.evaluate(c.original, c.original);
        EXPECT_EQ(e.gainWithinLimits(), c.within);
    }
    SensorEvaluation o2;
    // With the minimum flag, the extreme starts at 100 and tracks the smallest value recorded,
    // here 18.1.
    o2.startRun(sensor(10), true, 18, 17, 19);
    EXPECT_FLOAT_EQ(o2.extreme(), 100);
    o2.record(20.9f);
    o2.record(18.1f);
    o2.record(19);
    EXPECT_FLOAT_EQ(o2.extreme(), 18.1f);
}

} // namespace
