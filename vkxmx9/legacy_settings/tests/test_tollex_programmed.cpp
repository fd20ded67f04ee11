// Programmed measurements of both Tollex generations: entries, order and removal, and the window against the
// simulated devices.
#include "SettingsSimSupport.h"
#include "Tfrm_Tollex_ProgrammierteMessungen.h"
#include "TollexProgrammed.h"

#include <QComboBox>
#include <QDateEdit>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTimeEdit>

namespace {

[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

using legacy_sim::Family;
using namespace settingstest;
using namespace tollexprog;

TProgrMessungEintrag entry(const char* time, const char* date, int menu) {
    return {time, date, std::uint8_t(menu), true};
}

TEST(TollexProgrammedCodec, OrderRemovalAndLines) {
    // The list shows dates in the program's form with the whole year (German here).
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ProgrammedMeasurements list;
    list.Geraetetyp = 1;
    list.names = {"Hausanschluss", "Hauptleitung"};
    list.entries[0] = entry("08:00:00", "02.01.27", 1);
    list.entries[1] = entry("07:00:00", "02.01.27", 2);
    list.entries[2] = entry("08:00:00", "02.01.27", 2); // same start as entry 0: stays behind it
    list.entries[3] = entry("23:59:59", "31.12.26", 1);
    ASSERT_TRUE(sortByStart(list));
    EXPECT_EQ(list.entries[0].date, "31.12.26");
    EXPECT_EQ(list.entries[1].time, "07:00:00");
    EXPECT_EQ(list.entries[2].menu, 1);
    EXPECT_EQ(list.entries[3].menu, 2);
    EXPECT_FALSE(list.entries[4].used);
    EXPECT_EQ(listLine(list, 0), "00 31.12.2026  23:59:59  Hausanschluss");

    // Removing position 3 of 5 moves 4 and 5 forward; the last place is free.
    list.entries[4] = entry("09:00:00", "03.01.27", 2);
    remove(list, 2);
    EXPECT_EQ(list.count(), 4);
    EXPECT_EQ(list.entries[2].time, "08:00:00");
    EXPECT_EQ(list.entries[2].menu, 2);
    EXPECT_EQ(list.entries[3].time, "09:00:00");
    EXPECT_FALSE(list.entries[14].used);

    // Dates are read from their numbers; a text that is no date stops the sort and changes nothing.
    EXPECT_EQ(entry("12:30:00", "29.02.28", 1).start(),
              QDateTime(QDate(2028, 2, 29), QTime(12, 30), Qt::UTC));
    EXPECT_FALSE(entry("12:30:00", "29.02.27", 1).start().isValid());
    list.entries[1].date = "xx.01.27";
    const auto before = list.entries;
    EXPECT_FALSE(sortByStart(list));
    EXPECT_EQ(list.entries[0].date, before[0].date);

    // Generation 2 numbers by slot; a number without a name lists no name.
    list.Geraetetyp = 2;
    list.names = {"slot 0", "slot 1"};
    EXPECT_EQ(menuName(list, 1), "slot 1");
    EXPECT_EQ(menuName(list, 7), "");
}

class ProgrammedWindow : public ::testing::Test {
protected:
    // The dialog answers with this date, time and menu position, or cancels.
    void answer(QDate date, QTime time, int menuPosition) {
        sim->ui.dialogAction = [=](QDialog& d) {
            auto& p = static_cast<Tfrm_Tollex_EinzelneProgrammierteMessung&>(d);
            p.DateTimePicker1->setDate(date);
            p.DateTimePicker2->setTime(time);
            p.ComboBox1->setCurrentIndex(menuPosition);
            return int(QDialog::Accepted);
        };
    }
    void start(Family family) {
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        sim = std::make_unique<SimTollex>(family);
        w = std::make_unique<Tfrm_Tollex_ProgrammierteMessungen>(sim->port, sim->host, sim->ui);
        w->BitBtn1Click();
        ASSERT_EQ(sim->ui.messages, QStringList());
    }
    QStringList lines() const {
        QStringList out;
        for (int i = 0; i < w->ListBox1->count(); ++i)
            out << w->ListBox1->item(i)->text();
        return out;
    }
    std::unique_ptr<SimTollex> sim;
    std::unique_ptr<Tfrm_Tollex_ProgrammierteMessungen> w;
};

TEST_F(ProgrammedWindow, FirstGenerationReadAddSortWrite) {
    start(Family::Tollex1);
    EXPECT_EQ(lines(),
              (QStringList{"00 24.12.2026  08:30:00  Dichtheit", "01 23.12.2026  07:00:00  Hausanschluss"}));

    // A new entry for the first menu, earlier than both: sorted to the front.
    answer(QDate(2026, 12, 20), QTime(6, 5, 4), 0);
    w->BitBtn3Click();
    EXPECT_EQ(lines(),
              (QStringList{"00 20.12.2026  06:05:04  Hausanschluss", "01 23.12.2026  07:00:00  Hausanschluss",
                           "02 24.12.2026  08:30:00  Dichtheit"}));
    // Cancelling the dialog of "Neu" leaves no "New" line.
    sim->ui.dialogAction = {};
    w->BitBtn3Click();
    EXPECT_EQ(lines().size(), 3);

    const Bank before = sim->eeprom(0, 3100, 3480);
    w->BitBtn2Click();
    EXPECT_EQ(sim->ui.messages, QStringList{"Messung(en) programmiert"});
    const Bank after = sim->eeprom(0, 3100, 3480);
    EXPECT_EQ(after.at(3100), 3);
    EXPECT_EQ(after.at(3101), 0);
    std::string first;
    for (int a = 3102; a < 3121; ++a)
        first.push_back(char(after.at(a)));
    EXPECT_EQ(first, std::string("\x08"
                                 "06:05:04"
                                 "\x08"
                                 "20.12.26"
                                 "\x01"));
    // Only the count and the three entries' 19 bytes are written.
    for (int a : changed(before, after))
        EXPECT_TRUE(a == 3100 || (a >= 3102 && (a - 3102) % 25 < 19 && a < 3102 + 3 * 25)) << a;

    // Read back in a new window.
    Tfrm_Tollex_ProgrammierteMessungen again(sim->port, sim->host, sim->ui);
    again.BitBtn1Click();
    EXPECT_EQ(again.ListBox1->item(0)->text(), "00 20.12.2026  06:05:04  Hausanschluss");

    // Delete position 1 after the question.
    w->ListBox1->setCurrentRow(1);
    sim->ui.answers = {true};
    w->BitBtn4Click();
    EXPECT_EQ(sim->ui.questions.last(), "Wirklich löschen?");
    EXPECT_EQ(lines().size(), 2);
}

TEST_F(ProgrammedWindow, FifteenEntriesAtMost) {
    start(Family::Tollex1);
    for (int i = 2; i < kEntries; ++i) {
        answer(QDate(2027, 1, i), QTime(12, 0), 2);
        w->BitBtn3Click();
    }
    EXPECT_EQ(lines().size(), 15);
    w->BitBtn3Click();
    EXPECT_EQ(sim->ui.messages.last(), "Es können max. 15 Messungen programmiert werden.");
    EXPECT_EQ(lines().size(), 15);
}

TEST_F(ProgrammedWindow, SecondGenerationAndTheOtherGenerationsList) {
    start(Family::Tollex2);
    EXPECT_EQ(lines(), QStringList{"00 31.12.2026  10:15:00  Hausanschluss"});
    // The dialog lists the 52 slot names; the chosen position is the slot.
    sim->ui.dialogAction = [](QDialog& d) {
        auto& p = static_cast<Tfrm_Tollex_EinzelneProgrammierteMessung&>(d);
        EXPECT_EQ(p.ComboBox1->count(), 52);
        p.DateTimePicker1->setDate(QDate(2027, 1, 1));
        p.DateTimePicker2->setTime(QTime(0, 0, 1));
        p.ComboBox1->setCurrentIndex(11);
        return int(QDialog::Accepted);
    };
    w->BitBtn3Click();
    w->BitBtn2Click();
    EXPECT_EQ(sim->ui.messages, QStringList{"Messung(en) programmiert"});
    const Bank after = sim->eeprom(128, 27648, 28160);
    EXPECT_EQ(after.at(28159), 2);
    EXPECT_EQ(after.at(27648), 1);
    std::string second;
    for (int a = 27669; a < 27669 + 19; ++a)
        second.push_back(char(after.at(a)));
    EXPECT_EQ(second, std::string("00:00:01\0"
                                  "01.01.27\0"
                                  "\x0B",
                                  19));
    EXPECT_EQ(sim->withDevice([&](auto&) { return sim->state->softResets; }), 1);
    EXPECT_FALSE(sim->withDevice([&](auto&) { return sim->state->clock; }).empty());

    // A count of 16 or more reads no entries.
    sim->withDevice([](legacy_sim::LegacyDevice& d) { d.eeprom(128, 28159) = 16; });
    w->BitBtn1Click();
    EXPECT_TRUE(lines().isEmpty());

    // A list read from a generation-1 device is not written into this one.
    SimTollex gen1(Family::Tollex1);
    Tfrm_Tollex_ProgrammierteMessungen other(gen1.port, gen1.host, gen1.ui);
    other.BitBtn1Click();
    const auto list = other.ProgrMessungen;
    w->ProgrMessungen = list;
    sim->ui.messages.clear();
    const int writes = sim->requests(1);
    w->BitBtn2Click();
    EXPECT_EQ(sim->ui.messages,
              QStringList{"Die Liste wurde aus einem anderen Gerätetyp gelesen und wird nicht geschrieben."});
    EXPECT_EQ(sim->requests(1), writes);
}

TEST_F(ProgrammedWindow, FailedWriteIsNoSuccess) {
    start(Family::Tollex1);
    sim->silenceWritesAfter(1, 5);
    w->BitBtn2Click();
    ASSERT_EQ(sim->ui.messages.size(), 1);
    EXPECT_TRUE(sim->ui.messages[0].startsWith("Achtung! Das Gerät wurde nur teilweise beschrieben."));
}

} // namespace
