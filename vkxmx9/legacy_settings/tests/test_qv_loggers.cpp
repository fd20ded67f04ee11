// The pressure loggers against simulated devices: QV3 and QV4 behind in-process FTDI adapters (found by
// description and serial number), the QV2a on a pseudo-terminal. Programming is checked by the memory the
// simulated logger keeps.
#include "QvLoggerDevice.h"

#include "MemTableStream.h"
#include "ReadoutTables.h"
#include "fake_ftdi.h"
#include "irport.h"
#include "pty_device.h"
#include "qv_loggers.h"
#include "recording_host.h"
#include "tests/DatabaseTestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace qvlogger;
using legacy_sim::FakeFtdi;
using legacy_sim::LegacyDevice;
using legacy_sim::QvLogger;
using legacy_sim::QvMeasurement;

namespace {

// Builds a UTC timestamp, so the programmed start and end times below do not depend on the time
// zone of the machine that runs the tests.
QDateTime at(int y, int mo, int d, int h, int mi) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// Shared fixture: one simulated FTDI bus that can hold any number of simulated devices, one IR
// port on it, dialog callbacks that record instead of showing anything, and in-memory readout
// tables that the read-outs fill.
class Loggers : public ::testing::Test {
protected:
    // The adapter fake takes its time from host.nowMs, so the port's timeouts and the simulated
    // devices run on one clock. With three attempts of 200 ms each, a device that does not answer
    // fails quickly.
    Loggers()
        : host(true), fake(std::make_shared<FakeFtdi>([this] { return host.nowMs(); })), port(host, fake) {
        port.set_max_Versuche(3);
        port.set_max_Zeit_Pro_Versuch(200);
        port.set_Zeit_pro_Zeichen(30);
        // message and ask only record their text. ask returns the member answer, so a test sets
        // answer to false to reply No to the next question.
        dialogs.message = [this](const QString& t) { messages << t; };
        dialogs.ask = [this](const QString& t) {
            questions << t;
            return answer;
        };
        // Every wait the code under test asks for goes to the same host whose clock the adapter
        // fake reads.
        dialogs.sleep = [this](int ms) { host.sleepMs(ms); };
        // The memory tables are made before any read-out, since readAllLoggers writes its rows
        // into tables.Messungen.
        tables.MakeMemoryTables();
    }

    // Puts a simulated device on the bus under the given adapter description and serial. devices
    // owns it and the fake gets only the raw pointer. A test that clears devices therefore also
    // installs a fresh FakeFtdi through setFtdiBackend before it uses the port again.
    LegacyDevice& device(const std::string& description, const std::string& serial) {
        devices.push_back(std::make_unique<LegacyDevice>());
        fake->add({description, serial, devices.back().get()});
        return *devices.back();
    }

    // The rows of Messungen: serial, number, start, results.
    QStringList rows() {
        QStringList out;
        MemTable& m = tables.Messungen;
        for (int r = 0; r < m.recordCount(); ++r) {
            m.moveTo(r);
            // Each row becomes one string, for instance "QV3A0001 1 2025-02-03 08:00:00 -2/51/33",
            // so a whole table compares in one expectation. In the expectations below, the three
            // results are the lowest, highest and mean AD0 value.
            out << QStringLiteral("%1 %2 %3 %4 %5/%6/%7")
                       .arg(m.value(u"SerialNo").toString(), m.value(u"SerNoMeas").toString(),
                            m.value(u"StartDateMeas").toDate().toString(Qt::ISODate),
                            m.value(u"StartTimeMeas").toTime().toString(Qt::ISODate),
                            m.value(u"Result1").toString(), m.value(u"Result2").toString(),
                            m.value(u"Result3").toString());
        }
        return out;
    }

