// The read-out window of the R593-platform devices end to end: Vortan and Pelkin on a pseudo-terminal, QV4
// loggers behind in-process USB converters chosen by serial number, measurement files of a KLV from a USB
// drive; a real database (SQLite file or the MariaDB test server), the offscreen platform.
#include "ReadoutSimSupport.h"
#include "ReadoutTestSupport.h"
#include "Tfrm_Vortan_Auslesen.h"

#include "device_commands.h"
#include "fake_ftdi.h"
#include "pty_device.h"
#include "r593_devices.h"

#include <MemTable.h>

#include "tests/ProviderFixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSqlQuery>

namespace {

// Registers the widget application as a global environment at static initialisation, so that every
// test of this file runs with a Qt application present; the pointer itself is never read.
[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

using legacy_sim::R593Family;

// Each test runs once per database provider. Setup adds one address, and the fake UI picks the
// first address whenever a dialog asks, so saved rows carry Name 'Muster' and City 'Bonn'.
class VortanWindowTest : public dbtest::ProviderFixture {
protected:
    void SetUp() override {
        ProviderFixture::SetUp();
        // When the provider fixture skipped the test or failed, no row is inserted, because the
        // database may not be usable.
        if (IsSkipped() || HasFatalFailure())
            return;
        sql(QStringLiteral("INSERT INTO Addresses (Name, City) VALUES ('Muster', 'Bonn')"));
        ui.dialogAction = readouttest::pickFirstAddress;
    }
    void TearDown() override {
        // The window is destroyed before the pseudo-terminal and the database fixture it was
        // opened on. Deleting a null QPointer does nothing, so this also holds when a test already
        // deleted the window or the window deleted itself.
        delete window.data();
        pty.reset();
        ProviderFixture::TearDown();
    }

    // A gas detector of the family on a pseudo-terminal, named in the window's section.
    void plugDetector(const legacy_sim::R593Personality& p, const QString& section) {
        // installCommands returns the shared state that the tests inspect afterwards (dataMode,
        // clock, speedCode, speedChanges). The personality is loaded into that same device after
        // the commands are installed.
        state = legacy_sim::installCommands(device);
        legacy_sim::loadR593(device, p);
        // The pseudo-terminal runs at 115200 baud. writePortSection records it in the ini section
        // the window reads, so plugDetector must run before open.
        pty = std::make_unique<legacy_sim::PtyDevice>(device, 115200);
        readouttest::writePortSection(dm->IniDateiFileName, section, *pty);
    }
    // Maps the kind to its device type entry; any kind other than Vortan, Pelkin or QV4 gets the
    // KLV entry. The FTDI backend defaults to empty, for devices on a serial port. window is a
    // QPointer, so it becomes null when the window deletes itself.
    Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen& open(R593Kind kind, std::shared_ptr<FtdiBackend> ftdi = {}) {
        dm->Geraet->AktGeraeteTyp = kind == R593Kind::Vortan   ? &dm->Geraet->Vkx_Vortan
                                    : kind == R593Kind::Pelkin ? &dm->Geraet->Vkx_Pelkin
                                    : kind == R593Kind::QV4    ? &dm->Geraet->Vkx_QV
                                                               : &dm->Geraet->Vkx_KLV;
        window = static_cast<Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen*>(
            createVortanReadoutWindow(*dm, kind, nullptr, &ui, std::move(ftdi)));
        return *window;
    }
    // Messungen is the table the window fills while reading and empties when saving.
    MemTable& messungen() { return dm->Readout.Messungen; }
    // Returns one field's values as text for every record of Messungen, in record order. The field
    // index is looked up again for each row.
    QStringList column(const char* field) {
        QStringList values;
        for (int r = 0; r < messungen().recordCount(); ++r)
            values << messungen().valueAt(r, messungen().fieldIndex(QString::fromLatin1(field))).toString();
        return values;
    }

    legacy_sim::LegacyDevice device;
    std::shared_ptr<legacy_sim::CommandState> state;
    std::unique_ptr<legacy_sim::PtyDevice> pty;
    readouttest::FakeReadoutUi ui;
    QPointer<Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen> window;
};

// Both families go through the same read and save path. Each case reads two measurements and saves
// them with the address picked by the fake UI.
TEST_P(VortanWindowTest, VortanAndPelkinReadAndSavedWithTheAddress) {
    const struct {
        R593Kind kind;
        R593Family family;
        const char* section;
        const char* type;
        const char* serial;
    } cases[] = {{R593Kind::Vortan, R593Family::Vortan, "VORTAN", "Vortan", "23000001"},
                 {R593Kind::Pelkin, R593Family::Pelkin, "PELKIN", "Pelkin", "25000001"}};
    // Between cases, the messages, the window, the pseudo-terminal and the device are reset, so
    // that the second case starts as the first did.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        legacy_sim::R593Personality p = legacy_sim::r593Personality(c.family);
        plugDetector(p, QString::fromLatin1(c.section));
        auto& w = open(c.kind);
        w.readButtonClick();
        ASSERT_EQ(ui.errors, QStringList());
        EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Auslesen beendet!")});
        // The read must bring the device out of the data mode again.
        EXPECT_FALSE(state->dataMode); // the data mode was left
        ASSERT_EQ(messungen().recordCount(), 2);
        EXPECT_EQ(column("MenuName"),
                  (QStringList{QStringLiteral("Messung"), QStringLiteral("Druckpruefung")}));
        EXPECT_EQ(column("ResultName1").at(0), QStringLiteral("Maximum CH4"));

        // Checking CheckBox1 and calling its click handler, then BitBtn1Click, saves the rows;
        // afterwards Messungen is empty.
        w.CheckBox1->setChecked(true);
        w.CheckBox1Click();
        w.BitBtn1Click();
        ASSERT_EQ(ui.errors, QStringList());
        EXPECT_EQ(messungen().recordCount(), 0);
        // The direct sqlite3 check runs only for the SQLite provider. Expected: two rows ordered
        // by SerNoMeas, with start times 09:00:00 and 10:00:00, menus 4 and 5, Result1 values 12.5
        // and 1.0, and non-empty MeasuredData0.
        if (!isMySql()) {
            EXPECT_EQ(dbtest::sqlite3(
                          dm->DatabaseFileName,
                          QStringLiteral("SELECT Type, SerialNo, SerNoMeas, StartTimeMeas, City, MenuNumber, "
                                         "Result1, length(MeasuredData0) > 0 FROM Data WHERE Type = '%1' "
                                         "ORDER BY SerNoMeas")
                              .arg(QString::fromLatin1(c.type))),
                      QStringLiteral("%1|%2|1|09:00:00|Bonn|4|12.5|1\n%1|%2|2|10:00:00|Bonn|5|1.0|1")
                          .arg(QString::fromLatin1(c.type), QString::fromLatin1(c.serial)));
        }
        ui.messages.clear();
        // The pseudo-terminal was built on `device`, so it is dropped before the device is
        // replaced by a fresh one.
        delete window.data();
        pty.reset();
        device = legacy_sim::LegacyDevice();
    }
}

// A Pelkin answers on the port of the VORTAN section. The expected message text depends on the
// program language.
TEST_P(VortanWindowTest, WrongDeviceMessageByLanguageAndTheWindowStaysOpen) {
    plugDetector(legacy_sim::r593Personality(R593Family::Pelkin), QStringLiteral("VORTAN"));
    auto& w = open(R593Kind::Vortan);
    // DEL_A_R is saved before the read, so the check after it can prove that a wrong device leaves
    // it unchanged.
    const bool clearSetting = w.DEL_A_R;
    w.readButtonClick();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Gerät ist kein VORTAN")});
    EXPECT_EQ(messungen().recordCount(), 0);
    EXPECT_EQ(w.DEL_A_R, clearSetting); // a wrong device leaves the switch as it was
    // The window must neither hide nor delete itself after the refusal.
    EXPECT_FALSE(w.isHidden() && window.isNull());
    ASSERT_FALSE(window.isNull());

    ui.messages.clear();
    // With language 10 no message is shown. Language 3 gives the English text, and the language is
    // set back to 1 before the test ends.
    dm->SetProgrammlanguage(10);
    w.readButtonClick();
    EXPECT_EQ(ui.messages, QStringList()); // that language has no such message
    dm->SetProgrammlanguage(3);
    w.readButtonClick();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Device is not a VORTAN")});
    dm->SetProgrammlanguage(1);
    EXPECT_FALSE(window.isNull());
}

// Three QV4 loggers sit behind USB converters, found by serial number. The second reports overrun
// 7 and the third has an older version, so only the first two are read.
TEST_P(VortanWindowTest, QV4LoggersKeepEveryLoggersRowsAndSkipOtherVersions) {
    auto fake = std::make_shared<legacy_sim::FakeFtdi>();
    legacy_sim::LegacyDevice loggers[3];
    std::shared_ptr<legacy_sim::CommandState> states[3];
    const char* serials[] = {"QV4A0001", "QV4B0002", "QV4C0003"};
    for (int i = 0; i < 3; ++i) {
        states[i] = legacy_sim::installCommands(loggers[i]);
        legacy_sim::R593Personality p = legacy_sim::r593Personality(R593Family::QV4);
        p.serial = serials[i];
        if (i == 1)
            p.overrun = 7;
        if (i == 2)
            p.version = "560.1.00"; // an older logger: not read
        legacy_sim::loadR593(loggers[i], p);
        // Each converter entry carries the converter description, the serial number and the
        // simulated device answering behind it.
        fake->add({TIrPort::kUsbConverter, serials[i], &loggers[i]});
    }
    // An entry with another description and no device behind it. The read must pass over it, since
    // opening it would have no device to talk to.
    fake->add({"OTHER FTDI DEVICE", "XX000001", nullptr}); // not a converter: never asked

    auto& w = open(R593Kind::QV4, fake);
    w.readButtonClick();
    ASSERT_EQ(ui.errors, QStringList());
    // The expected messages come in this order: the overrun warning from the second logger, the
    // refusal of the third logger, then the single finished message.
    EXPECT_EQ(ui.messages,
              (QStringList{QStringLiteral("Achtung! Es sind Messbereichsüberschreitungen aufgetreten!\r\n"
                                          "Eventuell ist der Sensor beschädigt."),
                           QStringLiteral("Gerät ist kein QV4"), QStringLiteral("Auslesen beendet!")}));
    EXPECT_EQ(column("SerialNo"), (QStringList{QStringLiteral("QV4A0001"), QStringLiteral("QV4A0001"),
                                               QStringLiteral("QV4B0002"), QStringLiteral("QV4B0002")}));
    // Each logger gives two rows, with 0 and 2 result fields.
    EXPECT_EQ(column("AnzErgebnisfelder"), (QStringList{QStringLiteral("0"), QStringLiteral("2"),
                                                        QStringLiteral("0"), QStringLiteral("2")}));
    // Both EEPROM bytes in bank 255 must read 0 after the read.
    EXPECT_EQ(loggers[1].eeprom(255, 0xF600), 0); // the overrun flag and its companion were cleared
    EXPECT_EQ(loggers[1].eeprom(255, 0xF5FD), 0);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(states[i]->clock.empty()) << i; // each logger's clock set after its read
        EXPECT_EQ(states[i]->speedCode, 0x00) << i;  // and left at 9600 baud
        EXPECT_GE(states[i]->speedChanges, 4) << i;  // raised, lowered around the samples, raised, lowered
    }
    // Every converter handle opened during the read must be closed again.
    EXPECT_EQ(fake->openHandles(), 0);

