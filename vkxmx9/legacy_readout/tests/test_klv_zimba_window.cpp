// The KLV and Zimba read-out window end to end on the simulated device: reads of both families, the save with
// an address, the automatic address of the Zimba's station numbers, and reads that find nothing to read.
#include "StackWindowFixture.h"
#include "TfrmKLV_ZimbaAuslesen.h"

#include "klv_memories.h"

#include <GridFilterBar.h>
#include <UserColumns.h>

#include <QApplication>
#include <QKeyEvent>

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

namespace {

[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

class KlvZimbaWindowTest : public readouttest::StackWindowTest {
protected:
    TfrmKLV_ZimbaAuslesen& open(const legacy_sim::KlvDevice& device) {
        const bool zimba = device.zimba;
        dm->Geraet->AktGeraeteTyp = zimba ? &dm->Geraet->Vkx_Zimba : &dm->Geraet->Vkx_KLV;
        start(zimba ? QStringLiteral("ZIMBAHANDY") : QStringLiteral("KLV"),
              [device](legacy_sim::LegacyDevice& d) { legacy_sim::loadKlvDevice(d, device); });
        window = createKlvZimbaReadoutWindow(*dm, zimba ? KlvZimbaFamily::Zimba : KlvZimbaFamily::KLV,
                                             nullptr, &ui);
        return static_cast<TfrmKLV_ZimbaAuslesen&>(*window);
    }
    QString addresses() {
        if (isMySql()) {
            QSqlQuery q = sql(QStringLiteral("SELECT COUNT(*) FROM Addresses"));
            q.next();
            return q.value(0).toString();
        }
        return dbtest::sqlite3(dm->DatabaseFileName,
                               QStringLiteral("SELECT ID, AddressNo FROM Addresses ORDER BY ID"));
    }
    // Stored rows as "SerNoMeas|Name|AddressNo" (SQLite) or their count (MariaDB).
    QString stored() {
        if (isMySql()) {
            QSqlQuery q = sql(QStringLiteral("SELECT COUNT(*) FROM Data"));
            q.next();
            return q.value(0).toString();
        }
        return dbtest::sqlite3(
            dm->DatabaseFileName,
            QStringLiteral("SELECT SerNoMeas, Name, AddressNo, Barcode1 FROM Data ORDER BY SerNoMeas"));
    }
};

// Cases whose outcome does not depend on the database: they run on SQLite only.
class KlvZimbaWindowWithoutDatabaseTest : public KlvZimbaWindowTest {};

TEST_P(KlvZimbaWindowTest, KlvReadShowsTheRowsAndSavesThemWithTheAddress) {
    TfrmKLV_ZimbaAuslesen& w = open(legacy_sim::klvDevice(3));
    EXPECT_TRUE(w.CheckBox1->isVisibleTo(&w));
    EXPECT_FALSE(w.CheckBox3->isVisibleTo(&w));
    EXPECT_FALSE(w.CheckBox3->isChecked());
    w.readButtonClick();
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Auslesen beendet!")});
    // Device and port back at 9600 baud, the data mode ended, the clock left alone.
    EXPECT_EQ(w.IrPort1.Baudrate(), "9600");
    EXPECT_EQ(pty->withDevice([&](auto&) { return state->speedCode; }), 0);
    EXPECT_FALSE(pty->withDevice([&](auto&) { return state->dataMode; }));
    EXPECT_EQ(pty->withDevice([&](auto&) { return state->clock; }), std::string());
    ASSERT_EQ(messungen().recordCount(), 3);
    EXPECT_EQ(w.MenuBeschriftung[3], QStringLiteral("Belastungsprüfung"));
    EXPECT_EQ(series(1, 0, {0, 8}), (QStringList{"09:00:00|10|20", "09:01:00|30|40"}));
    EXPECT_TRUE(w.DEL_A_R);

    EXPECT_EQ(saveAll(w, QStringLiteral(
                             "SerNoMeas, Name, MenuName, Result2, ResultName1, Barcode1, Barcode2, Type, "
                             "MeasuredData0 IS NOT NULL")),
              isMySql() ? QStringLiteral("3")
                        : QStringLiteral("1|Muster|Dichtheit|2.5|Druck|BC-4711||KLV|1\n"
                                         "2|Muster|Ventil|2.0|Druck|Strasse 1|Ort 2|KLV|1\n"
                                         "3|Muster|Belastungsprüfung|250.0||||KLV|0"));
    EXPECT_EQ(messungen().recordCount(), 0);
}

TEST_P(KlvZimbaWindowWithoutDatabaseTest, EmptyMemoryEndsWithTheReadFinishedAndUnreadableTypesWithTheirMessageOnly) {
    legacy_sim::KlvDevice klv = legacy_sim::klvDevice(3);
    TfrmKLV_ZimbaAuslesen& w = open(klv);
    // The newest header holds 255: no row, and no clear offered on close.
    pty->withDevice([](legacy_sim::LegacyDevice& d) {
        d.ram(2, 0xFF80 + 108) = 0xFF;
        return 0;
    });
    w.readButtonClick();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Auslesen beendet!")});
    EXPECT_EQ(messungen().recordCount(), 0);
    EXPECT_FALSE(w.DEL_A_R);

    // Sub type 61 belongs to another window: this one says so (and not that it read the device) and stays
    // open.
    pty->withDevice([](legacy_sim::LegacyDevice& d) {
        for (int i = 0; i < 8; ++i)
            d.eeprom(255, static_cast<std::uint16_t>(2039 + i)) = static_cast<std::uint8_t>("27050101"[i]);
        return 0;
    });
    ui.messages.clear();
    w.readButtonClick();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Kein KLV gefunden!")});
    EXPECT_TRUE(w.isVisibleTo(nullptr) || !window.isNull());
    EXPECT_FALSE(window.isNull());

    // No KLV at all: the window closes.
    pty->withDevice([](legacy_sim::LegacyDevice& d) {
        for (int i = 0; i < 8; ++i)
            d.eeprom(255, static_cast<std::uint16_t>(2039 + i)) = static_cast<std::uint8_t>("99990101"[i]);
        return 0;
    });
    ui.messages.clear();
    w.show();
    w.readButtonClick();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Kein KLV gefunden!")});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull() || !window->isVisible());
}

TEST_P(KlvZimbaWindowTest, ZimbaSavesEachRowWithTheAddressOfItsStationNumber) {
    TfrmKLV_ZimbaAuslesen& w = open(legacy_sim::zimbaDevice(1));
    EXPECT_FALSE(w.CheckBox1->isVisibleTo(&w));
    EXPECT_TRUE(w.CheckBox3->isVisibleTo(&w));
    EXPECT_TRUE(w.CheckBox3->isChecked());
    EXPECT_FALSE(w.CheckBox4->isChecked());
    sql(QStringLiteral("INSERT INTO Addresses (ID, Name, AddressNo) VALUES (7, 'Station', '0042')"));
    w.readButtonClick();
    ASSERT_EQ(ui.errors, QStringList());
    ASSERT_EQ(messungen().recordCount(), 3);

    // Without CheckBox4 only the row whose station has an address is stored; no picker is shown.
    w.BitBtn1Click();
    EXPECT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.dialogs, 0);
    EXPECT_EQ(stored(), isMySql() ? QStringLiteral("1") : QStringLiteral("1|Station|0042|0042"));
    EXPECT_EQ(messungen().recordCount(), 2);
    EXPECT_FALSE(w.CheckBox3->isChecked());

    // With CheckBox4 the missing stations get addresses of their own.
    w.CheckBox3->setChecked(true);
    w.CheckBox4->setChecked(true);
    w.BitBtn1Click();
    EXPECT_EQ(ui.errors, QStringList());
    EXPECT_EQ(messungen().recordCount(), 0);
    EXPECT_EQ(stored(), isMySql() ? QStringLiteral("3")
                                  : QStringLiteral("1|Station|0042|0042\n2||    |    \n3||-1|-1"));
    EXPECT_EQ(addresses(), isMySql() ? QStringLiteral("4") : QStringLiteral("1|\n7|0042\n8|    \n9|-1"));
}

// The Zimba has no "same address" options: rows the user marks are stored together, and rows the automatic
// assignment cannot store are named with the reason.
TEST_P(KlvZimbaWindowTest, ZimbaStoresEveryMarkedRowAndSaysWhichRowsFoundNoAddress) {
    TfrmKLV_ZimbaAuslesen& w = open(legacy_sim::zimbaDevice(1));
    w.readButtonClick();
    ASSERT_EQ(ui.errors, QStringList());
    ASSERT_EQ(messungen().recordCount(), 3);

    // All three marked, automatic assignment on, no address with any of the station numbers.
    w.DBGrid1->selectAll();
    ui.messages.clear();
    w.BitBtn1->click();
    EXPECT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.dialogs, 0);
    EXPECT_EQ(ui.messages,
              QStringList{QStringLiteral(
                  "3 Messung(en) nicht gespeichert: keine Adresse hat ihre Messstationsnummer („0042“, "
                  "„    “, „-1“).\nSpeichern Sie sie mit einer ausgewählten Adresse oder mit „Fehlende "
                  "Messstationsnummern automatisch erzeugen“.")});
    EXPECT_EQ(messungen().recordCount(), 3);
    EXPECT_FALSE(w.CheckBox3->isChecked());

