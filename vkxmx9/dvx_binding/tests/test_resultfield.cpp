// Typing of result values by result id: accepted kinds, column type, converted value, name and unit.
#include "LanguageTexts.h"
#include "TVKX_DVX_Resultfield.h"

#include <QDateTime>

#include <msgpack.hpp>

#include <gtest/gtest.h>

namespace {

// Decodes a hex MessagePack encoding. The returned handle owns the object, so it must outlive each
// use of get().
msgpack::object_handle value(const char* hex) {
    const QByteArray bytes = QByteArray::fromHex(hex);
    return msgpack::unpack(bytes.constData(), std::size_t(bytes.size()));
}

// A UTC moment on the given date, 1970-01-01 by default, to compare against date-time results.
QVariant at(int second, int minute = 0, int hour = 0, QDate date = QDate(1970, 1, 1)) {
    return QDateTime(date, QTime(hour, minute, second), Qt::UTC);
}

// The message that every refused value kind carries.
const char* const kNotImplemented = "Resultfieldparser, enum datatype not implemented";

} // namespace

TEST(ResultTyping, TypesValuesByTheirResultId) {
    // LanguageTexts(1) gives the German texts seen in the evaluation rows below.
    const LanguageTexts de(1);
    TVKX_DVX_Resultfield field(de);
    struct Case {
        std::int64_t id;
        const char* value;
        const char* type;
        const char* unit;
        QVariant expected;
    };
    // Values are MessagePack: cd is a 16-bit unsigned int (cd05dc = 1500), ca and cb are 32- and
    // 64-bit floats, and d0 and d1 are signed 8- and 16-bit ints. A lone byte below 0x80 is a
    // small int, fb is -5, and a0 to bf start a short string. Id 1 types an integer as ms but a
    // float as s. Ids 40 and 42 turn integers into floats, so 7 gives 7.0 and d0ce gives -50.0.
    const Case cases[] = {
        {1, "cd05dc", "ftLargeint", "ms", qlonglong(1500)},
        {1, "ca3fc00000", "ftFloat", "s", 1.5},
        {2, "cb4002000000000000", "ftFloat", "s", 2.25},
        {3, "ca3fc00000", "ftFloat", "mbar", 1.5},
        {9, "cbbff0000000000000", "ftFloat", "l/h", -1.0},
        {14, "ca40000000", "ftFloat", "l", 2.0},
        {29, "ca40000000", "ftFloat", "ppm", 2.0},
        {36, "ca40000000", "ftFloat", "[%] mbar", 2.0},
        {40, "07", "ftFloat", "mbar", 7.0},
        {41, "ca3fc00000", "ftFloat", "mbar", 1.5},
        {42, "d0ce", "ftFloat", "mbar", -50.0},
        {44, "ca40000000", "ftFloat", "-", 2.0},
        {13, "03", "ftString", "3", "OK"},
        {13, "08", "ftString", "8", "keine Gebrauchsfähigkeit"},
        {13, "0c", "ftString", "12", ""},
        {19, "04", "ftString", "-", "nicht OK"},
        {20, "01", "ftString", "-", "keine Bewertung"},
        {28, "fb", "ftInteger", "-", qlonglong(-5)},
        {30, "cd05dc", "ftDateTime", "Time", at(2)}, // 1.5 s: a half goes to the even second
        {30, "cd09c4", "ftDateTime", "Time", at(2)}, // 2.5 s
        {30, "cd0dac", "ftDateTime", "Time", at(4)}, // 3.5 s
        {30, "cd05db", "ftDateTime", "Time", at(1)}, // 1.499 s
        {30, "d1fa24", "ftDateTime", "Time", at(58, 59, 23, QDate(1969, 12, 31))}, // -1.5 s
        {30, "cf0000018bcfe5687b", "ftDateTime", "Time", at(20, 13, 22, QDate(2023, 11, 14))},
        {31, "a3414243", "ftString", "-", "ABC"},
        {46, "a5c39f66656c", "ftString", "-", "ßfel"},
        {0, "05", "ftUnknown", "-", "not assigned"},
        {47, "c0", "ftUnknown", "-", "not assigned"},
        {48, "c3", "ftUnknown", "-", "not assigned"},
        {255, "91c0", "ftUnknown", "-", "not assigned"},
    };
    // Id 13 turns an evaluation code into text, with its unit holding the code; code 12 gives
    // empty text. Id 30 rounds milliseconds since the epoch to whole UTC seconds, halves to even:
    // 1500 and 2500 both give 2, and -1500 gives 23:59:58 the day before. Ids 0, 47, 48 and 255
    // give ftUnknown for any kind, even nil, Boolean or array.
    for (const Case& c : cases) {
        const auto v = value(c.value);
        // One field object serves every case, and each call must replace id, type, unit and value.
        field.SetResultFieldValues(c.id, v.get());
        EXPECT_EQ(field.ResultID(), c.id);
        EXPECT_EQ(field.ValueTypeName(), c.type) << c.id << " " << c.value;
        EXPECT_EQ(field.ResultUnit(), c.unit) << c.id << " " << c.value;
        EXPECT_EQ(field.value(), c.expected) << c.id << " " << c.value;
    }
}

