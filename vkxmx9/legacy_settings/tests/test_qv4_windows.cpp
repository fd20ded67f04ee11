// The QV4 windows through their buttons, with simulated QV4 behind in-process USB converters.
#include "ReadoutTestSupport.h"
#include "Tfrm_QV4_Menu.h"

#include "DBControls.h"
#include "fake_ftdi.h"
#include "qv_loggers.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTableView>

namespace {

[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

std::vector<legacy_sim::Qv4SimMenu> simMenus() {
    std::vector<legacy_sim::Qv4SimMenu> menus(26);
    for (std::size_t i = 0; i < menus.size(); ++i) {
        auto& m = menus[i];
        m.number = static_cast<std::uint8_t>(i + 1);
        m.names = {legacy_sim::qv4SimName("Menue " + std::to_string(i + 1)), legacy_sim::qv4SimName("Menu"),
                   legacy_sim::qv4SimName("Menu")};
        m.shortNames = {"M1", "MX", "MY"};
        m.permission = i < 3 ? static_cast<std::uint8_t>(i + 1) : 0; // menus 1..3 editable
        m.interval = 10;
    }
    return menus;
}

std::string ram(legacy_sim::LegacyDevice& d, std::uint32_t from, std::uint32_t to) {
    std::string s;
    for (std::uint32_t a = from; a < to; ++a)
        s += static_cast<char>(d.ram(0, static_cast<std::uint16_t>(a)));
    return s;
}

TEST(Qv4MenuWindow, ReadEditWrite) {
    legacy_sim::LegacyDevice logger;
    auto state = legacy_sim::loadQv4Logger(logger, "QV400001", simMenus());
    auto ftdi = std::make_shared<legacy_sim::FakeFtdi>();
    ftdi->add({"VALMOR USB CONVERTER 1.0", "FTC1", &logger});
    readouttest::FakeReadoutUi ui;
    Tfrm_QV4_Menu w(nullptr, &ui);
    w.IrPort1.setFtdiBackend(ftdi);

    w.Button1->click();
    EXPECT_EQ(ui.messages, QStringList{"Auslesen beendet!"});
    const QAbstractItemModel* grid = w.DBGrid1->model();
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->index(2, 1).data().toString(), "Menue 3");
    EXPECT_EQ(grid->headerData(1, Qt::Horizontal).toString(), "Bezeichnung 1");
    EXPECT_TRUE(w.Button1->isEnabled() && w.Button2->isEnabled());

    // the presets are editable for permission 3 only
    for (int row : {0, 1, 2}) {
        w.DBGrid1->clicked(grid->index(row, 1));
        EXPECT_EQ(w.GroupMessungsvorgaben->isVisibleTo(&w), row == 2) << row;
    }

    w.DBGrid1->clicked(grid->index(1, 1));
    w.EditBezeichnung[0]->setText("Leck");
    w.EditKuerzel[1]->setText("L");
    const std::string before = ram(logger, 4096, 54296 + 40 * 27);
    ui.answers = {true};
    ui.messages.clear();
    w.Button2->click();
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.messages, QStringList{"Schreibvorgang abgeschlossen."});
    EXPECT_EQ(ui.questions, QStringList{"Achtung! Alle Messungen im Speicher werden gelöscht."});
    std::string expected = before;
    expected.replace(4096 + 27 * 2 + 2 - 4096, 21, "Leck\n" + std::string(16, ' '));
    expected.replace(20480 + 27 * 2 + 24 - 4096, 2, "L ");
    EXPECT_EQ(ram(logger, 4096, 54296 + 40 * 27), expected);
    EXPECT_EQ(state->memoryClears, 1);
    EXPECT_EQ(state->softResets, 1);

    // No: nothing written, the buttons usable
    ui.answers = {false};
    w.Button2->click();
    EXPECT_EQ(state->memoryClears, 1);
    EXPECT_TRUE(w.Button2->isEnabled());
}

} // namespace