    // AD<channel> of every sample row of Messungen row r.
    std::vector<double> samples(int r, int channel) {
        // The samples of a measurement are a blob in MeasuredData0. It is unpacked into a fresh
        // table with the sample fields, so that each channel can be read by its AD<n> name.
        tables.Messungen.moveTo(r);
        MemTable rowsTable;
        makeMemoryTable(rowsTable, sampleTableFields());
        blobToTable(tables.Messungen.value(u"MeasuredData0").toByteArray(), rowsTable);
        std::vector<double> v;
        const int f = rowsTable.fieldIndex(QStringLiteral("AD%1").arg(channel));
        for (int i = 0; i < rowsTable.recordCount(); ++i)
            v.push_back(rowsTable.isNullAt(i, f) ? -999 : rowsTable.floatAt(i, f));
        return v;
    }

    // Declaration order matters. host must be built before fake's clock lambda can run, and port
    // is constructed from both host and fake.
    RecordingHost host;
    std::shared_ptr<FakeFtdi> fake;
    TIrPort port;
    std::vector<std::unique_ptr<LegacyDevice>> devices;
    LoggerDialogs dialogs;
    QStringList messages, questions;
    bool answer = true;
    ReadoutTables tables;
};

// The first test logger holds three measurements, each one chosen for a different path through the
// read-out.
QvLogger firstQv3() {
    QvLogger l;
    l.serial = "QV3A0001";
    QvMeasurement plain; // end address recorded, two channels, factors multiplied
    plain.mask = 0x03;
    plain.factors[0] = 0.5f;
    plain.factors[1] = 2.0f;
    // Under mask 0x03 the samples alternate between channel 0 and channel 1. AD0 is 100, 102 and
    // -4 times 0.5, which gives 50, 51 and -2. AD1 is 10, 12 and 14 times 2, which gives 20, 24
    // and 28.
    plain.samples = {100, 10, 102, 12, -4, 14};
    plain.interval = 2;
    QvMeasurement packed; // compressed and still recording
    packed.startTime = "09:30:00";
    packed.compressed = true;
    packed.open = true;
    // -1 + 0x100 is 255, so no sample here equals -1. ReadOutEdgeCases shows that -1 ends the
    // data.
    packed.samples = {10, 10, 10, 10, -256, -1 + 0x100};
    QvMeasurement noAd0; // channel 1 only: the statistics read the empty AD0 as 0
    noAd0.startTime = "10:00:00";
    noAd0.mask = 0x02;
    noAd0.samples = {3, 4};
    l.measurements = {plain, packed, noAd0};
    return l;
}

} // namespace

TEST_F(Loggers, EveryAttachedQv3IsReadIntoMessungen) {
    legacy_sim::loadQvLogger(device("VALMOR QV3 LOGGER", "FTQ1"), firstQv3());
    device("VALMOR IR ADAPTER 1.1", "FTIR"); // no logger: not touched
    QvLogger second;
    second.serial = "QV3B0002";
    second.measurements = {QvMeasurement{}};
    second.measurements[0].samples = {-5, 7};
    legacy_sim::loadQvLogger(device("VALMOR QV3 LOGGER", "FTQ2"), second);

    // A complete read-out returns false. The other tests show that readAllLoggers returns true
    // when no QV3 is found or the communication fails.
    EXPECT_FALSE(readAllLoggers(port, "QV3", "COM2", tables, dialogs));
    EXPECT_EQ(messages, QStringList{"Auslesen beendet!"});
    // Worked numbers: row 1 has min -2, max 51 and mean (50 + 51 - 2) / 3 = 33. Row 2 has mean (4
    // * 10 - 256 + 255) / 6 = 6.5. Row 3 has no AD0, read as 0. The second logger's default
    // measurement gives mean (-5 + 7) / 2 = 1.
    EXPECT_EQ(
        rows(),
        (QStringList{"QV3A0001 1 2025-02-03 08:00:00 -2/51/33", "QV3A0001 2 2025-02-03 09:30:00 -256/255/6.5",
                     "QV3A0001 3 2025-02-03 10:00:00 0/0/0", "QV3B0002 1 2025-02-03 08:00:00 -5/7/1"}));
    EXPECT_EQ(samples(0, 0), (std::vector<double>{50, 51, -2}));
    EXPECT_EQ(samples(0, 1), (std::vector<double>{20, 24, 28}));
    EXPECT_EQ(samples(1, 0), (std::vector<double>{10, 10, 10, 10, -256, 255}));
    EXPECT_EQ(samples(2, 1), (std::vector<double>{3, 4}));
    tables.Messungen.moveTo(0);
    EXPECT_EQ(tables.Messungen.value(u"MenuName").toString(), "Druckmessung");
    EXPECT_EQ(tables.Messungen.value(u"ResultName3").toString(), "Mittelwert");
    EXPECT_EQ(tables.Messungen.value(u"DataStorageInterval").toInt(), 2);
    EXPECT_EQ(tables.Messungen.value(u"StartAdrMessdaten").toLongLong(), 0x20000);
    EXPECT_EQ(fake->openHandles(), 0) << "the port is closed after each logger";
    // Only adapters described as QV3 loggers are talked to, so the IR adapter gets no request at
    // all.
    EXPECT_EQ(devices[1]->requests().size(), 0u);
}

