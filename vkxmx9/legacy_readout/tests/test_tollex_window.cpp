// The Tollex read-out window end to end: editions of both generations on the simulated device, instrument
// files and USB-drive files of the same memory, the merge of a combined test, saving.
#include "StackWindowFixture.h"
#include "Tfrm_Tollex_Auslesen.h"

#include <DataGrid.h>
#include <GridLayout.h>

#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Registers the widget application environment once for the whole binary, before any test creates
// a window.
[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

using legacy_sim::Family;

class TollexWindowTest : public readouttest::StackWindowTest {
protected:
    // Selects the Tollex device type before the simulated device starts and the window is created.
    // The window reports to `ui`, whose messages, errors and questions the tests inspect.
    Tfrm_Tollex_Auslesen& open(Family family) {
        dm->Geraet->AktGeraeteTyp = &dm->Geraet->Vkx_Tollex;
        start(QStringLiteral("TOLLEX"),
              [family](legacy_sim::LegacyDevice& d) { legacy_sim::loadTollexDevice(d, family); });
        window = createTollexReadoutWindow(*dm, nullptr, &ui);
        return static_cast<Tfrm_Tollex_Auslesen&>(*window);
    }
    // Opening and clicking read, so tests that need a device change before reading call `open`
    // instead.
    Tfrm_Tollex_Auslesen& read(Family family) {
        Tfrm_Tollex_Auslesen& w = open(family);
        w.readButtonClick();
        return w;
    }
    // Selects whole rows and then calls the cell-click handler. That is what makes the window
    // re-check the selection, e.g. whether the merge button is enabled.
    void mark(Tfrm_Tollex_Auslesen& w, const QList<int>& rows) {
        w.DBGrid1->clearSelection();
        for (int r : rows)
            w.DBGrid1->selectionModel()->select(w.DBGrid1->model()->index(r, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        w.DBGrid1CellClick();
    }
};

// Cases whose outcome does not depend on the database: they run on SQLite only.
class TollexWindowWithoutDatabaseTest : public TollexWindowTest {};

// The read must leave the device out of data mode, the port at 9600 baud and the device clock set.
// All four measurements must reach both the table and the grid.
TEST_P(TollexWindowTest, SecondGenerationReadShowsEveryMeasurementAndSavesThemWithTheAddress) {
    Tfrm_Tollex_Auslesen& w = read(Family::Tollex2);
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Auslesen beendet!")});
    EXPECT_EQ(w.TollexType, TTollexType::mmUnknown);
    // The data mode is over, device and port back at 9600 baud, the clock set.
    EXPECT_EQ(w.IrPort1.Baudrate(), "9600");
    EXPECT_FALSE(pty->withDevice([&](auto&) { return state->dataMode; }));
    EXPECT_FALSE(pty->withDevice([&](auto&) { return state->clock; }).empty());
    ASSERT_EQ(messungen().recordCount(), 4);
    EXPECT_EQ(w.DBGrid1->model()->rowCount(), 4);

    // Sixteen channels from mask 0x05: AD0, AD8, AD2, AD10 in each row, scaled by factors 2 and 4, one
    // interval later in storage mode 4.
    EXPECT_EQ(cell(0, "MenuName").toString(), QStringLiteral("Hausanschluss"));
    // 5 * 257 = 0x0505: the mask 0x05 in both bytes, giving channels 0 and 2 from the low byte and
    // 8 and 10 from the high byte.
    EXPECT_EQ(cell(0, "AD_channel").toInt(), 5 * 257);
    EXPECT_EQ(series(0, 0, {0, 8, 2, 10}), (QStringList{"09:00:01|5|10|10|20", "09:00:02|6|11|11|21"}));
    EXPECT_EQ(cell(0, "ResultName1").toString(), QStringLiteral("Startdruck"));
    EXPECT_EQ(cell(0, "Result3").toDouble(), 3.5);
    EXPECT_EQ(cell(0, "Barcode1").toString(), QStringLiteral("BC-4711"));
    EXPECT_EQ(cell(0, "Barcode2").toString(), QStringLiteral("Hauptstr. 5"));
    EXPECT_EQ(cell(0, "ServiceDate").toDate(), QDate(2021, 3, 15));
    // MessInfo holds CRLF-separated key=value lines; only its start is fixed here.
    EXPECT_TRUE(cell(0, "MessInfo").toString().startsWith(QStringLiteral("Pos1=48\r\nPos2=57\r\n")));

    // Code -32701 moves the following rows to the second series, -32707 marks channel 7 on the row before;
    // both code rows go and the time axis closes up.
    EXPECT_EQ(series(1, 0, {0}), QStringList{"10:00:00|10"});
    EXPECT_EQ(series(1, 1, {0}, QStringLiteral("MARKER7")),
              (QStringList{"10:00:01|20|", "10:00:02|21|-32707", "10:00:03|22|"}));

    // A free menu point above 20 without samples: the default names, no sample rows.
    EXPECT_EQ(cell(3, "MenuName").toString(), QStringLiteral("Druckprüfung frei"));
    EXPECT_EQ(cell(3, "ResultName2").toString(), QStringLiteral("Enddruck"));
    EXPECT_TRUE(cell(3, "MeasuredData0").isNull());

    // MySQL only returns the row count, while SQLite checks each saved row. Measurement 2 (menu
    // 11) is the only one with a second sample series, and its Result1 is -1000.0.
    EXPECT_EQ(saveAll(w, QStringLiteral("SerNoMeas, SerialNo, Type, Name, MenuNumber, Result1, Barcode1, "
                                        "MeasuredData1 IS NOT NULL")),
              isMySql() ? QStringLiteral("4")
                        : QStringLiteral("1|22XX0001|Tollex|Muster|4|1.5|BC-4711|0\n"
                                         "2|22XX0001|Tollex|Muster|11|-1000.0||1\n"
                                         "3|22XX0001|Tollex|Muster|12|42.0||0\n"
                                         "4|22XX0001|Tollex|Muster|23|9.0||0"));
}

// Without a saved layout the grid shows what a user reads, in that order: the measurement, its device and
// menu first, the results as name and value pairs; the samples and the decoder's bookkeeping only in the
// service view, where the samples show by their size, never as bytes.
TEST_P(TollexWindowWithoutDatabaseTest, GridShowsWhatAUserReads) {
    Tfrm_Tollex_Auslesen& w = read(Family::Tollex2);
    ASSERT_EQ(ui.errors, QStringList());
    QStringList shown;
    for (const GridColumn& c : w.DBGrid1->columns())
        shown << c.fieldName;
    // The first six columns are fixed; further columns are only checked for relative order and
    // absence.
    EXPECT_EQ(shown.mid(0, 6), (QStringList{"SerNoMeas", "StartDateMeas", "StartTimeMeas", "SerialNo",
                                            "MenuNumber", "MenuName"}));
    ASSERT_TRUE(shown.contains("ResultName1"));
    EXPECT_EQ(shown.indexOf("Result1"), shown.indexOf("ResultName1") + 1);
    for (const char* hidden : {"MeasuredData0", "MeasuredData1", "StartAdrMessdaten", "StopAdrMessdaten",
                               "MessInfo", "AD_channel", "AnzErgebnisfelder", "StorageMode"})
        EXPECT_FALSE(shown.contains(QLatin1String(hidden))) << hidden;
    // Column 5 is MenuName, so the grid's display text matches the table.
    EXPECT_EQ(w.DBGrid1->model()->index(0, 5).data().toString(), QStringLiteral("Hausanschluss"));

    // Double-clicking the image switches to the service view, which shows the hidden columns.
    w.Image1DblClick();
    const QAbstractItemModel* m = w.DBGrid1->model();
    int blob = -1;
    // The column is found by its field-name role, because positions differ in the service view.
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, GridRoles::FieldName).toString() ==
            QLatin1String("MeasuredData0"))
            blob = c;
    ASSERT_GE(blob, 0);
    // A sample blob is shown by its size, as "(BLOB ...)", never as raw bytes.
    EXPECT_TRUE(m->index(0, blob).data().toString().startsWith(QLatin1String("(BLOB ")))
        << m->index(0, blob).data().toString().toStdString();
}

// Rows 0 and 1 (menus 4 and 11) do not form a pair; rows 2 and 1 (menus 12 and 11) do. The merge
// leaves one row at index 1. There, Result1 of -1000 takes 42.0 from the other row, Result2 keeps
// its own 5.0, and the series of the menu-11 row stays.
TEST_P(TollexWindowWithoutDatabaseTest, MergeKeepsOneRowWithTheSecondHalfsValuesWhereTheFirstHadNone) {
    Tfrm_Tollex_Auslesen& w = read(Family::Tollex2);
    ASSERT_EQ(messungen().recordCount(), 4);
    mark(w, {0, 1});
    EXPECT_FALSE(w.BitBtn3->isEnabled()); // menu points 4 and 11 are no pair
    mark(w, {2, 1});
    ASSERT_TRUE(w.BitBtn3->isEnabled());
    w.BitBtn3->click();
    ASSERT_EQ(messungen().recordCount(), 3);
    EXPECT_EQ(cell(1, "MenuName").toString(), QStringLiteral("Gecomb. beproeving"));
    EXPECT_EQ(cell(1, "Result1").toDouble(), 42.0); // was -1000
    EXPECT_EQ(cell(1, "Result2").toDouble(), 5.0);  // its own value stays
    EXPECT_EQ(series(1, 0, {0}), QStringList{"10:00:00|10"});
    EXPECT_FALSE(w.BitBtn3->isEnabled());

    mark(w, {0});
    // Calling the handler directly with one row selected only shows the two-measurement message.
    w.BitBtn3Click();
    EXPECT_EQ(ui.messages.last(), QStringLiteral("Es können nur 2 Messungen zusammengeführt werden."));
}

// The instrument file must rebuild the device's rows except for addresses and MessInfo. Its start
// address is the device address minus 262144 (0x40000), as in the stack-walk test. The USB files
// must also match the addresses. The request count staying at its value before the file reads
// shows no port traffic.
TEST_P(TollexWindowWithoutDatabaseTest, InstrumentFileAndUsbFilesGiveTheDeviceRowsWithoutPortTraffic) {
    Tfrm_Tollex_Auslesen& w = read(Family::TollexGT);
    ASSERT_EQ(ui.errors, QStringList());
    ASSERT_EQ(messungen().recordCount(), 4);
    const QStringList deviceRows = rowsWithout({"StartAdrMessdaten", "StopAdrMessdaten", "MessInfo"});
    const QStringList deviceRowsWithAddresses = rowsWithout({"MessInfo"});
    const qint64 deviceStart = cell(0, "StartAdrMessdaten").toLongLong();
    const int before = requests();

    const auto images = pty->withDevice([](legacy_sim::LegacyDevice& d) {
        return legacy_sim::instrumentImages(d, legacy_sim::kR593Top, legacy_sim::kTollexNameBase, 55);
    });
    // The 55 passed when the images were built is the same count the silence test adds to its four
    // reads.
    w.readInstrumentFile(TTollexType::mmGT, images.eeprom, images.ram, "60030101");
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(rowsWithout({"StartAdrMessdaten", "StopAdrMessdaten", "MessInfo"}), deviceRows);
    EXPECT_EQ(cell(0, "StartAdrMessdaten").toLongLong(), deviceStart - 262144);

    // One USB file per measurement, appended; revision 4 names the menu point itself.
    messungen().emptyTable();
    for (int k = 1; k <= 4; ++k) {
        const auto parts = pty->withDevice([k](legacy_sim::LegacyDevice& d) {
            return legacy_sim::usbFileParts(d, legacy_sim::kR593Top, k);
        });
        const char* names[] = {"Hausanschluss", "Kombi Teil 1", "Kombi Teil 2",
                               "Druckpr\x81"
                               "fung frei"};
        // Each USB file is one measurement, and the reads append to the emptied table.
        w.readUsbFile({.revision = 4,
                       .softwareVersion = "60030101",
                       .serialNo = "22GT0001",
                       .header = parts.header,
                       .samples = parts.samples,
                       .results = parts.results,
                       .barcode = parts.barcode,
                       .inspector = {},
                       .menuName = names[k - 1]});
    }
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(rowsWithout({"MessInfo"}), deviceRowsWithAddresses);
    EXPECT_TRUE(cell(0, "MessInfo").toString().endsWith(QStringLiteral("\r\nFILE_REV=4")));
    EXPECT_EQ(requests(), before);
}

TEST_P(TollexWindowWithoutDatabaseTest, UsbFileWithAnInspectorKeepsBothBarcodes) {
    Tfrm_Tollex_Auslesen& w = open(Family::TollexGT);
    const auto parts = pty->withDevice(
        [](legacy_sim::LegacyDevice& d) { return legacy_sim::usbFileParts(d, legacy_sim::kR593Top, 1); });
    // Revision 3 with an inspector: the menu name comes from the edition's table and both barcodes
    // stay. MessInfo ends with the revision line followed by "Pruefer=".
    w.readUsbFile({.revision = 3,
                   .softwareVersion = "60033201",
                   .serialNo = "22GT0001",
                   .header = parts.header,
                   .samples = parts.samples,
                   .results = parts.results,
                   .barcode = parts.barcode,
                   .inspector = "Meier",
                   .menuName = {}});
    ASSERT_EQ(messungen().recordCount(), 1);
    EXPECT_EQ(cell(0, "Barcode1").toString(), QStringLiteral("BC-4711"));
    EXPECT_EQ(cell(0, "Barcode2").toString(), QStringLiteral("Hauptstr. 5"));
    EXPECT_EQ(cell(0, "MenuName").toString(), QStringLiteral("Avacon Hausanschluss"));
    EXPECT_TRUE(cell(0, "MessInfo").toString().endsWith(QStringLiteral("FILE_REV=3\r\nPruefer=Meier")));
    // No read was ever started, so the port saw no request at all.
    EXPECT_EQ(requests(), 0);
}

// Headers are stacked downward from the end of the RAM image, 128 bytes each. Header 2 starts 256
// bytes from the end, and byte 78 is the high byte of its stop address. Clearing byte 108 of slot
// 5, the free slot after four measurements, removes the end mark. In each case the rows before the
// failing measurement are kept and only a message, not an error, is shown.
TEST_P(TollexWindowWithoutDatabaseTest, DamagedMemoriesEndWithAMessageNamingTheMeasurementAndKeepTheRowsBefore) {
    Tfrm_Tollex_Auslesen& w = open(Family::Tollex2);
    auto images = pty->withDevice([](legacy_sim::LegacyDevice& d) {
        return legacy_sim::instrumentImages(d, legacy_sim::kR593Top, legacy_sim::kTollexNameBase, 55);
    });
    struct Case {
        const char* what;
        std::function<void(std::string& ram)> damage;
        int rows;
        const char* message;
    } cases[] = {
        // Header 2's samples point past the image.
        {"sample address", [](std::string& ram) { ram[ram.size() - 256 + 78] = '\x7F'; }, 1, "Messung 2: "},
        // No end mark: the stack runs down to the image's start.
        {"end mark", [](std::string& ram) { ram[ram.size() - 5 * 128 + 108] = 0; }, 4, "Messung 5: "},
        // The image ends inside header 1.
        {"short image", [](std::string& ram) { ram.resize(100); }, 0, "Messung 1: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case damages a fresh copy, and the expected counts 1, 4 and 0 show that every read
        // starts from an empty table.
        std::string ram = images.ram;
        c.damage(ram);
        ui.messages.clear();
        w.readInstrumentFile(TTollexType::mm2, images.eeprom, ram, "60010105");
        EXPECT_EQ(messungen().recordCount(), c.rows);
        ASSERT_EQ(ui.messages.size(), 1);
        EXPECT_TRUE(ui.messages[0].startsWith(QLatin1String(c.message))) << ui.messages[0].toStdString();
        EXPECT_EQ(ui.errors, QStringList());
    }
}

TEST_P(TollexWindowWithoutDatabaseTest, EmptyStackAndUnknownDevice) {
    Tfrm_Tollex_Auslesen& w = open(Family::Tollex2);
    // The first header is free: no rows, and still a completed read.
    pty->withDevice([](legacy_sim::LegacyDevice& d) {
        // Placing an empty stack leaves the first header slot free.
        legacy_sim::placeStack(d, legacy_sim::kR593Top, legacy_sim::kR593DataStart, {});
        return 0;
    });
    w.readButtonClick();
    EXPECT_EQ(messungen().recordCount(), 0);
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Auslesen beendet!")});

    // A device whose serial number belongs to no edition.
    ui.messages.clear();
    // Overwriting EEPROM page 255, offsets 4078..4085, changes the serial number so that no
    // edition matches. The window then stays in read state None.
    pty->withDevice([](legacy_sim::LegacyDevice& d) {
        for (std::uint16_t k = 0; k < 8; ++k)
            d.eeprom(255, static_cast<std::uint16_t>(4078 + k)) = 'X';
        return 0;
    });
    w.readButtonClick();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Achtung! Gerät ist kein Nurevan Tollex.")});
    EXPECT_EQ(w.readState(), TReadoutWindow::ReadState::None);
}

TEST_P(TollexWindowWithoutDatabaseTest, FirstGenerationReadsNamesChainAndSingles) {
    Tfrm_Tollex_Auslesen& w = read(Family::Tollex1);
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Auslesen beendet!")});
    ASSERT_EQ(messungen().recordCount(), 2);
    EXPECT_EQ(cell(0, "MenuName").toString(), QStringLiteral("Hausanschluss"));
    EXPECT_EQ(cell(1, "MenuName").toString(), QString()); // menu point 3 has no name
    EXPECT_EQ(cell(0, "Result8").toDouble(), 8.0);
    EXPECT_EQ(cell(0, "ResultName1").toString(), QStringLiteral("Startdruck"));
    EXPECT_EQ(cell(0, "Barcode2").toString(), QStringLiteral("Ringweg 2"));
    EXPECT_EQ(series(0, 0, {0, 1}), (QStringList{"07:00:00|1.5|2.5", "07:00:02|3.5|4.5"}));
    EXPECT_EQ(w.IrPort1.Baudrate(), "9600");
    // The first generation has no clock command: none is sent.
    EXPECT_TRUE(pty->withDevice([&](auto&) { return state->clock; }).empty());
}

// The two overwritten floats, a NaN and an infinity, become 0; the second row keeps its values.
TEST_P(TollexWindowWithoutDatabaseTest, FirstGenerationSamplesThatAreNoNumberBecomeZero) {
    open(Family::Tollex1);
    // Row 0 of measurement 1 (channels 0 and 1): a NaN in AD0, an infinity in AD1.
    pty->withDevice([](legacy_sim::LegacyDevice& d) {
        d.fillRam(0, legacy_sim::kGen1ChainStart + 120, std::string("\xFF\xFF\xFF\x7F\x00\x00\x80\x7F", 8));
        return 0;
    });
    static_cast<Tfrm_Tollex_Auslesen&>(*window).readButtonClick();
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(series(0, 0, {0, 1}), (QStringList{"07:00:00|0|0", "07:00:02|3.5|4.5"}));
}

// Replies come 1200 late, longer than the port's reply wait. Both questions are answered yes, yet
// exactly one clear command is sent and no failure message appears.
TEST_P(TollexWindowWithoutDatabaseTest, CloseClearsWithTheTollexCommandAndWaitsForASlowDevice) {
    Tfrm_Tollex_Auslesen& w = read(Family::Tollex2);
    ASSERT_EQ(ui.messages, QStringList{QStringLiteral("Auslesen beendet!")});
    // The device takes far longer than the port's reply wait to clear its memory.
    pty->withDevice([](legacy_sim::LegacyDevice& d) {
        d.setLateReplies(1.0, 1200, 1200, 1);
        d.clearRequests();
        return 0;
    });
    ui.answers = {true, true};
    w.BitBtn2Click();
    EXPECT_EQ(ui.questions.size(), 2);
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Auslesen beendet!")}); // no clear-failed message
    EXPECT_EQ(pty->withDevice([&](auto&) { return state->memoryClears; }), 1);
    EXPECT_EQ(requests(), 1); // one clear command, not repeated while the device works
}

TEST_P(TollexWindowWithoutDatabaseTest, SilenceDuringTheReadEndsDataModeAtNineThousandSixHundredAndKeepsTheRowsRead) {
    Tfrm_Tollex_Auslesen& w = open(Family::Tollex2);
    // Reads past this count get no answer, so only measurement 1 is complete.
    silenceRamReadsAfter(55 + 4); // names, then header, samples and results of measurement 1, header 2
    w.readButtonClick();
    // A transfer error, no completion message, the port and device back out of data mode, and the
    // one finished row kept.
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors[0].startsWith(QStringLiteral("EUebertragungsfehler: ")))
        << ui.errors[0].toStdString();
    EXPECT_FALSE(ui.messages.contains(QStringLiteral("Auslesen beendet!")));
    EXPECT_EQ(w.IrPort1.Baudrate(), "9600");
    EXPECT_FALSE(pty->withDevice([&](auto&) { return state->dataMode; }));
    EXPECT_EQ(messungen().recordCount(), 1);
    EXPECT_NE(w.readState(), TReadoutWindow::ReadState::Complete);
}

// The Swiss edition shows the sensor warning before the completion message. It names menu 4's
// results from the holder ("Ergebnis 1", "Durchmesser Rohr 1") and leaves other menus unnamed.
TEST_P(TollexWindowWithoutDatabaseTest, SwissEditionWarnsOfTheSensorAndNamesResultsFromTheHolder) {
    Tfrm_Tollex_Auslesen& w = open(Family::TollexCH);
    w.readButtonClick();
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.messages,
              (QStringList{QStringLiteral("Entfernen Sie gegebenenfalls den externen Drucksensor."),
                           QStringLiteral("Auslesen beendet!")}));
    ASSERT_EQ(messungen().recordCount(), 4);
    EXPECT_EQ(cell(0, "ResultName2").toString(), QStringLiteral("Durchmesser Rohr 1"));
    EXPECT_EQ(cell(0, "ResultName1").toString(), QStringLiteral("Ergebnis 1"));
    EXPECT_EQ(cell(1, "ResultName1").toString(), QString()); // other menu points have no names here
}

