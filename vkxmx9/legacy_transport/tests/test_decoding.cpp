// Decoding of measurement memories: text and date helpers, the 120-byte header, sample blocks, sample rows with
// markers, head-data rows, scaling, and whole synthetic memories of every family from the device and from an
// image, down to the measured-data blobs.
#include "double_code.h"
#include "families.h"
#include "sim_device.h"
#include "vkx_tools.h"

#include <MemTableStream.h>
#include <ReadoutTables.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <cmath>
#include <limits>

namespace {

// Each value becomes two bytes, low byte first, in 16-bit two's complement: 1 gives 0x01 0x00 and
// -32768 gives 0x00 0x80.
std::string le16s(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) {
        s += static_cast<char>(static_cast<std::uint16_t>(v) & 0xFF);
        s += static_cast<char>(static_cast<std::uint16_t>(v) >> 8);
    }
    return s;
}

// Both sample tables share one field layout; the names are set before makeMemoryTable adds the
// fields, and every test builds fresh tables.
struct Tables {
    MemTable samples{QStringLiteral("Messdaten0")};
    MemTable second{QStringLiteral("Messdaten1")};
    MemTable headers{QStringLiteral("Messungen")};
    Tables() {
        makeMemoryTable(samples, sampleTableFields());
        makeMemoryTable(second, sampleTableFields());
        makeMemoryTable(headers, messungenFields());
    }
};

// Values of one field over all rows; null values as NaN.
std::vector<double> column(MemTable& t, const QString& field) {
    std::vector<double> out;
    const int f = t.fieldIndex(field);
    for (int r = 0; r < t.recordCount(); ++r) {
        const QVariant v = t.valueAt(r, f);
        // A null field value becomes NaN, so missing channels can be compared through sameValues.
        out.push_back(v.isValid() ? v.toDouble() : std::nan(""));
    }
    return out;
}

// Assumes field 0 is the row timestamp; formatting to whole seconds makes the expected lists plain
// text.
std::vector<QString> times(MemTable& t) {
    std::vector<QString> out;
    for (int r = 0; r < t.recordCount(); ++r)
        out.push_back(t.valueAt(r, 0).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    return out;
}

bool sameValues(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))))
            return false;
    return true;
}

const double NaN = std::nan("");

// ---------------------------------------------------------------------------------------------------------

TEST(TextHelpers, DeviceTexts) {
    // Bytes outside the remapped ones pass through unchanged, as the 0x41 and 0x42 around the
    // single mapped byte show.
    EXPECT_EQ(WandleGeraeteUmlaute(bytes({0x41, 0x8D, 0x42})), bytes({0x41, 0x9A, 0x42}));
    EXPECT_EQ(WandleGeraeteUmlaute(bytes({0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x91, 0x92, 0x93, 0x94})),
              bytes({0x8C, 0x9A, 0x8E, 0x99, 0x81, 0x84, 0x94, 0x9E, 0x94}));
    EXPECT_EQ(OemToString(bytes({0x9A, 0x8E, 0x99, 0x81, 0x84, 0x94, 0xE1, 0x41})), QStringLiteral("ÜÄÖüäößA"));
    EXPECT_EQ(OemToString(""), QString());
    // A character with no single-byte form becomes '?', as the euro sign here does.
    EXPECT_EQ(StringToOem(QStringLiteral("Grüße €")), bytes({0x47, 0x72, 0x81, 0xE1, 0x65, 0x20, '?'}));
    // The length 7 keeps the embedded NUL in the string, so the cut at the first NUL is what is
    // tested.
    EXPECT_EQ(TextBisNull(std::string("abc\0def", 7)), "abc");
    EXPECT_EQ(TextBisNull("abc"), "abc");
    EXPECT_DOUBLE_EQ(Potenz(2, 10), 1024);
    // Blanks around the text, everything after a NUL and one final colon are removed, while inner
    // colons remain, as "a:b:" giving "a:b" shows.
    const std::pair<std::string, std::string> colons[] = {
        {std::string("  Druck: \0xyz", 13), "Druck"}, {"Druck", "Druck"}, {" : ", ""}, {"a:b:", "a:b"}, {"", ""}};
    // Binding by value copies each pair, so EntferneDoppelpunkt can change in although the array
    // is const.
    for (auto [in, out] : colons) {
        EntferneDoppelpunkt(in);
        EXPECT_EQ(in, out);
    }
}

TEST(DeviceDates, FixedFormats) {
    // Expected results: the 30th and 31st of February in 2004 roll into March, two-digit years
    // give 20xx, single-digit fields or an empty text give 1 January 1900, and four-digit years
    // are read as written.
    const std::pair<const char*, QDate> dates[] = {
        {"30.02.04", QDate(2004, 3, 1)},   {"31.02.04", QDate(2004, 3, 2)},   {"29.02.04", QDate(2004, 2, 29)},
        {"14.05.19", QDate(2019, 5, 14)},  {"15.06.2019", QDate(2019, 6, 15)}, {"1.1.01", QDate(1900, 1, 1)},
        {"", QDate(1900, 1, 1)},           {"30.02.2128", QDate(2128, 3, 1)},
    };
    for (const auto& [text, date] : dates)
        EXPECT_EQ(TextToDatum(text), date) << text;
    // These texts must throw rather than roll: 29 February 2003, 31 April, day 00, non-digits, and
    // 30 February 2100.
    for (const char* bad : {"29.02.03", "3x.02.01", "aa.06.19", "31.04.19", "00.01.19", "30.02.2100"})
        EXPECT_THROW(TextToDatum(bad), EConvertError) << bad;
    EXPECT_EQ(TextToZeit("12:34:56"), QTime(12, 34, 56));
    // A text with single-digit fields gives midnight instead of an error.
    EXPECT_EQ(TextToZeit("1:2:3"), QTime(0, 0));
    EXPECT_THROW(TextToZeit("25:00:00"), EConvertError);
    EXPECT_THROW(TextToZeit("ab:00:00"), EConvertError);
}