// tables is not cleared between the cases, yet each case asserts a single row. So each read-out
// replaces the rows left by the previous one.
TEST_F(Loggers, ReadOutEdgeCases) {
    struct Case {
        const char* what;
        std::vector<std::int16_t> samples;
        std::vector<double> ad0;
        QString results;
    };
    const Case cases[] = {
        // an erased word right at the start: no samples, no statistics
        {"empty open measurement", {}, {}, "//"},
        // -1 (FF FF) is taken for erased flash: the data ends there, as the logger has it
        {"sample -1 ends the data", {4, -1, 6}, {4}, "4/4/4"},
        // 400 bytes: the scan runs over two blocks
        {"long open measurement", std::vector<std::int16_t>(210, 9), std::vector<double>(210, 9), "9/9/9"},
    };
    for (const Case& c : cases) {
        // The devices go first and the old fake, which still holds their pointers, is then
        // replaced on the port before anything is read.
        devices.clear();
        fake = std::make_shared<FakeFtdi>([this] { return host.nowMs(); });
        port.setFtdiBackend(fake);
        QvLogger l;
        l.measurements = {QvMeasurement{}};
        l.measurements[0].open = true;
        l.measurements[0].samples = c.samples;
        legacy_sim::loadQvLogger(device("VALMOR QV3 LOGGER", "FTQ1"), l);
        messages.clear();
        // The return value is not checked here; only the stored row is.
        readAllLoggers(port, "QV3", "COM2", tables, dialogs);
        ASSERT_EQ(tables.Messungen.recordCount(), 1) << c.what;
        EXPECT_EQ(samples(0, 0), c.ad0) << c.what;
        // The leading space keeps "4/4/4" from matching the tail of some longer result such as
        // "14/4/4".
        EXPECT_TRUE(rows().at(0).endsWith(" " + c.results)) << c.what << " " << rows().at(0).toStdString();
    }
}

