// The Vortan configuration memory without a device: field addresses, the two images, the table rows with the
// rule for sensor 9 in menu 3, the software version limit, the sensor fitting, due dates and colours, and the
// information text.
#include "VortanImage.h"
#include "VortanInfoText.h"
#include "VortanTransfer.h"

#include <MemTable.h>

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace vortan;

namespace {

// Each case fits 600 bytes per menu, 60 per sensor position and a signed offset per field. For
// example, gain_Sensor at menu 3, position 9 is 3*600 + 9*60 - 4 = 2336, and HelpFloat at menu 22,
// position 9 is 13200 + 540 + 7 = 13747. Because offsets can be negative, Kalibrierintervall_Tage
// at position 1 lands on 60 - 33 = 27.
TEST(VortanImage, FieldAddressesFollowTheMenuAndSensorLayout) {
    const struct {
        int menu, position;
        const char* stem;
        int address;
    } cases[] = {
        {0, 1, "Kalibrierintervall_Tage", 27},
        {0, 1, "Alarmschwelle1", 32},
        {0, 1, "zero_Sensor", 60},
        {0, 1, "Test_OK", 64},
        {0, 1, "AD_HUB", 65},
        {0, 1, "HelpFloat", 67},
        {3, 9, "gain_Sensor", 2336},
        {22, 9, "HelpFloat", 13747},
        {5, 4, "Toleranz_ADWert_max", 3234},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fieldAddress(c.menu, c.position, sensorField(c.stem)), c.address) << c.stem;
    // column appends the position to the stem, so Alarmschwelle1 at position 3 becomes the column
    // Alarmschwelle13.
    EXPECT_EQ(column("Alarmschwelle1", 3), QStringLiteral("Alarmschwelle13"));
}

TEST(VortanImage, FieldsKeepTheirWidthsAndPropanePositionsUseTheSecondImage) {
    Images images;
    const auto& gain = sensorField("gain_Sensor");
    const auto& interval = sensorField("Kalibrierintervall_Tage");
    const auto& testOk = sensorField("Test_OK");
    // The width comes from the field, not the value: gain_Sensor is read back as a
    // single-precision real, Kalibrierintervall_Tage as a 16-bit word and Test_OK as one byte.
    images.setField(TVortanSetting::glCH4, 4, 2, gain, 0.1);
    EXPECT_EQ(images.field(TVortanSetting::glCH4, 4, 2, gain), double(0.1f)); // through single precision
    // 65536 + 7 does not fit a word, so only its low 16 bits (7) are kept; wordAt confirms they
    // sit at the field's address in the first image.
    images.setField(TVortanSetting::glCH4, 4, 2, interval, 65536 + 7);
    EXPECT_EQ(images.field(TVortanSetting::glCH4, 4, 2, interval), 7); // the low 16 bits
    EXPECT_EQ(Images::wordAt(images.first, fieldAddress(4, 2, interval)), 7);
    images.setField(TVortanSetting::glCH4, 4, 2, testOk, 1);
    EXPECT_EQ(Images::byteAt(images.first, fieldAddress(4, 2, testOk)), 1);

    // For propane, positions 1 to 3 and 9 are stored in the second image and positions 4 to 8 in
    // the first, and the other image stays zero. For methane every position goes to the first
    // image. A fresh Images per position keeps earlier writes out of each check.
    for (int s = 1; s <= 9; ++s) {
        Images p;
        p.setField(TVortanSetting::glPropan, 1, s, gain, 2.5);
        const bool second = s <= 3 || s == 9;
        EXPECT_EQ(Images::realAt(second ? p.second : p.first, fieldAddress(1, s, gain)), 2.5f) << s;
        EXPECT_EQ(Images::realAt(second ? p.first : p.second, fieldAddress(1, s, gain)), 0.0f) << s;
        Images m;
        m.setField(TVortanSetting::glCH4, 1, s, gain, 2.5);
        EXPECT_EQ(Images::realAt(m.first, fieldAddress(1, s, gain)), 2.5f) << s;
    }
}

TEST(VortanImage, RowsCarryTheImageAndSensor9OfMenu3LivesApart) {
    Images images;
    for (int s = 1; s <= 9; ++s)
        for (const SensorField& f : sensorFields())
            images.setField(TVortanSetting::glCH4, 3, s, f, 10 * s + f.offset + 40);
    // The menu's first byte, 3*600 + 1 = 1801, holds the row's Speicherintervall_Sek, which is
    // read back as 12.
    Images::putByte(images.first, 3 * 600 + 1, 12);
    MemTable table;
    defineSetupTable(table);
    table.append();
    // The last argument supplies sensor 9's first alarm in menu 3, which the row shows in place of
    // the image value; its second alarm shows as kNoSetting.
    fillRow(table, images, TVortanSetting::glCH4, 3, QStringLiteral("Gasspuersuche"), -5);
    table.post();
    EXPECT_EQ(table.value(u"Speicherintervall_Sek").toInt(), 12);
    // Position 3 with the Alarmschwelle1 offset of -28 gives 10*3 - 28 + 40 = 42.
    EXPECT_EQ(table.value(u"Alarmschwelle13").toDouble(), 30 - 28 + 40);
    EXPECT_EQ(table.value(u"SensorName4").toString(), QStringLiteral("Sensor 4"));
    EXPECT_EQ(table.value(u"Alarmschwelle19").toDouble(), -5);
    EXPECT_EQ(table.value(u"Alarmschwelle29").toDouble(), kNoSetting);

    table.edit();
    table.setValue(u"Alarmschwelle19", 61.6);
    table.setValue(u"Alarmschwelle29", 99);
    table.setValue(u"Alarmschwelle18", 19.5);
    table.post();
    const Images before = images;
    // storeRow writes the row back into the images and returns sensor 9's first alarm separately:
    // 61.6 comes back as 62. The 99 set for its second alarm has nowhere to go.
    const auto alarm = storeRow(table, images, TVortanSetting::glCH4);
    ASSERT_TRUE(alarm.has_value());
    EXPECT_EQ(*alarm, 62);
    // Only the first alarm of sensor 8 changed in the image; the alarms of sensor 9 stayed as they were.
    int changed = 0;
    // Addresses are one-based, so the loop runs from 1 to kImageSize inclusive, and the substr
    // below subtracts 1 for the same reason.
    for (int i = 1; i <= kImageSize; ++i)
        changed += Images::byteAt(before.first, i) != Images::byteAt(images.first, i);
    EXPECT_EQ(Images::realAt(images.first, fieldAddress(3, 8, sensorField("Alarmschwelle1"))), 19.5f);
    // A single-precision alarm spans four bytes, so replacing the seeded value with 19.5 changes
    // between one and four of them.
    EXPECT_LE(changed, 4);
    EXPECT_GT(changed, 0);
    EXPECT_EQ(images.first.substr(fieldAddress(3, 9, sensorField("Alarmschwelle1")) - 1, 8),
              before.first.substr(fieldAddress(3, 9, sensorField("Alarmschwelle1")) - 1, 8));
}

// Versions from 23013506 on are accepted. Text with a non-digit, empty text and blanks are all
// refused.
TEST(VortanImage, SoftwareVersionLimit) {
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"23013505", false}, {"23013506", true}, {"23100000", true},
                 {"2301350x", false}, {"", false},        {"        ", false}};
    for (const auto& c : cases)
        EXPECT_EQ(versionAccepted(c.text), c.accepted) << c.text;
}

