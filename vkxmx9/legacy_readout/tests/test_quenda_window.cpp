// The Quenda read-out window end to end: both generations on the simulated device, instrument files of the
// second, saving.
#include "StackWindowFixture.h"
#include "TfrmQuendaAuslesen.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTranslator>

#include <AppFolders.h>

namespace {

// Registered in a namespace-scope initializer so that the widget application environment exists
// before any test of this file runs.
[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

using legacy_sim::Family;

// Adds to the stack-window fixture the opening of a Quenda window on a loaded simulated device,
// and a way to rewrite the device's version text.
class QuendaWindowTest : public readouttest::StackWindowTest {
protected:
    // The device type is set before start() and before the window is created. The returned
    // reference is cast from the fixture's window member and lives only as long as that window.
    TfrmQuendaAuslesen& open(Family family) {
        dm->Geraet->AktGeraeteTyp = &dm->Geraet->Vkx_Quenda;
        start(QStringLiteral("QUENDA"),
              [family](legacy_sim::LegacyDevice& d) { legacy_sim::loadQuendaDevice(d, family); });
        window = createQuendaReadoutWindow(*dm, nullptr, &ui);
        return static_cast<TfrmQuendaAuslesen&>(*window);
    }
    // Writes the version as a length byte at EEPROM bank 0 address 660, followed by its characters
    // from 661 on. For example, "Q1.19" stores 5 at 660 and the five characters at 661 to 665.
    void setVersion(const std::string& version) {
        pty->withDevice([&](legacy_sim::LegacyDevice& d) {
            d.eeprom(0, 660) = static_cast<std::uint8_t>(version.size());
            for (std::size_t i = 0; i < version.size(); ++i)
                d.eeprom(0, static_cast<std::uint16_t>(661 + i)) = static_cast<std::uint8_t>(version[i]);
            return 0;
        });
    }
};

// Cases whose outcome does not depend on the database: they run on SQLite only.
class QuendaWindowWithoutDatabaseTest : public QuendaWindowTest {};

// Runs on both providers, since marking stored rows and saving depend on what the database already
// holds.
TEST_P(QuendaWindowTest, SecondGenerationReadShowsTheRowsColouredAndSavesThem) {
    TfrmQuendaAuslesen& w = open(Family::Quenda2);
    // One measurement is stored already: its row shows lime from this generation's read on.
    sql(QStringLiteral("INSERT INTO Data (SerialNo, StartTimeMeas, StartDateMeas, Type) VALUES "
                       "('21000042', '09:30:00', '2020-06-01', 'Quenda')"));
    w.readButtonClick();
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Auslesen beendet!")});
    // After the read the port stands at 9600 baud, and the device was last given speed code 0.
    EXPECT_EQ(w.IrPort1.Baudrate(), "9600");
    EXPECT_EQ(pty->withDevice([&](auto&) { return state->speedCode; }), 0);
    ASSERT_EQ(messungen().recordCount(), 3);
    // The alpha bits are masked off, so the check compares only red, green and blue: lime for the
    // stored measurement and white for a new one.
    EXPECT_EQ(w.DBGrid1GetCellParams(1, false).rgb() & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(w.DBGrid1GetCellParams(0, false).rgb() & 0xFFFFFF, 0xFFFFFFu);

    // Menu 5: the row with -32500 in AD3 goes and the following rows take its time.
    EXPECT_EQ(cell(0, "MenuName").toString(), QStringLiteral("Reglertest"));
    EXPECT_EQ(series(0, 0, {3}), (QStringList{"09:00:00|100", "09:00:02|300", "09:00:04|400"}));
    EXPECT_EQ(cell(0, "ResultName1").toString(), QStringLiteral("SAV dichter Abschluss"));
    EXPECT_EQ(cell(0, "ResultName8").toString(), QStringLiteral("SBV Ansprechdruck"));
    EXPECT_EQ(cell(0, "Result8").toDouble(), 8.0);
    EXPECT_EQ(cell(0, "DurationMeas").toString(), QStringLiteral("00:05:00"));

    // Storage mode 4 with mask 5.
    EXPECT_EQ(cell(1, "MenuName").toString(), QStringLiteral("Belastungsprüfung"));
    // 5 * 257 is 0x0505, which is mask 5 in both bytes of the channel field.
    EXPECT_EQ(cell(1, "AD_channel").toInt(), 5 * 257);
    // Each value follows the time in the order of the requested channels 0, 8, 2 and 10.
    EXPECT_EQ(series(1, 0, {0, 8, 2, 10}), QStringList{"09:30:00|5|10|30|40"});

    // Start = stop: no samples, still the result; menu 22 names nothing.
    EXPECT_TRUE(cell(2, "MeasuredData0").isNull());
    EXPECT_EQ(cell(2, "Result1").toDouble(), 77.0);
    EXPECT_EQ(cell(2, "ResultName1").toString(), QString());

    ui.answers = {false}; // the stored one is not stored again
    // On SQLite the first line is the row inserted above, and measurements 1 and 3 follow it,
    // while the declined measurement 2 is not saved again. The last column is 1 only where samples
    // were stored. On MySQL only the count of saved rows is compared.
    EXPECT_EQ(saveAll(w, QStringLiteral("SerNoMeas, SerialNo, MenuNumber, Name, Result1, ResultName5, "
                                        "MeasuredData0 IS NOT NULL")),
              isMySql() ? QStringLiteral("2")
                        : QStringLiteral("|21000042|||||0\n1|21000042|5|Muster|1.0|-|1\n"
                                         "3|21000042|22|Muster|77.0||0"));
}

TEST_P(QuendaWindowWithoutDatabaseTest, InstrumentFileGivesTheDeviceRowsWithImageOffsetsAndNoPortTraffic) {
    TfrmQuendaAuslesen& w = open(Family::Quenda2);
    w.readButtonClick();
    ASSERT_EQ(messungen().recordCount(), 3);
    const QStringList deviceRows = rowsWithout({"StartAdrMessdaten", "StopAdrMessdaten"});
    const qint64 deviceStart = cell(1, "StartAdrMessdaten").toLongLong();
    const auto images = pty->withDevice([](legacy_sim::LegacyDevice& d) {
        return legacy_sim::instrumentImages(d, legacy_sim::kR593Top, legacy_sim::kQuendaNameBase, 26);
    });
    const int before = requests();
    w.readInstrumentFile(images.eeprom, images.ram, "60240105");
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(requests(), before);
    EXPECT_EQ(rowsWithout({"StartAdrMessdaten", "StopAdrMessdaten"}), deviceRows);
    // In the image the data start lies 262144 bytes below the address that the read over the port
    // gave.
    EXPECT_EQ(cell(1, "StartAdrMessdaten").toLongLong(), deviceStart - 262144);

    // An image cut inside the samples of measurement 2 keeps measurement 1.
    ui.messages.clear();
    // A RAM image of only 20 bytes leaves the table empty and yields a single message that names
    // measurement 1.
    w.readInstrumentFile(images.eeprom, images.ram.substr(0, 20), "60240105");
    EXPECT_EQ(messungen().recordCount(), 0);
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("Messung 1: "))) << ui.messages[0].toStdString();

    // In English the whole message is English, the transport's reason inside it too.
    QTranslator database, readout;
    ASSERT_TRUE(database.load(AppFolders::programFile(QStringLiteral("translations/database_en.qm"))));
    ASSERT_TRUE(readout.load(AppFolders::programFile(QStringLiteral("translations/legacy_readout_en.qm"))));
    // Both translators are installed only for this one read, and they are removed before any
    // assertion. A failing ASSERT therefore cannot leave them in place for later tests.
    QCoreApplication::installTranslator(&database);
    QCoreApplication::installTranslator(&readout);
    ui.messages.clear();
    w.readInstrumentFile(images.eeprom, images.ram.substr(0, 20), "60240105");
    QCoreApplication::removeTranslator(&readout);
    QCoreApplication::removeTranslator(&database);
    ASSERT_EQ(ui.messages.size(), 1);
    // The reason may give a start address in hex or speak of the samples, and either form is
    // accepted.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Measurement 1: No further data: \\d+ bytes (from 0x[0-9A-F]+|"
                                                  "of samples) lie outside the memory\\. The readout ends here\\.$"))
                    .match(ui.messages[0])
                    .hasMatch())
        << ui.messages[0].toStdString();
}