TEST_F(Loggers, ReadOutMessagesAndFailures) {
    // no QV3: the window closes
    device("VALMOR USB CONVERTER 1.0", "FTC1");
    EXPECT_TRUE(readAllLoggers(port, "QV3", "COM2", tables, dialogs));
    EXPECT_EQ(messages, QStringList{"Kein QV3 gefunden!"});

    // an empty logger is named; a silent one ends the read-out before the next logger
    QvLogger empty;
    empty.serial = "QV3E0003";
    legacy_sim::loadQvLogger(device("VALMOR QV3 LOGGER", "FTQE"), empty);
    LegacyDevice& silent = device("VALMOR QV3 LOGGER", "FTQS");
    legacy_sim::loadQvLogger(silent, firstQv3());
    // Ten queued silences are more than the three attempts the port allows, so reading this logger
    // fails.
    for (int i = 0; i < 10; ++i)
        silent.queueFault({legacy_sim::Fault::Silence});
    LegacyDevice& never = device("VALMOR QV3 LOGGER", "FTQN");
    legacy_sim::loadQvLogger(never, firstQv3());
    messages.clear();
    EXPECT_TRUE(readAllLoggers(port, "QV3", "COM2", tables, dialogs));
    EXPECT_EQ(messages,
              (QStringList{"Keine Messdaten im Speicher. Logger:QV3E0003", "IR-Kommunikationsfehler!"}));
    // The read-out stops at the failing logger, so the logger after it is never contacted.
    EXPECT_EQ(never.requests().size(), 0u);
    // The adapter handles are closed even though the read-out failed.
    EXPECT_EQ(fake->openHandles(), 0);

    // a header whose end lies before its start is refused, not read as a huge length
    devices.clear();
    fake = std::make_shared<FakeFtdi>([this] { return host.nowMs(); });
    port.setFtdiBackend(fake);
    QvLogger broken = firstQv3();
    LegacyDevice& d = device("VALMOR QV3 LOGGER", "FTQB");
    legacy_sim::loadQvLogger(d, broken);
    // The first header starts 100 bytes below top. Zeroing four of its bytes, at offsets 77 to 80,
    // puts its end before its start.
    const std::uint32_t header1 = broken.top - 100;
    for (int k = 0; k < 4; ++k)
        legacy_sim::qvFlat(d, header1 + 77 + static_cast<std::uint32_t>(k)) = 0;
    // The exception leaves readAllLoggers. No row is kept, and the handle is still closed.
    EXPECT_THROW(readAllLoggers(port, "QV3", "COM2", tables, dialogs), EQvHeader);
    EXPECT_EQ(tables.Messungen.recordCount(), 0);
    EXPECT_EQ(fake->openHandles(), 0);
}

TEST_F(Loggers, Qv2aOnASerialPort) {
    // d lives on the stack and the pseudo-terminal serves it. Once pty exists, the test reaches
    // the device only through pty.withDevice.
    LegacyDevice d;
    QvLogger l;
    l.serial = "QV2A0007";
    l.top = kQv2aTop;
    l.dataStart = 0x10000;
    l.measurements = {QvMeasurement{}};
    l.measurements[0].samples = {1, 2, 3};
    legacy_sim::loadQvLogger(d, l);
    legacy_sim::PtyDevice pty(d, 115200);
    RecordingHost realClock; // the pseudo-terminal answers in real time
    TIrPort serialPort(realClock);
    serialPort.set_max_Versuche(3);
    // The per-attempt time is 500 ms rather than 200 ms, because the pseudo-terminal answers in
    // real time.
    serialPort.set_max_Zeit_Pro_Versuch(500);
    serialPort.set_Zeit_pro_Zeichen(30);
    EXPECT_FALSE(
        readAllLoggers(serialPort, "QV2a", QString::fromStdString(pty.slavePath()), tables, dialogs));
    // The result "1/3/2" is min 1, max 3 and mean (1 + 2 + 3) / 3 = 2.
    EXPECT_EQ(rows(), QStringList{"QV2A0007 1 2025-02-03 08:00:00 1/3/2"});
    EXPECT_FALSE(serialPort.Initialisieren());

    // programmed below the fixed top
    const std::vector<ProgrammedMeasurement> list = {{at(2025, 4, 1, 6, 0), at(2025, 4, 1, 7, 0), 4, 10}};
    messages.clear();
    EXPECT_TRUE(programQv2a(serialPort, QString::fromStdString(pty.slavePath()), list, dialogs));
    EXPECT_EQ(messages, QStringList{"Messungen erfolgreich programmiert. Logger:QV2A0007"});
    const std::string slot =
        pty.withDevice([&](LegacyDevice& dev) { return legacy_sim::qvFlatBytes(dev, kQv2aTop - 100, 100); });
    // In the slot, each time and date text follows a byte 8, the length of the eight-character
    // text after it. The entry's third value, 4, sits at offset 36. The fourth value, 10, sits at
    // offset 81 as the little-endian word 0A 00.
    EXPECT_EQ(slot.substr(0, 36), "\x08"
                                  "06:00:00\x08"
                                  "01.04.25\x08"
                                  "07:00:00\x08"
                                  "01.04.25");
    EXPECT_EQ(slot[36], 4);
    EXPECT_EQ(slot[70], 1);
    EXPECT_EQ(slot.substr(81, 2), std::string("\x0A\x00", 2));
    EXPECT_FALSE(serialPort.Initialisieren());

    // a refused memory clear is said once, naming the logger, and the port is closed
    pty.withDevice([](LegacyDevice& dev) {
        // A handler that returns no string leaves command 9 unanswered. programQv2a reports this
        // as a failed memory clear.
        dev.setHandler(
            9, [](LegacyDevice&, const legacy_sim::Request&) { return std::optional<std::string>(); });
        return 0;
    });
    messages.clear();
    EXPECT_FALSE(programQv2a(serialPort, QString::fromStdString(pty.slavePath()), list, dialogs));
    EXPECT_EQ(messages, QStringList{"Fehler beim Löschen des Speichers! Logger:QV2A0007"});
    EXPECT_FALSE(serialPort.Initialisieren());
}

