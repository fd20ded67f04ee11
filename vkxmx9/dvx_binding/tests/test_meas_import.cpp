// Measurement files into tables: the generator's files (tests/dvx_meas, written with python3-msgpack from the
// block layouts) read in full and header-only, in the language passed to the reader; and the parser of values
// written back to back.
#include "MeasFiles.h"
#include "TVKX_DVX_MEAS_Import.h"
#include "TVKX_QMsgPack.h"

#include <QImage>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds a reader for the given language and loads the named fixture. A false result from
// LoadFromBytes is recorded by EXPECT_TRUE without stopping, and an exception leaves the test.
// takeMeas then hands the measurement over as a unique_ptr, so it outlives the local reader.
std::unique_ptr<TVKX_DVX_MEAS> read(const char* name, bool onlyHeader = false, int language = 1) {
    TVKX_DVX_MEAS_Import reader(language);
    EXPECT_TRUE(reader.LoadFromBytes(fixture(name), onlyHeader));
    return reader.takeMeas();
}

// Collects every stored row in index order, so a comparison checks both the cells and their order;
// an empty table gives an empty list.
QList<QVariantList> rows(const MemTable* table) {
    QList<QVariantList> all;
    for (int r = 0; r < table->storedRowCount(); ++r)
        all.append(table->storedRow(r));
    return all;
}

// Table names in the order the vector holds them, which is the order the reader created the tables
// in.
QStringList names(const std::vector<MemTable*>& tables) {
    QStringList all;
    for (const MemTable* t : tables)
        all.append(t->name());
    return all;
}

// Column names in the order fields() reports them, used to check the fixed columns and the per-key
// columns after them.
QStringList fieldNames(const MemTable* table) {
    QStringList all;
    for (const FieldDef& f : table->fields())
        all.append(f.name);
    return all;
}

// UTC date-times wrapped in QVariant, so they compare directly with stored cells; the default date
// is the one the fixtures' start and end share.
QVariant at(int h, int m, int s, int ms = 0, QDate date = QDate(2023, 11, 14)) {
    return QDateTime(date, QTime(h, m, s, ms), Qt::UTC);
}

// The date that every time falls back to when the file gives no start or end, as the header cells
// and offsets in the tests below show.
const QDate kDateZero(1899, 12, 30);

// SetVTHeader lays out the header columns on an empty table and FillVTHeader adds the
// measurement's single row, which is returned for whole-row comparison.
QVariantList headerRow(const TVKX_DVX_MEAS& meas) {
    MemTable header;
    TVKX_DVX_MEAS::SetVTHeader(header);
    meas.FillVTHeader(header);
    EXPECT_EQ(header.storedRowCount(), 1);
    return header.storedRow(0);
}

// A default QVariant is invalid, and it is expected wherever a cell was left empty rather than set
// to a value.
const QVariant null;

} // namespace