    // Saved through the window with the address picked, as the other families' read-outs are: every
    // logger's rows, with their samples, under the loggers' device key.
    w.CheckBox1->setChecked(true);
    w.CheckBox1Click();
    w.BitBtn1Click();
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(messungen().recordCount(), 0);
    // This check runs through QSqlQuery, so it covers both providers. The rows are ordered by
    // SerialNo and IntIncNo, and the stored Type is "QV".
    QSqlQuery q = sql(QStringLiteral("SELECT Type, SerialNo, Name, City, MeasuredData0 FROM Data ORDER BY "
                                     "SerialNo, IntIncNo"));
    QStringList saved;
    while (q.next())
        saved << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                             q.value(3).toString(), q.value(4).toByteArray().isEmpty() ? "-" : "samples"}
                     .join(u'|');
    EXPECT_EQ(saved, (QStringList{"QV|QV4A0001|Muster|Bonn|samples", "QV|QV4A0001|Muster|Bonn|samples",
                                  "QV|QV4B0002|Muster|Bonn|samples", "QV|QV4B0002|Muster|Bonn|samples"}));
}

// A converter with no logger behind it. The window shows its message and deletes itself later.
TEST_P(VortanWindowTest, NoLoggerAnswersClosesTheWindow) {
    auto fake = std::make_shared<legacy_sim::FakeFtdi>();
    fake->add({TIrPort::kUsbConverter, "QV4A0001", nullptr});
    auto& w = open(R593Kind::QV4, fake);
    w.readButtonClick();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Kein QV4 gefunden!")});
    // The window's self-deletion is deferred, so pending deferred deletes must be delivered before
    // the QPointer turns null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

// KLV measurement files come from a USB drive: no port is involved. The file's fields are set
// directly on the window and imported with Button1Click, one file at a time.
TEST_P(VortanWindowTest, TwoMeasurementFilesGiveTwoRows) {
    auto& w = open(R593Kind::KLV);
    legacy_sim::R593Record r;
    r.mask = 0x01;
    r.samples = {5, 6, 7};
    r.results = {1, 2, 3};
    r.text1 = "1234AB";
    r.text2 = "Inspector";
    for (int file = 1; file <= 2; ++file) {
        r.number = static_cast<std::uint16_t>(file);
        r.startTime = file == 1 ? "08:00:00" : "09:00:00";
        // r593UsbFile builds the file contents for the record with the value 0x40000; the numbers
        // 1 and 2 become SerNoMeas.
        const legacy_sim::R593UsbFile f = legacy_sim::r593UsbFile(r, 0x40000);
        w.DateiSWVers = f.version;
        w.DateiSerNr = f.serial;
        w.DateiRev = f.revision;
        w.DateiHeaderStr = f.header;
        w.DateiDatenStr = f.samples;
        w.DateiErgStr = f.results;
        w.PostCode = f.postcode;
        w.Pruefer = f.inspector;
        // This flag makes Button1Click take its data from the fields set above instead of a
        // device.
        w.DatenAusDatei_USB = true;
        w.Button1Click();
    }
    ASSERT_EQ(ui.errors, QStringList());
    // A file import shows no finished message.
    EXPECT_EQ(ui.messages, QStringList());
    EXPECT_EQ(column("SerNoMeas"), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // The file revision lands in MessInfo as FILE_REV=3 for both files.
    EXPECT_EQ(column("MessInfo"), (QStringList{QStringLiteral("FILE_REV=3"), QStringLiteral("FILE_REV=3")}));
    EXPECT_EQ(column("Barcode1"), (QStringList{QStringLiteral("1234AB"), QStringLiteral("1234AB")}));
    EXPECT_EQ(column("Barcode2"), (QStringList{QStringLiteral("Inspector"), QStringLiteral("Inspector")}));
    EXPECT_EQ(column("Result3"), (QStringList{QStringLiteral("3"), QStringLiteral("3")}));
}

TEST_P(VortanWindowTest, DeviceFallingSilentEndsTheReadWithoutFinishedMessageAndLeavesDataMode) {
    plugDetector(legacy_sim::r593Personality(R593Family::Vortan), QStringLiteral("VORTAN"));
    // 27 names, then header 1 with its samples and results; header 2 gets no answer.
    pty->withDevice([](legacy_sim::LegacyDevice& d) {
        // After 30 RAM reads the simulated device stops answering.
        readouttest::silenceRamReadsAfter(d, 30);
        return 0;
    });
    auto& w = open(R593Kind::Vortan);
    w.readButtonClick();
    // The silence gives exactly one error and no finished message, yet the device must still be
    // taken out of the data mode.
    EXPECT_EQ(ui.errors.size(), 1);
    EXPECT_FALSE(ui.messages.contains(QStringLiteral("Auslesen beendet!")));
    // dataMode is read inside withDevice, where the pseudo-terminal's device is reached.
    EXPECT_FALSE(pty->withDevice([&](auto&) { return state->dataMode; }));
    EXPECT_EQ(messungen().recordCount(), 1); // the rows read so far stay
    // The window reports the read as incomplete.
    EXPECT_EQ(w.readState(), TReadoutWindow::ReadState::Incomplete);
}

// A QV4 logger that stops answering after 29 RAM reads.
TEST_P(VortanWindowTest, LoggerFallingSilentIsLeftAtNineSixHundredAndClosed) {
    auto fake = std::make_shared<legacy_sim::FakeFtdi>();
    legacy_sim::LegacyDevice logger;
    auto commands = legacy_sim::installCommands(logger);
    legacy_sim::loadR593(logger, legacy_sim::r593Personality(R593Family::QV4));
    readouttest::silenceRamReadsAfter(logger, 29); // names and the open measurement's first header only
    fake->add({TIrPort::kUsbConverter, "QV4A0001", &logger});
    auto& w = open(R593Kind::QV4, fake);
    w.readButtonClick();
    EXPECT_EQ(ui.errors.size(), 1);
    EXPECT_FALSE(ui.messages.contains(QStringLiteral("Auslesen beendet!")));
    // Besides the error, the logger must end at speed code 0, reached through at least two speed
    // changes, with every converter handle closed.
    EXPECT_GE(commands->speedChanges, 2); // raised for the read, lowered again after the failure
    EXPECT_EQ(commands->speedCode, 0x00);
    EXPECT_EQ(fake->openHandles(), 0);
    EXPECT_EQ(w.readState(), TReadoutWindow::ReadState::Incomplete);
}

// A Vortan behind a USB converter: the Port entry of the VORTAN section names the converter
// instead of a pseudo-terminal.
TEST_P(VortanWindowTest, DataModeSpeedOnlyUntilTheFirstSampleBlock) {
    // A Vortan on a USB converter, which may change its speed.
    state = legacy_sim::installCommands(device);
    legacy_sim::loadR593(device, legacy_sim::r593Personality(R593Family::Vortan));
    auto fake = std::make_shared<legacy_sim::FakeFtdi>();
    fake->add({TIrPort::kUsbConverter, "CV000001", &device});
    IniFile ini(dm->IniDateiFileName);
    ini.writeString(QStringLiteral("VORTAN"), QStringLiteral("Port"),
                    QString::fromLatin1(TIrPort::kUsbConverter));
    auto& w = open(R593Kind::Vortan, fake);
    w.readButtonClick();
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Auslesen beendet!")});
    EXPECT_EQ(messungen().recordCount(), 2);
    EXPECT_EQ(state->speedChanges, 2); // raised for the data mode, lowered after the first sample block
    // The first measurement's result block, the second header with its samples and results: all at 9600 baud,
    // read after the speed went down (speed command 27 with code 0).
    const auto& requests = device.requests();
    // Finds the first speed command 27 whose payload starts with 0. The condition lowered ==
    // requests.size() keeps the first match only. If none is found, lowered stays at the end,
    // readsAfter is 0 and the check below fails.
    std::size_t lowered = requests.size();
    for (std::size_t i = 0; i < requests.size(); ++i)
        if (requests[i].command == 27 && !requests[i].payload.empty() && requests[i].payload[0] == 0 &&
            lowered == requests.size())
            lowered = i;
    int readsAfter = 0;
    // Counts the reads with command 20 from the lowering onwards; at least four must follow it.
    for (std::size_t i = lowered; i < requests.size(); ++i)
        readsAfter += requests[i].command == 20;
    EXPECT_GE(readsAfter, 4);
    EXPECT_EQ(state->speedCode, 0x00);
    EXPECT_FALSE(state->dataMode);
    // The converter's own baud rate must also be back at 9600.
    EXPECT_EQ(fake->baud(0), 9600u);
}

// A pressure tester of sub type 61 on the KLV port, read from the device and not from a file.
TEST_P(VortanWindowTest, PressureTesterOfSubTypeSixtyOneReadFromTheDevice) {
    plugDetector(legacy_sim::r593Personality(R593Family::KLV61), QStringLiteral("KLV"));
    auto& w = open(R593Kind::KLV);
    // Marking the port as initialised stands in for the device frame, which hands the window an
    // already open port before Button1Click.
    w.IrPort1.set_Initialisieren(true); // the device frame hands the window an open port
    w.Button1Click();
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Auslesen beendet!")});
    EXPECT_EQ(column("SerNoMeas"), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(column("MenuName"), (QStringList{QStringLiteral("Messung"), QStringLiteral("Druckpruefung")}));
    EXPECT_EQ(column("ResultName1"),
              (QStringList{QStringLiteral("Startdruck"), QStringLiteral("Startdruck")}));
    EXPECT_EQ(column("Barcode1").at(0), QStringLiteral("1234AB"));
    EXPECT_EQ(column("Barcode2").at(0), QStringLiteral("Pruefer"));
    EXPECT_EQ(column("DurationMeas").at(0), QStringLiteral("00:05:00"));
    // The clock is read through withDevice. It must be non-empty, meaning it was set after the
    // read.
    EXPECT_FALSE(pty->withDevice([&](auto&) { return state->clock; }).empty()); // clock set after the read
}

// Runs every test once for SQLite and once for MySQL; providerName names the two instances.
INSTANTIATE_TEST_SUITE_P(Providers, VortanWindowTest,
                         ::testing::Values(SchemaSql::ProviderSQLite, SchemaSql::ProviderMySQL),
                         dbtest::providerName);

} // namespace