// Each row gives a position, a fitting byte and a gas, then the expected caption, whether the
// sensor is listed and calibratable, what happens to its button, and whether a transfer target
// lists it. One byte means different sensors at different positions: byte 1 is a C3H8 sensor at 1,
// a CH4 sensor at 9 and a THT sensor at 7.
TEST(VortanImage, SensorFittingOfTheSetupAndOfATransferTarget) {
    const auto ch4 = TVortanSetting::glCH4, c3h8 = TVortanSetting::glPropan;
    const struct {
        int position;
        std::uint8_t byte;
        TVortanSetting gas;
        const char* caption;
        bool listed, calibratable;
        ButtonState button;
        bool targetListed;
    } cases[] = {
        {1, 0, ch4, "", false, false, ButtonState::Hidden, false},
        {1, 1, c3h8, "C3H8-Sensor 1000ppm", true, true, ButtonState::Shown, true},
        {9, 1, c3h8, "CH4-Sensor 10ppm", true, true, ButtonState::Shown, true},
        {9, 7, ch4, "Unbekannter Sensor!", true, false, ButtonState::Unchanged, false},
        {1, 7, ch4, "Unbekannter Sensor!", true, false, ButtonState::Shown, false},
        {2, 0, TVortanSetting::glErdgas, "CH4-Sensor % UEG", true, true, ButtonState::Unchanged, true},
        {3, 0, TVortanSetting::glUnknown, "", true, true, ButtonState::Unchanged, true},
        {6, 2, ch4, "COSH-Sensor", true, false, ButtonState::Shown, false},
        {6, 9, ch4, "Unbekannter Sensor!", false, false, ButtonState::Hidden, false},
        {7, 1, ch4, "THT-Sensor", true, false, ButtonState::Shown, true},
        {7, 3, ch4, "H2S-Sensor", true, true, ButtonState::Shown, true},
        {8, 2, ch4, "Unbekannter Sensor!", true, false, ButtonState::Shown, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.position << '/' << int(c.byte));
        const Fitting f = setupFitting(c.position, c.byte, c.gas);
        EXPECT_EQ(f.caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(f.listed, c.listed);
        EXPECT_EQ(f.calibratable, c.calibratable);
        EXPECT_EQ(f.button, c.button);
        // The target check can differ from the set-up: the COSH sensor at 6 and an unknown sensor
        // at 1 are listed in the set-up but not as a target.
        EXPECT_EQ(targetFitting(c.position, c.byte, c.gas).listed, c.targetListed);
    }
    // The bar format follows both position and gas: position 2 with propane gives % UEG C3H8,
    // position 9 with propane gives ppm CH4, and an unknown gas gives an empty format.
    EXPECT_EQ(barFormat(2, c3h8), QStringLiteral("#,##0.0 % UEG C3H8"));
    EXPECT_EQ(barFormat(1, TVortanSetting::glUnknown), QString());
    EXPECT_EQ(barFormat(9, c3h8), QStringLiteral("#,##0. ppm CH4"));
}

TEST(VortanImage, DueDatesAndColours) {
    const QDate next(2026, 3, 10);
    // Due from the next date on, the same day everywhere.
    EXPECT_FALSE(overdue(QDate(2026, 3, 9), next));
    EXPECT_TRUE(overdue(next, next));
    // nextDateColour turns from Green to LightRed on the due day itself.
    EXPECT_EQ(nextDateColour(1, QDate(2026, 3, 9), next), Colour::Green);
    EXPECT_EQ(nextDateColour(1, next, next), Colour::LightRed);
    // buttonColour is Red when the date is due or when Test_OK is 0, Green only before the due day
    // with Test_OK 1, and gives no colour at all for interval 65535.
    EXPECT_EQ(buttonColour(1, 365, 1, next, next), Colour::Red);
    EXPECT_EQ(buttonColour(1, 365, 1, QDate(2026, 3, 9), next), Colour::Green);
    EXPECT_EQ(buttonColour(1, 365, 0, QDate(2026, 3, 9), next), Colour::Red);
    EXPECT_EQ(buttonColour(1, 65535, 1, QDate(2026, 3, 9), next), std::nullopt);
    // With first argument 20, 19 and 21 these give Black, White and Grey, unlike the results for
    // 1.
    EXPECT_EQ(buttonColour(20, 365, 0, next, next), Colour::Black);
    EXPECT_EQ(nextDateColour(19, next, next), Colour::White);
    EXPECT_EQ(rowColour(21, true), Colour::Grey);
    EXPECT_EQ(rowColour(1, true), Colour::Red);
    EXPECT_EQ(rowColour(1, false), Colour::Green);
    // slotDate reads dd.mm.yy text. An impossible date such as 31 February and an unreadable slot
    // both give 1 January 2000.
    EXPECT_EQ(slotDate("31.12.25"), QDate(2025, 12, 31));
    EXPECT_EQ(slotDate("31.02.25"), QDate(2000, 1, 1));
    EXPECT_EQ(slotDate(std::string(8, '\0')), QDate(2000, 1, 1));
    // menuProgress maps menu 0 to 4 and menu 22 to 100.
    EXPECT_EQ(menuProgress(0), 4);
    EXPECT_EQ(menuProgress(22), 100);
}

// Each case is one row in which only position 4 is set. Intervals 0, 65534 and 65535 and an
// unlisted sensor do not flag the row. A 365-day interval flags it only while Test_OK is 0. A
// 30-day interval flags it even with Test_OK 1.
TEST(VortanImage, PointNotOkIgnoresUnmonitoredIntervalsAndUnlistedSensors) {
    MemTable table;
    defineSetupTable(table);
    const struct {
        int interval;
        int testOk;
        bool listed;
        bool notOk;
    } cases[] = {{0, 0, true, false},  {65534, 0, true, false}, {65535, 0, true, false},
                 {365, 0, true, true}, {365, 1, true, false},   {365, 0, false, false},
                 {30, 1, true, true}}; // calibrated on 1 Feb, due 3 Mar, today 10 Mar
    for (const auto& c : cases) {
        table.append();
        table.setValue(u"Menuepunkt_Nummer", 1);
        for (int s = 1; s <= 9; ++s) {
            table.setValue(column("Kalibrierintervall_Tage", s), s == 4 ? c.interval : 0);
            table.setValue(column("Test_OK", s), s == 4 ? c.testOk : 0);
        }
        table.post();
    }
    // Index 0 is unused; indices 1 to 9 hold each position's last calibration date.
    std::array<QDate, 10> dates;
    dates.fill(QDate(2026, 2, 1));
    std::array<bool, 10> listed{};
    // listed changes per case while updateDueDates recomputes every row on each call, so row i
    // must be checked right after the call made with its own listed value.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        listed[4] = cases[i].listed;
        updateDueDates(table, dates, listed, QDate(2026, 3, 10));
        EXPECT_EQ(table.valueAt(int(i), table.fieldIndex(u"Punkt_nicht_OK")).toBool(), cases[i].notOk) << i;
    }
    // Row 6 is the 30-day case: 1 Feb 2026 plus 30 days is 3 Mar, which is before 10 Mar and
    // therefore due.
    EXPECT_EQ(table.valueAt(6, table.fieldIndex(u"NaechsteKalibrierung_S4")).toDate(), QDate(2026, 3, 3));
}

