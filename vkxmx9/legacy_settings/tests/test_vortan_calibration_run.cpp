// The calibration run through the set-up window's buttons against simulated Vortans whose sensors answer test
// gas as scripted, on a virtual clock (the 60 s warm-up, the 30 s test and the purge pass at once): passed
// and adjusted sensors with their flags, gains and dates in every menu item, the AD check of the ppm sensor,
// the result rows and their live curve (read back with the sqlite3 tool, the python reader and our own
// reader, and once on the MariaDB test server), and the runs that must stop without storing anything.
#include "CurveReaderSupport.h"
#include "VirtualRunClock.h"
#include "VortanSimSupport.h"

#include "ReadoutSimSupport.h"
#include "ReadoutTestSupport.h"
#include "TfrmCheckADWert.h"
#include "Tfrm_Vortan_Geraetesetup.h"
#include "ToleranceBar.h"
#include "VortanCalibration.h"

#include "tests/ProviderFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QTableView>

#include <algorithm>

using namespace vortantest;
using legacy_sim::CommandState;

namespace {

[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

using VirtualClock = VirtualRunClock;

struct Row {
    QString result;  // ResultName1
    QString sensor;  // ResultName2
    double gain;     // Result3
    QString extreme; // ResultName4
    double extremeValue;
    double nominal;
    QString unit;
    QString gas;
    bool operator==(const Row&) const = default;
};

void PrintTo(const Row& r, std::ostream* os) {
    *os << r.result.toStdString() << '|' << r.sensor.toStdString() << '|' << r.gain << '|'
        << r.extreme.toStdString() << r.extremeValue << '|' << r.nominal << '|' << r.unit.toStdString() << '|'
        << r.gas.toStdString();
}

class VortanCalibrationRun : public dbtest::ProviderFixture {
protected:
    void SetUp() override {
        ProviderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->Geraet->AktGeraeteTyp = &dm->Geraet->Vkx_Vortan;
    }
    void TearDown() override {
        window.reset();
        ProviderFixture::TearDown();
    }

    // Reads the device into the window and gives the sensors of the first menu item a gain of 1.
    Tfrm_Vortan_Geraetesetup& open(const legacy_sim::VortanSetupPersonality& p) {
        vortan.load(p);
        vortan.with([](legacy_sim::LegacyDevice&) { return 0; });
        vortan.state->measuredValues[vortan::kPumpChannel] = 30;
        readouttest::writePortSection(dm->IniDateiFileName, QStringLiteral("VORTAN"), *vortan.line);
        window = std::make_unique<Tfrm_Vortan_Geraetesetup>(*dm, nullptr, &ui);
        window->session.today = [] { return QDate(2026, 3, 10); };
        auto clock = std::make_unique<VirtualClock>();
        clock->onWait = [this] { technician(); };
        window->calibrationClock = std::move(clock);
        window->Button3Click();
        EXPECT_EQ(ui.messages, QStringList());
        MemTable& t = window->session.VortanSetup;
        t.moveTo(0);
        t.edit();
        for (int s = 1; s <= 9; ++s)
            t.setValue(vortan::column("gain_Sensor", s), 1.0);
        t.post();
        before = vortan.config();
        beforeSecond = vortan.config(true);
        return *window;
    }
    // The device's own test-gas settings of the CO sensor in the current menu item: 40 ppm, 36 to 44.
    void coSettings() {
        MemTable& t = window->session.VortanSetup;
        t.edit();
        t.setValue(vortan::column("Testgaskonzentration", 6), 40.0);
        t.setValue(vortan::column("Tolerance_Value_min", 6), 36.0);
        t.setValue(vortan::column("Tolerance_Value_max", 6), 44.0);
        t.post();
    }
    void respond(int channel, float air, float gas, int rampReads) {
        vortan.state->gasResponse[size_t(channel)] = CommandState::GasResponse{air, gas, rampReads};
    }
    // The technician holds test gas to the device while the window says so, and takes it away for the purge.
    void technician() {
        const QString status = window->StatusLabel->text();
        if (statuses.isEmpty() || statuses.last() != status)
            statuses << status;
        vortan.state->testGas = status == QStringLiteral("Test");
        if (!window->GasName->text().isEmpty() && !gasNames.contains(window->GasName->text()))
            gasNames << window->GasName->text();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* check = qobject_cast<TfrmCheckADWert*>(w); check && check->isVisible())
                adChecks.insert(check->Kanal * 10 + (check->CheckManuellOK->isHidden() ? 1 : 0));
        if (onWait)
            onWait();
    }
    void testGasSet(const QString& columns, const QString& values) {
        sql(QStringLiteral("INSERT INTO TestGases (Name, %1) VALUES ('Prüfgas K', %2)").arg(columns, values));
        window->CBTestgase->clear();
        window->CBTestgase->addItem(QStringLiteral("Gerätekonfiguration Prüfgas / Kalibrierintervall"));
        window->CBTestgase->addItem(QStringLiteral("Prüfgas K"));
        window->CBTestgase->setCurrentIndex(1);
    }
    QList<Row> rows() {
        QList<Row> out;
        QSqlQuery q =
            sql(QStringLiteral("SELECT ResultName1, ResultName2, Result3, ResultName4, Result4, Result5, "
                               "ResultName6, ResultName7 FROM Data WHERE MenuNumber = 99 ORDER BY "
                               "IntIncNo"));
        while (q.next())
            out << Row{q.value(0).toString(),
                       q.value(1).toString(),
                       std::round(q.value(2).toDouble() * 1000) / 1000,
                       q.value(3).toString(),
                       std::round(q.value(4).toDouble() * 1000) / 1000,
                       std::round(q.value(5).toDouble() * 1000) / 1000,
                       q.value(6).toString(),
                       q.value(7).toString()};
        return out;
    }
    QList<int> menus() {
        QList<int> out;
        const MemTable& t = window->session.VortanSetup;
        for (int r = 0; r < t.recordCount(); ++r)
            out << t.valueAt(r, t.fieldIndex(u"Menuepunkt_Nummer")).toInt();
        return out;
    }
    std::string dateSlot(int position, vortan::TVortanSetting setting) {
        const int at = vortan::dateSlotAddress(position, setting);
        return vortan.with([at](legacy_sim::LegacyDevice& d) {
            std::string slot;
            for (int k = 0; k < 9; ++k)
                slot += static_cast<char>(d.ram(1, std::uint16_t(at + k)));
            return slot;
        });
    }
    std::vector<std::string> settingCommands() {
        return vortan.with([](legacy_sim::LegacyDevice& d) {
            std::vector<std::string> out;
            for (const auto& r : d.requests())
                if (r.command == 3)
                    out.push_back(r.payload);
            return out;
        });
    }
    static std::string heating(std::uint8_t first) {
        std::string s(10, '\0');
        s[0] = char(first);
        return s;
    }

    SimVortan vortan;
    readouttest::FakeReadoutUi ui;
    std::unique_ptr<Tfrm_Vortan_Geraetesetup> window;
    std::string before, beforeSecond;
    QStringList statuses, gasNames;
    std::set<int> adChecks;
    std::function<void()> onWait;
};

class VortanCalibrationRunSqlite : public VortanCalibrationRun {};

// A test-gas set for CO, H2S, O2 and the ppm sensor: CO and O2 settle inside their windows and pass, H2S
// stays low and is adjusted, the ppm sensor passes after its AD check.
TEST_P(VortanCalibrationRun, TestGasSetPassesAndAdjustsAndStoresRowsWithTheLiveCurve) {
    auto& w = open(legacy_sim::vortanMethane());
    w.SensorClick(9);
    EXPECT_FALSE(w.BitBtn2_KalJust->isEnabled()); // the ppm sensor only against a test-gas set
    testGasSet(
        QStringLiteral("Concentration6, Tolerance_Value_min6, Tolerance_Value_max6, Concentration7, "
                       "Tolerance_Value_min7, Tolerance_Value_max7, Concentration8, Tolerance_Value_min8, "
                       "Tolerance_Value_max8, Concentration9, Tolerance_Value_min9, Tolerance_Value_max9"),
        QStringLiteral("40, 36, 44, 20, 18, 22, 18, 17.1, 18.9, 10, 9, 11"));
    respond(5, 0, 40, 4);     // CO
    respond(6, 0, 16, 2);     // H2S: too low all along
    respond(3, 20.9f, 18, 3); // O2
    respond(2, 0, 10, 2);     // ppm CH4
    vortan.state->adValues[2] = 1000;
    bool sawPanels = false;
    // The calibration widens the window without making it taller than small screens; the warm-up counts its
    // seconds down on the bar.
    QStringList countdown;
    QList<int> warmUpValues;
    onWait = [&] {
        if (w.StatusLabel->text() == QStringLiteral("Sensoreinlauf")) {
            if (countdown.isEmpty() || countdown.last() != w.ProgressBar1->format())
                countdown << w.ProgressBar1->format();
            warmUpValues << w.ProgressBar1->value();
        }
        if (w.StatusLabel->text() == QStringLiteral("Test") && !sawPanels) {
            sawPanels = true;
            EXPECT_GE(w.width(), 805);
            EXPECT_LE(w.height(), 700);
            EXPECT_LT(w.ProgressBar1->value(), 100); // the warm-up's 100 % is not kept
            EXPECT_FALSE(w.KalPanel->isHidden());
            EXPECT_TRUE(w.BitBtn1->isEnabled());
            EXPECT_FALSE(w.BitBtn2_KalJust->isEnabled());
            EXPECT_FALSE(w.Bt_KonfigurationsTransfer->isEnabled());
            for (int s = 1; s <= 9; ++s)
                EXPECT_EQ(w.Arr_SensorBar[size_t(s)]->isHidden(), s < 6) << s;
            EXPECT_EQ(w.PumpLabel->text(), QStringLiteral("Pumpe:  30 L/h"));
        }
    };
    ASSERT_TRUE(w.BitBtn2_KalJust->isEnabled());
    w.BitBtn2_KalJust->click();

    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Kalibrierung / Justage erfolgreich beendet.")});
    EXPECT_TRUE(sawPanels);
    EXPECT_EQ(statuses, (QStringList{"", "Sensoreinlauf", "Test", "Gerät spülen", "Spülen und einstellen"}));
    ASSERT_GE(countdown.size(), 3) << countdown.join(u'|').toStdString();
    EXPECT_TRUE(countdown[0].startsWith(QStringLiteral("noch "))) << countdown[0].toStdString();
    EXPECT_TRUE(countdown[1].startsWith(QStringLiteral("noch "))) << countdown[1].toStdString();
    EXPECT_LT(warmUpValues.first(), 50);
    EXPECT_TRUE(std::is_sorted(warmUpValues.begin(), warmUpValues.end()));
    EXPECT_EQ(gasNames, (QStringList{"Frischluft", "Prüfgas K"}));
    // The ppm sensor's AD check ran on its channel, without "manuell OK".
    EXPECT_EQ(adChecks, (std::set<int>{21}));
    // Heating for the sensors under test, then everything off again.
    EXPECT_EQ(settingCommands(), (std::vector<std::string>{heating(5), heating(5), heating(0)}));
    EXPECT_FLOAT_EQ(vortan.state->zeroPoints[5], 0);
    EXPECT_FLOAT_EQ(vortan.state->zeroPoints[6], -2);
    EXPECT_FLOAT_EQ(vortan.state->zeroPoints[3], 20.9f);
    EXPECT_FLOAT_EQ(vortan.state->zeroPoints[2], -2);
    EXPECT_EQ(vortan.state->softResets, 1);
    EXPECT_TRUE(w.resetWaitTimer.isActive());

    // Every menu item: the adjusted H2S sensor has its new gain, the passed ones keep theirs; all four are
    // flagged as tested with today's date.
    const std::string after = vortan.config();
    std::set<int> expected;
    for (int menu : menus()) {
        SCOPED_TRACE(menu);
        EXPECT_FLOAT_EQ(realAt(after, vortan::gainAddress(menu, 7, vortan::TVortanSetting::glCH4)), 1.25f);
        expected.merge(span(vortan::gainAddress(menu, 7, vortan::TVortanSetting::glCH4), 4));
        for (int s : {6, 7, 8, 9}) {
            const int flag = vortan::testFlagAddress(menu, s, vortan::TVortanSetting::glCH4);
            EXPECT_EQ(after[size_t(flag - 1)], 1) << s;
            expected.insert(flag);
        }
    }
    for (int s : {6, 7, 8, 9}) {
        EXPECT_EQ(dateSlot(s, vortan::TVortanSetting::glCH4), std::string("10.03.26\0", 9)) << s;
    }
    for (int a : diff(before, after))
        EXPECT_TRUE(expected.count(a)) << a;
    // The window shows the set-up again, with the due dates read anew.
    EXPECT_EQ(w.size(), QSize(805, 602));
    EXPECT_TRUE(w.KalPanel->isHidden());
    EXPECT_FALSE(w.BitBtn1->isEnabled());
    EXPECT_TRUE(w.BitBtn2_KalJust->isEnabled());
    EXPECT_FALSE(w.Arr_SensorBar[1]->isHidden());
    EXPECT_EQ(w.session.KalibrierDaten[7], QDate(2026, 3, 10));

    // One row per sensor; O2 of a methane device keeps its minimum.
    EXPECT_EQ(rows(), (QList<Row>{{"Kalibrierung", "CO-Sensor", 1, "MAX:", 40, 40, "ppm", "CH4"},
                                  {"Justage", "H2S-Sensor", 1.25, "MAX:", 16, 20, "ppm", "CH4"},
                                  {"Kalibrierung", "O2-Sensor", 1, "MIN:", 18, 18, "% vol.", "CH4"},
                                  {"Kalibrierung", "CH4-Sensor 10ppm", 1, "MAX:", 10, 10, "ppm", "CH4"}}));

    // The live curve of the whole run with every row: corrected and original values and the pump flow.
    const qint64 key = scalar(QStringLiteral("SELECT MAX(IntIncNo) FROM Data")).toLongLong();
    dm->Readout.LoadMessTable(*dm, key);
    const MemTable& curve = dm->Readout.Messdaten(0);
    ASSERT_GT(curve.recordCount(), 100);
    const int last = curve.recordCount() - 1;
    EXPECT_DOUBLE_EQ(curve.valueAt(0, curve.fieldIndex(u"AD8")).toDouble(), double(20.9f));
    EXPECT_DOUBLE_EQ(curve.valueAt(last, curve.fieldIndex(u"MARKER8")).toDouble(),
                     18); // the curve ends with the test
    EXPECT_DOUBLE_EQ(curve.valueAt(last, curve.fieldIndex(u"AD14")).toDouble(), 30);
    EXPECT_EQ(curve.valueAt(1, curve.fieldIndex(u"DatumZeit"))
                  .toDateTime()
                  .msecsTo(curve.valueAt(2, curve.fieldIndex(u"DatumZeit")).toDateTime()),
              500);
    double h2sMax = 0;
    for (int r = 0; r < curve.recordCount(); ++r)
        h2sMax = std::max(h2sMax, curve.valueAt(r, curve.fieldIndex(u"AD7")).toDouble());
    EXPECT_DOUBLE_EQ(h2sMax, 16);

    if (isMySql())
        return;
    const QString file = dm->DatabaseFileName;
    EXPECT_EQ(dbtest::sqlite3(file, QStringLiteral("SELECT COUNT(*), COUNT(DISTINCT length(MeasuredData0)), "
                                                   "MIN(SerialNo), MIN(SW_version), MIN(MenuName) FROM Data "
                                                   "WHERE MenuNumber = 99")),
              "4|1|23000101|23013506|Kalibrierung / Justage");
    const QJsonArray decoded = pythonCurveRows(file, key);
    ASSERT_EQ(decoded.size(), curve.recordCount());
    EXPECT_NEAR(decoded[0].toArray()[1 + 8].toDouble(), 20.9, 1e-6);   // AD8
    EXPECT_NEAR(decoded[last].toArray()[1 + 14].toDouble(), 30, 1e-9); // AD14
}

// Device settings of the chosen CO sensor: a gain outside the limits stops the run before anything is
// written, after the purge; the gas box shows the nominal value in the bar's format.
TEST_P(VortanCalibrationRunSqlite, GainOutsideItsLimitsStopsBeforeWriting) {
    auto& w = open(legacy_sim::vortanMethane());
    coSettings();
    w.SensorClick(6);
    respond(5, 0, 20, 2); // gain 2.0 against at most 1.5
    w.BitBtn2_KalJust->click();
    EXPECT_EQ(ui.messages,
              QStringList{QStringLiteral("Verstärkungsfaktor außerhalb der Toleranz. Bitte Gaszufuhr "
                                         "prüfen.\r\nKalibrierung / Justage abgebrochen.")});
    EXPECT_EQ(gasNames, (QStringList{"Frischluft", "40 ppm CO"}));
    EXPECT_FLOAT_EQ(vortan.state->zeroPoints[5], 0);
    EXPECT_EQ(statuses.last(), QStringLiteral("Spülen und einstellen"));
    EXPECT_EQ(settingCommands().back(), heating(0));
    EXPECT_EQ(vortan.config(), before);
    EXPECT_EQ(vortan.state->softResets, 0);
    EXPECT_EQ(rows(), QList<Row>());
    EXPECT_TRUE(w.BitBtn2_KalJust->isEnabled());
    EXPECT_EQ(w.chosenSensor(), 6);
}

// A propane device: the ppm sensor at position 1 takes its test gas from column 10, and its gain, flag and
// date lie in the second memory.
TEST_P(VortanCalibrationRunSqlite, PropaneSensorUsesItsColumnsAndTheSecondMemory) {
    auto& w = open(legacy_sim::vortanPropane());
    testGasSet(QStringLiteral("Concentration1, Concentration9, Concentration10, Tolerance_Value_min10, "
                              "Tolerance_Value_max10"),
               QStringLiteral("0, 0, 1000, 900, 1100"));
    respond(2, 0, 800, 3);
    w.BitBtn2_KalJust->click();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Kalibrierung / Justage erfolgreich beendet.")});
    EXPECT_EQ(rows(),
              (QList<Row>{{"Justage", "C3H8-Sensor 1000ppm", 1.25, "MAX:", 800, 1000, "ppm", "C3H8"}}));
    EXPECT_EQ(adChecks, std::set<int>());
    EXPECT_EQ(vortan.config(), before); // the first memory is untouched
    const std::string second = vortan.config(true);
    std::set<int> expected;
    for (int menu : menus()) {
        const int gain =
            vortan::gainAddress(menu, 1, vortan::TVortanSetting::glPropan) - vortan::kSecondImageOffset;
        const int flag =
            vortan::testFlagAddress(menu, 1, vortan::TVortanSetting::glPropan) - vortan::kSecondImageOffset;
        EXPECT_FLOAT_EQ(realAt(second, gain), 1.25f) << menu;
        EXPECT_EQ(second[size_t(flag - 1)], 1) << menu;
        expected.merge(span(gain, 4));
        expected.insert(flag);
    }
    EXPECT_EQ(dateSlot(1, vortan::TVortanSetting::glPropan), std::string("10.03.26\0", 9));
    for (int a : diff(beforeSecond, second))
        EXPECT_TRUE(expected.count(a)) << a;
}

// Runs that must end without a result row: no sensor chosen (a natural-gas device is not switched then), a
// position whose divisor is invalid, a write the device refuses (nothing stored), a device that goes silent
// during the live values (one message), and "Abbruch" during the warm-up.
TEST_P(VortanCalibrationRunSqlite, RunsThatStoreNothing) {
    auto natural = legacy_sim::vortanMethane();
    natural.gas = 2;
    auto& w = open(natural);
    w.BitBtn2_KalJust->click();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Bitte erst einen Sensor auswählen.")});
    EXPECT_EQ(vortan.eeprom(231, 1), 0);
    EXPECT_EQ(settingCommands().size(), 1u); // the read's
    EXPECT_TRUE(w.BitBtn2_KalJust->isEnabled());

    // "Abbruch" during the warm-up: the zeroing still happens, the test's first second ends the run.
    ui.messages.clear();
    w.SensorClick(6);
    onWait = [&] {
        if (w.StatusLabel->text() == QStringLiteral("Sensoreinlauf") && w.BitBtn1->isEnabled())
            w.BitBtn1->click();
    };
    w.BitBtn2_KalJust->click();
    onWait = nullptr;
    EXPECT_EQ(ui.messages, QStringList());
    EXPECT_EQ(vortan.eeprom(231, 1), 1);
    EXPECT_TRUE(statuses.contains(QStringLiteral("Test")));
    EXPECT_EQ(vortan.requestsOf(11), 1);
    EXPECT_EQ(vortan.config(), before);

    // Position 2 needs the device's divisor.
    ui.messages.clear();
    vortan.with([](legacy_sim::LegacyDevice& d) { return d.eeprom(255, 3454) = d.eeprom(255, 3455) = 0; });
    const auto commands = settingCommands().size();
    w.SensorClick(2);
    w.BitBtn2_KalJust->click();
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("Der Umrechnungswert des Geräts ist ungültig: 0")));
    EXPECT_EQ(settingCommands().size(), commands);
    EXPECT_EQ(w.size(), QSize(805, 602));

    // The device refuses the test flag of menu item 5: nothing is stored and no success is claimed.
    ui.messages.clear();
    coSettings();
    w.SensorClick(6);
    respond(5, 0, 32, 2);
    const int refused = vortan::testFlagAddress(5, 6, vortan::TVortanSetting::glCH4);
    vortan.with([refused](legacy_sim::LegacyDevice& d) {
        auto write = d.handler(1);
        d.setHandler(1, [write, refused](legacy_sim::LegacyDevice& dev, const legacy_sim::Request& r) {
            const int address =
                static_cast<unsigned char>(r.payload[1]) | static_cast<unsigned char>(r.payload[2]) << 8;
            return address == refused ? std::nullopt : write(dev, r);
        });
        return 0;
    });
    w.BitBtn2_KalJust->click();
    EXPECT_EQ(ui.messages,
              QStringList{QStringLiteral("Das Gerät hat die Werte von \"CO-Sensor\" nicht übernommen.\r\n"
                                         "Kalibrierung / Justage abgebrochen.")});
    EXPECT_EQ(rows(), QList<Row>());
    EXPECT_EQ(vortan.state->softResets, 0);

    // The ppm sensor's raw value lies on its range's bound: the AD check times out, and the run ends after
    // the purge without zeroing.
    ui.messages.clear();
    testGasSet(QStringLiteral("Concentration9, Tolerance_Value_min9, Tolerance_Value_max9"),
               QStringLiteral("10, 9, 11"));
    vortan.state->adValues[2] = 100;
    const int zeros = vortan.requestsOf(11);
    w.BitBtn2_KalJust->click();
    EXPECT_EQ(ui.messages, QStringList());
    EXPECT_EQ(adChecks, std::set<int>{21});
    EXPECT_EQ(vortan.requestsOf(11), zeros);
    EXPECT_EQ(settingCommands().back(), heating(0));
    EXPECT_EQ(rows(), QList<Row>());

    // The device goes silent during the warm-up: one message, and the run ends.
    ui.messages.clear();
    w.CBTestgase->setCurrentIndex(0);
    w.SensorClick(6);
    bool silent = false;
    onWait = [&] {
        if (!silent && w.StatusLabel->text() == QStringLiteral("Sensoreinlauf")) {
            silent = true;
            vortan.with([](legacy_sim::LegacyDevice& d) {
                for (int k = 0; k < 40; ++k)
                    d.queueFault({legacy_sim::Fault::Silence});
                return 0;
            });
        }
    };
    w.BitBtn2_KalJust->click();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("IR-Kommunikationsfehler!")});
    EXPECT_EQ(rows(), QList<Row>());
    EXPECT_EQ(w.size(), QSize(805, 602));
    EXPECT_TRUE(w.BitBtn2_KalJust->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Providers, VortanCalibrationRun,
                         ::testing::Values(SchemaSql::ProviderSQLite, SchemaSql::ProviderMySQL),
                         dbtest::providerName);
INSTANTIATE_TEST_SUITE_P(Providers, VortanCalibrationRunSqlite, ::testing::Values(SchemaSql::ProviderSQLite),
                         dbtest::providerName);

} // namespace