// Up to Q1.18 the results keep the device's order, which gives 1, 2 and 4 in Result1, Result2 and
// Result4. From Q1.19 on the regulator order applies and gives 4, 1 and 3. A sub-version that is
// not a number, and a bare "Q1", fall back to the older order.
TEST_P(QuendaWindowWithoutDatabaseTest, FirstGenerationResultsFollowTheNamesAndTheRegulatorOrderOfTheVersion) {
    struct Case {
        std::string version;
        double result1, result2, result4;
    } cases[] = {{"Q1.07", 1, 2, 4}, {"Q1.18", 1, 2, 4}, {"Q1.19", 4, 1, 3},
                 // A sub-version that is no number: read, in the order of the older versions.
                 {"Q1.b9", 1, 2, 4}, {"Q1", 1, 2, 4}};
    TfrmQuendaAuslesen& w = open(Family::Quenda1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The same window reads again after each rewrite of the version, and each read replaces
        // the three rows.
        setVersion(c.version);
        ui.messages.clear();
        w.readButtonClick();
        ASSERT_EQ(ui.errors, QStringList());
        EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Auslesen beendet!")});
        ASSERT_EQ(messungen().recordCount(), 3);
        EXPECT_EQ(cell(0, "MenuName").toString(), QStringLiteral("Reglertest"));
        EXPECT_EQ(cell(0, "Result1").toDouble(), c.result1);
        EXPECT_EQ(cell(0, "Result2").toDouble(), c.result2);
        EXPECT_EQ(cell(0, "Result4").toDouble(), c.result4);
        EXPECT_EQ(cell(0, "Result6").toDouble(), 0.0); // no name: not the device's 6
    }
    // A header of total length 60 has no samples; a mask of two channels fills rows pairwise.
    EXPECT_EQ(series(1, 0, {0}), QStringList());
    // Two channels with five samples fill three rows pairwise, and the third row gets '-' for its
    // missing second value.
    EXPECT_EQ(series(2, 0, {0, 1}), (QStringList{"09:20:00|1|2", "09:20:05|3|4", "09:20:10|5|-"}));
    EXPECT_EQ(cell(2, "ResultName3").toString(), QStringLiteral("Mittelwert Druck"));
}