TEST(MeasFileReader, FullReadGivesEveryTable) {
    const auto meas = read("measurement.kjw");
    // The row holds the menu text, its enum id, three texts, start date and time, end date and
    // time, and an empty last cell; here the end is one minute after the start.
    EXPECT_EQ(headerRow(*meas), (QVariantList{"Gebrauchsfähigkeit Express", 1007, "100/00042", "100", "123",
                                              QDate(2023, 11, 14), QTime(22, 13, 20), QDate(2023, 11, 14),
                                              QTime(22, 14, 20), ""}));
    EXPECT_EQ(meas->Offset, 0u);
    EXPECT_EQ(meas->Header.HeaderDes.at(3).Name, "Menüpunkt");
    EXPECT_EQ(meas->Header.HeaderDes.at(3).EnumID, 7);
    // An EnumID of -1 marks a header description that has no enum, whereas index 3 is tied to enum
    // 7.
    EXPECT_EQ(meas->Header.HeaderDes.at(2).EnumID, -1);

    // One global result table comes first, then one per phase, numbered from 0 in the order the
    // phases were read.
    EXPECT_EQ(names(meas->GetVTResultData()), (QStringList{"ResultData_Global", "ResultData_Phase0"}));
    // Global rows have a null phase id. The value cell's type follows the field-type text:
    // ftLargeint gives a qlonglong, ftFloat a double and ftString a string. An ftUnknown result
    // still keeps its text value.
    EXPECT_EQ(
        rows(meas->GetVTResultData()[0]),
        (QList<QVariantList>{
            {null, "Global", at(22, 13, 21), 1, "Dauer Messphase IST", "ftLargeint", "ms", qlonglong(1500)},
            {null, "Global", at(22, 13, 21), 3, "Startdruck", "ftFloat", "mbar", 1013.25},
            {null, "Global", at(22, 13, 21), 13, "Bewertung", "ftString", "3", "OK"},
            {null, "Global", at(22, 13, 21), 48, "Bewertung nach österreichischer Vorgabe", "ftUnknown", "-",
             "not assigned"}}));
    // A phase result carries its phase id and phase name instead of the null and "Global" of the
    // global table.
    EXPECT_EQ(rows(meas->GetVTResultData()[1]),
              (QList<QVariantList>{
                  {0, "Messphase", at(22, 13, 23, 500), 5, "Druckabfall", "ftFloat", "mbar", 12.5}}));

    ASSERT_EQ(meas->Phases.size(), 1u);
    EXPECT_EQ(meas->Phases[0]->timeStamp, at(22, 13, 23)); // the last event's time
    EXPECT_EQ(names(meas->GetVTEventData()), QStringList{"EventData_Phase0"});
    EXPECT_EQ(rows(meas->GetVTEventData()[0]),
              (QList<QVariantList>{{0, "Messphase", at(22, 13, 23), 2, "STABLE"}}));

    // ASSERT stops the test here, so the [0] below never indexes an empty vector.
    ASSERT_EQ(names(meas->GetVTMeasData()), QStringList{"MeasData_Phase0_Channel1"});
    const MemTable* samples = meas->GetVTMeasData()[0];
    // Eight fixed columns come first, then one column per configuration key of the phase.
    EXPECT_EQ(fieldNames(samples),
              (QStringList{"Phase_ID", "Phase", "Channel_ID", "Channel_Name", "Ref_Time", "Timestamp",
                           "Value1", "Value2", "MEAS_CH_CFG_MODE", "MEAS_CH_CFG_RESOLUTION"}));
    // Timestamp is the start time plus Ref_Time in milliseconds: 22:13:20 + 2500 ms =
    // 22:13:22.500. The channel name is empty because no channel dictionary was given to this
    // reader.
    EXPECT_EQ(rows(samples),
              (QList<QVariantList>{{0, "Messphase", 1, "", qlonglong(2500), at(22, 13, 22, 500), 1.0, 2.0,
                                    "Mittelwert", "Min/Max-Hüllkurve"}}));
    // The typed accessors read the same cells: column 5 as a QDateTime and column 7 (Value2) as a
    // double.
    EXPECT_EQ(samples->dateTimeAt(0, 5), at(22, 13, 22, 500).toDateTime());
    EXPECT_EQ(samples->floatAt(0, 7), 2.0);

    // The text table keeps its one entry; the last cell is null because only signatures get an
    // image.
    EXPECT_EQ(rows(meas->vtDoc()), (QList<QVariantList>{{1, 1, true, "Label", "Text", null}}));
}

TEST(MeasFileReader, HeaderOnlyReadKeepsResultsAndTextsButNoPhases) {
    const auto meas = read("measurement.kjw", true);
    // The header-only read must give the same header row as a full read of the same file.
    EXPECT_EQ(headerRow(*meas), headerRow(*read("measurement.kjw")));
    EXPECT_TRUE(meas->Phases.empty());
    EXPECT_TRUE(meas->GetVTEventData().empty());
    EXPECT_TRUE(meas->GetVTMeasData().empty());
    ASSERT_EQ(names(meas->GetVTResultData()), QStringList{"ResultData_Global"});
    const QList<QVariantList> results = rows(meas->GetVTResultData()[0]);
    // Without phases the phase result is folded into the global table, so there are five rows
    // instead of the full read's four.
    ASSERT_EQ(results.size(), 5);
    EXPECT_EQ(results[4],
              (QVariantList{null, "Global", at(22, 13, 23, 500), 5, "Druckabfall", "ftFloat", "mbar", 12.5}));
    // Texts are still read when only the header is requested.
    EXPECT_EQ(meas->vtDoc()->storedRowCount(), 1);
}