namespace {

// The bytes of a logger's header area and flash.
std::string flatImage(LegacyDevice& d, const QvLogger& l) {
    // Covers everything from dataStart up to top: the header area and the flash.
    return legacy_sim::qvFlatBytes(d, l.dataStart, l.top - l.dataStart);
}

} // namespace

TEST_F(Loggers, ProgrammingEveryQv3ChangesExactlyTheSlots) {
    QvLogger a = firstQv3(), b = firstQv3();
    b.serial = "QV3B0002";
    // A different top for the second logger checks that the slots are placed relative to each
    // logger's own top.
    b.top = 0x3F000;
    LegacyDevice& da = device("VALMOR QV3 LOGGER", "FTQ1");
    auto stateA = legacy_sim::loadQvLogger(da, a);
    device("VALMOR IR ADAPTER 1.1", "FTIR");
    LegacyDevice& db = device("VALMOR QV3 LOGGER", "FTQ2");
    auto stateB = legacy_sim::loadQvLogger(db, b);
    // entered out of order: programmed in order of start
    const std::vector<ProgrammedMeasurement> list = {
        {at(2025, 6, 2, 9, 0), at(2025, 6, 2, 9, 30), 1, 5},
        {at(2025, 6, 1, 23, 0), at(2025, 6, 2, 1, 0), 255, 3},
    };
    std::vector<int> progress;
    dialogs.progress = [&](int p) { progress.push_back(p); };
    // The question is asked only once, for all attached loggers together.
    ASSERT_TRUE(programAllQv3(port, list, dialogs));
    EXPECT_EQ(questions, QStringList{"Alle Daten in allen angeschlossenen QV3 werden gelöscht. Weiter?"});
    EXPECT_EQ(messages, QStringList{"Messungen erfolgreich programmiert. Logger:QV3A0001 QV3B0002"});
    // The progress values are recorded in the order they are reported, and the list ends with 0
    // after 100.
    EXPECT_EQ(progress, (std::vector<int>{17, 33, 83, 100, 0}));
    // Each logger's flash must be all FF apart from two 100-byte slots below top. The earlier
    // entry, 23:00 on 1 June, goes to top - 100 and the 09:00 entry to top - 200, although the
    // list gives them the other way round.
    for (auto [d, l, state] : {std::tuple{&da, &a, stateA}, std::tuple{&db, &b, stateB}}) {
        std::string expected(l->top - l->dataStart, '\xFF');
        expected.replace(expected.size() - 100, 100, [] {
            std::string s(100, '\xFF');
            s.replace(0, 36,
                      "\x08"
                      "23:00:00\x08"
                      "01.06.25\x08"
                      "01:00:00\x08"
                      "02.06.25");
            // The third value, 255, lands as byte FF at offset 36. The fourth value, 3, lands as
            // 03 00 at offset 81.
            s[36] = '\xFF';
            s[70] = 1;
            s.replace(81, 2, std::string("\x03\x00", 2));
            return s;
        }());
        expected.replace(expected.size() - 200, 36,
                         "\x08"
                         "09:00:00\x08"
                         "02.06.25\x08"
                         "09:30:00\x08"
                         "02.06.25");
        expected[expected.size() - 200 + 36] = 1;
        expected[expected.size() - 200 + 70] = 1;
        expected.replace(expected.size() - 200 + 81, 2, std::string("\x05\x00", 2));
        EXPECT_EQ(flatImage(*d, *l), expected) << l->serial;
        // Each logger was cleared exactly once, and its clock was written.
        EXPECT_EQ(state->memoryClears, 1);
        EXPECT_EQ(state->clock.size(), 17u);
    }
    EXPECT_EQ(fake->openHandles(), 0);

    // an empty list clears and sets the clock only
    messages.clear();
    // The empty list still clears the memory, so memoryClears rises to 2 and the flash is all FF
    // with no slot.
    ASSERT_TRUE(programAllQv3(port, {}, dialogs));
    EXPECT_EQ(flatImage(da, a), std::string(a.top - a.dataStart, '\xFF'));
    EXPECT_EQ(stateA->memoryClears, 2);
}

