// The reader of the legacy engine's table files against tables written by tests/converter/legacy_tables.py.
#include "ConverterTestSupport.h"
#include "LegacyTables.h"

#include <QDate>
#include <QDateTime>

TEST(LegacyTables, ReadsEveryKnownColumnType) {
    const LegacyTableFolder folder(fixture(QStringLiteral("tables/exchange")));
    ASSERT_TRUE(folder.hasTable(QStringLiteral("impexp"))); // file names are found without regard to case
    MemTable t(QStringLiteral("ImpExp"));
    folder.openTable(QStringLiteral("ImpExp"), t);
    ASSERT_EQ(t.fieldCount(), 20);
    EXPECT_EQ(t.field(0).type, TFieldType::ftAutoInc);
    EXPECT_EQ(t.field(1).type, TFieldType::ftString);
    EXPECT_EQ(t.field(1).size, 20);
    EXPECT_EQ(t.field(5).type, TFieldType::ftMemo);
    EXPECT_EQ(t.field(8).type, TFieldType::ftDate);
    EXPECT_EQ(t.field(9).type, TFieldType::ftBlob);
    // Three live rows; the deleted slot between the first two is skipped.
    ASSERT_EQ(t.recordCount(), 3);
    t.first();
    EXPECT_EQ(t.value(u"IntLfdNr").toLongLong(), 17);
    EXPECT_EQ(t.value(u"Name").toString(), QStringLiteral("M\u00fcller"));
    EXPECT_EQ(t.value(u"HausNr").toLongLong(), 12);
    EXPECT_EQ(t.value(u"Memo").toString(), QStringLiteral("Erste Zeile\r\nZweite Zeile"));
    EXPECT_EQ(t.value(u"StartdatumMessung").toDate(), QDate(2019, 6, 15));
    EXPECT_EQ(t.value(u"Erg1").toDouble(), 12.5);
    EXPECT_EQ(t.value(u"CB1").toBool(), true);
    EXPECT_EQ(t.value(u"CB2").toBool(), false);
    EXPECT_TRUE(t.isNull(t.fieldIndex(u"Messdaten")));
    t.next();
    EXPECT_EQ(t.value(u"IntLfdNr").toLongLong(), 18);
    for (const char* nullColumn :
         {"AdressNr", "Vorname", "HausNr", "Memo", "StartdatumMessung", "Erg1", "CB2"})
        EXPECT_TRUE(t.isNull(t.fieldIndex(QString::fromLatin1(nullColumn)))) << nullColumn;
    t.next();
    EXPECT_EQ(t.value(u"Name").toString(), QStringLiteral("Gr\u00f6\u00dfe").repeated(10).left(50));
    EXPECT_EQ(t.value(u"Vorname").toString(), QString()); // empty, not null
    EXPECT_FALSE(t.isNull(t.fieldIndex(u"Vorname")));
    EXPECT_EQ(t.value(u"HausNr").toLongLong(), -3);
    EXPECT_EQ(t.value(u"Memo").toString(), QString(1200, u'x')); // spread over three blob units
    EXPECT_EQ(t.value(u"StartdatumMessung").toDate(), QDate(2001, 2, 28));
}

TEST(LegacyTables, BlobColumnsKeepTheirBytes) {
    const LegacyTableFolder folder(fixture(QStringLiteral("tables/backup")));
    MemTable t(QStringLiteral("Firma"));
    folder.openTable(QStringLiteral("Firma"), t);
    QByteArray logo;
    for (int r = 0; r < 5; ++r)
        for (int i = 0; i < 256; ++i)
            logo.append(char(i));
    EXPECT_EQ(t.value(u"LOGO").toByteArray(), logo);
}

TEST(LegacyTables, RefusesWhatItCannotRead) {
    struct Case {
        const char* table;
        const char* reason;
    };
    const Case cases[] = {
        {"Signature", "not a version-4 table file of the legacy engine, or an enciphered one"},
        {"TimeColumn", "column \"StartzeitMessung\" has a type (code 10) that this reader does not know"},
        {"Truncated", "the file holds 1 of the 2 rows its header names"},
        {"MoreRowsClaimed", "the file holds 1 of the 5 rows its header names"},
        {"BrokenChain", "BrokenChain.blb: damaged blob file"},
        {"NoBlobFile", "NoBlobFile.blb: damaged blob file (it is missing)"},
        {"Absent", "Table Absent not found"},
    };
    const LegacyTableFolder folder(fixture(QStringLiteral("tables/bad")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        MemTable t;
        try {
            folder.openTable(QString::fromLatin1(c.table), t);
            ADD_FAILURE() << "read";
        } catch (const LegacyTableError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            // The message names the file.
            EXPECT_NE(message.find(c.table), std::string::npos) << message;
        }
    }
}

TEST(LegacyTables, TableStreamsAreRefusedUnlessEmpty) {
    UnknownLegacyStreams streams;
    MemTable t;
    t.addField(QStringLiteral("AD0"), TFieldType::ftFloat);
    t.open();
    t.appendRecord({1.0});
    streams.loadFromStream({}, t);
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_THROW(streams.loadFromStream("\x01\x02", t), LegacyTableError);
}
