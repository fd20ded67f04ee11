/*
 * Checks the measured-data stream written by writeMemTableStream and read by readMemTableStream,
 * and the zlib-compressed blob form handled by tableToBlob and blobToTable. Exact layouts are
 * pinned by size, leading bytes and SHA-256, and hand-built streams made with the Bytes helper
 * cover older versions and persistent field blocks. Damaged, truncated or oversized input must
 * throw StreamFormatError and leave the target table open, with its previous fields and no rows.
 * SampleTable supplies the 33-field sample table, which add fills through append, setValue and
 * post.
 */
#include "MemTableStream.h"
#include "ReadoutTables.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// UTC, so values compare equal to the date-times the stream reads back.
QDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// A sample table, open and empty.
struct SampleTable {
    MemTable table{QStringLiteral("Messdaten0")};
    SampleTable() { makeMemoryTable(table, sampleTableFields()); }
    // Appends one record with the time in DatumZeit and each named value; fields that are not
    // named stay null.
    void add(const QDateTime& t, std::initializer_list<std::pair<const char*, QVariant>> values) {
        table.append();
        table.setValue(u"DatumZeit", t);
        for (const auto& [name, v] : values)
            table.setValue(QString::fromLatin1(name), v);
        table.post();
    }
};

QByteArray hex(const char* spaced) {
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

QString sha256(const QByteArray& b) {
    return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Sha256).toHex());
}

// Little-endian byte builder for hand-made streams.
struct Bytes {
    QByteArray b;
    // Each writer appends the value's bytes in host order, which gives the stream's little-endian
    // layout on a little-endian host.
    Bytes& u16(quint16 v) { return raw(&v, 2); }
    Bytes& u32(quint32 v) { return raw(&v, 4); }
    Bytes& i32(qint32 v) { return raw(&v, 4); }
    Bytes& f64(double v) { return raw(&v, 8); }
    Bytes& str(const char* s) {
        b.append(s);
        return *this;
    }
    Bytes& raw(const void* p, int n) {
        b.append(static_cast<const char*>(p), n);
        return *this;
    }
};

} // namespace

TEST(MemTableStream, EmptySampleTableHasTheKnownLayout) {
    SampleTable s;
    const QByteArray stream = writeMemTableStream(s.table);
    EXPECT_EQ(stream.size(), 521);
    EXPECT_EQ(stream.left(23), hex("04 00 21 00 09 00 44 61 74 75 6D 5A 65 69 74 0B 00 00 00 00 00 00 00"));
    EXPECT_EQ(sha256(stream), "424cc79f9de90e9337200814105eada79b195a738d8e6ee56cc2208bc4a0a8f1");

    const QByteArray blob = tableToBlob(s.table);
    EXPECT_EQ(blob.left(2), hex("78 9C"));
    EXPECT_EQ(qFromBigEndian<quint32>(blob.constData() + blob.size() - 4), 0x16473271u); // Adler-32
}

TEST(MemTableStream, OneRowWithNullsMatchesTheRecordLayoutAndReadsBack) {
    SampleTable s;
    s.add(at(2019, 6, 15, 12), {{"AD0", 1.5}});
    const QByteArray stream = writeMemTableStream(s.table);
    ASSERT_EQ(stream.size(), 669);
    // The record section starts 4 bytes before the end of the empty stream, because that stream
    // ends with its zero record count; here that count is 1.
    const QByteArray record = stream.mid(521 - 4);
    EXPECT_EQ(record.left(24),
              hex("01 00 00 00  08 00 00 00 00 00 B5 2A 39 F7 CC 42  08 00 00 00 00 00 00 00"));
    EXPECT_EQ(sha256(stream), "76f1ceae386e8662947bb3ba52c46840e6235840ed6dd4d11da1f19d331b4d75");

    MemTable back(QStringLiteral("copy"));
    readMemTableStream(back, stream);
    ASSERT_EQ(back.fieldCount(), 33);
    ASSERT_EQ(back.recordCount(), 1);
    EXPECT_EQ(back.value(u"DatumZeit").toDateTime(), at(2019, 6, 15, 12));
    EXPECT_EQ(back.value(u"AD0").toDouble(), 1.5);
    EXPECT_FALSE(back.value(u"AD3").isValid());
    EXPECT_EQ(back.field(0).type, TFieldType::ftDateTime);
    EXPECT_EQ(back.field(32).name, "MARKER15");
}