    // Two rows marked: one address picked, both stored, the third stays.
    w.DBGrid1->clearSelection();
    for (int r : {0, 2})
        w.DBGrid1->selectionModel()->select(w.DBGrid1->model()->index(r, 0),
                                            QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.BitBtn1->click();
    EXPECT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.dialogs, 1);
    EXPECT_EQ(stored(), isMySql() ? QStringLiteral("2") : QStringLiteral("1|Muster||0042\n3|Muster||-1"));
    ASSERT_EQ(messungen().recordCount(), 1);
    EXPECT_EQ(cell(0, QStringLiteral("SerNoMeas")).toInt(), 2);
}

// In English the station numbers are quoted as English quotes, like the rest of the message.
TEST_P(KlvZimbaWindowTest, TheUnmatchedStationsAreQuotedAsTheLanguageQuotes) {
    dm->SetProgrammlanguage(3);
    TfrmKLV_ZimbaAuslesen& w = open(legacy_sim::zimbaDevice(1));
    w.readButtonClick();
    ASSERT_EQ(ui.errors, QStringList());
    w.DBGrid1->selectAll();
    ui.messages.clear();
    w.BitBtn1->click();
    dm->SetProgrammlanguage(1);
    EXPECT_EQ(ui.messages,
              QStringList{QStringLiteral(
                  "3 measurements not saved: no address has their measuring station number (“0042”, “    ”, "
                  "“-1”).\nSave them with a chosen address or with “Create missing measuring station numbers "
                  "automatically”.")});
}

