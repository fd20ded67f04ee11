// The Mirva read-out window end to end: both generations on the simulated device, instrument files of the
// second, saving.
#include "StackWindowFixture.h"
#include "Tfrm_Mirva_Auslesen.h"

#include <QLabel>
#include <QPushButton>

namespace {

// Registered in a namespace-scope initializer so that the widget application environment is set up
// before any test of this file runs; the pointer itself is never read.
[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

using legacy_sim::Family;

// Adds to the stack-window fixture one step that prepares the simulated Mirva device and opens its
// read-out window on it.
class MirvaWindowTest : public readouttest::StackWindowTest {
protected:
    // The device type is chosen before start() and before the window is created, and the simulated
    // device is loaded under the MIRVA section with the requested generation. The returned
    // reference is cast from the fixture's window member, so it is valid only as long as that
    // window lives.
    Tfrm_Mirva_Auslesen& open(Family family) {
        dm->Geraet->AktGeraeteTyp = &dm->Geraet->Vkx_Mirva;
        start(QStringLiteral("MIRVA"),
              [family](legacy_sim::LegacyDevice& d) { legacy_sim::loadMirvaDevice(d, family); });
        window = createMirvaReadoutWindow(*dm, nullptr, &ui);
        return static_cast<Tfrm_Mirva_Auslesen&>(*window);
    }
};

// Cases whose outcome does not depend on the database: they run on SQLite only.
class MirvaWindowWithoutDatabaseTest : public MirvaWindowTest {};

// Runs on both database providers, because saving is checked against what the database stores.
TEST_P(MirvaWindowTest, SecondGenerationScalesThroughTheRootAndSaves) {
    Tfrm_Mirva_Auslesen& w = open(Family::Mirva2);
    w.readButtonClick();
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Auslesen beendet!")});
    // withDevice hands back the recorded clock request, and an empty one means the read never set
    // the device's clock.
    EXPECT_TRUE(pty->withDevice([&](auto&) { return state->clock; }).empty()); // no clock setting
    ASSERT_EQ(messungen().recordCount(), 2);
    EXPECT_EQ(cell(0, "MenuName").toString(), QStringLiteral("Ethantest"));
    // 400 / 4 through the root gives 10; a raw -5 is stored as 0.
    EXPECT_EQ(series(0, 0, {2}), (QStringList{"09:00:00|10", "09:00:01|0"}));
    EXPECT_EQ(cell(0, "ResultName1").toString(), QStringLiteral("Peak Methan (ppm)"));
    EXPECT_EQ(cell(0, "ResultName4").toString(), QStringLiteral("Bewertung"));
    // Storage mode 4: channel 10 by factor 2 without the root.
    EXPECT_EQ(series(1, 0, {2, 10}), QStringList{"09:30:00|10|100"});
    EXPECT_EQ(cell(1, "ResultName1").toString(), QString());
    // On MySQL the expected text is only the count of saved rows. On SQLite it is each saved row's
    // selected columns joined by '|', one row per line, and the second row has an empty
    // ResultName2 and Result2.
    EXPECT_EQ(saveAll(w, QStringLiteral("SerNoMeas, SerialNo, Type, Name, ResultName2, Result2")),
              isMySql() ? QStringLiteral("2")
                        : QStringLiteral(
                              "1|48000007|Mirva|Muster|Peak Ethan (ppm)|2.0\n2|48000007|Mirva|Muster||"));
}

// A first read over the port gives the reference rows. Reading the instrument images must then
// produce the same rows, apart from the two address columns, without sending one request.
TEST_P(MirvaWindowWithoutDatabaseTest, InstrumentFileGivesTheDeviceRowsWithoutPortTraffic) {
    Tfrm_Mirva_Auslesen& w = open(Family::Mirva2);
    w.readButtonClick();
    ASSERT_EQ(messungen().recordCount(), 2);
    const QStringList deviceRows = rowsWithout({"StartAdrMessdaten", "StopAdrMessdaten"});
    const auto images = pty->withDevice([](legacy_sim::LegacyDevice& d) {
        return legacy_sim::instrumentImages(d, legacy_sim::kR593Top, legacy_sim::kMirvaNameBase, 55);
    });
    // The request count is taken just before the file read, so any traffic caused by it would
    // raise the count compared after it.
    const int before = requests();
    w.readInstrumentFile(images.eeprom, images.ram, "48010100");
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(requests(), before);
    EXPECT_EQ(rowsWithout({"StartAdrMessdaten", "StopAdrMessdaten"}), deviceRows);
}

// The layout byte decides where the name table starts. Layout 1 puts it at 0x101D, while layouts 0
// and 2 both use 0x1000. In each case only slot 20 holds a name, "Probe <layout>", so the first
// row's menu name proves that the table was read from the right base.
TEST_P(MirvaWindowWithoutDatabaseTest, NameTableStartFollowsTheLayoutByte) {
    struct Case {
        std::uint8_t layout;
        std::uint32_t base;
    } cases[] = {{1, 0x101D}, {0, 0x1000}, {2, 0x1000}};
    Tfrm_Mirva_Auslesen& w = open(Family::Mirva2);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.layout));
        // The lambda returns 0 only to give withDevice a result.
        pty->withDevice([&](legacy_sim::LegacyDevice& d) {
            std::vector<std::string> names(55);
            names[20] = "Probe " + std::to_string(c.layout);
            legacy_sim::placeStackNames(d, c.layout, c.base, names);
            return 0;
        });
        // The same window reads again for every case, and the row count staying at 2 shows that
        // each read replaces the rows of the read before.
        w.readButtonClick();
        ASSERT_EQ(messungen().recordCount(), 2);
        EXPECT_EQ(cell(0, "MenuName").toString(), QStringLiteral("Probe %1").arg(c.layout));
    }
}

