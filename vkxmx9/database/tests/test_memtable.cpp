/*
 * Exercises MemTable, an in-memory dataset with a cursor. The tests cover navigation, edit,
 * append, cancel and post, deletion, conversion of values to field types, refusal of misuse, row
 * filters, the storage of float, date-time and 64-bit fields, column values shared by all rows and
 * filled through MemTableRows, and the field lists of the readout tables. Fields are defined with
 * addField or setFields before open, and values are set only between edit or append and post or
 * cancel. Most tests start from the two-field table that numbers builds.
 */
#include "MemTable.h"
#include "ReadoutTables.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Defines an integer N and a 20-character Text field, opens the table and appends count rows where
// row i holds i and "row i". It returns the same table; with count 0 the table is open but has no
// rows.
MemTable* numbers(MemTable& t, int count) {
    t.addField(QStringLiteral("N"), TFieldType::ftInteger);
    t.addField(QStringLiteral("Text"), TFieldType::ftString, 20);
    t.open();
    for (int i = 0; i < count; ++i)
        t.appendRecord({i, QStringLiteral("row %1").arg(i)});
    return &t;
}

} // namespace

TEST(MemTable, NavigatesLikeADataset) {
    MemTable t;
    numbers(t, 3);
    t.first();
    EXPECT_TRUE(t.bof());
    QList<int> seen;
    while (!t.eof()) {
        seen.append(t.value(u"n").toInt()); // names compare without case
        t.next();
    }
    EXPECT_EQ(seen, (QList<int>{0, 1, 2}));
    // Stepping past the last row sets eof but leaves the cursor on row 2, not on 3.
    EXPECT_EQ(t.recNo(), 2);
    t.prior();
    EXPECT_EQ(t.recNo(), 1);
    // A three-row table has no row 3, so moveTo reports failure instead of moving.
    EXPECT_FALSE(t.moveTo(3));

    // An empty open table is at both bof and eof, reports recNo -1 and gives an invalid QVariant
    // for a field rather than throwing.
    MemTable empty;
    numbers(empty, 0);
    empty.first();
    EXPECT_TRUE(empty.eof() && empty.bof());
    EXPECT_EQ(empty.recNo(), -1);
    EXPECT_FALSE(empty.value(0).isValid());
}

TEST(MemTable, EditInsertCancelAndDelete) {
    MemTable t;
    numbers(t, 3);
    t.moveTo(1);
    t.edit();
    t.setValue(u"Text", QStringLiteral("changed"));
    // cancel drops the pending change, so row 1 keeps its stored text.
    t.cancel();
    EXPECT_EQ(t.value(u"Text").toString(), "row 1");

    t.edit();
    // The string is converted for the integer field; valueAt(1, 0) later reads it back as the
    // 64-bit integer 41.
    t.setValue(u"N", QStringLiteral("41"));
    t.append(); // posts the pending edit first
    // The float 99.0 is stored in the integer field as 99; Text is never set on the new row and
    // reads back invalid.
    t.setValue(u"N", 99.0);
    t.post();
    EXPECT_EQ(t.recordCount(), 4);
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_EQ(t.value(u"N").toLongLong(), 99);
    EXPECT_FALSE(t.value(u"Text").isValid());
    EXPECT_EQ(t.valueAt(1, 0).toLongLong(), 41);

    t.moveTo(1);
    // Deleting row 1 of four leaves the cursor on the row that followed, whose N is 2.
    t.deleteRow();
    EXPECT_EQ(t.recordCount(), 3);
    EXPECT_EQ(t.value(u"N").toLongLong(), 2);
    t.last();
    // Deleting the last of three rows moves the cursor back to the new last row, index 1.
    t.deleteRow();
    EXPECT_EQ(t.recNo(), 1);
}

