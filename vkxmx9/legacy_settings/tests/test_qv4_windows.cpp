// The QV4 windows through their buttons, with simulated QV4 behind in-process USB converters.
#include "ReadoutTestSupport.h"
#include "Tfrm_QV4_Menu.h"
#include "Tfrm_QV4_ProgrammierteMessungen.h"

#include "DBControls.h"
#include "fake_ftdi.h"
#include "qv_loggers.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>

namespace {

// Registers the shared widget application environment once for this test binary.
[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

// Copies RAM bank 0 of the simulated device from address from up to, but not including, to, with
// each address cut to 16 bits.
std::string ram(legacy_sim::LegacyDevice& d, std::uint32_t from, std::uint32_t to) {
    std::string s;
    for (std::uint32_t a = from; a < to; ++a)
        s += static_cast<char>(d.ram(0, static_cast<std::uint16_t>(a)));
    return s;
}

// Reads the menus of a simulated QV4 through a USB converter, edits one name and one short name,
// and writes them back.
TEST(Qv4MenuWindow, ReadEditWrite) {
    legacy_sim::LegacyDevice logger;
    auto state = legacy_sim::loadQv4Logger(logger, "QV400001", legacy_sim::qv4SampleMenus());
    auto ftdi = std::make_shared<legacy_sim::FakeFtdi>();
    ftdi->add({"VALMOR USB CONVERTER 1.0", "FTC1", &logger});
    readouttest::FakeReadoutUi ui;
    Tfrm_QV4_Menu w(nullptr, &ui);
    w.IrPort1.setFtdiBackend(ftdi);

    w.Button1->click();
    EXPECT_EQ(ui.messages, QStringList{"Auslesen beendet!"});
    const QAbstractItemModel* grid = w.DBGrid1->model();
    // The sample set gives three menus, and the grid shows each menu's name in column 1.
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->index(2, 1).data().toString(), "Menue 3");
    EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), "Bezeichnung 1");
    EXPECT_TRUE(w.Button1->isEnabled() && w.Button2->isEnabled());

    // the presets are editable for permission 3 only
    for (int row : {0, 1, 2}) {
        // The clicked signal is emitted directly, as a click on the cell would, so the edit fields
        // follow the chosen row.
        w.DBGrid1->clicked(grid->index(row, 1));
        EXPECT_EQ(w.GroupMessungsvorgaben->isVisibleTo(&w), row == 2) << row;
    }

    w.DBGrid1->clicked(grid->index(1, 1));
    w.EditBezeichnung[0]->setText("Leck");
    w.EditKuerzel[1]->setText("L");
    // Takes a snapshot of the RAM region from 4096 up to 54296 + 40 * 27 before writing, so that
    // everything outside the two edited fields can be checked as unchanged.
    const std::string before = ram(logger, 4096, 54296 + 40 * 27);
    ui.answers = {true};
    ui.messages.clear();
    w.Button2->click();
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.messages, QStringList{"Schreibvorgang abgeschlossen."});
    EXPECT_EQ(ui.questions, QStringList{"Achtung! Alle Messungen im Speicher werden gelöscht."});
    std::string expected = before;
    // Offsets in the snapshot are addresses minus 4096; the name field takes 21 bytes, "Leck" then
    // a newline padded with 16 spaces, and the short name takes two bytes, "L" padded with a
    // space.
    expected.replace(4096 + 27 * 2 + 2 - 4096, 21, "Leck\n" + std::string(16, ' '));
    expected.replace(20480 + 27 * 2 + 24 - 4096, 2, "L ");
    EXPECT_EQ(ram(logger, 4096, 54296 + 40 * 27), expected);
    // One confirmed write counts one memory clear and one soft reset.
    EXPECT_EQ(state->memoryClears, 1);
    EXPECT_EQ(state->softResets, 1);

    // No: nothing written, the buttons usable
    ui.answers = {false};
    // Declining the warning question leaves the clear count at 1.
    w.Button2->click();
    EXPECT_EQ(state->memoryClears, 1);
    EXPECT_TRUE(w.Button2->isEnabled());

    // A logger that refuses the memory clear: the error, and no word of a finished write.
    logger.setHandler(9, [](legacy_sim::LegacyDevice&, const legacy_sim::Request&) {
        return std::optional<std::string>();
    });
    ui.answers = {true};
    ui.messages.clear();
    w.Button2->click();
    ASSERT_EQ(ui.errors, QStringList());
    ASSERT_FALSE(ui.messages.isEmpty()); // the port's own text of the device's refusal comes first
    EXPECT_EQ(ui.messages.last(), "Fehler beim Löschen des Speichers!");
    EXPECT_FALSE(ui.messages.contains("Schreibvorgang abgeschlossen."));
    // The soft reset is still counted after the failed clear, which brings the count to 2.
    EXPECT_EQ(state->softResets, 2);
    EXPECT_TRUE(w.Button2->isEnabled());
}