// ---------------------------------------------------------------------------------------------------------

TEST(Header120, FieldsAndRequestsPerKind) {
    legacy_sim::Gen1Measurement m;
    m.number = "A7";
    m.time = "07:08:09";
    m.date = "29.02.01";
    // -1 stored in the header's interval field comes back as 65535, so the field is read as
    // unsigned 16-bit; the NaN eighth result comes back as -10000 for the extended kinds.
    m.interval = -1;
    m.channels = 3;
    m.results = {1, 2, 3, 4, 5, 6, 7, std::numeric_limits<float>::quiet_NaN()};
    m.barcode1 = "B1";
    m.barcode2 = "B2";
    const std::string header = legacy_sim::gen1Header(m);
    struct Case {
        std::uint8_t kind;
        std::vector<int> requests;
        bool extended;
    };
    // requests lists the size byte of each read request the kind sends for one header: Quenda and
    // Sorik read 60 then 120 bytes, Tollex and Mirva 120 twice, KLV 120 once; extended marks the
    // kinds that also decode results 7 and 8 and the barcodes.
    const Case cases[] = {{geraeteart::Quenda, {60, 120}, false}, {geraeteart::Sorik, {60, 120}, false},
                          {geraeteart::Tollex, {120, 120}, true}, {geraeteart::Mirva, {120, 120}, true},
                          {geraeteart::KLV, {120}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        // A fresh device per kind keeps payloads(20) limited to this kind's requests.
        SimDevice sim;
        sim.device.fillRam(1, 0x0100, header);
        PortMemory memory(sim.port);
        TDatenRecord r;
        LeseKopfdatensatz(c.kind, memory, "SN1", 0x0100, 1, r);
        std::vector<int> sizes;
        for (const auto& p : sim.payloads(20)) {
            // Each request payload starts with the address low byte, the high byte and the bank,
            // so 0x0100 in bank 1 gives 0x00, 0x01, 1, followed by the size in byte 3.
            EXPECT_EQ(p.substr(0, 3), bytes({0x00, 0x01, 1}));
            sizes.push_back(static_cast<unsigned char>(p[3]));
        }
        EXPECT_EQ(sizes, c.requests);
        EXPECT_EQ(r.Seriennummer, "SN1");
        EXPECT_EQ(r.BelegterSpeicher, 120);
        EXPECT_EQ(r.StartAdresse, 0x0100);
        EXPECT_EQ(r.Bank, 1);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.MessungsNR, "A7");
        EXPECT_EQ(r.Uhrzeit, QTime(7, 8, 9));
        EXPECT_EQ(r.Datum, QDate(2001, 3, 1)); // written so by the devices for 1 March 2001
        EXPECT_EQ(r.DS_Intervall, 65535);
        EXPECT_EQ(r.AD_Kanaele, 3);
        EXPECT_EQ(r.Ergebnis[5], 6.0f);
        EXPECT_EQ(r.Ergebnis[6], c.extended ? 7.0f : 0.0f);
        EXPECT_EQ(r.Ergebnis[7], c.extended ? -10000.0f : 0.0f);
        EXPECT_EQ(r.Barcode1, c.extended ? "B1" : "");
        EXPECT_EQ(r.Barcode2, c.extended ? "B2" : "");
    }
}

TEST(Header120, EmptyAndHostileHeaders) {
    // Presetting MessungsNR to "old" shows that an empty header overwrites the text with ""
    // instead of leaving it.
    const auto decode = [](std::string h, std::uint8_t kind = geraeteart::Tollex) {
        PiecesMemory memory;
        memory.place(0x2000, std::move(h));
        TDatenRecord r;
        r.MessungsNR = "old";
        LeseKopfdatensatz(kind, memory, "SN", 0x2000, 0, r);
        return r;
    };
    legacy_sim::Gen1Measurement m;
    std::string h = legacy_sim::gen1Header(m);
    // The used-memory length sits in bytes 0 to 3, low byte first: 0x10 0 0 0 gives 16, accepted
    // although below the header size; zeroing byte 4 then turns the record into an empty one with
    // status 0.
    h[0] = 0x10, h[1] = h[2] = h[3] = 0;
    EXPECT_EQ(decode(h).BelegterSpeicher, 16);
    h[4] = 0;
    const TDatenRecord empty = decode(h);
    EXPECT_EQ(empty.Status, 0);
    EXPECT_EQ(empty.MessungsNR, "");
    EXPECT_EQ(empty.Seriennummer, "");
    EXPECT_EQ(empty.BelegterSpeicher, 0);

    // Length bytes of 255 keep each text in its slot.
    h = legacy_sim::gen1Header(m);
    // Bytes 6 to 14, 69 to 89 and 91 to 119 are filled, so the three texts can reach 9, 21 and 29
    // characters.
    for (int i = 6; i < 120; ++i)
        if (i < 15 || (i > 68 && i != 90))
            h[static_cast<std::size_t>(i)] = 'x';
    h[5] = h[68] = h[90] = static_cast<char>(255);
    const TDatenRecord r = decode(h);
    EXPECT_EQ(r.MessungsNR, std::string(9, 'x'));
    EXPECT_EQ(r.Barcode1, std::string(21, 'x'));
    EXPECT_EQ(r.Barcode2, std::string(29, 'x'));

    // Texts that are no time or date reject the header.
    for (const auto& [at, text] : {std::pair{15, "25:00:00"}, {15, "12.00.00"}, {24, "32.01.19"}, {24, "29.02.03"}}) {
        std::string bad = legacy_sim::gen1Header(m);
        bad.replace(static_cast<std::size_t>(at), 8, text);
        EXPECT_THROW(decode(bad), EConvertError) << text;
    }
    // A header cut short by the end of the memory.
    EXPECT_THROW(decode(h.substr(0, 100)), EMemoryRange);
}