TEST_P(KlvZimbaWindowWithoutDatabaseTest, ZimbaAddressOptionsExcludeEachOther) {
    TfrmKLV_ZimbaAuslesen& w = open(legacy_sim::zimbaDevice(2));
    w.CheckBox1->click();
    EXPECT_FALSE(w.CheckBox3->isChecked());
    w.CheckBox3->click();
    EXPECT_TRUE(w.CheckBox3->isChecked());
    EXPECT_FALSE(w.CheckBox1->isChecked());
    w.CheckBox2->click();
    EXPECT_FALSE(w.CheckBox3->isChecked());
    EXPECT_FALSE(w.CheckBox1->isChecked());

    // A Zimba of main type 2 keeps its menu names as they are.
    w.readButtonClick();
    ASSERT_EQ(ui.errors, QStringList());
    ASSERT_EQ(messungen().recordCount(), 3);
    EXPECT_EQ(w.MenuBeschriftung[2], QStringLiteral("Odoriermittel") + QString(11, QChar(0)));
    EXPECT_EQ(cell(0, "MenuName").toString(), QStringLiteral("Odoriermittel"));
}

TEST_P(KlvZimbaWindowWithoutDatabaseTest, SilenceDuringTheWalkEndsTheReadAtNineThousandSixHundredAndKeepsTheRowsRead) {
    TfrmKLV_ZimbaAuslesen& w = open(legacy_sim::klvDevice(3));
    // 26 menu names; header, samples, results and two result names of measurement 1; header 2.
    silenceRamReadsAfter(26 + 5 + 1);
    w.readButtonClick();
    // The transfer error alone: no word of a finished read.
    EXPECT_EQ(ui.messages, QStringList());
    ASSERT_EQ(ui.errors.size(), 1);
    EXPECT_TRUE(ui.errors[0].startsWith(QStringLiteral("EUebertragungsfehler: ")))
        << ui.errors[0].toStdString();
    EXPECT_EQ(w.IrPort1.Baudrate(), "9600");
    EXPECT_FALSE(pty->withDevice([&](auto&) { return state->dataMode; }));
    EXPECT_EQ(messungen().recordCount(), 1);
    EXPECT_NE(w.readState(), TReadoutWindow::ReadState::Complete);
    EXPECT_TRUE(w.BitBtn1->isEnabled());
}