TEST_P(QuendaWindowWithoutDatabaseTest, FirstGenerationChainCarriesIntoTheNextBank) {
    TfrmQuendaAuslesen& w = open(Family::Quenda1);
    pty->withDevice([](legacy_sim::LegacyDevice& d) {
        legacy_sim::SorikMeasurement m{.program = 3,
                                       .number = "21",
                                       .interval = 1,
                                       .mask = 1,
                                       .results = {},
                                       .samples = std::vector<float>(100, 2.0f)};
        legacy_sim::SorikMeasurement n = m;
        n.number = "22";
        n.samples = {9};
        // One hundred samples of the first measurement push the second header past the bank
        // boundary at 0x10000.
        legacy_sim::placeSorikChain(d, 0, 0xFF00, {m, n}); // the second header lies in bank 1
        return 0;
    });
    // The offset 0xDF00 is chosen so that 0x2000 plus the offset lands on the chain's start at
    // 0xFF00.
    w.RamOffset = 0xFF00 - 0x2000;
    w.readButtonClick();
    ASSERT_EQ(ui.errors, QStringList());
    ASSERT_EQ(messungen().recordCount(), 2);
    EXPECT_EQ(cell(1, "SerNoMeas").toInt(), 22);
    // Measurement 22 must come back whole from bank 1, holding its one sample 9.
    EXPECT_EQ(series(1, 0, {0}), QStringList{"08:15:00|9"});
}