TEST(MemTableStream, TimeStampsKeepMillisecondsAndEdgeDates) {
    for (const QDateTime& t : {at(1, 1, 1), at(1899, 12, 30), at(2024, 2, 29, 23, 59, 59, 999),
                               at(9999, 12, 31, 23, 59, 59, 999)}) {
        // Each time must survive conversion to the stream's millisecond number and back, including
        // year 1, year 9999 and a leap day.
        EXPECT_EQ(streamMsToDateTime(dateTimeToStreamMs(t)), t)
            << t.toString(Qt::ISODateWithMs).toStdString();
    }
    // The stream counts days times 86400000 milliseconds, with 1899-12-30 at day 693594.
    EXPECT_EQ(dateTimeToStreamMs(at(1899, 12, 30)), 693594.0 * 86400000);
    for (double bad : {0.0, -1.0, 1e300, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_THROW(streamMsToDateTime(bad), StreamFormatError) << bad;
}

TEST(MemTableStream, FilteredTableWritesOnlyVisibleRowsAndKeepsItsState) {
    SampleTable s;
    for (int i = 0; i < 5; ++i)
        s.add(at(2020, 1, 1, 0, 0, i), {{"AD1", double(i)}});
    const int ad1 = s.table.fieldIndex(u"AD1");
    s.table.setFilter(
        [ad1](const MemTable& t, int row) { return int(t.storedValue(row, ad1).toDouble()) % 2 == 0; });
    s.table.setFiltered(true);
    s.table.moveTo(1);

    MemTable back;
    // Only the three visible rows, those with even AD1, are written.
    readMemTableStream(back, writeMemTableStream(s.table));
    ASSERT_EQ(back.recordCount(), 3);
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(back.valueAt(r, ad1).toDouble(), 2.0 * r);
    // Writing leaves the source's cursor, filter and visible count as they were.
    EXPECT_EQ(s.table.recNo(), 1);
    EXPECT_TRUE(s.table.filtered());
    EXPECT_EQ(s.table.recordCount(), 3);
}

TEST(MemTableStream, EmptyBlobsGiveAnEmptyTableWithItsOldDefinitions) {
    // Both an empty array and this short blob load as no rows; the table is cleared but keeps its
    // definitions.
    for (const QByteArray& blob : {QByteArray(), hex("78 9C 03 00 00 00 00 01")}) {
        SampleTable s;
        s.add(at(2021, 3, 5), {{"AD0", 2.0}});
        blobToTable(blob, s.table);
        EXPECT_TRUE(s.table.isOpen());
        EXPECT_EQ(s.table.recordCount(), 0);
        EXPECT_EQ(s.table.fieldCount(), 33);
    }
}

TEST(MemTableStream, BlobReplacesDefinitionsAndRows) {
    SampleTable src;
    src.add(at(2022, 7, 1, 8, 30), {{"AD15", -3.25}, {"MARKER0", 1.0}});
    src.add(at(2022, 7, 1, 8, 31), {});
    MemTable dest;
    dest.addField(QStringLiteral("Other"), TFieldType::ftFloat);
    dest.open();
    // The blob's 33 sample fields replace the destination's own field list, and the cursor starts
    // on the first row.
    blobToTable(tableToBlob(src.table), dest);
    ASSERT_EQ(dest.fieldCount(), 33);
    ASSERT_EQ(dest.recordCount(), 2);
    EXPECT_EQ(dest.recNo(), 0);
    EXPECT_EQ(dest.value(u"AD15").toDouble(), -3.25);
    EXPECT_EQ(dest.value(u"MARKER0").toDouble(), 1.0);
    dest.next();
    EXPECT_EQ(dest.value(u"DatumZeit").toDateTime(), at(2022, 7, 1, 8, 31));
    EXPECT_FALSE(dest.value(u"AD15").isValid());
}

TEST(MemTableStream, ReadsOlderVersionsAndPersistentFieldBlocks) {
    // Version 1: no precision, 16-bit value lengths. One auto-increment and one plain persistent entry.
    Bytes v1;
    // Version 1 header: version and field count, then each field as a length-prefixed name, type
    // and size, followed by a count of persistent entries, each with its own name and numbers.
    v1.u16(1).u16(2);
    v1.u16(1).str("T").u16(11).u16(0);
    v1.u16(1).str("V").u16(6).u16(0);
    v1.u16(2);
    v1.u16(2).str("ID").u16(0).u16(555).u16(1).i32(7).i32(1).i32(1).u16(0);
    v1.u16(4).str("Name").u16(0).u16(1).u16(20);
    // The 32-bit record count follows, and in this version each value has a 16-bit length, where 0
    // means null.
    v1.u32(2);
    // 737225 days of milliseconds reads back as 2019-06-15, as checked below.
    v1.u16(8).f64(737225.0 * 86400000).u16(8).f64(4.5);
    v1.u16(0).u16(8).f64(-1);
    MemTable t;
    readMemTableStream(t, v1.b);
    ASSERT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.value(0).toDateTime(), at(2019, 6, 15));
    EXPECT_EQ(t.value(1).toDouble(), 4.5);
    t.next();
    EXPECT_FALSE(t.value(0).isValid());

    // Version 2: 32-bit value lengths, still no precision. Version 3 has the precision.
    for (quint16 version : {2, 3}) {
        Bytes b;
        // Version 3 adds a 32-bit precision after each field's size; both versions give values
        // 32-bit lengths.
        b.u16(version).u16(1).u16(1).str("V").u16(6).u16(0);
        if (version == 3)
            b.i32(0);
        b.u16(0).u32(1).u32(8).f64(9.0);
        MemTable v;
        readMemTableStream(v, b.b);
        EXPECT_EQ(v.value(0).toDouble(), 9.0) << version;
    }

    // A current-version stream with no fields, no persistent entries and no records loads as a
    // table without fields.
    Bytes noFields;
    noFields.u16(4).u16(0).u16(0).u32(0);
    MemTable e;
    readMemTableStream(e, noFields.b);
    EXPECT_EQ(e.fieldCount(), 0);
}

TEST(MemTableStream, DamagedStreamsAreRefusedAndLeaveTheTableEmptyWithOldFields) {
    SampleTable s;
    s.add(at(2019, 6, 15, 12), {{"AD0", 1.5}});
    s.add(at(2019, 6, 15, 13), {{"AD1", 2.5}});
    const QByteArray good = writeMemTableStream(s.table);

    // True only if the read throws StreamFormatError and the target, which held one row, is left
    // open with its 33 fields and no rows.
    auto refused = [](const QByteArray& bytes) {
        SampleTable target;
        target.add(at(2000, 1, 1), {});
        try {
            readMemTableStream(target.table, bytes);
        } catch (const StreamFormatError&) {
            return target.table.fieldCount() == 33 && target.table.recordCount() == 0 &&
                   target.table.isOpen();
        }
        return false;
    };
    // Every proper prefix is truncated somewhere.
    for (int n = 0; n < good.size(); ++n)
        ASSERT_TRUE(refused(good.left(n))) << "prefix " << n;

    auto patched = [&](int offset, const QByteArray& with) {
        QByteArray b = good;
        b.replace(offset, with.size(), with);
        return b;
    };
    // The record count sits 4 bytes before the end of the empty stream's layout, and the first
    // value's length follows it.
    const int recordStart = 521 - 4;
    const int firstValue = recordStart + 4;
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"trailing byte", good + '\0'},
        {"version 5", patched(0, hex("05 00"))},
        {"huge record count", patched(recordStart, hex("FF FF FF 7F"))},
        {"huge field count", patched(2, hex("FF FF"))},
        {"value length 4", patched(firstValue, hex("04 00 00 00"))},
        {"value length past the end", patched(firstValue, hex("FF FF FF FF"))},
        {"field type without a stored value form", patched(15, hex("0C 00"))},
        {"integer field with an 8-byte value", patched(15, hex("03 00"))},
        {"empty field name", patched(4, hex("00 00"))},
        {"date before year 1", patched(firstValue + 4, hex("00 00 00 00 00 00 00 00"))},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(refused(c.bytes)) << c.what;

    // Two fields whose names differ only in case count as duplicates, since names compare without
    // case.
    Bytes dup;
    dup.u16(4).u16(2).u16(1).str("A").u16(6).u16(0).i32(0).u16(1).str("a").u16(6).u16(0).i32(0).u16(0).u32(0);
    EXPECT_TRUE(refused(dup.b)) << "duplicate field name";
    Bytes fieldless;
    // Three records are declared with no fields to hold them.
    fieldless.u16(4).u16(0).u16(0).u32(3);
    EXPECT_TRUE(refused(fieldless.b)) << "records without fields";
}

