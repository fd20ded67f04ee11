// The reader of the legacy engine's table files against tables written by tests/converter/legacy_tables.py.
#include "ConverterTestSupport.h"
#include "LegacyTables.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QtEndian>

#include "ReadoutTables.h"

TEST(LegacyTables, ReadsEveryKnownColumnType) {
    // The exchange fixture's ImpExp table covers each column type the reader maps, and the lookups
    // below use different letter case than the file names.
    const LegacyTableFolder folder(fixture(QStringLiteral("tables/exchange")));
    ASSERT_TRUE(folder.hasTable(QStringLiteral("impexp"))); // file names are found without regard to case
    MemTable t(QStringLiteral("ImpExp"));
    folder.openTable(QStringLiteral("ImpExp"), t);
    // The field indexes checked below follow the column order stored in the table file.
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
    // The second live row has nulls in every optional column; only its key is checked for a value.
    t.next();
    EXPECT_EQ(t.value(u"IntLfdNr").toLongLong(), 18);
    for (const char* nullColumn :
         {"AdressNr", "Vorname", "HausNr", "Memo", "StartdatumMessung", "Erg1", "CB2"})
        EXPECT_TRUE(t.isNull(t.fieldIndex(QString::fromLatin1(nullColumn)))) << nullColumn;
    t.next();
    // Ten copies of the five-character word give exactly 50 characters, so the non-ASCII text
    // fills the string field to its width; left(50) ties the expectation to that width.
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
    // Five runs of all 256 byte values (1280 bytes) show that no byte, zero included, is altered
    // or ends the blob early.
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
    // Each case names a table in tables/bad together with a piece of its expected message.
    const Case cases[] = {
        {"Signature", "not a version-4 table file of the legacy engine, or an enciphered one"},
        {"TimeColumn",
         "TimeColumn.dat: row 2, column \"StartzeitMessung\" holds 86400000, which is no time of day"},
        {"UnknownType", "column \"Dauer\" has a type (code 12) that this reader does not know"},
        {"Truncated", "the file holds 1 of the 2 rows its header names"},
        {"MoreRowsClaimed", "the file holds 1 of the 5 rows its header names"},
        {"BrokenChain", "BrokenChain.blb: damaged blob file"},
        {"NoBlobFile", "NoBlobFile.blb: damaged blob file (it is missing)"},
        {"SharedBlob", "SharedBlob.blb: damaged blob file (its blobs together hold more than the file)"},
        {"Absent", "Table Absent not found"},
    };
    const LegacyTableFolder folder(fixture(QStringLiteral("tables/bad")));
    // A fresh MemTable for each case, so a table left partly filled by one failure cannot affect
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        MemTable t;
        try {
            folder.openTable(QString::fromLatin1(c.table), t);
            // Reaching this line means openTable returned normally, which counts as a failure in
            // every case.
            ADD_FAILURE() << "read";
        } catch (const LegacyTableError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
            // The message names the file.
            EXPECT_NE(message.find(c.table), std::string::npos) << message;
        }
    }
}

// Time-of-day columns: milliseconds since midnight.
TEST(LegacyTables, ReadsTimeOfDayColumns) {
    const LegacyTableFolder folder(fixture(QStringLiteral("tables/timed")));
    MemTable t(QStringLiteral("Daten"));
    folder.openTable(QStringLiteral("Daten"), t);
    EXPECT_EQ(t.field(t.fieldIndex(u"StartzeitMessung")).type, TFieldType::ftTime);
    ASSERT_EQ(t.recordCount(), 2);
    t.first();
    // 23:59:59 is read back to the second; the TimeColumn case of RefusesWhatItCannotRead shows
    // that 86400000 ms is refused.
    EXPECT_EQ(t.value(u"StartzeitMessung").toTime(), QTime(8, 30, 15));
    EXPECT_EQ(t.value(u"StopzeitMessung").toTime(), QTime(23, 59, 59));
    t.next();
    EXPECT_EQ(t.value(u"StartzeitMessung").toTime(), QTime(0, 0, 0));
    EXPECT_TRUE(t.isNull(t.fieldIndex(u"StopzeitMessung")));
}