// The skip box is ignored until the service view is on. There, measurements 1 and 2 each produce a
// skip message, and the first remaining row is number 3.
TEST_P(TollexWindowWithoutDatabaseTest, ServiceModeSkipsMeasurementsBelowTheNumberGiven) {
    Tfrm_Tollex_Auslesen& w = open(Family::Tollex2);
    w.EditSkip->setText(QStringLiteral("3"));
    w.readButtonClick();
    ASSERT_EQ(messungen().recordCount(), 4); // the skip box counts only in service mode
    ui.messages.clear();
    w.Image1DblClick();
    w.readButtonClick();
    EXPECT_EQ(ui.messages,
              (QStringList{QStringLiteral("Nr. überspringen:1"), QStringLiteral("Nr. überspringen:2"),
                           QStringLiteral("Auslesen beendet!")}));
    ASSERT_EQ(messungen().recordCount(), 2);
    EXPECT_EQ(cell(0, "SerNoMeas").toInt(), 3);
}

// Titles, button texts, messages and the delete question all switch to English; the merge message
// is the third message after the two read messages.
TEST_P(TollexWindowWithoutDatabaseTest, EnglishModeIsEnglishThroughout) {
    inEnglish();
    Tfrm_Tollex_Auslesen& w = read(Family::TollexCH);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Read out device"));
    EXPECT_EQ(w.BitBtn3->text(), QStringLiteral("Merge measurements"));
    EXPECT_EQ(w.BtnRescue->text(), QStringLiteral("Memory rescue"));
    EXPECT_EQ(w.LabelSkip->text(), QStringLiteral("Skip no."));
    EXPECT_EQ(ui.messages, (QStringList{QStringLiteral("Remove the external pressure sensor if necessary."),
                                        QStringLiteral("Readout finished!")}));
    w.BitBtn3Click();
    EXPECT_EQ(ui.messages.value(2), QStringLiteral("Only 2 measurements can be merged."));
    w.BitBtn2Click();
    ASSERT_EQ(ui.questions.size(), 1);
    EXPECT_TRUE(ui.questions[0].startsWith(QStringLiteral("Delete all measurements in the device now?")))
        << ui.questions[0].toStdString();
}

// This suite runs on both SQLite and MySQL.
INSTANTIATE_TEST_SUITE_P(Providers, TollexWindowTest,
                         ::testing::Values(SchemaSql::ProviderSQLite, SchemaSql::ProviderMySQL),
                         dbtest::providerName);
// This suite runs on SQLite only.
INSTANTIATE_TEST_SUITE_P(Providers, TollexWindowWithoutDatabaseTest, ::testing::Values(SchemaSql::ProviderSQLite),
                         dbtest::providerName);

} // namespace