TEST_F(Loggers, ProgrammingWithoutAQv3) {
    device("VALMOR IR ADAPTER 1.1", "FTIR");
    EXPECT_FALSE(programAllQv3(port, {}, dialogs));
    EXPECT_EQ(messages, QStringList{"Kein Logger gefunden!"});
}

TEST_F(Loggers, ProgrammingFailures) {
    LegacyDevice& first = device("VALMOR QV3 LOGGER", "FTQ1");
    QvLogger a = firstQv3();
    auto stateA = legacy_sim::loadQvLogger(first, a);
    LegacyDevice& second = device("VALMOR QV3 LOGGER", "FTQ2");
    QvLogger b = firstQv3();
    b.serial = "QV3B0002";
    legacy_sim::loadQvLogger(second, b);
    const std::vector<ProgrammedMeasurement> list = {{at(2025, 6, 2, 9, 0), at(2025, 6, 2, 9, 30), 1, 5}};

    // an invalid entry: nothing is asked or sent
    EXPECT_FALSE(programAllQv3(port, {{at(2025, 6, 2, 9, 0), at(2025, 6, 2, 9, 0), 1, 5}}, dialogs));
    EXPECT_EQ(messages, QStringList{"Daten für Messung sind ungültig."});
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(first.requests().size(), 0u);

    // No: nothing sent, and the next attempt works
    answer = false;
    messages.clear();
    EXPECT_FALSE(programAllQv3(port, list, dialogs));
    EXPECT_EQ(first.requests().size(), 0u);
    answer = true;

    // the second logger refuses its slot writes: it is named, no success is said, the first stays programmed
    second.setHandler(1,
                      [](LegacyDevice&, const legacy_sim::Request&) { return std::optional<std::string>(); });
    EXPECT_FALSE(programAllQv3(port, list, dialogs));
    EXPECT_EQ(messages, QStringList{"Fehler beim Programmieren eines Loggers! QV3B0002"});
    EXPECT_EQ(legacy_sim::qvFlatBytes(first, a.top - 100, 9), "\x08"
                                                              "09:00:00");
    // memoryClears is still 1: neither the invalid list nor the No answer cleared the first
    // logger. Only this third attempt did.
    EXPECT_EQ(stateA->memoryClears, 1);
    EXPECT_EQ(fake->openHandles(), 0);

    // a memory clear that is refused
    first.setHandler(9,
                     [](LegacyDevice&, const legacy_sim::Request&) { return std::optional<std::string>(); });
    messages.clear();
    EXPECT_FALSE(programAllQv3(port, list, dialogs));
    EXPECT_EQ(messages, (QStringList{"Fehler beim Löschen des Speichers! Logger:QV3A0001",
                                     "Fehler beim Programmieren eines Loggers! QV3A0001"}));
    EXPECT_EQ(fake->openHandles(), 0);
}