// Two QV4 sit behind converters with an IR adapter that has no device between them; one entry is
// added, refused, edited and programmed into both loggers, and then the 50-entry limit is reached.
TEST(Qv4ProgrammedWindow, ListAndProgrammingOfEveryLogger) {
    legacy_sim::LegacyDevice a, b;
    auto stateA = legacy_sim::loadQv4Logger(a, "QV400001", legacy_sim::qv4SampleMenus());
    legacy_sim::loadQv4Logger(b, "QV400002", legacy_sim::qv4SampleMenus());
    auto ftdi = std::make_shared<legacy_sim::FakeFtdi>();
    ftdi->add({"VALMOR USB CONVERTER 1.0", "FTC1", &a});
    ftdi->add({"VALMOR IR ADAPTER 1.1", "FTIR", nullptr});
    ftdi->add({"VALMOR USB CONVERTER 1.0", "FTC2", &b});
    readouttest::FakeReadoutUi ui;
    Tfrm_QV4_ProgrammierteMessungen w(nullptr, &ui);
    w.IrPort1.setFtdiBackend(ftdi);
    // now is fixed at 23:59:30 UTC, so a new one-minute entry runs past midnight.
    w.now = [] { return QDateTime(QDate(2025, 5, 6), QTime(23, 59, 30), Qt::UTC); };

    // a new entry confirmed as it is: one minute, menu 19, the stop on the next day
    ui.dialogAction = [](QDialog& d) {
        static_cast<Tfrm_QV4_EinzelneProgrammierteMessung&>(d).BtnOK->click();
        return d.result();
    };
    w.BitBtn3->click();
    ASSERT_EQ(w.ProgrMessungen.recordCount(), 1);
    auto e = w.entries();
    // The entry starts now and stops one minute later, at 00:00:30 on 7 May.
    EXPECT_EQ(e[0].stop, QDateTime(QDate(2025, 5, 7), QTime(0, 0, 30), Qt::UTC));
    EXPECT_EQ(e[0].menu, 19);
    EXPECT_EQ(qvlogger::qv4DurationMinutes(e[0]), 1);

    // a stop equal to the start is refused and the new entry discarded
    ui.dialogAction = [](QDialog& d) {
        auto& m = static_cast<Tfrm_QV4_EinzelneProgrammierteMessung&>(d);
        m.EditStopDatum->setDate(m.EditStartDatum->date());
        m.EditStopZeit->setTime(m.EditStartZeit->time());
        m.BtnOK->click();
        return d.result();
    };
    // The refused dialog leaves the list at one entry.
    w.BitBtn3->click();
    EXPECT_EQ(ui.messages, QStringList{"Stoppzeit kleiner oder gleich Startzeit!"});
    EXPECT_EQ(w.ProgrMessungen.recordCount(), 1);

    // an edited entry: 08:00 to 09:30
    ui.dialogAction = [](QDialog& d) {
        auto& m = static_cast<Tfrm_QV4_EinzelneProgrammierteMessung&>(d);
        m.EditStartDatum->setDate(QDate(2025, 5, 8));
        m.EditStartZeit->setTime(QTime(8, 0));
        m.EditStopDatum->setDate(QDate(2025, 5, 8));
        m.EditStopZeit->setTime(QTime(9, 30));
        m.BtnOK->click();
        return d.result();
    };
    // A double click on the first row edits that entry instead of adding a new one.
    w.DBGrid1->doubleClicked(w.DBGrid1->model()->index(0, 0));

    ui.messages.clear();
    w.BitBtn2->click();
    // Only the two converters with a logger behind them are programmed, named in the order the
    // adapters were added.
    EXPECT_EQ(ui.messages, QStringList{"Logger programmiert: QV400001,QV400002"});
    for (legacy_sim::LegacyDevice* d : {&a, &b}) {
        std::string bank;
        // Reads 26 bytes from 55376 in EEPROM bank 128: after three leading bytes come the start
        // time and date, each ending in a zero byte, then 0x13 for menu 19 and 0x5A for the 90
        // minutes from 08:00 to 09:30, as qv4EntryBytes lays them out.
        for (std::uint32_t x = 55376; x < 55379 + 23; ++x)
            bank += static_cast<char>(d->eeprom(128, static_cast<std::uint16_t>(x)));
        EXPECT_EQ(bank, std::string("\x01\x01\x00"
                                    "08:00:00\0"
                                    "08.05.25\0\x13\x5A\x00\x00\x01",
                                    26));
    }
    // Only the first logger's reset counter is checked, and it shows one soft reset after
    // programming.
    EXPECT_EQ(stateA->softResets, 1);
    EXPECT_TRUE(w.BitBtn2->isEnabled());

    // the 51st entry is refused
    ui.dialogAction = [](QDialog& d) {
        static_cast<Tfrm_QV4_EinzelneProgrammierteMessung&>(d).BtnOK->click();
        return d.result();
    };
    // 49 more entries bring the list to 50.
    for (int i = 1; i < 50; ++i)
        w.BitBtn3->click();
    ASSERT_EQ(w.ProgrMessungen.recordCount(), 50);
    ui.messages.clear();
    // The dialog count starts from zero so the check below proves that the 51st click opened no
    // dialog.
    ui.dialogs = 0;
    w.BitBtn3->click();
    EXPECT_EQ(ui.messages, QStringList{"Es können max. 50 Messungen programmiert werden."});
    EXPECT_EQ(ui.dialogs, 0);
}

} // namespace