TEST(ResultTyping, OnlyTheLowByteSelectsNameAndTyping) {
    // LanguageTexts(3) gives the English names checked here.
    const LanguageTexts en(3);
    TVKX_DVX_Resultfield field(en);
    // 257 is 0x101: its low byte 1 picks the name and typing of id 1, while ResultID keeps the
    // full 257.
    field.SetResultFieldValues(257, value("cd05dc").get());
    EXPECT_EQ(field.ResultID(), 257);
    EXPECT_EQ(field.Name(), "Actual meas. time");
    EXPECT_EQ(field.ValueTypeName(), "ftLargeint");
    EXPECT_EQ(field.ResultUnit(), "ms");
    field.SetResultFieldValues(13, value("03").get());
    EXPECT_EQ(field.Name(), "Evaluation");
    EXPECT_EQ(field.value(), "OK");
    field.SetResultFieldValues(80, value("01").get());
    EXPECT_EQ(field.Name(), "MEAS_RESULT_PRESS_MIN_TIME");
    // Id 70 has neither name nor typing.
    field.SetResultFieldValues(70, value("01").get());
    EXPECT_EQ(field.Name(), "");
    EXPECT_EQ(field.ValueTypeName(), "ftUnknown");
    // The phase name is held apart from the result fields and read back unchanged.
    field.setPhaseName("Messphase");
    EXPECT_EQ(field.PhaseName(), "Messphase");
}

TEST(ResultTyping, RefusesKindsTheIdDoesNotAccept) {
    const LanguageTexts de(1);
    TVKX_DVX_Resultfield field(de);
    struct Case {
        std::int64_t id;
        const char* value;
    };
    const Case cases[] = {
        {3, "07"},          // F: integer
        {3, "a131"},        // F: text
        {1, "a131"},        // T: text
        {1, "c3"},          // T: Boolean
        {13, "ca3fc00000"}, // E: float
        {28, "cb3ff8000000000000"},
        {30, "ca3fc00000"}, // D: float
        {31, "07"},         // S: integer
        {31, "c40141"},     // S: byte string
        {40, "c0"},         // FI: nil
        {5, "9101"},        // F: array
    };
    for (const Case& c : cases) {
        // Each case starts from id 40 holding the float 1.5. After a refused value, the type, unit
        // and value must still show that entry.
        field.SetResultFieldValues(40, value("ca3fc00000").get());
        try {
            // A refused kind must throw ResultFieldError; reaching the next line fails the case.
            field.SetResultFieldValues(c.id, value(c.value).get());
            ADD_FAILURE() << c.id << " " << c.value;
        } catch (const ResultFieldError& e) {
            EXPECT_STREQ(e.what(), kNotImplemented);
        }
        // Id and name are set, the rest keeps what the previous entry gave.
        EXPECT_EQ(field.ResultID(), c.id);
        EXPECT_FALSE(field.Name().isEmpty());
        EXPECT_EQ(field.ValueTypeName(), "ftFloat");
        EXPECT_EQ(field.ResultUnit(), "mbar");
        EXPECT_EQ(field.value(), 1.5);
    }
    // An extension value has no plain value, even for an id without typing.
    EXPECT_THROW(field.SetResultFieldValues(0, value("d40100").get()), ResultFieldError);
    EXPECT_THROW(field.SetResultFieldValues(3, value("d40100").get()), ResultFieldError);
}