TEST(MemTable, RefusesWrongUseAndUnfitValues) {
    MemTable t;
    numbers(t, 1);
    EXPECT_THROW(t.setValue(0, 1), MemTableError);                                     // not editing
    EXPECT_THROW(t.addField(QStringLiteral("X"), TFieldType::ftFloat), MemTableError); // open
    t.edit();
    // While editing, a non-numeric string, a value as large as 2^40 and an unknown field name each
    // throw MemTableError for the integer field.
    EXPECT_THROW(t.setValue(u"N", QStringLiteral("abc")), MemTableError);
    EXPECT_THROW(t.setValue(u"N", qint64(1) << 40), MemTableError);
    EXPECT_THROW(t.setValue(u"Missing", 1), MemTableError);
    t.cancel();
    t.close();
    // Once the table is closed, reading throws, unlike the empty open table above, which returned
    // an invalid value.
    EXPECT_THROW(t.value(0), MemTableError);
    // addField is allowed on the closed table but is refused here because names compare without
    // case and "Text" already exists.
    EXPECT_THROW(t.addField(QStringLiteral("text"), TFieldType::ftFloat), MemTableError); // duplicate name

    // Each case runs one input through the static convert for a field type: text becomes a number,
    // integer kinds become qint64, 1 becomes true, a date-time is cut to its date or its time, a
    // bare date becomes UTC midnight, and an invalid value stays invalid for a string field.
    const struct {
        TFieldType type;
        QVariant in;
        QVariant out;
    } conversions[] = {
        {TFieldType::ftFloat, QStringLiteral("2.5"), 2.5},
        {TFieldType::ftSmallint, 2.0, qint64(2)},
        {TFieldType::ftBoolean, 1, true},
        {TFieldType::ftDate, QDateTime(QDate(2021, 3, 5), QTime(7, 4, 9)), QDate(2021, 3, 5)},
        {TFieldType::ftTime, QDateTime(QDate(2021, 3, 5), QTime(7, 4, 9)), QTime(7, 4, 9)},
        {TFieldType::ftDateTime, QDate(2021, 3, 5), QDateTime(QDate(2021, 3, 5), QTime(0, 0), Qt::UTC)},
        {TFieldType::ftString, QVariant(), QVariant()},
    };
    for (const auto& c : conversions)
        EXPECT_EQ(MemTable::convert(c.type, c.in), c.out) << static_cast<int>(c.type);
    // A negative value does not fit ftWord and is refused.
    EXPECT_THROW(MemTable::convert(TFieldType::ftWord, -1), MemTableError);
}

TEST(MemTable, FilterShowsMatchingRowsAndFollowsEdits) {
    MemTable t;
    numbers(t, 6);
    // The filter reads storedValue by stored row index, so of N = 0 to 5 it keeps 0 and 3.
    t.setFilter([](const MemTable& table, int row) { return table.storedValue(row, 0).toInt() % 3 == 0; });
    t.setFiltered(true);
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.value(u"N").toInt(), 0);
    // Appended rows are tested against the filter: 9 is shown and 10 is not, so the visible count
    // becomes 3.
    t.appendRecord({9, {}});
    t.appendRecord({10, {}});
    EXPECT_EQ(t.recordCount(), 3);
    // Visible row 1 is N 3; once it is posted as 4 it drops out and the cursor lands on the next
    // visible row, N 9.
    t.moveTo(1);
    t.edit();
    t.setValue(u"N", 4); // no longer passes the filter
    t.post();
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.value(u"N").toInt(), 9);
    t.setFiltered(false);
    // Without the filter all eight stored rows show, including the edited row and the hidden ones.
    EXPECT_EQ(t.recordCount(), 8);
}