TEST(MeasFileReader, TimesWithoutStartOrEndCountFromTheDateZero) {
    const auto meas = read("no_time_no_end.kjw");
    const QVariantList header = headerRow(*meas);
    EXPECT_EQ(header[5], kDateZero);
    EXPECT_EQ(header[6], QTime(0, 0));
    EXPECT_EQ(header[7], kDateZero);
    EXPECT_EQ(header[8], QTime(0, 0));
    // Offsets count from midnight of the date zero, so one second of result time becomes 00:00:01
    // and a 2500 ms sample becomes 00:00:02.500.
    EXPECT_EQ(meas->GetVTResultData()[0]->storedValue(0, 2), at(0, 0, 1, 0, kDateZero));
    EXPECT_EQ(meas->GetVTMeasData()[0]->storedValue(0, 5), at(0, 0, 2, 500, kDateZero));
}

TEST(MeasFileReader, ValuesThatAreNoBlocksEndTheFile) {
    const auto meas = read("trailing_values.kjw");
    EXPECT_EQ(meas->GetVTResultData()[1]->storedRowCount(), 1); // the block behind them is not read
    // The global results before the trailing values are exactly those of the regular file.
    EXPECT_EQ(rows(meas->GetVTResultData()[0]), rows(read("measurement.kjw")->GetVTResultData()[0]));
}

TEST(MeasFileReader, SkipsExtensionsUnknownKindsAndBlocksWithoutPhase) {
    const auto meas = read("skipped_blocks.kjw");
    EXPECT_TRUE(meas->Phases.empty());
    // Only the global result survives; the skipped blocks add neither phases nor rows.
    EXPECT_EQ(rows(meas->vtGlobalResults()), (QList<QVariantList>{{null, "Global", at(22, 13, 20, 700), 5,
                                                                   "Druckabfall", "ftFloat", "mbar", 4.5}}));
}

TEST(MeasFileReader, TextsNeedFiveItemsAndSignaturesBecomeImages) {
    const auto meas = read("texts.kjw");
    const MemTable* doc = meas->vtDoc();
    // Three of the texts are kept, and the ones that lack the needed items are dropped.
    ASSERT_EQ(doc->storedRowCount(), 3);
    // An entry's value cell keeps its own type: here it is a boolean true instead of text.
    EXPECT_EQ(doc->storedRow(0), (QVariantList{2, 2, false, "Checked", true, null}));

    const QByteArray signature = QByteArray::fromHex("01140a020208060f03ff0004080609");
    // A signature's raw bytes stay unchanged in the value cell, and the image is drawn from them
    // into the next cell.
    EXPECT_EQ(doc->storedValue(1, 4), signature);
    // The image cell holds PNG bytes that QImage can decode; the drawn size is 20 by 10 pixels.
    const QImage image = QImage::fromData(doc->storedValue(1, 5).toByteArray(), "PNG");
    EXPECT_EQ(image.size(), QSize(20, 10));

    // Type 259 counts as a signature by its low byte; a stream of another format draws nothing.
    EXPECT_EQ(doc->storedValue(2, 1), 259);
    EXPECT_TRUE(doc->isNullAt(2, 5));
}

TEST(MeasFileReader, HeaderWithoutMenuClaimsNoMenu) {
    const auto meas = read("no_menu.kjw");
    // Without a menu the enum id is -1; the header then shows an empty menu text and a null id.
    EXPECT_EQ(meas->MeasFunctionEnumID, -1);
    EXPECT_EQ(headerRow(*meas),
              (QVariantList{"", null, "100/123456", "100", "5", QDate(2023, 11, 14), QTime(22, 13, 20),
                            QDate(2023, 11, 14), QTime(22, 13, 21), ""}));
}

TEST(MeasFileReader, SingleBlockIsReadLikeAnyOther) {
    const auto meas = read("single_block.kjw");
    // Both results get the same 250 ms offset from the date zero; here the unit and field type of
    // the duration come from the file itself (s and ftFloat).
    EXPECT_EQ(
        rows(meas->vtGlobalResults()),
        (QList<QVariantList>{
            {null, "Global", at(0, 0, 0, 250, kDateZero), 5, "Druckabfall", "ftFloat", "mbar", 3.25},
            {null, "Global", at(0, 0, 0, 250, kDateZero), 1, "Dauer Messphase IST", "ftFloat", "s", 2.5}}));
}