TEST_P(QuendaWindowWithoutDatabaseTest, MemoryRescueFindsTheLostChainAndReadsFromThere) {
    TfrmQuendaAuslesen& w = open(Family::Quenda1);
    // The first header is lost; the chain lies 300 bytes further on.
    pty->withDevice([](legacy_sim::LegacyDevice& d) {
        d.fillRam(0, legacy_sim::kGen1ChainStart, std::string(4000, '\0'));
        legacy_sim::placeSorikChain(d, 0, legacy_sim::kGen1ChainStart + 300,
                                    legacy_sim::quenda1Measurements());
        return 0;
    });
    // The normal read finds no header at the usual start, so it keeps nothing. The rescue button
    // stays hidden until the image is double-clicked.
    w.readButtonClick();
    EXPECT_EQ(messungen().recordCount(), 0);
    EXPECT_FALSE(w.BtnRescue->isVisibleTo(&w));
    w.Image1DblClick();
    ASSERT_TRUE(w.BtnRescue->isVisibleTo(&w));
    EXPECT_TRUE(w.Label1->isVisibleTo(&w));
    ui.messages.clear();
    w.BtnRescue->click();
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Auslesen beendet!")});
    // The rescue stores the distance of the first header it found, here 300, and shows it in
    // Label1.
    EXPECT_EQ(w.RamOffset, 300);
    EXPECT_EQ(w.Label1->text(), QStringLiteral("300"));
    ASSERT_EQ(messungen().recordCount(), 3);
    EXPECT_EQ(cell(0, "SerNoMeas").toInt(), 11);
    EXPECT_TRUE(w.BtnRescue->isVisibleTo(&w));
    EXPECT_TRUE(w.BitBtn1->isVisibleTo(&w));

    // No header anywhere in the block: the Quenda's text; the offset found before stays.
    pty->withDevice([](legacy_sim::LegacyDevice& d) {
        d.fillRam(0, legacy_sim::kGen1ChainStart, std::string(4000, '\0'));
        return 0;
    });
    ui.messages.clear();
    w.BtnRescue->click();
    // A failed rescue leaves the earlier rows, the offset and the save button as they were.
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Header ungültig")});
    EXPECT_EQ(w.RamOffset, 300);
    EXPECT_EQ(messungen().recordCount(), 3);
    EXPECT_TRUE(w.BitBtn1->isVisibleTo(&w));
}

TEST_P(QuendaWindowWithoutDatabaseTest, EnglishModeIsEnglishThroughout) {
    inEnglish();
    TfrmQuendaAuslesen& w = open(Family::Quenda2);
    sql(QStringLiteral("INSERT INTO Data (SerialNo, StartTimeMeas, StartDateMeas, Type) VALUES "
                       "('21000042', '09:30:00', '2020-06-01', 'Quenda')"));
    w.readButtonClick();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Read out device"));
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Readout finished!")});
    ASSERT_EQ(messungen().recordCount(), 3);
    EXPECT_EQ(cell(0, "ResultName1").toString(), QStringLiteral("SSV tight shut-off"));
    EXPECT_EQ(cell(0, "ResultName8").toString(), QStringLiteral("SRV response pressure"));
    // Entry 5 of the status table names the test type of menu 5, which the German read calls
    // "Reglertest".
    EXPECT_EQ(w.QuendaStatus[5].PruefungsTyp, QStringLiteral("Regulator test"));
    // The answer "no" declines saving the measurement that is stored already. The question's first
    // line ends in a carriage return before the details that follow it.
    ui.answers = {false};
    saveAll(w, QStringLiteral("SerNoMeas"));
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(ui.questions[0].startsWith(
        QStringLiteral("Measurement has already been saved! Do you want to save the measurement again?\r")))
        << ui.questions[0].toStdString();
}

// Unlike the Mirva window, this window closes. After the flush it is either deleted or hidden, so
// `w` must not be used afterwards.
TEST_P(QuendaWindowWithoutDatabaseTest, OtherDeviceClosesTheWindow) {
    TfrmQuendaAuslesen& w = open(Family::Quenda2);
    pty->withDevice([](legacy_sim::LegacyDevice& d) {
        d.eeprom(255, 4078) = '9';
        return 0;
    });
    w.readButtonClick();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Achtung! Gerät ist kein Lentaro Quenda.")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
}

// The saving test runs on SQLite and MySQL, and the database-independent cases run on SQLite
// alone.
INSTANTIATE_TEST_SUITE_P(Providers, QuendaWindowTest,
                         ::testing::Values(SchemaSql::ProviderSQLite, SchemaSql::ProviderMySQL),
                         dbtest::providerName);
INSTANTIATE_TEST_SUITE_P(Providers, QuendaWindowWithoutDatabaseTest, ::testing::Values(SchemaSql::ProviderSQLite),
                         dbtest::providerName);

} // namespace