// Which blob bytes are taken as compressed: exactly one whole zlib stream, or one behind a prefix that holds
// its inflated size; everything else stays as it is.
TEST(LegacyTables, CompressedBlobsAreRecognisedStrictly) {
    // 19 characters repeated 50 times give 950 bytes of text, which compresses well, so an
    // inflated result cannot match the input by chance.
    const QByteArray image = QByteArray("sample table image ").repeated(50);
    const QByteArray z = qCompress(image).mid(4); // qCompress puts a big-endian size before the zlib stream
    // The prefix holds the inflated size, 950, little-endian; wrongPrefix holds 951, which must
    // make the bytes count as uncompressed.
    QByteArray prefix(4, '\0');
    qToLittleEndian<quint32>(quint32(image.size()), prefix.data());
    QByteArray wrongPrefix(4, '\0');
    qToLittleEndian<quint32>(quint32(image.size() + 1), wrongPrefix.data());
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray expected;
    };
    // Each case expects either the full inflated image or the input unchanged; no case expects a
    // partial result.
    const Case cases[] = {
        {"zlib stream", z, image},
        {"length and zlib stream", prefix + z, image},
        {"wrong length", wrongPrefix + z, wrongPrefix + z},
        {"stream cut short", z.left(z.size() - 5), z.left(z.size() - 5)},
        {"bytes after the stream", z + "x", z + "x"},
        {"zlib header only", QByteArray("\x78\x9c", 2), QByteArray("\x78\x9c", 2)},
        {"plain bytes", image, image},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 1 << 20 bytes is the bound on the inflated size; every good case inflates to 950 bytes,
        // well under it.
        EXPECT_EQ(inflateIfCompressed(c.bytes, 1 << 20), c.expected);
    }
    // A stream that would unpack beyond the bound is refused, not unpacked.
    EXPECT_THROW(inflateIfCompressed(qCompress(QByteArray(2 << 20, '\0')).mid(4), 1 << 20), LegacyTableError);
}

// The samples of a legacy measured-data blob: a table image of exactly the 33 sample columns, compressed or
// not; a wrong column, a damaged image or an unknown layout is refused, an empty blob gives no rows.
TEST(LegacyTables, SampleStreamsAreReadOnlyWithTheSampleColumns) {
    const LegacyTableFolder folder(fixture(QStringLiteral("tables/timed")));
    MemTable daten(QStringLiteral("Daten"));
    folder.openTable(QStringLiteral("Daten"), daten);
    // One const reader serves every call below; each loadFromStream call replaces the rows of
    // samples rather than adding to them.
    const LegacySampleStreams streams;
    MemTable samples;
    makeMemoryTable(samples, sampleTableFields());
    samples.open();
    daten.first();
    // The first row of Daten carries a blob with three samples; moveTo(2) selects the third.
    streams.loadFromStream(daten.value(u"Messdaten").toByteArray(), samples);
    ASSERT_EQ(samples.recordCount(), 3);
    samples.moveTo(2);
    EXPECT_EQ(samples.value(0).toDateTime(), QDateTime(QDate(2019, 6, 15), QTime(12, 0, 2), Qt::UTC));
    EXPECT_EQ(samples.value(1).toDouble(), 102.0);
    EXPECT_TRUE(samples.isNull(8));
    // Column 0 is the time stamp and columns 1 to 32 the values; column 32 holds the first value
    // plus 31/4, here 102 + 7.75 = 109.75.
    EXPECT_EQ(samples.value(32).toDouble(), 102.0 + 31 / 4.0);
    // An empty blob clears the three earlier rows instead of throwing.
    streams.loadFromStream({}, samples);
    EXPECT_EQ(samples.recordCount(), 0);

    // The second ImpExp row of this fixture carries a sample table whose column at index 5 is
    // named AD3x.
    const LegacyTableFolder renamed(fixture(QStringLiteral("tables/RenamedColumn")));
    MemTable impExp(QStringLiteral("ImpExp"));
    renamed.openTable(QStringLiteral("ImpExp"), impExp);
    impExp.moveTo(1);
    try {
        streams.loadFromStream(impExp.value(u"Messdaten").toByteArray(), samples);
        ADD_FAILURE() << "read";
    } catch (const LegacyTableError& e) {
        // The whole message is compared, so both the position and the two column names are part of
        // the contract.
        EXPECT_STREQ(e.what(), "sample table: column 5 is \"AD3x\", where the samples have \"AD3\"");
    }
    // Two bytes are neither a zlib stream nor a table image, so they are refused.
    EXPECT_THROW(streams.loadFromStream("\x01\x02", samples), LegacyTableError);
}
