// The Vortan set-up against simulated devices on pseudo-terminals: read, edit and write checked by a diff of
// the device's configuration memory, the refusals that keep a device from being overwritten, and the settings
// transfer between two devices with its checks and questions.
#include "VortanSimSupport.h"

#include "VortanSetup.h"
#include "VortanTransfer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace vortan;
using namespace vortantest;

namespace {

// Shorthand for the one-based image address of a sensor field.
int address(int menu, int position, const char* stem) {
    return fieldAddress(menu, position, sensorField(stem));
}

// Fresh methane and propane simulations are loaded before each test. The session on the head's
// port is opened on first use, with today fixed at 10 Mar 2026 so due dates do not depend on the
// clock.
class VortanSetupDevice : public ::testing::Test {
protected:
    void SetUp() override {
        methane.load(legacy_sim::vortanMethane());
        propane.load(legacy_sim::vortanPropane());
    }
    SetupSession& session() {
        // Resetting m_session makes the next call open a new session.
        if (!m_session) {
            m_session = std::make_unique<SetupSession>(head.port);
            m_session->today = [] { return QDate(2026, 3, 10); };
        }
        return *m_session;
    }
    // Finds the row for a menu number by linear scan; returns -1 when the menu is not in the
    // table.
    int rowOf(int menu) {
        MemTable& t = session().VortanSetup;
        for (int r = 0; r < t.recordCount(); ++r)
            if (t.valueAt(r, t.fieldIndex(u"Menuepunkt_Nummer")).toInt() == menu)
                return r;
        return -1;
    }
    void set(int menu, const QString& field, const QVariant& value) {
        MemTable& t = session().VortanSetup;
        // An ASSERT inside a helper returns only from the helper, so a missing menu records a
        // failure but the calling test carries on.
        ASSERT_TRUE(t.moveTo(rowOf(menu)));
        t.edit();
        t.setValue(field, value);
        t.post();
    }
    QVariant get(int menu, const QString& field) {
        MemTable& t = session().VortanSetup;
        return t.valueAt(rowOf(menu), t.fieldIndex(field));
    }

