// The shared string table of Excel 97 workbooks read by our own code: texts that go on over CONTINUE records
// in every way the format allows, and tables cut short.
#include "BiffWorkbook.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

QByteArray u16(quint16 v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

QByteArray u32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// UTF-16 units, little-endian.
QByteArray wide(const QString& t) {
    QByteArray b;
    for (const QChar c : t)
        b += u16(c.unicode());
    return b;
}

// A table's head: the uses and the count of texts.
QByteArray head(quint32 count) {
    return u32(count) + u32(count);
}

QStringList read(const QList<QByteArray>& records) {
    QList<QByteArrayView> views;
    for (const QByteArray& r : records)
        views << QByteArrayView(r);
    return BiffWorkbook::sharedStrings(views);
}

TEST(BiffSharedStrings, TextsGoOnOverContinueRecordsAsTheFormatAllows) {
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        const char* what;
        QList<QByteArray> records;
        QStringList texts;
    } cases[] = {
        {"one byte a character, then two after the CONTINUE record's options byte",
         {head(2) + u16(5) + char(0x00) + "ab",
          char(0x01) + wide(QStringLiteral("cdé")) + u16(1) + char(0x00) + "z"},
         {QStringLiteral("abcdé"), "z"}},
        {"two bytes a character, then one",
         {head(1) + u16(4) + char(0x01) + wide(QStringLiteral("Ä€")), char(0x00) + QByteArray("xy")},
         {QStringLiteral("Ä€xy")}},
        {"a surrogate pair cut between its halves",
         {head(2) + u16(3) + char(0x01) + wide("a" + smile.left(1)),
          char(0x01) + wide(smile.mid(1)) + u16(1) + char(0x01) + wide("b")},
         {"a" + smile, "b"}},
        {"a text over three records",
         {head(1) + u16(6) + char(0x00) + "ab", char(0x00) + QByteArray("cd"), char(0x01) + wide("ef")},
         {"abcdef"}},
        {"a text beginning in the next record, without an options byte before its head",
         {head(2) + u16(1) + char(0x00) + "a", u16(2) + char(0x00) + "bc"},
         {"a", "bc"}},
        {"formatting runs and extra data going on in the next record without an options byte",
         {head(2) + u16(2) + char(0x0C) + u16(2) + u32(3) + "ab" + u32(0x00010000),
          u32(0x00020001) + "XYZ" + u16(1) + char(0x00) + "c"},
         {"ab", "c"}},
        {"an empty text and a text of one space",
         {head(2) + u16(0) + char(0x00) + u16(1) + char(0x00) + " "},
         {"", " "}},
        {"a lone byte at a record's end holds no character",
         {head(1) + u16(2) + char(0x01) + wide("a") + "?", char(0x01) + wide("b")},
         {"ab"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(c.records), c.texts) << c.what;
}

// A table whose data ends early holds the texts complete before that point only; a count beyond what the
// data can hold makes nothing more.
TEST(BiffSharedStrings, TableCutShortKeepsOnlyWholeTexts) {
    EXPECT_EQ(read({head(3) + u16(1) + char(0x00) + "a" + u16(4) + char(0x00) + "bc"}), QStringList{"a"});
    EXPECT_EQ(read({head(2) + u16(1) + char(0x00) + "a", QByteArray()}), QStringList{"a"});
    EXPECT_EQ(read({head(1) + u16(1) + char(0x08) + u16(5) + "a"}), QStringList());
    EXPECT_EQ(read({head(0xFFFFFFFF) + u16(1) + char(0x00) + "a"}), QStringList{"a"});
    EXPECT_EQ(read({QByteArray("\x01\x00", 2)}), QStringList());
    EXPECT_EQ(read({}), QStringList());
}

} // namespace