TEST(SampleBlocks, PlanAcrossTheBankEnd) {
    SimDevice sim;
    std::string pattern;
    // Values modulo 251 do not repeat on 256-byte boundaries, so a block read from a wrong address
    // would not match.
    for (int i = 0; i < 450; ++i)
        pattern += static_cast<char>(i % 251);
    sim.device.fillRam(0, 0xFF00, pattern);
    PortMemory memory(sim.port);
    std::vector<std::pair<int, int>> progress;
    std::string data = "unchanged";
    LeseSpeicherBloecke(geraeteart::Tollex, memory, [&](int pos, int max) { progress.emplace_back(pos, max); },
                        data, 450, 0, 0xFF00);
    EXPECT_EQ(data, pattern);
    // 450 bytes from 0xFF00: 200 at 0xFF00, 200 at 0xFFC8, and since 0xFFC8 + 200 passes 0x10000
    // the last 50 come from 0x0090 in bank 1.
    EXPECT_EQ(sim.payloads(20), (std::vector<std::string>{bytes({0x00, 0xFF, 0, 200}), bytes({0xC8, 0xFF, 0, 200}),
                                                         bytes({0x90, 0x00, 1, 50})}));
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {2, 2}, {3, 2}}));

    // A length beyond the memory is refused before anything is read, and leaves the data as it was.
    ImageMemory image("", std::string(1000, '\0'), 0x40000);
    data = "unchanged";
    EXPECT_THROW(LeseSpeicherBloecke(geraeteart::Tollex, image, {}, data, 1001, 4, 0), EMemoryRange);
    EXPECT_THROW(LeseSpeicherBloecke(geraeteart::Tollex, memory, {}, data, 0x7FFFFFFF, 0, 0), EMemoryRange);
    EXPECT_EQ(data, "unchanged");
    // A negative length reads nothing and empties the data instead of throwing.
    LeseSpeicherBloecke(geraeteart::Tollex, image, {}, data, -5, 4, 0);
    EXPECT_EQ(data, "");
}

TEST(MemorySources, RangesAreChecked) {
    // Ten EEPROM bytes and 100 RAM bytes based at 0x40000: the last ten RAM bytes are readable,
    // one more overruns, 0x3FFFF lies before the base, and 0xFFFFFFFF plus 2 passes the end of
    // 32-bit addresses.
    ImageMemory image(std::string(10, 'e'), std::string(100, 'r'), 0x40000);
    EXPECT_EQ(image.ram(0x40000 + 90, 10), std::string(10, 'r'));
    EXPECT_THROW(image.ram(0x40000 + 91, 10), EMemoryRange);
    EXPECT_THROW(image.ram(0x3FFFF, 2), EMemoryRange);
    EXPECT_THROW(image.ram(0xFFFFFFFF, 2), EMemoryRange);
    // EEPROM 255 from address 8 yields the last two of the ten bytes; bank 0 is refused even at
    // address 0.
    EXPECT_EQ(image.eeprom(255, 8, 2), "ee");
    EXPECT_THROW(image.eeprom(255, 9, 2), EMemoryRange);
    EXPECT_THROW(image.eeprom(0, 0, 1), EMemoryRange);

    PiecesMemory pieces;
    pieces.place(0x100, "abcd");
    pieces.place(0x200, "efgh");
    // 0x102 lies inside the piece placed at 0x100 to 0x103, so the overlapping placement is
    // refused.
    EXPECT_THROW(pieces.place(0x102, "zz"), EMemoryRange);
    EXPECT_THROW(pieces.place(0xFFFFFF, "zz"), EMemoryRange);
    EXPECT_EQ(pieces.ram(0x101, 3), "bcd");
    EXPECT_THROW(pieces.ram(0x102, 0x100), EMemoryRange); // reads never bridge two pieces
    EXPECT_THROW(pieces.eeprom(255, 0, 1), EMemoryRange);

    SimDevice sim;
    PortMemory device(sim.port);
    // The range is checked before any request goes to the device, which the empty request list
    // confirms.
    EXPECT_THROW(device.ram(0xFFFFF0, 0x20), EMemoryRange);
    EXPECT_TRUE(sim.requests().empty());
}

// ---------------------------------------------------------------------------------------------------------