    SimVortan methane, propane;
    Head head;
    std::unique_ptr<SetupSession> m_session;
};

// read fills the session with the serial, gas setting, one row per menu, sensor fittings and
// calibration dates; the checks below read only session state.
TEST_F(VortanSetupDevice, ReadShowsMenusSensorsAndDueDates) {
    head.hold(methane);
    const Outcome read = session().read();
    ASSERT_TRUE(read.ok) << read.message.toStdString();
    SetupSession& s = session();
    EXPECT_EQ(s.AktSerNr, "23000101");
    EXPECT_EQ(s.VortanSetting, TVortanSetting::glCH4);
    QStringList menus;
    // Columns 0 and 1 are the menu number and its name.
    for (int r = 0; r < s.VortanSetup.recordCount(); ++r)
        menus << s.VortanSetup.valueAt(r, 0).toString() + QLatin1Char(':') +
                     s.VortanSetup.valueAt(r, 1).toString();
    EXPECT_EQ(menus, (QStringList{"1:Messung", "3:Gasspuersuche", "5:Leckortung", "13:Druckpruefung",
                                  "19:Testgas CH4"}));
    EXPECT_EQ(get(5, "Speicherintervall_Sek").toInt(), 15);
    EXPECT_EQ(get(5, "Bereitschaftssignalintervall_Sek").toInt(), 35);
    // vortanSeedValue takes a seed, menu, position and field offset and gives the simulator's
    // seeded value, here Alarmschwelle1 (offset -28) of position 4.
    EXPECT_EQ(get(13, "Alarmschwelle14").toDouble(), legacy_sim::vortanSeedValue(0, 13, 4, -28));
    EXPECT_EQ(get(13, "Toleranz_ADWert_max7").toInt(), 2070);
    EXPECT_EQ(get(1, "gain_Sensor2").toDouble(), 1.25);
    EXPECT_EQ(get(3, "Alarmschwelle19").toDouble(), 40); // from EEPROM 255:3450
    EXPECT_EQ(get(3, "Alarmschwelle29").toDouble(), kNoSetting);
    EXPECT_EQ(get(1, "Kalibrierintervall_Tage5").toInt(), 65535);
    // Position 1 is not due until 1 Feb 2027, so menu 1 is not flagged on the fixed date.
    EXPECT_EQ(get(1, "NaechsteKalibrierung_S1").toDate(), QDate(2027, 2, 1));
    EXPECT_EQ(s.KalibrierDaten[4], QDate(2026, 2, 1));
    EXPECT_FALSE(get(1, "Punkt_nicht_OK").toBool());
    EXPECT_TRUE(s.SensorBestueckung[7].listed);
    EXPECT_EQ(s.SensorBestueckung[7].caption, QStringLiteral("H2S-Sensor"));
    EXPECT_EQ(methane.state->sorikSettings, std::string("\x05\0\0\0\0\0\0\0\0\0", 10));
}

TEST_F(VortanSetupDevice, MethaneWriteChangesOnlyTheEditedBytes) {
    head.hold(methane);
    ASSERT_TRUE(session().read().ok);
    const std::string before = methane.config();
    set(1, "Alarmschwelle13", 77.5);
    set(5, "Speicherintervall_Sek", 42);
    set(13, "Toleranz_ADWert_min8", 1234);
    set(3, "Alarmschwelle19", 60);
    set(3, "Alarmschwelle29", 5); // not a setting of the device: never written
    std::vector<int> progress;
    bool reset = false;
    const Outcome w = session().write(reset, [&](int p) { progress.push_back(p); });
    ASSERT_TRUE(w.ok) << w.message.toStdString();
    // A successful write ends with exactly one soft reset and reports it through reset.
    EXPECT_TRUE(reset);
    EXPECT_EQ(methane.state->softResets, 1);
    EXPECT_EQ(progress.back(), 100);
    const std::string after = methane.config();
    // The bytes allowed to change are four for the real alarm, one for the menu's storage interval
    // and two for the word tolerance. includes also passes with fewer changed bytes, since a new
    // value can share bytes with the old one.
    std::set<int> expected = span(address(1, 3, "Alarmschwelle1"), 4);
    expected.insert(5 * 600 + 1);
    expected.merge(span(address(13, 8, "Toleranz_ADWert_min"), 2));
    const std::set<int> changed = diff(before, after);
    EXPECT_TRUE(std::includes(expected.begin(), expected.end(), changed.begin(), changed.end()));
    EXPECT_EQ(realAt(after, address(1, 3, "Alarmschwelle1")), 77.5f);
    // config() is a zero-based string, so address 5*600 + 1 is index 5*600.
    EXPECT_EQ(static_cast<unsigned char>(after[5 * 600]), 42);
    // Sensor 9's first alarm of menu 3 goes to EEPROM 255 at 3450 rather than into the image, and
    // the following byte stays 0.
    EXPECT_EQ(methane.eeprom(255, 3450), 60);
    EXPECT_EQ(methane.eeprom(255, 3451), 0);
}

TEST_F(VortanSetupDevice, PropaneGasSensorsLiveInTheSecondMemory) {
    head.hold(propane);
    ASSERT_TRUE(session().read().ok);
    // Values of positions 1, 2, 3 and 9 come from the second memory (seeded 500 higher), 4..8 from the first.
    EXPECT_EQ(get(1, "Alarmschwelle12").toDouble(), legacy_sim::vortanSeedValue(507, 1, 2, -28));
    EXPECT_EQ(get(1, "Alarmschwelle14").toDouble(), legacy_sim::vortanSeedValue(7, 1, 4, -28));
    EXPECT_EQ(session().SensorBestueckung[1].caption, QStringLiteral("C3H8-Sensor 1000ppm"));
    // config(false) and config(true) return the first and second memory. Position 2 may change
    // only the second and position 4 only the first.
    const std::string first = propane.config(false), second = propane.config(true);
    set(5, "Testgaskonzentration2", 2.5);
    set(5, "Testgaskonzentration4", 3.25);
    bool reset = false;
    ASSERT_TRUE(session().write(reset).ok);
    const std::string first2 = propane.config(false), second2 = propane.config(true);
    const std::set<int> changedSecond = diff(second, second2);
    const std::set<int> expectedSecond = span(address(5, 2, "Testgaskonzentration"), 4);
    EXPECT_FALSE(changedSecond.empty());
    EXPECT_TRUE(std::includes(expectedSecond.begin(), expectedSecond.end(), changedSecond.begin(),
                              changedSecond.end()));
    EXPECT_EQ(realAt(second2, address(5, 2, "Testgaskonzentration")), 2.5f);
    const std::set<int> changedFirst = diff(first, first2);
    const std::set<int> expectedFirst = span(address(5, 4, "Testgaskonzentration"), 4);
    EXPECT_TRUE(
        std::includes(expectedFirst.begin(), expectedFirst.end(), changedFirst.begin(), changedFirst.end()));
    EXPECT_EQ(realAt(first2, address(5, 4, "Testgaskonzentration")), 3.25f);
}

TEST_F(VortanSetupDevice, NothingIsWrittenAfterAFailedReadOrIntoAnotherDevice) {
    // A read that fails part-way leaves nothing to write.
    head.hold(methane);
    // Forty silent answers make the read fail. The request log is cleared before and after the
    // read, so requestsOf(21) counts only the RAM writes the write attempt sends, which must be
    // none.
    methane.with([](legacy_sim::LegacyDevice& d) {
        for (int i = 0; i < 40; ++i)
            d.queueFault({legacy_sim::Fault::Silence});
        return 0;
    });
    methane.with([](legacy_sim::LegacyDevice& d) {
        d.clearRequests();
        return 0;
    });
    Outcome read = session().read();
    EXPECT_FALSE(read.ok);
    methane.with([](legacy_sim::LegacyDevice& d) {
        d.clearRequests();
        return 0;
    });
    const std::string before = methane.config();
    bool reset = false;
    Outcome w = session().write(reset);
    EXPECT_FALSE(w.ok);
    EXPECT_FALSE(reset);
    EXPECT_EQ(methane.requestsOf(21), 0);
    EXPECT_EQ(methane.config(), before);

    // A read that failed in the image (after the identification) leaves no valid images either.
    methane.load(legacy_sim::vortanMethane());
    head.hold(methane);
    methane.with([](legacy_sim::LegacyDevice& d) {
        // Command-20 requests are answered with as many zero bytes as payload byte 3 asks for.
        // Requests with byte 2 equal to 1 and byte 1 at least 0x10 also queue a silence, so
        // identification passes and the image read breaks off.
        d.setHandler(
            20,
            [](legacy_sim::LegacyDevice& dev, const legacy_sim::Request& r) -> std::optional<std::string> {
                if (static_cast<unsigned char>(r.payload[2]) == 1 &&
                    static_cast<unsigned char>(r.payload[1]) >= 0x10)
                    dev.queueFault({legacy_sim::Fault::Silence});
                return std::string(static_cast<unsigned char>(r.payload[3]), '\0');
            });
        return 0;
    });
    read = session().read();
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.message, SetupSession::textCommError());
    EXPECT_FALSE(session().imagesValid());
    EXPECT_FALSE(session().write(reset).ok);
    EXPECT_EQ(methane.requestsOf(21), 0);