TEST(MeasFileReader, LanguageFollowsTheReaderAndTheAustrianRating) {
    // Each case gives the language passed to the reader, the language the measurement ends up
    // with, and the menu text expected in that language.
    struct Case {
        const char* file;
        int language;
        int read;
        const char* menu;
    };
    const Case cases[] = {
        {"measurement.kjw", 1, 1, "Gebrauchsfähigkeit Express"},
        {"measurement.kjw", 3, 3, "Serviceability test FAST"},
        {"measurement.kjw", 10, 1, "Gebrauchsfähigkeit Express"}, // Austrian shows German unless rated so
        {"austrian.kjw", 1, 10, "Festigkeitsprüfung"},
        {"austrian.kjw", 3, 10, "Festigkeitsprüfung"},
    };
    // The streamed file and language name the failing case in the message.
    for (const Case& c : cases) {
        const auto meas = read(c.file, false, c.language);
        EXPECT_EQ(meas->Language, c.read) << c.file << " " << c.language;
        EXPECT_EQ(meas->MeasFunction, c.menu) << c.file << " " << c.language;
    }
    // The rating result is read as text in the language the file forces.
    EXPECT_EQ(read("austrian.kjw")->vtGlobalResults()->storedValue(0, 7), "befristete Gebrauchsfähigkeit");
}

TEST(MeasFileReader, ResultOfUnexpectedKindIsLeftOut) {
    const auto meas = read("unexpected_result.kjw");
    const MemTable* results = meas->vtGlobalResults();
    // The result of the unexpected kind is dropped, so only the rows with ids 5 and 4 remain, in
    // file order.
    ASSERT_EQ(results->storedRowCount(), 2);
    EXPECT_EQ(results->storedValue(0, 3), 5);
    EXPECT_EQ(results->storedValue(1, 3), 4);
    EXPECT_EQ(meas->EndTime, at(22, 13, 20, 500)); // the read went on
}

TEST(MeasFileReader, SamplesPerPhaseAndChannel) {
    // The reader is built with its default language; MeasDic is shared with it and names only
    // channel 1.
    TVKX_DVX_MEAS_Import reader;
    reader.MeasDic = std::make_shared<TVKX_DVX_MEAS::ChannelNames>(TVKX_DVX_MEAS::ChannelNames{{1, "Druck"}});
    reader.LoadFromBytes(fixture("samples.kjw"), false);
    // Meas() leaves ownership with the reader, so the reference lasts only as long as the reader.
    const TVKX_DVX_MEAS& meas = *reader.Meas();

    // This file has no global results, so only per-phase tables exist.
    EXPECT_EQ(names(meas.GetVTResultData()), (QStringList{"ResultData_Phase0", "ResultData_Phase1"}));
    EXPECT_EQ(
        names(meas.GetVTMeasData()),
        (QStringList{"MeasData_Phase0_Channel1", "MeasData_Phase0_Channel2", "MeasData_Phase1_Channel3"}));
    const std::vector<MemTable*> tables = meas.GetVTMeasData();
    // Every configuration key of the phase has a column in each of its channels' tables.
    EXPECT_EQ(fieldNames(tables[0]).mid(8), (QStringList{"MEAS_CH_CFG_MODE", "MEAS_CH_CFG_RESOLUTION"}));
    // Table order follows the file, while Phase_ID is the phase's own id: the first table belongs
    // to phase id 1. A channel with one value leaves Value2 null, and a key the channel does not
    // set is null.
    EXPECT_EQ(rows(tables[0]), (QList<QVariantList>{{1, "Druckaufbauphase", 1, "Druck", qlonglong(100),
                                                     at(22, 13, 20, 100), 5.5, null, "Momentanwert", null},
                                                    {1, "Druckaufbauphase", 1, "Druck", qlonglong(200),
                                                     at(22, 13, 20, 200), 6.0, null, "Momentanwert", null}}));
    // A channel missing from MeasDic is named by its number as text.
    EXPECT_EQ(rows(tables[1]), (QList<QVariantList>{{1, "Druckaufbauphase", 2, "2", qlonglong(100),
                                                     at(22, 13, 20, 100), 1.0, 2.0, "Minimum", "Maximum"},
                                                    {1, "Druckaufbauphase", 2, "2", qlonglong(200),
                                                     at(22, 13, 20, 200), 3.0, null, "Minimum", "Maximum"}}));
    // A key without constant name is numbered.
    EXPECT_EQ(fieldNames(tables[2]).mid(8), (QStringList{"MEAS_CH_CFG_RESOLUTION", "MEAS_CH_CFG_7"}));
    EXPECT_EQ(rows(tables[2]),
              (QList<QVariantList>{{0, "Messphase", 3, "3", qlonglong(1200), at(22, 13, 21, 200), -1.25, null,
                                    "Mittelwert", "Min/Max-Hüllkurve"}}));
    // The event of the second phase lands in the second event table.
    EXPECT_EQ(rows(meas.GetVTEventData()[1]), (QList<QVariantList>{{0, "Messphase", at(22, 13, 21, 300), 3,
                                                                    "Nullpunkt außerhalb der Toleranz"}}));
}