TEST(SampleRows, ChannelsRowsAndTimes) {
    Tables t;
    const QDate day(2020, 1, 1);
    // Mask 0b101 selects channels 0 and 2, and each row takes one sample per selected channel in
    // channel order (1 to AD0, 2 to AD2); with 30 s steps from 23:59:00 the third row falls on the
    // next day.
    SpeichereMesswerte(geraeteart::Tollex, t.samples, day, QTime(23, 59, 0), 30, 0b101, le16s({1, 2, 3, 4, 5, 6}),
                       nullptr);
    EXPECT_EQ(times(t.samples), (std::vector<QString>{"2020-01-01 23:59:00", "2020-01-01 23:59:30",
                                                      "2020-01-02 00:00:00"}));
    EXPECT_TRUE(sameValues(column(t.samples, "AD0"), {1, 3, 5}));
    EXPECT_TRUE(sameValues(column(t.samples, "AD2"), {2, 4, 6}));
    EXPECT_TRUE(sameValues(column(t.samples, "AD1"), {NaN, NaN, NaN}));

    // A last row the samples do not fill keeps its missing channels empty; an odd byte is no sample.
    SpeichereMesswerte(geraeteart::Tollex, t.samples, day, QTime(0, 0), 1, 0b111,
                       le16s({1, 2, 3, 4, 5, 6, -32768}) + "x", nullptr);
    EXPECT_TRUE(sameValues(column(t.samples, "AD0"), {1, 4, -32768}));
    EXPECT_TRUE(sameValues(column(t.samples, "AD1"), {2, 5, NaN}));

    // No channel in the mask, or no whole sample: no rows.
    for (const auto& [mask, data] : {std::pair{0, le16s({1, 2})}, {0x10000, le16s({1, 2})}, {1, std::string("x")}}) {
        SpeichereMesswerte(geraeteart::Tollex, t.samples, day, QTime(0, 0), 1, mask, data, nullptr);
        EXPECT_EQ(t.samples.recordCount(), 0);
    }
}

TEST(SampleRows, MarkersOfKlvAndZimba) {
    Tables t;
    const QDate day(2021, 3, 4);
    const QTime start(10, 0, 0);
    // The marker row is removed, marks channel 3 on the row before, and later rows keep their time slots.
    SpeichereMesswerte(geraeteart::KLV, t.samples, day, start, 60, 1, le16s({100, -32703, 120}), &t.second);
    EXPECT_TRUE(sameValues(column(t.samples, "AD0"), {100, 120}));
    EXPECT_TRUE(sameValues(column(t.samples, "MARKER3"), {-32703, NaN}));
    EXPECT_EQ(times(t.samples), (std::vector<QString>{"2021-03-04 10:00:00", "2021-03-04 10:02:00"}));

    // -32701 empties the second table; -32600 disappears without a marker; -32499 is a sample; channel 15's
    // marker and channel 0's marker.
    t.second.appendRecord(MemTable::Row(t.second.fieldCount()));
    SpeichereMesswerte(geraeteart::Zimba, t.samples, day, start, 1, 1,
                       le16s({5, -32701, 6, -32600, 7, -32499, -32715, 8, -32700}), &t.second);
    EXPECT_EQ(t.second.recordCount(), 0);
    EXPECT_TRUE(sameValues(column(t.samples, "AD0"), {5, 6, 7, -32499, 8}));
    EXPECT_TRUE(sameValues(column(t.samples, "MARKER15"), {NaN, NaN, NaN, -32715, NaN}));
    EXPECT_TRUE(sameValues(column(t.samples, "MARKER0"), {NaN, NaN, NaN, NaN, -32700}));

    // A marker in the very first row has no row to mark: it is dropped, no row appears.
    SpeichereMesswerte(geraeteart::KLV, t.samples, day, start, 1, 1, le16s({-32702, 9}), nullptr);
    EXPECT_TRUE(sameValues(column(t.samples, "AD0"), {9}));
    EXPECT_TRUE(sameValues(column(t.samples, "MARKER2"), {NaN}));
    EXPECT_EQ(times(t.samples), (std::vector<QString>{"2021-03-04 10:00:01"}));

    // Other kinds keep such values as samples.
    SpeichereMesswerte(geraeteart::Tollex, t.samples, day, start, 1, 1, le16s({1, -32703}), nullptr);
    EXPECT_TRUE(sameValues(column(t.samples, "AD0"), {1, -32703}));
}

TEST(Scaling, FactorsAndBadFactors) {
    Tables t;
    const QDate day(2021, 1, 1);
    SpeichereMesswerte(geraeteart::Tollex, t.samples, day, QTime(0, 0), 1, 0xFFFF,
                       le16s({10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 160}), nullptr);
    Faktoren16 f;
    // Each channel is divided by its factor (10 / 2 = 5, 100 / 10 = 10); factors of 0, infinity
    // and NaN leave their channels unscaled (20, 30, 40) and log one message each, three in all.
    f.fill(2.0f);
    f[1] = 0.0f;
    f[2] = std::numeric_limits<float>::infinity();
    f[3] = std::numeric_limits<float>::quiet_NaN();
    f[9] = 10.0f;
    // Static because a lambda without captures is needed to convert to a message-handler pointer;
    // the old handler is put back before any assertion.
    static QStringList logged;
    logged.clear();
    const auto previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { logged.append(text); });
    SkaliereADKanaele(t.samples, f);
    qInstallMessageHandler(previous);
    ASSERT_EQ(logged.size(), 3);
    EXPECT_TRUE(logged[0].contains(QLatin1String("AD1"))) << logged[0].toStdString();
    const std::vector<double> expected = {5, 20, 30, 40, 25, 30, 35, 40, 45, 10, 55, 60, 65, 70, 75, 80};
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(column(t.samples, QStringLiteral("AD%1").arg(k)).front(), expected[k]) << k;

    // Eight factors for both halves (VT), or for the second half only in storage mode 4.
    SpeichereMesswerte(geraeteart::Tollex, t.samples, day, QTime(0, 0), 1, 0x0101, le16s({10, 20}), nullptr);
    Faktoren16 g{};
    g.fill(0.0f);
    g[0] = 5.0f;
    g[8] = 100.0f;
    // Mask 0x0101 holds AD0 = 10 and AD8 = 20; VT uses the first eight factors for both halves, so
    // AD8 = 20 / g[0] = 4 and g[8] is not used.
    SkaliereADKanaeleVT(g, t.samples);
    EXPECT_TRUE(sameValues(column(t.samples, "AD0"), {2}));
    EXPECT_TRUE(sameValues(column(t.samples, "AD8"), {4}));
    for (const auto& [mode, ad8] : {std::pair{0, 20.0}, {4, 4.0}}) {
        SpeichereMesswerte(geraeteart::KLV, t.samples, day, QTime(0, 0), 1, 0x0101, le16s({10, 20}), nullptr);
        // SkaliereADKanaele8 reads StorageMode from the current header row, so one is opened for
        // each mode and cancelled afterwards; mode 0 leaves AD8 at 20, mode 4 divides it by 5.
        t.headers.append();
        t.headers.setValue(u"StorageMode", mode);
        SkaliereADKanaele8(g, t.samples, t.headers);
        t.headers.cancel();
        EXPECT_TRUE(sameValues(column(t.samples, "AD8"), {ad8})) << mode;
    }
}