TEST(MemTableStream, ReloadsReuseTheTableAndARefusedLoadLeavesItUsable) {
    SampleTable big;
    for (int i = 0; i < 50; ++i)
        big.add(at(2020, 1, 1, 0, 0, i), {{"AD2", double(i)}, {"MARKER15", -double(i)}});
    SampleTable small;
    small.add(at(2021, 2, 3, 4, 5, 6, 7), {{"AD0", 0.5}});
    const QByteArray smallStream = writeMemTableStream(small.table);

    SampleTable target;
    readMemTableStream(target.table, writeMemTableStream(big.table));
    ASSERT_EQ(target.table.recordCount(), 50);
    readMemTableStream(target.table, smallStream);
    // The second load replaces all 50 rows, so writing the table again gives exactly the small
    // stream.
    EXPECT_EQ(writeMemTableStream(target.table), smallStream);

    QByteArray damaged = smallStream;
    damaged[521] = 4; // first value length
    EXPECT_THROW(readMemTableStream(target.table, damaged), StreamFormatError);
    // The refused load empties the table but keeps it usable for new records, whose unset fields
    // stay null.
    ASSERT_EQ(target.table.recordCount(), 0);
    target.add(at(2022, 1, 1), {{"AD15", 2.5}});
    EXPECT_EQ(target.table.value(u"AD15").toDouble(), 2.5);
    EXPECT_EQ(target.table.value(u"DatumZeit").toDateTime(), at(2022, 1, 1));
    EXPECT_FALSE(target.table.value(u"AD0").isValid());
}