TEST_P(MirvaWindowWithoutDatabaseTest, FirstGenerationKeepsEveryResultAndTheBarcodes) {
    Tfrm_Mirva_Auslesen& w = open(Family::Mirva1);
    w.readButtonClick();
    ASSERT_EQ(ui.errors, QStringList());
    ASSERT_EQ(messungen().recordCount(), 2);
    EXPECT_EQ(cell(0, "MenuName").toString(), QStringLiteral("Gasprobe"));
    EXPECT_EQ(cell(1, "MenuName").toString(), QString()); // empty name slot of menu 3
    EXPECT_EQ(cell(0, "Result8").toDouble(), 8.0);
    EXPECT_EQ(cell(0, "ResultName8").toString(), QString());
    EXPECT_EQ(cell(0, "Barcode1").toString(), QStringLiteral("BC-1"));
    // Each series line is the sample time followed by channels 0 and 1.
    EXPECT_EQ(series(0, 0, {0, 1}), (QStringList{"07:00:00|1.5|2.5", "07:00:02|3.5|4.5"}));
}

// After the memory was cleared a read says that the device holds nothing, and closing offers no clear.
TEST_P(MirvaWindowWithoutDatabaseTest, ReadAfterTheClearSaysTheMemoryIsEmptyAndOffersNoClear) {
    Tfrm_Mirva_Auslesen& first = open(Family::Mirva1);
    first.readButtonClick();
    ASSERT_EQ(messungen().recordCount(), 2);
    // Two yes answers, one for each of the two questions that closing the window asks; the count
    // is checked just below.
    ui.answers = {true, true};
    first.BitBtn2->click();
    ASSERT_EQ(ui.questions.size(), 2);
    // Flushing the deferred deletes destroys the closed window before a new one is created, and
    // from here on `first` must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A fresh window on the same data module and device, so the read sees the memory as the clear
    // left it.
    window = createMirvaReadoutWindow(*dm, nullptr, &ui);
    auto& again = static_cast<Tfrm_Mirva_Auslesen&>(*window);
    ui.messages.clear();
    ui.questions.clear();
    again.readButtonClick();
    EXPECT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Auslesen beendet!\nDas Gerät enthält keine Messungen.")});
    EXPECT_EQ(messungen().recordCount(), 0);
    // Closing after an empty read must ask nothing at all, so the list of questions stays empty.
    again.BitBtn2->click();
    EXPECT_EQ(ui.questions, QStringList());
}