    // Read the methane device, then hold the propane device to the head: refused, nothing written.
    methane.load(legacy_sim::vortanMethane());
    head.hold(methane);
    ASSERT_TRUE(session().read().ok);
    // The session still holds the methane images. Write checks the device now at the head and
    // refuses before sending any command-1 or command-21 request.
    head.hold(propane);
    const std::string propaneBefore = propane.config();
    w = session().write(reset);
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.message, QStringLiteral("Gerät ist nicht das ausgelesene Gerät!"));
    EXPECT_EQ(propane.requestsOf(21), 0);
    EXPECT_EQ(propane.requestsOf(1), 0);
    EXPECT_EQ(propane.config(), propaneBefore);
}

// A version one below the limit is refused with the version in the message; a serial starting 25
// is refused as not a Vortan.
TEST_F(VortanSetupDevice, OldSoftwareAndOtherFamiliesAreRefused) {
    auto old = legacy_sim::vortanMethane();
    old.version = "23013505";
    methane.load(old);
    head.hold(methane);
    Outcome read = session().read();
    EXPECT_FALSE(read.ok);
    EXPECT_EQ(read.message, QStringLiteral("Gerätesoftware ist zu alt! 23013505"));
    auto pelkin = legacy_sim::vortanMethane();
    pelkin.serial = "25000001";
    methane.load(pelkin);
    head.hold(methane);
    read = session().read();
    EXPECT_EQ(read.message, QStringLiteral("Gerät ist kein Vortan!"));
}