TEST(MemTable, InterleavedFieldKindsKeepTheirValuesThroughEdits) {
    // Float, date-time and 64-bit integer fields are kept apart from the others; every value must stay in its
    // own cell.
    MemTable t;
    t.setFields({FieldDef(QStringLiteral("T"), TFieldType::ftDateTime),
                 FieldDef(QStringLiteral("Name"), TFieldType::ftString, 10),
                 FieldDef(QStringLiteral("V"), TFieldType::ftFloat),
                 FieldDef(QStringLiteral("N"), TFieldType::ftInteger),
                 FieldDef(QStringLiteral("W"), TFieldType::ftFloat),
                 FieldDef(QStringLiteral("L"), TFieldType::ftLargeint)});
    t.open();
    // Values at the ends of the date range and of qint64 check that the separate storage keeps
    // range and precision.
    const QDateTime before1970(QDate(1969, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    const QDateTime year1(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime late(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC);
    const qint64 big = std::numeric_limits<qint64>::min();
    t.appendRecord({year1, QStringLiteral("a"), 1.5, 1, {}, 1});
    // -0.0 must keep its sign, which signbit checks below.
    t.appendRecord({before1970, {}, -0.0, {}, 2.5, {}});
    t.appendRecord({{}, QStringLiteral("c"), {}, 3, 3.5, 0});
    t.moveTo(2);
    t.edit();
    t.setValue(u"T", late);
    t.setValue(u"V", 7.25);
    t.setValue(u"W", QVariant());
    // The smallest qint64, given as decimal text, must convert without loss.
    t.setValue(u"L", QStringLiteral("-9223372036854775808"));
    t.post();
    t.moveTo(0);
    // Deleting row 0 shifts the others up, so the edited row ends at index 1.
    t.deleteRow();

    const QList<MemTable::Row> expected{{before1970, {}, -0.0, {}, 2.5, {}},
                                        {late, QStringLiteral("c"), 7.25, qint64(3), {}, big}};
    ASSERT_EQ(t.recordCount(), 2);
    for (int r = 0; r < 2; ++r) {
        // Every accessor must agree cell by cell with the expected row; floatAt and dateTimeAt
        // give the QVariant conversion of the cell, which is 0 or an invalid date-time for nulls
        // and other types.
        EXPECT_EQ(t.storedRow(r), expected[r]) << r;
        for (int f = 0; f < t.fieldCount(); ++f) {
            const QVariant& want = expected[r][f];
            EXPECT_EQ(t.valueAt(r, f), want) << r << "/" << f;
            EXPECT_EQ(t.valueAt(r, f).typeId(), want.typeId()) << r << "/" << f;
            EXPECT_EQ(t.isNullAt(r, f), !want.isValid()) << r << "/" << f;
            EXPECT_EQ(t.floatAt(r, f), want.toDouble()) << r << "/" << f;
            EXPECT_EQ(t.dateTimeAt(r, f), want.toDateTime()) << r << "/" << f;
        }
    }
    EXPECT_TRUE(std::signbit(t.floatAt(0, 2)));
    EXPECT_EQ(t.valueAt(0, 0).toDateTime().timeSpec(), Qt::UTC);
    // Cells outside the table count as null instead of throwing: there is no row 2, no field 6 and
    // no row -1.
    EXPECT_TRUE(t.isNullAt(2, 0) && t.isNullAt(0, 6) && t.isNullAt(-1, 0));
    // A column index of -1 reads as 0.0.
    EXPECT_EQ(t.floatAt(0, -1), 0.0);
    EXPECT_FALSE(t.dateTimeAt(2, 0).isValid());

    // Field 3 is N, which only the edited row has, so one row passes and visible index 0 reads it
    // through the filter.
    t.setFilter([](const MemTable& table, int row) { return table.storedValue(row, 3).isValid(); });
    t.setFiltered(true);
    ASSERT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.floatAt(0, 2), 7.25);
    EXPECT_EQ(t.dateTimeAt(0, 0), late);
}

TEST(MemTable, SharedValuesStayOnceUntilARowDiffers) {
    // A loader keeps the values all rows share once; edits and appends that differ give every row its own.
    MemTable t;
    t.setFields({FieldDef(QStringLiteral("Phase"), TFieldType::ftString, 10),
                 FieldDef(QStringLiteral("Id"), TFieldType::ftInteger),
                 FieldDef(QStringLiteral("V"), TFieldType::ftFloat),
                 FieldDef(QStringLiteral("Note"), TFieldType::ftString, 10),
                 FieldDef(QStringLiteral("Ref"), TFieldType::ftLargeint)});
    t.open();
    // takeRows moves the row storage out of the open table so it can be filled directly; adoptRows
    // gives it back below.
    MemTableRows rows = t.takeRows();
    // Fields 0, 1 and 3 get one value held for all rows, even when that value is null.
    rows.shareValue(0, QStringLiteral("P"));
    rows.shareValue(1, qint64(7));
    rows.shareValue(3, QVariant());
    // A shared null string field is kept as a variant column, while the unshared 64-bit field is a
    // whole-number column.
    ASSERT_EQ(rows.kind(3), MemTableRows::Kind::Variant);
    ASSERT_EQ(rows.kind(4), MemTableRows::Kind::Whole);
    for (int r = 0; r < 3; ++r) {
        // Each appended row exposes raw cell and presence arrays indexed by slot; the float goes
        // in as its bit pattern in a qint64 cell, and present marks the cell non-null.
        const MemTableRows::Appended row = rows.appendRow();
        row.cells[rows.slot(2)] = std::bit_cast<qint64>(r + 0.5);
        row.present[rows.slot(2)] = 1;
        row.cells[rows.slot(4)] = 100 + r;
        row.present[rows.slot(4)] = 1;
    }
    t.adoptRows(std::move(rows));
    const auto column = [&](int field) {
        QVariantList values;
        for (int r = 0; r < t.recordCount(); ++r)
            values << t.valueAt(r, field);
        return values;
    };
    EXPECT_EQ(column(0), (QVariantList{"P", "P", "P"}));
    EXPECT_EQ(column(1), (QVariantList{qint64(7), qint64(7), qint64(7)}));
    EXPECT_EQ(column(2), (QVariantList{0.5, 1.5, 2.5}));
    EXPECT_EQ(column(4), (QVariantList{qint64(100), qint64(101), qint64(102)}));
    EXPECT_TRUE(t.isNullAt(1, 3));

    // A new row equal to the shared values leaves those fields shared.
    t.appendRecord({QStringLiteral("P"), 7, 3.5, {}, 103});
    EXPECT_TRUE(t.rows().isShared(0) && t.rows().isShared(1) && t.rows().isShared(3));
    t.moveTo(1);
    t.edit();
    // Editing Phase and Note, appending a different Id and deleting a row must end the sharing of
    // all three fields while every row keeps its own earlier content.
    t.setValue(u"Phase", QStringLiteral("Q"));
    t.setValue(u"Note", QStringLiteral("n"));
    t.post();
    t.appendRecord({QStringLiteral("P"), 8, {}, {}, {}});
    t.moveTo(0);
    t.deleteRow();

    EXPECT_FALSE(t.rows().isShared(0) || t.rows().isShared(1) || t.rows().isShared(3));
    // After the deletion the original row 1 comes first, carrying its edited Phase and Note.
    const QList<MemTable::Row> expected{{QStringLiteral("Q"), qint64(7), 1.5, QStringLiteral("n"), qint64(101)},
                                        {QStringLiteral("P"), qint64(7), 2.5, {}, qint64(102)},
                                        {QStringLiteral("P"), qint64(7), 3.5, {}, qint64(103)},
                                        {QStringLiteral("P"), qint64(8), {}, {}, {}}};
    ASSERT_EQ(t.recordCount(), expected.size());
    for (int r = 0; r < expected.size(); ++r)
        EXPECT_EQ(t.storedRow(r), expected[r]) << r;
}

TEST(MemTable, ReadoutTablesAreDefinedOnce) {
    MemTable messungen(QStringLiteral("Messungen"));
    makeMemoryTable(messungen, messungenFields());
    EXPECT_TRUE(messungen.isOpen());
    // The Messungen definition has 25 fields plus 160 more.
    ASSERT_EQ(messungen.fieldCount(), 25 + 160);
    EXPECT_EQ(messungen.field(messungen.fieldIndex(u"Result80")).displayFormat, "0.00");
    EXPECT_EQ(messungen.field(messungen.fieldIndex(u"ResultName80")).size, 50);
    EXPECT_EQ(messungen.field(messungen.fieldIndex(u"StopAdrMessdaten")).type, TFieldType::ftLargeint);
    messungen.appendRecord({1});
    makeMemoryTable(messungen, sampleTableFields()); // already defined: left alone
    EXPECT_EQ(messungen.recordCount(), 1);
    // The table still has its 185 Messungen fields, not the sample-table ones.
    EXPECT_EQ(messungen.fieldCount(), 185);
}