TEST(MeasFileReader, FailuresRaiseAndKeepWhatWasRead) {
    TVKX_DVX_MEAS_Import reader;
    try {
        reader.LoadFromBytes(fixture("undescribed_channel.kjw"), false);
        FAIL() << "samples of an undescribed channel were read";
    } catch (const EMeasFileError& e) {
        // The error text is the reader's own message, compared verbatim.
        EXPECT_STREQ(e.what(), "Eintrag nicht gefunden");
    }
    // The measurement built up to the failure stays with the reader, with the one result read
    // before the bad samples.
    ASSERT_TRUE(reader.Meas());
    EXPECT_EQ(reader.Meas()->vtGlobalResults()->storedRowCount(), 1);

    // The header-only read does not look at samples.
    EXPECT_TRUE(reader.LoadFromBytes(fixture("undescribed_channel.kjw"), true));

    // A byte that starts no value, even after every block, fails the file before anything is read.
    EXPECT_THROW(reader.LoadFromBytes(fixture("samples.kjw") + '\xc1', false), EInvalidOperation);
    // The earlier measurement is replaced by a fresh one that stays empty: no phases and no
    // results.
    ASSERT_TRUE(reader.Meas());
    EXPECT_TRUE(reader.Meas()->Phases.empty());
    EXPECT_EQ(reader.Meas()->vtGlobalResults()->storedRowCount(), 0);
}

TEST(MeasFileReader, CutFileKeepsItsCompleteBlocks) {
    const auto meas = read("truncated.kjw");
    EXPECT_EQ(meas->EndTime.date(), kDateZero); // the end block was cut
    EXPECT_EQ(meas->vtDoc()->storedRowCount(), 1);
    // The complete blocks ahead of the cut, one text and one sample row, are still in the tables.
    EXPECT_EQ(meas->GetVTMeasData()[0]->storedRowCount(), 1);
}

TEST(ConsecutiveValues, ParsesBackToBackValues) {
    // For each byte string: how many values it yields, whether it ended inside a value, and what
    // type Root() has.
    struct Case {
        const char* bytes;
        std::size_t values;
        bool truncated;
        msgpack::type::object_type root;
    };
    const Case cases[] = {
        {"", 0, false, msgpack::type::NIL},
        {"81a161c3", 1, false, msgpack::type::MAP},      // one map: the root is that map
        {"0102", 2, false, msgpack::type::ARRAY},        // two integers: an array of both
        {"9101", 1, false, msgpack::type::ARRAY},        // one array: the root is that array itself
        {"0102a5616263", 2, true, msgpack::type::ARRAY}, // text cut short: the integers are kept
        {"01dc", 1, true, msgpack::type::POSITIVE_INTEGER},
        {"dd7fffffff01", 0, true, msgpack::type::NIL}, // declares more items than there are bytes
        {"01df7fffffff0102", 1, true, msgpack::type::POSITIVE_INTEGER},
    };
    for (const Case& c : cases) {
        // A fresh parser per case, so no values or flags carry over between cases.
        TVKX_QMsgPack parsed;
        parsed.Parse(QByteArray::fromHex(c.bytes));
        EXPECT_EQ(parsed.Values().size(), c.values) << c.bytes;
        EXPECT_EQ(parsed.Truncated(), c.truncated) << c.bytes;
        EXPECT_EQ(parsed.Root().type, c.root) << c.bytes;
        // One value at a time: the same values, each seen while checked and again afterwards.
        TVKX_QMsgPackSequence sequence;
        std::vector<msgpack::type::object_type> seen;
        // The visitor returns true so the scan goes on through every value.
        sequence.Scan(QByteArray::fromHex(c.bytes), [&](const msgpack::object& value) {
            seen.push_back(value.type);
            return true;
        });
        EXPECT_EQ(sequence.Count(), c.values) << c.bytes;
        EXPECT_EQ(sequence.Truncated(), c.truncated) << c.bytes;
        ASSERT_EQ(seen.size(), c.values) << c.bytes;
        for (std::size_t i = 0; i < c.values; ++i) {
            EXPECT_EQ(seen[i], parsed.Values()[i].type) << c.bytes;
            // Next() hands back the stored values one by one in file order.
            EXPECT_EQ(sequence.Next().type, seen[i]) << c.bytes;
        }
    }
    TVKX_QMsgPackSequence texts;
    int visits = 0;
    // The visitor returns false on its second call, which ends the visits, yet Count() and the
    // three Next() calls show that all three values are still kept.
    texts.Scan(QByteArray::fromHex("a161a26263c403000102"), [&](const msgpack::object&) { return ++visits < 2; });
    EXPECT_EQ(visits, 2); // no more once the visitor had enough
    EXPECT_EQ(texts.Count(), 3u);
    EXPECT_EQ(MsgNode::asString(texts.Next()), "a");
    EXPECT_EQ(MsgNode::asString(texts.Next()), "bc");
    EXPECT_EQ(MsgNode::asBytes(texts.Next()), QByteArray::fromHex("000102"));
    // Next() past the last stored value throws EListError.
    EXPECT_THROW(texts.Next(), EListError);
    TVKX_QMsgPack two;
    two.Parse(QByteArray::fromHex("0102"));
    // The root built from two integers is an array, so item 1 is the second integer.
    EXPECT_EQ(MsgNode::asInteger(MsgNode::item(two.Root(), 1)), 2);
}