TEST(MemTableStream, DamagedBlobsAndBombsAreRefused) {
    SampleTable s;
    s.add(at(2019, 6, 15, 12), {{"AD0", 1.5}});
    const QByteArray blob = tableToBlob(s.table);

    QByteArray badChecksum = blob;
    badChecksum[badChecksum.size() - 1] = char(badChecksum.back() ^ 1);
    for (const QByteArray& bad :
         {blob.left(blob.size() - 3), badChecksum, blob + "x", QByteArray("not zlib")}) {
        SampleTable target;
        EXPECT_THROW(blobToTable(bad, target.table), StreamFormatError);
        EXPECT_EQ(target.table.fieldCount(), 33);
        EXPECT_TRUE(target.table.isOpen());
    }
    // Highly compressible input beyond the limit is stopped at the limit.
    const QByteArray zeros(1 << 20, '\0');
    const QByteArray bomb = compressBlob(zeros);
    // The second argument is the most output allowed: exactly the inflated size passes, and one
    // byte less throws.
    EXPECT_EQ(inflateBlob(bomb, zeros.size()), zeros);
    EXPECT_THROW(inflateBlob(bomb, zeros.size() - 1), StreamFormatError);
}

TEST(MemTableStream, WriterRefusesFieldsWithoutAStoredValueForm) {
    MemTable t(QStringLiteral("mixed"));
    t.addField(QStringLiteral("Picture"), TFieldType::ftBlob);
    // ftBlob has no stored value form, so the whole write is refused.
    EXPECT_THROW(writeMemTableStream(t), StreamFormatError);
}