TEST_F(Loggers, DeviceListOfTheProgrammingWindow) {
    QvLogger a = firstQv3();
    a.battery = 6.4f;
    legacy_sim::loadQvLogger(device("VALMOR QV3 LOGGER", "FTQ1"), a);
    device("VALMOR IR ADAPTER 1.1", "FTIR");
    // failed starts as true, so the test shows that the call sets it to false.
    bool failed = true;
    const auto rows = listQv3Loggers(port, dialogs, failed);
    EXPECT_FALSE(failed);
    ASSERT_EQ(rows.size(), 1u);
    // The device column is the adapter description cut to "VALMOR QV3". The serial is the
    // adapter's serial FTQ1, not the logger's.
    EXPECT_EQ(rows[0].device, "VALMOR QV3");
    EXPECT_EQ(rows[0].serial, "FTQ1");
    EXPECT_EQ(rows[0].available, 0x4F000);
    // A battery of 6.4 is shown as "06".
    EXPECT_EQ(rows[0].battery, "06");
    EXPECT_EQ(fake->openHandles(), 0);
}

TEST_F(Loggers, Qv4MenuReadEditWrite) {
    LegacyDevice& d = device("VALMOR USB CONVERTER 1.0", "FTC1");
    auto state = legacy_sim::loadQv4Logger(d, "QV400001", legacy_sim::qv4SampleMenus());
    auto menus = readQv4MenuTable(port, dialogs);
    ASSERT_TRUE(menus);
    EXPECT_EQ(messages, QStringList{"Auslesen beendet!"});
    ASSERT_EQ(menus->size(), 3u) << "menus with permission 0 are left out";
    EXPECT_EQ((*menus)[2].names[0], "Menue 3");
    EXPECT_EQ((*menus)[2].shortNames[0], "M2");
    EXPECT_EQ((*menus)[2].permission, 3);
    EXPECT_EQ((*menus)[2].presetMinutes, 90);
    EXPECT_EQ((*menus)[2].formFactor, -7);
    EXPECT_EQ(fake->openHandles(), 0);

    // Copies the span of RAM bank 0 that holds the menu areas, so that the write can be checked
    // byte by byte against the image taken after the read.
    const auto before = [&] {
        std::string s;
        for (std::uint32_t a = 4096; a < 54296 + 40 * 27; ++a)
            s += static_cast<char>(d.ram(0, static_cast<std::uint16_t>(a)));
        return s;
    };
    const std::string image = before();
    (*menus)[1].names[0] = "Leck";
    (*menus)[1].shortNames[2] = "L";
    (*menus)[1].visible[1] = 0;
    (*menus)[1].presetMinutes = 120;
    // the logger reports a menu number that is not its slot: the menu still goes back to its slot
    (*menus)[1].menuNumber = 9;
    messages.clear();
    ASSERT_TRUE(writeQv4MenuTable(port, *menus, dialogs));
    EXPECT_EQ(messages, QStringList{"Schreibvorgang abgeschlossen."});
    EXPECT_EQ(state->memoryClears, 1);
    EXPECT_EQ(state->softResets, 1);
    EXPECT_FALSE(state->clock.empty());
    std::string expected = image;
    const auto put = [&](std::uint32_t a, const std::string& b) { expected.replace(a - 4096, b.size(), b); };
    // Menu index 1 is written to slot 2 (offsets 27 * 2 and 40 * 2), not to the reported number 9.
    // Its name goes at +2 with padding, short name 2 at +24 as "L ", visible[1] as a 0 byte, and
    // 120 minutes as 78 00.
    put(4096 + 27 * 2 + 2, "Leck\n" + std::string(16, ' '));
    put(36864 + 27 * 2 + 24, "L ");
    put(20480 + 27 * 2, std::string(1, '\0'));
    put(54296 + 40 * 2, std::string("\x78\x00", 2));
    // Apart from those four places, the bank is unchanged.
    EXPECT_EQ(before(), expected);

    // two loggers: refused before anything is written
    LegacyDevice& other = device("VALMOR USB CONVERTER 1.0", "FTC2");
    legacy_sim::loadQv4Logger(other, "QV400002", legacy_sim::qv4SampleMenus());
    d.clearRequests();
    messages.clear();
    EXPECT_FALSE(writeQv4MenuTable(port, *menus, dialogs));
    EXPECT_EQ(messages, QStringList{"Bitte nur einen Logger zur Konfiguration anschließen!"});
    // With two loggers attached, only the version request reaches d.
    for (const auto& r : d.requests())
        EXPECT_EQ(r.command, 28) << "only the version is asked";
}