TEST(HeadData, FieldsPerKind) {
    Tables t;
    legacy_sim::R593Measurement m;
    m.number = 0x0102;
    const std::string a = legacy_sim::r593HeaderA(m, 0, 0);
    const std::string b = legacy_sim::r593HeaderB(m, 0, 0);
    struct Case {
        std::uint8_t kind;
        const std::string* block;
        int pos;
        QVariant number;
        bool stop;
    };
    // In this table, layout A (position 0) gives SerNoMeas 2 for number 0x0102, layout B (position
    // -1) keeps 0x0102, Sorik gives none, and QV stores no stop time or date.
    const Case cases[] = {
        {geraeteart::Tollex, &a, 0, 2, true},      {geraeteart::KLV, &a, 0, 2, true},
        {geraeteart::Vortan, &b, -1, 0x0102, true}, {geraeteart::QV, &b, -1, 0x0102, false},
        {geraeteart::Sorik, &a, 0, QVariant(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        SpeichereKopfdaten(c.kind, t.headers, *c.block, c.pos, "SER", "VER");
        // SpeichereKopfdaten leaves the header row in insert state, so the caller can add fields
        // and post it or, as here, cancel before the next case.
        EXPECT_EQ(t.headers.state(), MemTable::State::Insert);
        EXPECT_EQ(t.headers.value(u"SerNoMeas"), c.number);
        EXPECT_EQ(t.headers.value(u"SerialNo").toString(), "SER");
        EXPECT_EQ(t.headers.value(u"SW_version").toString(), "VER");
        EXPECT_EQ(t.headers.value(u"StartTimeMeas").toTime(), QTime(9, 0, 0));
        EXPECT_EQ(t.headers.value(u"StartDateMeas").toDate(), QDate(2020, 6, 1));
        EXPECT_EQ(t.headers.value(u"StopTimeMeas").isValid(), c.stop);
        EXPECT_EQ(t.headers.value(u"StopDateMeas").isValid(), c.stop);
        if (c.stop) {
            EXPECT_EQ(t.headers.value(u"StopTimeMeas").toTime(), QTime(9, 5, 0));
        }
        t.headers.cancel();
    }
    // A block too short for its texts gives midnight and 1 January 1900, never a read past its end.
    SpeichereKopfdaten(geraeteart::Tollex, t.headers, a.substr(0, 6), 0, "", "");
    EXPECT_EQ(t.headers.value(u"StartTimeMeas").toTime(), QTime(0, 0));
    EXPECT_EQ(t.headers.value(u"StartDateMeas").toDate(), QDate(1900, 1, 1));
    t.headers.cancel();

    Faktoren16 f{};
    for (std::size_t k = 0; k < 16; ++k)
        m.factors[k] = static_cast<float>(k + 1);
    const std::string withFactors = legacy_sim::r593HeaderB(m, 0, 0);
    // Together the two reads fill all 16 factors from a layout B header; inputs cut to 70 or 102
    // bytes throw EConvertError rather than reading past the end.
    LeseFaktoren(f, withFactors, 0);
    LeseFaktoren72(f, withFactors);
    for (std::size_t k = 0; k < 16; ++k)
        EXPECT_EQ(f[k], static_cast<float>(k + 1));
    EXPECT_THROW(LeseFaktoren(f, withFactors.substr(0, 70), 0), EConvertError);
    EXPECT_THROW(LeseFaktoren72(f, withFactors.substr(0, 102)), EConvertError);
}

TEST(DataMode, SpeedQuery) {
    struct Case {
        const char* port;
        int reply; // -1: the device does not answer
        int code;
        const char* baud;
    };
    // Each row pairs the device's answer with the expected code and speed text; since baud starts
    // as "before", a row expecting "before" shows an answer that leaves the speed untouched, and
    // an adapter name selects an adapter of that description.
    const Case cases[] = {
        {TIrPort::kIrAdapter11, 255, 254, "38400"}, {TIrPort::kUsbConverter, 252, 252, "19200"},
        {TIrPort::kUsbConverter, 7, 7, "before"},   {TIrPort::kUsbConverter, 128, 128, "9600"},
        {TIrPort::kUsbConverter, 1, 1, "9600"},     {TIrPort::kUsbConverter, 251, 251, "230400"},
        {TIrPort::kIrAdapter10, 253, 254, "38400"}, {TIrPort::kUsbConverter, -1, 0, "9600"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.port) + " " + std::to_string(c.reply));
        SimDevice sim(c.port);
        // The port is initialised first so that the adapter exists; clearing its device afterwards
        // makes the device silent for the query.
        ASSERT_TRUE(sim.port.Initialisieren());
        if (c.reply < 0)
            sim.fake->adapter(0).device = nullptr;
        else
            sim.state->fastestCode = static_cast<std::uint8_t>(c.reply);
        std::uint8_t code = 99;
        std::string baud = "before";
        ErmittleDatenmodusBaudrate(sim.port, code, baud);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(baud, c.baud);
        // Whatever the answer, BeendeDatenmodus must leave the simulated device out of data mode.
        BeendeDatenmodus(sim.port);
        EXPECT_FALSE(sim.state->dataMode);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Whole memories, read as a read-out window walks them.

using legacy_sim::Family;

// The Sorik's chain of short headers with IEEE single samples is decoded by its read-out; see SorikMemory below.
bool isGen1(Family f) {
    return f == Family::Quenda1 || f == Family::Tollex1 || f == Family::Mirva1;
}

// Each family without its own case maps to Tollex.
std::uint8_t kindOf(Family f) {
    switch (f) {
    case Family::KLV: return geraeteart::KLV;
    case Family::Zimba: return geraeteart::Zimba;
    case Family::Quenda1: case Family::Quenda2: return geraeteart::Quenda;
    case Family::Mirva1: case Family::Mirva2: return geraeteart::Mirva;
    case Family::Vortan: return geraeteart::Vortan;
    case Family::Pelkin: return geraeteart::Pelkin;
    case Family::QV4: return geraeteart::QV;
    default: return geraeteart::Tollex;
    }
}

// The earlier generation's chain of 120-byte headers from RAM bank 0, 0x2000 on.
void readChain(std::uint8_t kind, MemorySource& memory, Tables& t) {
    // Each header lies at a flat address split into bank (bits 16 up) and a 16-bit address; its
    // samples follow the 120 header bytes, and the next header starts used-memory bytes later, so
    // a header at 0x2000 using 126 bytes has 6 sample bytes at 0x2078 and a successor at 0x207E.
    std::uint32_t flat = legacy_sim::kGen1ChainStart;
    for (int n = 0; n < 100; ++n) {
        TDatenRecord r;
        LeseKopfdatensatz(kind, memory, "SER", static_cast<std::uint16_t>(flat & 0xFFFF),
                          static_cast<std::uint8_t>(flat >> 16), r);
        if (r.Status == 0)
            return;
        // ASSERT and FAIL only leave this helper, so the caller checks HasFailure afterwards.
        ASSERT_GE(r.BelegterSpeicher, 120);
        std::string data;
        LeseSpeicherBloecke(kind, memory, {}, data, r.BelegterSpeicher - 120, static_cast<std::uint8_t>(flat >> 16),
                            (flat & 0xFFFF) + 120);
        // A channel count becomes a mask of the lowest bits: 3 channels give 0b111.
        SpeichereMesswerte(kind, t.samples, r.Datum, r.Uhrzeit, r.DS_Intervall, (1 << r.AD_Kanaele) - 1, data,
                           &t.second);
        t.headers.append();
        t.headers.setValue(u"SerNoMeas", QString::fromStdString(r.MessungsNR).toInt());
        t.headers.setValue(u"StartTimeMeas", r.Uhrzeit);
        t.headers.setValue(u"StartDateMeas", r.Datum);
        t.headers.setValue(u"DataStorageInterval", r.DS_Intervall);
        t.headers.setValue(u"AD_channel", r.AD_Kanaele);
        t.headers.setValue(u"Barcode1", QString::fromStdString(r.Barcode1));
        for (int k = 0; k < 8; ++k)
            t.headers.setValue(QStringLiteral("Result%1").arg(k + 1), r.Ergebnis[static_cast<std::size_t>(k)]);
        t.headers.setValue(u"MeasuredData0", tableToBlob(t.samples));
        t.headers.post();
        flat += static_cast<std::uint32_t>(r.BelegterSpeicher);
    }
    FAIL() << "chain without end";
}

// Big-endian with no range check: bytes 00 00 01 00 give 256.
std::uint32_t be32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k)
        v = v << 8 | static_cast<unsigned char>(s[at + k]);
    return v;
}

// The R593 stack of 128-byte headers below the top pointer at EEPROM 255:4034.
void readStack(Family family, MemorySource& memory, Tables& t, std::uint32_t top) {
    const std::uint8_t kind = kindOf(family);
    const bool layoutB = family == Family::Vortan || family == Family::Pelkin || family == Family::QV4;
    // The n-th header sits 128 n bytes below the top; a 0xFF at offset 0 for QV4 or 108 otherwise
    // marks the end, and the loop limit of 100 turns a stack without that end into a failure.
    for (std::uint32_t n = 1; n < 100; ++n) {
        // Layout B headers start one byte higher, so the newest one would reach one byte past the top (the
        // end of an instrument file's RAM image); its bytes from 120 on carry nothing and are not read.
        const std::string h = memory.ram(top - 128 * n + (layoutB ? 1 : 0), layoutB ? 120 : 128);
        if (static_cast<unsigned char>(h[family == Family::QV4 ? 0 : 108]) == 0xFF)
            return;
        Faktoren16 f{};
        LeseFaktoren(f, h, 0);
        if (layoutB)
            LeseFaktoren72(f, h);
        SpeichereKopfdaten(kind, t.headers, h, layoutB ? -1 : 0, "SER", "VER");
        // The sample range runs from the start to the stop address, both big-endian, at 74 and 78
        // in layout A or 104 and 108 in layout B; the channel mask is one byte, or two bytes low
        // first in layout B.
        const std::uint32_t start = be32(h, layoutB ? 104 : 74), stop = be32(h, layoutB ? 108 : 78);
        const int mask = layoutB ? (static_cast<unsigned char>(h[37]) | static_cast<unsigned char>(h[38]) << 8)
                                 : static_cast<unsigned char>(h[38]);
        // Stored before scaling because SkaliereADKanaele8 takes the storage mode from this header
        // row.
        t.headers.setValue(u"StorageMode", static_cast<unsigned char>(h[layoutB ? 115 : 110]));
        t.headers.setValue(u"AD_channel", mask);
        SpeichereMesswerte(kind, t.samples, t.headers.value(u"StartDateMeas").toDate(),
                           t.headers.value(u"StartTimeMeas").toTime(), static_cast<unsigned char>(h[layoutB ? 36 : 37]),
                           mask, memory.ram(start, stop - start), &t.second);
        if (layoutB)
            SkaliereADKanaele(t.samples, f);
        else
            SkaliereADKanaele8(f, t.samples, t.headers);
        t.headers.setValue(u"MeasuredData0", tableToBlob(t.samples));
        // The first result is a big-endian single float two bytes past the stop address, copied
        // bit for bit into a float.
        const std::string results = memory.ram(stop + 2, 4);
        const std::uint32_t bits = be32(results, 0);
        float first;
        std::memcpy(&first, &bits, 4);
        t.headers.setValue(u"Result1", first);
        t.headers.post();
    }
    FAIL() << "stack without end";
}

struct Expected {
    std::vector<QString> times;
    std::vector<double> ad0;
    std::vector<double> ad1;
    std::vector<double> marker3;
};

// What the family's memory holds, measurement by measurement.
std::vector<Expected> expected(Family f) {
    if (isGen1(f))
        return {{{"2019-05-14 08:15:30", "2019-05-14 08:15:40", "2019-05-14 08:15:50"}, {100, 110, 120},
                 {200, 210, 220}, {NaN, NaN, NaN}},
                {{"2001-03-01 23:59:50", "2001-03-01 23:59:51", "2001-03-01 23:59:52"}, {-5, -6, -7},
                 {NaN, NaN, NaN}, {NaN, NaN, NaN}}};
    Expected a{{"2020-06-01 09:00:00", "2020-06-01 09:00:01", "2020-06-01 09:00:02"}, {50, 51, 52}, {100, 101, 102},
               {NaN, NaN, NaN}};
    Expected b{{"2020-06-02 10:00:00", "2020-06-02 10:00:02", "2020-06-02 10:00:04"}, {7, 8, 9}, {NaN, NaN, NaN},
               {NaN, NaN, NaN}};
    if (f == Family::KLV || f == Family::Zimba)
        b = {{"2020-06-02 10:00:00", "2020-06-02 10:00:04"}, {7, 9}, {NaN, NaN}, {-32703, NaN}};
    return {a, b};
}

struct SourceCase {
    Family family;
    bool fromImage;
};

class FamilyMemory : public ::testing::TestWithParam<SourceCase> {};

TEST_P(FamilyMemory, DecodesIntoTablesAndBlobs) {
    const Family family = GetParam().family;
    SimDevice sim;
    legacy_sim::loadFamily(sim.device, family);
    Tables t;
    std::unique_ptr<MemorySource> memory;
    const bool gen1 = isGen1(family);
    if (GetParam().fromImage) {
        // The memories as an instrument file carries them: EEPROM bank 255 and the RAM below the top.
        std::string eeprom, ram;
        // The image holds all 64 KiB of EEPROM bank 255, plus the RAM from 0 to 0x4000 for the
        // earlier generation or between the data start and the top otherwise.
        for (int a = 0; a < 0x10000; ++a)
            eeprom += static_cast<char>(sim.device.eeprom(255, static_cast<std::uint16_t>(a)));
        const std::uint32_t base = gen1 ? 0 : legacy_sim::kR593DataStart;
        const std::uint32_t end = gen1 ? 0x4000 : legacy_sim::kR593Top;
        for (std::uint32_t a = base; a < end; ++a)
            ram += static_cast<char>(sim.device.ram(static_cast<std::uint8_t>(a >> 16), static_cast<std::uint16_t>(a)));
        memory = std::make_unique<ImageMemory>(eeprom, ram, base);
    } else {
        memory = std::make_unique<PortMemory>(sim.port);
    }
    if (gen1) {
        readChain(kindOf(family), *memory, t);
    } else {
        // The stack top is a big-endian address at EEPROM 255:4034, read through the same source
        // as the memory.
        const std::string top = memory->eeprom(255, 4034, 4);
        readStack(family, *memory, t, be32(top, 0));
    }
    if (HasFailure())
        return;
    const auto want = expected(family);
    ASSERT_EQ(t.headers.recordCount(), static_cast<int>(want.size()));
    for (int row = 0; row < t.headers.recordCount(); ++row) {
        SCOPED_TRACE(row);
        MemTable back;
        makeMemoryTable(back, sampleTableFields());
        // Rebuilding the rows from the blob shows the stored measurement survives the round trip.
        blobToTable(t.headers.valueAt(row, t.headers.fieldIndex(u"MeasuredData0")).toByteArray(), back);
        const auto& w = want[static_cast<std::size_t>(row)];
        EXPECT_EQ(times(back), w.times);
        EXPECT_TRUE(sameValues(column(back, "AD0"), w.ad0));
        EXPECT_TRUE(sameValues(column(back, "AD1"), w.ad1));
        EXPECT_TRUE(sameValues(column(back, "MARKER3"), w.marker3));
    }
    const QVariant first = t.headers.valueAt(0, t.headers.fieldIndex(u"Result1"));
    // Earlier-generation results come from the header record; the others come from the float
    // behind the samples.
    EXPECT_EQ(first.toDouble(), gen1 ? 1.5 : 12.5);
    if (gen1) {
        const QString barcode = t.headers.valueAt(0, t.headers.fieldIndex(u"Barcode1")).toString();
        const bool extended = family == Family::Tollex1 || family == Family::Mirva1;
        EXPECT_EQ(barcode, extended ? "BC-0001" : "");
    } else {
        const int number = t.headers.valueAt(1, t.headers.fieldIndex(u"SerNoMeas")).toInt();
        EXPECT_EQ(number, 2);
        EXPECT_EQ(t.headers.valueAt(1, t.headers.fieldIndex(u"StopTimeMeas")).isValid(), family != Family::QV4);
    }
}

// Each family except Sorik runs twice, once through the device and once from an image; Sorik has
// its own test below.
std::vector<SourceCase> sourceCases() {
    std::vector<SourceCase> cases;
    for (Family f : legacy_sim::allFamilies())
        for (bool image : {false, true})
            if (f != Family::Sorik)
            cases.push_back({f, image});
    return cases;
}

// Names a case after its family plus _Image or _Device.
INSTANTIATE_TEST_SUITE_P(Families, FamilyMemory, ::testing::ValuesIn(sourceCases()), [](const auto& info) {
    return std::string(legacy_sim::familyName(info.param.family)) + (info.param.fromImage ? "_Image" : "_Device");
});

// A Sorik's chain through the transport: the header records of its 60-byte headers and the raw sample blocks
// right behind them, up to the empty header.
TEST(SorikMemory, HeadersAndSampleBlocksOfTheChain) {
    SimDevice sim;
    legacy_sim::loadFamily(sim.device, Family::Sorik);
    PortMemory memory(sim.port);
    std::uint32_t flat = legacy_sim::kGen1ChainStart;
    const QTime times[] = {QTime(8, 15), QTime(8, 20), QTime(8, 25)};
    const auto want = legacy_sim::sorikMeasurements();
    ASSERT_EQ(want.size(), std::size(times));
    for (std::size_t n = 0; n < want.size(); ++n) {
        const auto& m = want[n];
        SCOPED_TRACE(m.number);
        TDatenRecord r;
        const auto bank = static_cast<std::uint8_t>(flat >> 16);
        LeseKopfdatensatz(geraeteart::Sorik, memory, "20S001", static_cast<std::uint16_t>(flat), bank, r);
        EXPECT_EQ(r.Status, m.program);
        EXPECT_EQ(r.MessungsNR, m.number);
        EXPECT_EQ(r.Uhrzeit, times[n]);
        EXPECT_EQ(r.Datum, QDate(2019, 5, 14));
        EXPECT_EQ(r.DS_Intervall, m.interval);
        EXPECT_EQ(r.AD_Kanaele, m.mask);
        EXPECT_EQ(r.Ergebnis[0], m.results[0]);
        // A Sorik header uses 60 bytes plus 4 per sample, so 5 samples give 80, and the sample
        // bytes follow at offset 60 as little-endian floats.
        ASSERT_EQ(r.BelegterSpeicher, static_cast<std::int32_t>(60 + 4 * m.samples.size()));
        std::string data;
        LeseSpeicherBloecke(geraeteart::Sorik, memory, {}, data, r.BelegterSpeicher - 60, bank,
                            static_cast<int>(flat & 0xFFFF) + 60);
        EXPECT_EQ(data, legacy_sim::floatsLe(m.samples));
        flat += static_cast<std::uint32_t>(r.BelegterSpeicher);
    }
    TDatenRecord end;
    LeseKopfdatensatz(geraeteart::Sorik, memory, "20S001", static_cast<std::uint16_t>(flat), 0, end);
    EXPECT_EQ(end.Status, 0);
}

TEST(HostileMemory, WalksEndBounded) {
    // A header whose used memory lies far beyond the device's address space, and a top pointer beyond the
    // image: both end with the range error, nothing is read past the memory.
    SimDevice sim;
    legacy_sim::Gen1Measurement m;
    std::string h = legacy_sim::gen1Header(m);
    // Bytes FF FF FF 7F read low byte first give a used length of 0x7FFFFFFF; clearing the
    // requests beforehand shows the refusal comes before any read.
    h[0] = h[1] = h[2] = static_cast<char>(0xFF), h[3] = 0x7F;
    sim.device.fillRam(0, 0x2000, h);
    PortMemory device(sim.port);
    TDatenRecord r;
    LeseKopfdatensatz(geraeteart::Tollex, device, "", 0x2000, 0, r);
    std::string data;
    sim.device.clearRequests();
    EXPECT_THROW(LeseSpeicherBloecke(geraeteart::Tollex, device, {}, data, r.BelegterSpeicher - 120, 0, 0x2000 + 120),
                 EMemoryRange);
    EXPECT_TRUE(sim.requests().empty());

    // 300 RAM bytes at the default base: the third header would start at base + 300 - 384, 84
    // bytes before the base.
    ImageMemory image(std::string(0x10000, '\0'), std::string(300, '\xAA'));
    EXPECT_THROW(image.ram(ImageMemory::kInstrumentRamBase + 300 - 128 * 3, 128), EMemoryRange);
}

} // namespace

namespace {

TEST(Pictures, JpegBecomesBitmap) {
    const QString dir = QString::fromStdString(::testing::TempDir());
    const QString jpeg = dir + "/mx9_picture.jpg", bmp = dir + "/mx9_picture.bmp";
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(jpeg, "JPEG"));
    // The 8 by 4 picture must keep its size and the file must start with the "BM" signature of a
    // bitmap; a missing source throws EConvertError.
    EXPECT_TRUE(JpegToBmp(jpeg, bmp));
    QImage back;
    ASSERT_TRUE(back.load(bmp, "BMP"));
    EXPECT_EQ(back.size(), QSize(8, 4));
    QFile file(bmp);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(2), QByteArray("BM"));
    EXPECT_THROW(JpegToBmp(dir + "/missing.jpg", bmp), EConvertError);
}

} // namespace