TEST_P(KlvZimbaWindowWithoutDatabaseTest, DataRescueReadsHeadersOfEveryNumber) {
    TfrmKLV_ZimbaAuslesen& w = open(legacy_sim::klvDevice(3));
    pty->withDevice([](legacy_sim::LegacyDevice& d) {
        d.ram(2, 0xFF80 + 108) = 0xFF; // the newest header carries the end mark
        return 0;
    });
    EXPECT_FALSE(w.BtnDatenrettung->isVisibleTo(&w));
    w.Image1DblClick();
    ASSERT_TRUE(w.BtnDatenrettung->isVisibleTo(&w));
    w.BtnDatenrettung->click();
    EXPECT_EQ(w.MaxMessungsNr, 256);
    ASSERT_EQ(ui.errors, QStringList());
    // The walk goes on to the free slot below the last header, whose empty texts end it: that message says
    // where the read ended, and no word of a finished read follows.
    ASSERT_EQ(ui.messages.size(), 1);
    EXPECT_TRUE(ui.messages[0].startsWith(QStringLiteral("Messung 4: "))) << ui.messages[0].toStdString();
    ASSERT_EQ(messungen().recordCount(), 3);
    EXPECT_EQ(cell(0, "SerNoMeas").toInt(), 255);
}

TEST_P(KlvZimbaWindowWithoutDatabaseTest, OnlyTheKlvPickerShowsTheUserDefinedAddressFields) {
    ASSERT_EQ(UserColumns(*dm).addColumn(QStringLiteral("Addresses"), 0, QStringLiteral("Notiz"),
                                         UserColumns::Text, QStringLiteral("20")),
              QString());
    for (const legacy_sim::KlvDevice& memory : {legacy_sim::klvDevice(3), legacy_sim::zimbaDevice(1)}) {
        SCOPED_TRACE(memory.zimba ? "Zimba" : "KLV");
        TfrmKLV_ZimbaAuslesen& w = open(memory);
        int editors = -1;
        ui.dialogAction = [&editors](QDialog& d) {
            auto& picker = static_cast<TfrmAuswahlPanel&>(d);
            QWidget* box = picker.frame()->ScrollBox1->widget();
            editors = box ? static_cast<int>(box->findChildren<QLineEdit*>().size()) : 0;
            return int(QDialog::Rejected);
        };
        w.readButtonClick();
        ASSERT_EQ(messungen().recordCount(), 3);
        w.CheckBox3->setChecked(false);
        w.BitBtn1Click();
        EXPECT_EQ(editors, memory.zimba ? 0 : 1);
        EXPECT_EQ(messungen().recordCount(), 3);
        delete window.data();
        pty.reset();
        device = legacy_sim::LegacyDevice{};
    }
}

// Presses Enter in a widget as the keyboard does: a key the widget ignores goes on to its parents.
void pressEnter(QWidget* w) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(w, &release);
}

// Enter in the picker's filter field filters the list and leaves the picker open; Enter on the list picks the
// highlighted address.
TEST_P(KlvZimbaWindowWithoutDatabaseTest, EnterInThePickersFilterFiltersAndEnterOnTheListPicks) {
    sql(QStringLiteral("INSERT INTO Addresses (Name, City) VALUES ('Anders', 'Köln')"));
    TfrmKLV_ZimbaAuslesen& w = open(legacy_sim::klvDevice(3));
    bool openAfterFilterEnter = false;
    int rowsAfterFilter = -1;
    ui.dialogAction = [&](QDialog& d) {
        auto& picker = static_cast<TfrmAuswahlPanel&>(d);
        picker.show();
        DataGrid* grid = picker.frame()->DBGrid1;
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QLineEdit* filter = picker.frame()->FilterBar->edit(QStringLiteral("Name"));
        if (!filter)
            return int(QDialog::Rejected);
        filter->setFocus();
        filter->setText(QStringLiteral("Anders"));
        pressEnter(filter);
        openAfterFilterEnter = picker.isVisible() && picker.result() != QDialog::Accepted;
        rowsAfterFilter = grid->model()->rowCount();
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        pressEnter(grid);
        return picker.result();
    };
    w.readButtonClick();
    ASSERT_EQ(messungen().recordCount(), 3);
    w.CheckBox1->setChecked(true);
    w.CheckBox1Click();
    w.BitBtn1Click();
    EXPECT_TRUE(openAfterFilterEnter);
    EXPECT_EQ(rowsAfterFilter, 1);
    EXPECT_EQ(dbtest::sqlite3(dm->DatabaseFileName, QStringLiteral("SELECT DISTINCT Name FROM Data")),
              QStringLiteral("Anders"));
}

INSTANTIATE_TEST_SUITE_P(Providers, KlvZimbaWindowTest,
                         ::testing::Values(SchemaSql::ProviderSQLite, SchemaSql::ProviderMySQL),
                         dbtest::providerName);
INSTANTIATE_TEST_SUITE_P(Providers, KlvZimbaWindowWithoutDatabaseTest, ::testing::Values(SchemaSql::ProviderSQLite),
                         dbtest::providerName);

} // namespace
