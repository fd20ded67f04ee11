// The QV2a/QV3 programming window through its buttons and dialogs, with simulated QV3 behind in-process FTDI
// adapters.
#include "ReadoutTestSupport.h"
#include "Tfrm_QV3_Programmieren.h"
#include "emiSGrid.h"

#include "IniFile.h"
#include "fake_ftdi.h"
#include "qv_loggers.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>

namespace {

// Registers the shared widget application environment for the whole test binary; gtest owns it,
// and the variable exists so the registration runs during static initialisation.
[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

// Each test gets one simulated QV3 with serial QV3A0001 and battery value 8 behind a fake FTDI
// adapter, a temporary SET.INI, and the programming window wired to a fake UI that answers its
// dialogs and questions.
class Qv3ProgrammingWindow : public ::testing::Test {
protected:
    Qv3ProgrammingWindow() {
        legacy_sim::QvLogger l;
        l.serial = "QV3A0001";
        l.battery = 8;
        // state holds the simulated logger's command counters, such as memoryClears, which the
        // tests read after programming.
        state = legacy_sim::loadQvLogger(logger, l);
        ftdi->add({"VALMOR QV3 LOGGER", "FTQ1", &logger});
        // The QV2a port names a device that is not there.
        IniFile(dir.filePath("SET.INI")).writeString("QV3", "Port", "/dev/ttyQV2a-absent");
        // The window reads its settings from the INI file written just above, so the port entry
        // has to exist before construction.
        window = std::make_unique<Tfrm_QV3_Programmieren>(dir.filePath("SET.INI"), nullptr, &ui);
        window->IrPort1.setFtdiBackend(ftdi);
        // The periodic timer is stopped and its handler is run once by hand, so the device list is
        // filled once before a test starts and does not change under it.
        window->Timer1->stop();
        window->Timer1Timer();
    }
    // Returns each measurement row as its six cells joined by spaces; the loop starts at 1 because
    // row 0 of the grid is the header.
    QStringList measurementRows() {
        QStringList rows;
        for (int r = 1; r < window->EmiStringGrid_Mess->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 6; ++c)
                cells << window->EmiStringGrid_Mess->cell(c, r);
            rows << cells.join(' ');
        }
        return rows;
    }

    QTemporaryDir dir;
    legacy_sim::LegacyDevice logger;
    std::shared_ptr<legacy_sim::CommandState> state;
    std::shared_ptr<legacy_sim::FakeFtdi> ftdi = std::make_shared<legacy_sim::FakeFtdi>();
    readouttest::FakeReadoutUi ui;
    std::unique_ptr<Tfrm_QV3_Programmieren> window;
};

TEST_F(Qv3ProgrammingWindow, EntriesEstimatesAndProgramming) {
    TEmiStringGrid& devices = *window->EmiStringGrid1;
    // One header row plus the single simulated QV3.
    ASSERT_EQ(devices.rowCount(), 2);
    EXPECT_EQ(devices.cell(0, 1), "VALMOR QV3");
    // The third column shows 0x4F000 in decimal, the same value that the remaining-memory estimate
    // and the slot addresses below are computed from.
    EXPECT_EQ(devices.cell(2, 1), QString::number(0x4F000));
    EXPECT_EQ(devices.cell(3, 1), "08");
    // cellColour is static and picks a colour from the column and text alone: in column 3 the
    // battery text "08" is red and "10" is not, and in column 4 a negative percentage is red.
    EXPECT_EQ(Tfrm_QV3_Programmieren::cellColour(3, devices.cell(3, 1)), QColor(0xFF, 0, 0));
    EXPECT_EQ(Tfrm_QV3_Programmieren::cellColour(3, "10"), std::nullopt);
    EXPECT_EQ(Tfrm_QV3_Programmieren::cellColour(4, QLocale().toString(-0.5)), QColor(0xFF, 0, 0));
    EXPECT_EQ(Tfrm_QV3_Programmieren::cellColour(5, "0"), std::nullopt);
    EXPECT_TRUE(window->Button2->isEnabled());

    // "Neu": a stop date set before the start follows it; a resolution of 3 warns and is taken
    ui.dialogAction = [](QDialog& d) {
        auto& n = static_cast<Tfrm_QV3_NeueMessung&>(d);
        n.Edit2->setDate(QDate(2030, 1, 10));
        EXPECT_EQ(n.Edit4->date(), QDate(2030, 1, 10));
        n.Edit1->setTime(QTime(8, 0));
        n.Edit3->setTime(QTime(8, 30));
        n.Edit6->setValue(3);
        n.BtnOK->click();
        return d.result();
    };
    // BitBtn1 opens the new-measurement dialog through ui.dialogAction; the warning about
    // resolution 3 is the only message, and the entry is still added.
    window->BitBtn1->click();
    EXPECT_EQ(
        ui.messages,
        QStringList{"Eine Auflösung kleiner 5 mbar sollte nur bei Loggern bis 1 Bar verwendet werden."});
    // a weekly pattern before it: listed first
    ui.dialogAction = [](QDialog& d) {
        auto& w = static_cast<TFrm_QV3_Wochenmessung&>(d);
        w.EditStartDatum->setText("06.01.30");
        w.EditStoppDatum->setText("12.01.30");
        w.EditStartzeit->setText("07:00");
        w.EditDauer->setText("10");
        w.EditAnzahl->setText("1");
        w.BtnSetzen->click();
        EXPECT_EQ(d.result(), QDialog::Rejected) << "no day chosen";
        w.Days[1]->setChecked(true); // Monday 7 January 2030
        w.BtnSetzen->click();
        return d.result();
    };
    ui.messages.clear();
    // BitBtn5 opens the weekly dialog; the first Setzen with no day ticked leaves the dialog open
    // with a message, and the second adds one 10-minute entry.
    window->BitBtn5->click();
    EXPECT_EQ(ui.messages, QStringList{"Kein Tag gewählt"});
    // The rows come out in start order, so the weekly entry on 7 January is listed before the one
    // on 10 January; the last column is the resolution.
    EXPECT_EQ(measurementRows(), (QStringList{"07:00:00 07.01.2030 07:10:00 07.01.2030 1 5",
                                              "08:00:00 10.01.2030 08:30:00 10.01.2030 1 3"}));
    // 600 + 1800 samples, two slots
    EXPECT_EQ(devices.cell(4, 1), QLocale().toString(100 - 100.0 / 0x4F000 * (4800 + 200), 'f', 2));

    // a refused stop before start in the dialog keeps it open and adds nothing
    ui.dialogAction = [](QDialog& d) {
        auto& n = static_cast<Tfrm_QV3_NeueMessung&>(d);
        n.Edit1->setTime(QTime(9, 0));
        n.Edit4->setDate(n.Edit2->date());
        n.Edit3->setTime(QTime(8, 0));
        n.BtnOK->click();
        // result() is still 0 after OK because the dialog refused to accept, so the lambda reports
        // Rejected itself.
        EXPECT_EQ(d.result(), 0);
        return QDialog::Rejected;
    };
    ui.messages.clear();
    window->BitBtn1->click();
    EXPECT_EQ(ui.messages, QStringList{"Daten für Messung sind ungültig."});
    EXPECT_EQ(measurementRows().size(), 2);

    // No: nothing is written, and the buttons stay usable
    ui.answers = {false};
    window->BitBtn4->click();
    EXPECT_EQ(state->memoryClears, 0);
    EXPECT_TRUE(window->BitBtn4->isEnabled());
    EXPECT_TRUE(window->BitBtn3->isEnabled());

    ui.answers = {true};
    ui.messages.clear();
    window->BitBtn4->click();
    EXPECT_EQ(ui.messages, QStringList{"Messungen erfolgreich programmiert. Logger:QV3A0001"});
    // Slots sit 100 bytes apart counting down from 0x4F000, with the earliest entry in the top
    // slot; each time or date field is the length byte 8 followed by eight characters.
    EXPECT_EQ(legacy_sim::qvFlatBytes(logger, 0x4F000 - 100, 18), "\x08"
                                                                  "07:00:00\x08"
                                                                  "07.01.30");
    EXPECT_EQ(legacy_sim::qvFlatBytes(logger, 0x4F000 - 200, 18), "\x08"
                                                                  "08:00:00\x08"
                                                                  "10.01.30");
    // Every adapter handle opened for programming is closed again afterwards.
    EXPECT_EQ(ftdi->openHandles(), 0);

    // "Löschen" removes the selected entry
    window->EmiStringGrid_Mess->setCurrentCell(1, 0);
    window->BitBtn2->click();
    EXPECT_EQ(measurementRows(), QStringList{"08:00:00 10.01.2030 08:30:00 10.01.2030 1 3"});
}

TEST_F(Qv3ProgrammingWindow, Qv2aThatDoesNotAnswer) {
    // the configured port does not exist: said, and the button is disabled afterwards
    window->Button2->click();
    EXPECT_EQ(ui.messages, QStringList{"IR-Kommunikationsfehler!"});
    EXPECT_FALSE(window->Button2->isEnabled());
    // The QV3 row found by the timer stays listed after the failure.
    EXPECT_EQ(window->EmiStringGrid1->rowCount(), 2);
    ui.messages.clear();
    ui.answers = {true};
    // With the question answered yes, BitBtn3 also reaches the absent port and gets the same
    // error, but unlike Button2 it stays enabled.
    window->BitBtn3->click();
    EXPECT_EQ(ui.messages, QStringList{"IR-Kommunikationsfehler!"});
    EXPECT_TRUE(window->BitBtn3->isEnabled());
    // The port still cannot be initialised afterwards.
    EXPECT_FALSE(window->IrPort1.Initialisieren());
}

} // namespace