TEST_P(MirvaWindowWithoutDatabaseTest, MemoryRescueReadsFromTheFirstHeaderFoundAndSaysWhenThereIsNone) {
    Tfrm_Mirva_Auslesen& w = open(Family::Mirva1);
    // The double click on the image reveals the rescue controls.
    w.Image1DblClick();
    // The chain moved by 77 bytes, its old start lost.
    pty->withDevice([](legacy_sim::LegacyDevice& d) {
        // The first 2000 bytes from the chain start are zeroed, and the same chain is then written
        // 77 bytes further on, so the usual start holds no header.
        d.fillRam(0, legacy_sim::kGen1ChainStart, std::string(2000, '\0'));
        legacy_sim::placeGen1Chain(d, 0, legacy_sim::kGen1ChainStart + 77,
                                   legacy_sim::gen1SingleMeasurements());
        return 0;
    });
    w.BtnRescue->click();
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Auslesen beendet!")});
    // Label1 shows the offset at which the rescue found the first header.
    EXPECT_EQ(w.Label1->text(), QStringLiteral("77"));
    ASSERT_EQ(messungen().recordCount(), 2);
    EXPECT_EQ(cell(0, "Barcode2").toString(), QStringLiteral("Ringweg 2"));

    // With the whole block zeroed no header remains, and the offset found before is kept.
    pty->withDevice([](legacy_sim::LegacyDevice& d) {
        d.fillRam(0, legacy_sim::kGen1ChainStart, std::string(2000, '\0'));
        return 0;
    });
    ui.messages.clear();
    w.BtnRescue->click();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Keine Daten gefunden.")});
    EXPECT_EQ(w.RamOffset, 77);
}

TEST_P(MirvaWindowWithoutDatabaseTest, MemoryRescueShowsATransferErrorAsTheWindowsText) {
    Tfrm_Mirva_Auslesen& w = open(Family::Mirva1);
    w.Image1DblClick();
    // The simulated device stops answering RAM reads after the third. The failure reaches the user
    // as a message naming the pty's port, no rows are kept and the rescue button stays visible.
    silenceRamReadsAfter(3);
    w.BtnRescue->click();
    EXPECT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("IR-Kommunikationsfehler!\nSchnittstelle: ") +
                                       QString::fromStdString(pty->slavePath())});
    EXPECT_EQ(messungen().recordCount(), 0);
    EXPECT_TRUE(w.BtnRescue->isVisibleTo(&w));
}

TEST_P(MirvaWindowWithoutDatabaseTest, EnglishModeIsEnglishThroughout) {
    inEnglish();
    Tfrm_Mirva_Auslesen& w = open(Family::Mirva2);
    w.readButtonClick();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Read out device"));
    EXPECT_EQ(w.BtnRescue->text(), QStringLiteral("Memory rescue"));
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Readout finished!")});
    ASSERT_EQ(messungen().recordCount(), 2);
    EXPECT_EQ(cell(0, "ResultName1").toString(), QStringLiteral("Peak methane (ppm)"));
    EXPECT_EQ(cell(0, "ResultName3").toString(), QStringLiteral("Gas sample (vol. %)"));
    w.BitBtn2Click();
    ASSERT_EQ(ui.questions.size(), 1);
    // Only the first line of the question is compared.
    EXPECT_EQ(ui.questions[0].section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("Delete all measurements in the device now?"));
}

TEST_P(MirvaWindowWithoutDatabaseTest, OtherDeviceLeavesTheWindowOpenAndEmpty) {
    Tfrm_Mirva_Auslesen& w = open(Family::Mirva2);
    w.show();
    pty->withDevice([](legacy_sim::LegacyDevice& d) {
        // Changing this EEPROM byte makes the window take the device for another kind, as the
        // message checked below shows. Unlike the Quenda window, this window stays open and
        // visible once the deferred deletes are flushed.
        d.eeprom(255, 4078) = '9';
        return 0;
    });
    w.readButtonClick();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Achtung! Gerät ist kein Mirva.")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(messungen().recordCount(), 0);
}

// The saving test runs on SQLite and MySQL, and the database-independent cases run on SQLite
// alone.
INSTANTIATE_TEST_SUITE_P(Providers, MirvaWindowTest,
                         ::testing::Values(SchemaSql::ProviderSQLite, SchemaSql::ProviderMySQL),
                         dbtest::providerName);
INSTANTIATE_TEST_SUITE_P(Providers, MirvaWindowWithoutDatabaseTest, ::testing::Values(SchemaSql::ProviderSQLite),
                         dbtest::providerName);

} // namespace