// The encoded text ends in two zero bytes and may total 2000 bytes, so 1998 characters fit and
// 1999 do not.
TEST(VortanInfoText, LimitIsCountedInBytesAfterConversion) {
    EXPECT_EQ(encodeInfoText(QString()), std::string(2, '\0'));
    const auto full = encodeInfoText(QString(1998, QLatin1Char('a')));
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->size(), 2000u);
    EXPECT_FALSE(encodeInfoText(QString(1999, QLatin1Char('a'))).has_value());
    // "€" and "ä" are one byte each in code page 1252.
    EXPECT_EQ(*encodeInfoText(QStringLiteral("€ä")), std::string("\x80\xE4\0\0", 4));
    // 1998 euro signs still fit because the limit counts bytes after conversion, not characters
    // before it.
    EXPECT_TRUE(encodeInfoText(QString(1998, QChar(0x20AC))).has_value());
    // Größe\r\n is seven characters and seven bytes after conversion.
    EXPECT_EQ(infoTextBytes(QStringLiteral("Größe\r\n")), 7u);

    // Decoding stops at the first pair of zero bytes and drops everything after it; 0xF6 and 0xDF
    // come back as ö and ß.
    EXPECT_EQ(decodeInfoText(std::string("Gr\xF6\xDF"
                                         "e\r\nZeile\0\0junk",
                                         16)),
              QStringLiteral("Größe\r\nZeile"));
    // With no zero pair anywhere in 2000 bytes, the text decodes as empty.
    EXPECT_EQ(decodeInfoText(std::string(2000, 'x')), QString());
    EXPECT_EQ(decodeInfoText(std::string("a\0b\0", 4)), QString()); // single zero bytes end nothing
}