TEST(MemTableStream, IntegerAndStringFieldsHaveTheirValueForms) {
    MemTable t(QStringLiteral("menu"));
    t.addField(QStringLiteral("Nr"), TFieldType::ftInteger);
    t.addField(QStringLiteral("Name"), TFieldType::ftString, 5);
    t.addField(QStringLiteral("P"), TFieldType::ftFloat);
    t.open();
    t.appendRecord({-2, QStringLiteral("Öl€"), 1.5});
    t.appendRecord({QVariant(), QString(), QVariant()});
    const QByteArray stream = writeMemTableStream(t);
    Bytes expected;
    expected.u16(4).u16(3);
    // In the current layout each field entry ends with a 32-bit precision.
    expected.u16(2).str("Nr").u16(3).u16(0).i32(0);
    expected.u16(4).str("Name").u16(1).u16(5).i32(0);
    expected.u16(1).str("P").u16(6).u16(0).i32(0);
    expected.u16(0).u32(2);
    // Each value has a 32-bit length, 0 for null; the integer takes 4 bytes and the text takes one
    // byte per character in a single-byte code page, so three characters take 3 bytes.
    expected.u32(4).i32(-2).u32(3).raw("\xD6l\x80", 3).u32(8).f64(1.5);
    expected.u32(0).u32(0).u32(0);
    EXPECT_EQ(stream.toHex(' '), expected.b.toHex(' '));

    MemTable back;
    readMemTableStream(back, stream);
    ASSERT_EQ(back.recordCount(), 2);
    EXPECT_EQ(back.field(1).size, 5);
    EXPECT_EQ(back.value(u"Nr").toInt(), -2);
    EXPECT_EQ(back.value(u"Name").toString(), QStringLiteral("Öl€"));
    back.next();
    EXPECT_FALSE(back.value(u"Name").isValid());
    EXPECT_EQ(writeMemTableStream(back), stream);

    // A text longer than its field's size, an integer of another width: refused.
    for (const auto& [offset, bytes] :
         {std::pair{expected.b.size() - 12 - 8 - 4 - 3 - 4, hex("06 00 00 00")},
          std::pair{expected.b.size() - 12 - 8 - 4 - 3 - 4 - 4 - 4, hex("02 00 00 00")}}) {
        QByteArray bad = stream;
        bad.replace(offset, 4, bytes);
        MemTable target;
        EXPECT_THROW(readMemTableStream(target, bad), StreamFormatError);
    }
    // A character the code page lacks is written as '?'; a text over the size is not written.
    t.first();
    t.edit();
    t.setValue(u"Name", QStringLiteral("\u2603"));
    t.post();
    readMemTableStream(back, writeMemTableStream(t));
    EXPECT_EQ(back.value(u"Name").toString(), QStringLiteral("?"));
    t.edit();
    // Six characters in a five-character field make the writer throw rather than cut the text.
    t.setValue(u"Name", QStringLiteral("sixsix"));
    t.post();
    EXPECT_THROW(writeMemTableStream(t), StreamFormatError);
}