TEST_F(Loggers, Qv4MenuNeedsAQv4AndAReadMenu) {
    LegacyDevice& d = device("VALMOR USB CONVERTER 1.0", "FTC1");
    legacy_sim::loadQv4Logger(d, "QV400001", legacy_sim::qv4SampleMenus());
    // An empty menu list counts as not yet read, and the write is refused before it is attempted.
    EXPECT_FALSE(writeQv4MenuTable(port, {}, dialogs));
    EXPECT_EQ(messages, QStringList{"Bitte erst das Menü lesen."});
    // Changing the reported software version is enough for the logger to be refused as not a QV4.
    d.personality().softwareVersion = "27500100";
    messages.clear();
    EXPECT_FALSE(readQv4MenuTable(port, dialogs));
    EXPECT_EQ(messages, QStringList{"Gerät ist kein QV4!"});
    devices.clear();
    fake = std::make_shared<FakeFtdi>([this] { return host.nowMs(); });
    port.setFtdiBackend(fake);
    messages.clear();
    EXPECT_FALSE(readQv4MenuTable(port, dialogs));
    EXPECT_EQ(messages, QStringList{"Kein Logger zur Konfiguration erkannt!"});
    EXPECT_EQ(fake->openHandles(), 0);
}

TEST_F(Loggers, Qv4ProgrammedMeasurementsIntoEveryLogger) {
    LegacyDevice& a = device("VALMOR USB CONVERTER 1.0", "FTC1");
    auto stateA = legacy_sim::loadQv4Logger(a, "QV400001", legacy_sim::qv4SampleMenus());
    LegacyDevice& b = device("VALMOR USB CONVERTER 1.0", "FTC2");
    legacy_sim::loadQv4Logger(b, "QV400002", legacy_sim::qv4SampleMenus());
    const std::vector<Qv4Programmed> list = {
        {at(2025, 5, 6, 8, 0), at(2025, 5, 6, 9, 30), 19, 1, 0},
        {at(2025, 5, 6, 23, 0), at(2025, 5, 7, 1, 0), 4, 10, 4},
    };
    ASSERT_TRUE(programAllQv4(port, list, dialogs));
    EXPECT_EQ(messages, QStringList{"Logger programmiert: QV400001,QV400002"});
    for (LegacyDevice* d : {&a, &b}) {
        std::string bank;
        // Reads 63 bytes of EEPROM bank 128: three leading bytes and two 30-byte entries.
        for (std::uint32_t x = 55376; x < 55379 + 60; ++x)
            bank += static_cast<char>(d->eeprom(128, static_cast<std::uint16_t>(x)));
        // Each entry holds the start time and date as null-terminated text, then five bytes and
        // seven zeros. For {19, 1, 0} the five bytes are 13 = 19, then 5A 00 = 90, the minutes
        // from 08:00 to 09:30, then 00 and 01, with the fifth value before the fourth. For {4, 10,
        // 4} they are 04, then 78 00 = 120 minutes across midnight, then 04 and 0A.
        std::string expected = std::string("\x02\x01\x00", 3) +
                               std::string("08:00:00\0"
                                           "06.05.25\0",
                                           18) +
                               std::string("\x13\x5A\x00\x00\x01", 5) + std::string(7, '\0') +
                               std::string("23:00:00\0"
                                           "06.05.25\0",
                                           18) +
                               std::string("\x04\x78\x00\x04\x0A", 5) + std::string(7, '\0');
        EXPECT_EQ(bank, expected);
    }
    EXPECT_EQ(stateA->softResets, 1);
    EXPECT_FALSE(stateA->clock.empty());
    EXPECT_EQ(fake->openHandles(), 0);

    // a logger that stops answering while being written is named in the summary
    b.setHandler(1, [](LegacyDevice&, const legacy_sim::Request&) { return std::optional<std::string>(); });
    messages.clear();
    EXPECT_FALSE(programAllQv4(port, list, dialogs));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], "Logger programmiert: QV400001\nFehler beim Programmieren: QV400002");
}