// Every command-21 request now goes unanswered, so the write fails after its reads. The failure is
// reported and the device is not reset.
TEST_F(VortanSetupDevice, FailedWriteIsReportedNotReset) {
    head.hold(methane);
    ASSERT_TRUE(session().read().ok);
    set(1, "Alarmschwelle13", 70);
    // The device answers the identification and permission reads, then refuses RAM writes.
    methane.with([](legacy_sim::LegacyDevice& d) {
        d.setHandler(21,
                     [](legacy_sim::LegacyDevice&, const legacy_sim::Request&) -> std::optional<std::string> {
                         return std::nullopt;
                     });
        return 0;
    });
    bool reset = false;
    const Outcome w = session().write(reset);
    EXPECT_FALSE(w.ok);
    EXPECT_TRUE(w.message.startsWith(QStringLiteral("Fehler beim Schreiben!")));
    EXPECT_FALSE(reset);
    EXPECT_EQ(methane.state->softResets, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Transfer

class ScriptedTransferUi : public TransferUi {
public:
    // Records every text the transfer shows or asks, answers the two questions from structureOk
    // and answer, and turns waits into no-ops so runs take no real time.
    void showMessage(const QString& text) override { messages << text; }
    bool confirmStructure(const QString& text) override {
        structure << text;
        return structureOk;
    }
    Answer askNames(const QString& text) override {
        names << text;
        return answer;
    }
    void info(const QString& text) override { infos << text; }
    void progress(int p) override { progresses.push_back(p); }
    void waitMs(int) override {}

    bool structureOk = true;
    Answer answer = Answer::Yes;
    QStringList messages, structure, names, infos;
    std::vector<int> progresses;
};

class VortanTransfer : public VortanSetupDevice {
protected:
    // Reads `from`, then holds `to` to the head and runs the transfer.
    bool transfer(SimVortan& from, SimVortan& to) {
        head.hold(from);
        // EXPECT rather than ASSERT because ASSERT_* only works in functions returning void; after
        // a failed read transferSettings still runs.
        EXPECT_TRUE(session().read().ok);
        head.hold(to);
        return transferSettings(session(), ui);
    }
    ScriptedTransferUi ui;
};

TEST_F(VortanTransfer, SameDeviceOtherGasAndPropaneGuardAreRefused) {
    // Reading a device and then holding the same device to the head is refused as if no target
    // were connected.
    EXPECT_FALSE(transfer(methane, methane));
    EXPECT_EQ(ui.messages,
              QStringList{"Bitte erst Kommunikation mit dem Zielgerät herstellen. Vorgang abgebrochen."});
    ui.messages.clear();
    const std::string before = propane.config(true);
    // A methane source and a propane target differ in gas setting, so the run stops before any
    // command-1 request reaches the target.
    EXPECT_FALSE(transfer(methane, propane));
    EXPECT_EQ(ui.messages,
              QStringList{"Die Gaseinstellung des Zielgeräts weicht vom Ursprung ab. Vorgang abgebrochen."});
    EXPECT_EQ(propane.requestsOf(1), 0);

    SimVortan guarded;
    auto p = legacy_sim::vortanPropane();
    p.serial = "23000303";
    // With propaneGuard 128, a propane target refuses a propane source, and the last info shown is
    // empty.
    p.propaneGuard = 128;
    guarded.load(p);
    ui.messages.clear();
    EXPECT_FALSE(transfer(propane, guarded));
    EXPECT_EQ(ui.messages,
              QStringList{"Das Zielgerät unterstützt keine Propan-Konfiguration. Vorgang abgebrochen."});
    EXPECT_EQ(guarded.requestsOf(1), 0);
    EXPECT_EQ(ui.infos.back(), QString());
}

// Positions 6, 7 and 8 differ from the source's CO, H2S and O2 sensors. All three appear in one
// message ending in Abbruch, and nothing is written.
TEST_F(VortanTransfer, SensorDeviationsEndTheRunBeforeAnyWrite) {
    SimVortan target;
    auto p = legacy_sim::vortanMethane();
    p.serial = "23000404";
    p.fitting6 = 2; // COSH
    p.fitting7 = 1; // THT
    p.fitting8 = 0;
    target.load(p);
    EXPECT_FALSE(transfer(methane, target));
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_EQ(ui.messages[0], QStringLiteral("Die Sensorbestückung weist folgende Abweichungen auf:\r"
                                             "6)   Ursprung:   CO-Sensor\r  Ziel: COSH-Sensor\r"
                                             "7)   Ursprung:   H2S-Sensor\r  Ziel: THT-Sensor\r"
                                             "8)   Ursprung:   O2-Sensor\r  Ziel: ---\r\r\rAbbruch"));
    EXPECT_EQ(target.requestsOf(1), 0);
}

// Refusing the structure question writes nothing, and answering No to the names question writes
// nothing. Yes writes everything except the differently named menu 13; YesToAll writes menu 13
// too. Menu 2, only in the target, and menu 5, only in the source, are never transferred.
TEST_F(VortanTransfer, StructureAndNameQuestionsDecideWhatIsWritten) {
    // Target: menu 5 missing, menu 2 only in the target, menu 13 named otherwise.
    auto p = legacy_sim::vortanMethane();
    p.serial = "23000505";
    p.menus = {{1, "Messung"}, {2, "Extra"}, {3, "Gasspuersuche"}, {13, "Dichtheit"}, {19, "Testgas CH4"}};
    p.seed = 3;
    const struct {
        bool structureOk;
        TransferUi::Answer answer;
        bool written;
        bool menu13Written;
    } cases[] = {{false, TransferUi::Answer::Yes, false, false},
                 {true, TransferUi::Answer::No, false, false},
                 {true, TransferUi::Answer::Yes, true, false},
                 {true, TransferUi::Answer::YesToAll, true, true}};
    for (const auto& c : cases) {
        // answer*2 + structureOk gives each case its own trace number.
        SCOPED_TRACE(int(c.answer) * 2 + c.structureOk);
        SimVortan target;
        target.load(p);
        const std::string before = target.config();
        ui = ScriptedTransferUi();
        ui.structureOk = c.structureOk;
        ui.answer = c.answer;
        // Reloading the source and dropping the session lets each case start from an unread source
        // and a freshly loaded target.
        methane.load(legacy_sim::vortanMethane());
        m_session.reset();
        const bool ok = transfer(methane, target);
        EXPECT_EQ(ok, c.written);
        ASSERT_EQ(ui.structure.size(), 1);
        EXPECT_EQ(ui.structure[0],
                  QStringLiteral("Die Menüstruktur weist folgende Abweichungen auf:\r\n\r"
                                 "2)  Ursprung:  Nicht editierbar bzw. nicht vorhanden\r"
                                 "       Ziel: Extra\r\n"
                                 "5)  Ursprung:  Leckortung\r       Ziel: Nicht editierbar - \r\n"
                                 "\r\n\rDiese Menüpunkte können nicht übertragen werden!"));
        if (c.structureOk) {
            ASSERT_EQ(ui.names.size(), 1);
            EXPECT_EQ(ui.names[0],
                      QStringLiteral("Die folgenden Menübezeichnungen unterscheiden sich: \r\n\r"
                                     "13)  Ursprung: Druckpruefung\r       Ziel: Dichtheit\r\n"
                                     "\r\n\rSollen die übrigen Konfigurationen übernommen werden?"));
        }
        const std::string after = target.config();
        EXPECT_EQ(target.state->softResets, c.written ? 1 : 0);
        if (!c.written) {
            EXPECT_EQ(after, before);
            continue;
        }
        EXPECT_EQ(ui.progresses.back(), 100);
        EXPECT_EQ(ui.infos.at(ui.infos.size() - 2), QStringLiteral("Fertig! =)"));
        // Written menus carry the source's values; the target's own calibration data and skipped menus stay.
        for (int m : {1, 3, 13, 19}) {
            const bool expectWritten = m != 13 || c.menu13Written;
            for (int s = 1; s <= 9; ++s) {
                if (m == 3 && s == 9)
                    continue;
                const int at = address(m, s, "Testgaskonzentration");
                EXPECT_EQ(realAt(after, at), legacy_sim::vortanSeedValue(expectWritten ? 0 : 3, m, s, -20))
                    << m << '/' << s;
                EXPECT_EQ(realAt(after, address(m, s, "gain_Sensor")),
                          realAt(before, address(m, s, "gain_Sensor")));
            }
        }
        // Menu 2, addresses 1201 to 1800, exists only in the target and keeps its bytes.
        EXPECT_EQ(after.substr(2 * 600, 600), before.substr(2 * 600, 600));
        EXPECT_EQ(target.eeprom(255, 3450), 40);
        // Only the transferred fields changed.
        for (int at : diff(before, after)) {
            const int m = (at - 1) / 600, k = at - m * 600;
            const int s = (k + 33) / 60, off = k - 60 * s;
            EXPECT_TRUE(off >= -28 && off < -4) << at;
        }
    }
}

TEST_F(VortanTransfer, PropaneSourceWritesGasSensorsIntoTheSecondMemory) {
    SimVortan target;
    auto p = legacy_sim::vortanPropane();
    p.serial = "23000606";
    p.seed = 11;
    target.load(p);
    ASSERT_TRUE(transfer(propane, target)) << ui.messages.join(QLatin1Char('|')).toStdString();
    const std::string first = target.config(false), second = target.config(true);
    // The propane source's second memory is seeded 500 higher. Position 2 therefore arrives as
    // seed 507 in the target's second memory and position 4 as seed 7 in its first, while the
    // target's own seed-11 value stays at first-memory position 2.
    EXPECT_EQ(realAt(second, address(5, 2, "Alarmschwelle1")), legacy_sim::vortanSeedValue(507, 5, 2, -28));
    EXPECT_EQ(realAt(first, address(5, 4, "Alarmschwelle1")), legacy_sim::vortanSeedValue(7, 5, 4, -28));
    // The first memory's positions 1..3 and 9 are not the propane sensors' settings: untouched.
    EXPECT_EQ(realAt(first, address(5, 2, "Alarmschwelle1")), legacy_sim::vortanSeedValue(11, 5, 2, -28));
    EXPECT_EQ(target.eeprom(255, 3450), 55);
}

TEST_F(VortanTransfer, FailedTargetWriteIsReportedWithoutSuccessOrReset) {
    SimVortan target;
    auto p = legacy_sim::vortanMethane();
    p.serial = "23000707";
    target.load(p);
    target.with([](legacy_sim::LegacyDevice& d) {
        auto writes = std::make_shared<int>(0);
        // Each command-1 request stores its byte in RAM 1 at the address from payload bytes 1 and
        // 2, low byte first. The handler stops answering after the thirtieth request. Every copy
        // of the handler shares one counter through the shared_ptr.
        d.setHandler(1,
                     [writes](legacy_sim::LegacyDevice& dev,
                              const legacy_sim::Request& r) -> std::optional<std::string> {
                         if (++*writes > 30)
                             return std::nullopt;
                         dev.ram(1,
                                 static_cast<std::uint16_t>(static_cast<unsigned char>(r.payload[1]) |
                                                            static_cast<unsigned char>(r.payload[2]) << 8)) =
                             static_cast<std::uint8_t>(r.payload[3]);
                         return std::string();
                     });
        return 0;
    });
    EXPECT_FALSE(transfer(methane, target));
    ASSERT_EQ(ui.messages.size(), 1);
    // The error names menu 1, sensor 2, and neither a reset nor Fertig follows.
    EXPECT_TRUE(ui.messages[0].startsWith(
        QStringLiteral("Fehler beim Schreiben in das Zielgerät: Menüpunkt 1, Sensor 2.")))
        << ui.messages[0].toStdString();
    EXPECT_EQ(target.state->softResets, 0);
    EXPECT_FALSE(ui.infos.contains(QStringLiteral("Fertig! =)")));
}

} // namespace