TEST(ConsecutiveValues, RefusesBadBytesAndDeepNesting) {
    // The whole parse and the one-value-at-a-time one refuse alike; each gives how many values it found.
    TVKX_QMsgPack parsed;
    TVKX_QMsgPackSequence sequence;
    // Both parsers sit behind one signature, so the same checks run on each and return the number
    // of values found.
    const std::function<std::size_t(const QByteArray&)> parsers[] = {
        [&](const QByteArray& bytes) {
            parsed.Parse(bytes);
            return parsed.Values().size();
        },
        [&](const QByteArray& bytes) {
            sequence.Scan(bytes);
            return sequence.Count();
        }};
    for (const auto& parse : parsers) {
        try {
            // A bad byte after two good values throws even though those values were read.
            parse(QByteArray::fromHex("0102c1"));
            FAIL();
        } catch (const EInvalidOperation& e) {
            EXPECT_STREQ(e.what(), "Unknown prefix \\xC1");
        }
        // 200 nested one-element arrays exceed MaxDepth and are refused with EParserError.
        EXPECT_THROW(parse(QByteArray(200, '\x91') + '\x01'), EParserError);
        // Exactly MaxDepth levels are accepted and count as one value.
        EXPECT_EQ(parse(QByteArray(TVKX_QMsgPack::MaxDepth, '\x91') + '\x01'), 1u);
    }
}

TEST(ConsecutiveValues, ConversionsRefuseWhatDoesNotFit) {
    TVKX_QMsgPack parsed;
    // -2.7, 2^70 as a double, "12", [1], nil
    parsed.Parse(QByteArray::fromHex("cbc00599999999999a") + QByteArray::fromHex("cb4450000000000000") +
                 QByteArray::fromHex("a23132") + QByteArray::fromHex("9101") + QByteArray::fromHex("c0"));
    const auto& v = parsed.Values();
    ASSERT_EQ(v.size(), 5u);
    // Conversion to an integer truncates toward zero, so -2.7 becomes -2.
    EXPECT_EQ(MsgNode::asInteger(v[0]), -2);
    // A double beyond the 64-bit range is refused instead of being converted.
    EXPECT_THROW(MsgNode::asInteger(v[1]), EInvalidCast);
    // Text that looks like a number is not turned into an integer, though it reads fine as a
    // string.
    EXPECT_THROW(MsgNode::asInteger(v[2]), EInvalidCast);
    EXPECT_EQ(MsgNode::asString(v[2]), "12");
    EXPECT_THROW(MsgNode::asString(v[3]), EInvalidCast);
    // The one-element array has only index 0, so index 1 throws EListError.
    EXPECT_THROW(MsgNode::item(v[3], 1), EListError);
    // Nil converts to an invalid QVariant rather than to zero or an empty string.
    EXPECT_FALSE(MsgNode::asVariant(v[4]).isValid());
}