// A line appears only where the two sides differ. The same caption fitted on both sides, or
// nothing on either side, gives an empty string. A side without a sensor shows as ---. A changed
// caption yields a line even when the target's flag is false.
TEST(VortanTransferTexts, SensorDeviationLines) {
    EXPECT_EQ(sensorDeviation(6, QStringLiteral("CO-Sensor"), true, QStringLiteral("CO-Sensor"), true),
              QString());
    EXPECT_EQ(sensorDeviation(1, {}, false, {}, false), QString());
    EXPECT_EQ(sensorDeviation(6, {}, false, QStringLiteral("CO-Sensor"), true),
              QStringLiteral("6)   Ursprung:   --- \r  Ziel: CO-Sensor\r"));
    EXPECT_EQ(sensorDeviation(8, QStringLiteral("O2-Sensor"), true, {}, false),
              QStringLiteral("8)   Ursprung:   O2-Sensor\r  Ziel: ---\r"));
    EXPECT_EQ(sensorDeviation(6, QStringLiteral("CO-Sensor"), true, QStringLiteral("COSH-Sensor"), false),
              QStringLiteral("6)   Ursprung:   CO-Sensor\r  Ziel: COSH-Sensor\r"));
    // Both fitted with different kinds of sensor: their values do not fit each other.
    EXPECT_EQ(sensorDeviation(7, QStringLiteral("H2S-Sensor"), true, QStringLiteral("THT-Sensor"), true),
              QStringLiteral("7)   Ursprung:   H2S-Sensor\r  Ziel: THT-Sensor\r"));
}

} // namespace
