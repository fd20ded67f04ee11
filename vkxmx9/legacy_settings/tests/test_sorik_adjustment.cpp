// Sensor adjustment of the Sorik: the definitions from the scrambled SENSOR.DAT, the zero and gain cycle
// against a simulated Sorik, the record in table Data and in the adjustment file, and the gain-only mode.
#include "SettingsSimSupport.h"
#include "SorikAdjustment.h"
#include "TFrm_Sorik_Sensorabgleich.h"
#include "sensor_file.h"

#include "tests/DatabaseTestSupport.h"

#include <AppFolders.h>
#include <TfrmDatenModul.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTimer>

#include <cstring>

namespace {

// Registers the WidgetApp environment during static initialisation. kApp exists only to make that
// call happen.
[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

using legacy_sim::Family;
using namespace settingstest;
using namespace sorikadjust;

// INI text, scrambled before it is written to SENSOR.DAT. The escaped \n in ZEROINFO becomes a
// real line break in zeroInfo. KANAL=9 is the channel that device() sets, and KONFBYTE=9 is the
// mask that fitted() tests.
const char* const kDefinitions =
    "[CH4 UEG]\r\n"
    "KANAL=9\r\nZERO=0\r\nGAIN=50\r\n"
    "ZEROMIN=100\r\nZEROMAX=300\r\nGAINMIN=1000\r\nGAINMAX=3000\r\n"
    "KONFBYTE=9\r\nHEIZ=5\r\nFLOW=150\r\nPWR=7\r\n"
    "ZEROINFO=Frischluft\\nanlegen\r\nGAININFO=Prüfgas anlegen\r\n"
    "ZEROERROR=Nullpunkt ausserhalb\r\nGAINERROR=Gain ausserhalb\r\nEINHEIT=% UEG\r\n"
    "[NURGAIN]\r\nNURGAIN=1\r\nNURGAINMIN=50\r\nNURGAINMAX=150\r\n"
    "SLAVE_ADRESSE_GAIN=0\r\nADRESSE_GAIN=300\r\n";

class SorikAdjustmentTest : public ::testing::Test {
protected:
    // Needs a working database connection and the Sorik as the current device type. It also writes
    // the scrambled definitions where sensorFilePath points.
    void SetUp() override {
        dm = std::make_unique<TfrmDatenModul>(&dbui);
        dm->DataModuleCreate();
        ASSERT_TRUE(dm->DBConnection_ok);
        dm->Geraet->AktGeraeteTyp = &dm->Geraet->Vkx_Sorik;
        QFile f(QDir(root.settings()).filePath("SENSOR.DAT"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const std::string scrambled = sensorfile::scramble(QByteArray(kDefinitions).toStdString());
        f.write(scrambled.data(), qint64(scrambled.size()));
    }
    // Sets the AD value and the measured value of channel 9 inside withDevice, which the sensor
    // cycle then reads on its next tick.
    void device(int ad, float value) {
        sim.withDevice([&](auto&) {
            sim.state->adValues[9] = std::uint16_t(ad);
            sim.state->measuredValues[9] = value;
        });
    }
    int commands(std::uint8_t command) { return sim.requests(command); }

    dbtest::SettingsRoot root;
    dbtest::FakeUi dbui;
    std::unique_ptr<TfrmDatenModul> dm;
    // The configuration byte 0x0B at EEPROM address 68 contains every bit of mask 9, so the CH4
    // UEG sensor counts as fitted.
    SimDevice sim{[](legacy_sim::LegacyDevice& d) {
        legacy_sim::loadFamily(d, Family::Sorik);
        d.eeprom(0, 68) = 0x0B;
    }};
};

TEST_F(SorikAdjustmentTest, DefinitionsFromTheScrambledFile) {
    EXPECT_EQ(sensorFilePath(), QDir(root.settings()).filePath("SENSOR.DAT"));
    EXPECT_EQ(sensorNames(), (QStringList{"CH4 UEG", "NURGAIN"}));
    const auto ini = loadSensorFile(sensorFilePath());
    ASSERT_TRUE(ini);
    // The section is found even though the name is given in lower case.
    const SensorDefinition d = readDefinition(*ini, "ch4 ueg");
    EXPECT_EQ(d.zeroInfo, "Frischluft\nanlegen");
    EXPECT_EQ(d.configMask, 9);
    EXPECT_EQ(d.settings[0], 5);
    EXPECT_EQ(d.settings[8], 150);
    // The NURGAIN section has no FLOW entry, so settings[8] takes the default 200.
    EXPECT_EQ(readDefinition(*ini, "NURGAIN").settings[8], 200); // FLOW's default
    // No plain copy of the definitions is left anywhere in the settings folder.
    EXPECT_FALSE(QDir(root.settings()).entryList(QDir::Files).contains("SENSOR.INI", Qt::CaseInsensitive));
    // A file beyond the size sensor definitions have is not read.
    const QString large = QDir(root.settings()).filePath("LARGE.DAT");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const std::string scrambled = sensorfile::scramble(
            QByteArray(kDefinitions).toStdString() + std::string(sensorfile::kMaxFileBytes, ';'));
        f.write(scrambled.data(), qint64(scrambled.size()));
    }
    // A file larger than sensorfile::kMaxFileBytes is refused as a whole.
    EXPECT_FALSE(loadSensorFile(large));

    // 0x0B & 0x09 is 0x09, so the sensor is fitted. 0x03 & 0x09 is only 0x01, so it is not.
    EXPECT_TRUE(fitted(0x0B, 0x09));
    EXPECT_FALSE(fitted(0x03, 0x09));
    // inside excludes both bounds, so 100 and 300 are outside a window of 100 to 300, and an empty
    // window 0 to 0 holds nothing.
    EXPECT_FALSE(inside(100, 100, 300));
    EXPECT_FALSE(inside(300, 100, 300));
    EXPECT_TRUE(inside(101, 100, 300));
    EXPECT_FALSE(inside(0, 0, 0));
    // 1.234 becomes 123 percent, and 125 percent becomes the factor 1.25.
    EXPECT_EQ(gainPercent(1.234f), 123);
    EXPECT_FLOAT_EQ(gainFactor(125), 1.25f);
}

TEST_F(SorikAdjustmentTest, ZeroGainAndSave) {
    TFrm_Sorik_Sensorabgleich w(sim.port, sim.host, sim.ui, *dm, "CH4 UEG");
    w.adjustmentFolder = root.settings();
    w.FormShow();
    EXPECT_EQ(sim.ui.messages, QStringList());
    EXPECT_EQ(w.Memo1->toPlainText(), "Frischluft\nanlegen");
    EXPECT_EQ(w.LabelEinheit->text(), "% UEG");
    const std::string settings = sim.withDevice([&](auto&) { return sim.state->sorikSettings; });
    // Byte 0 is HEIZ 5, byte 8 is FLOW 150 (0x96) and byte 9 is PWR 7. The bytes in between are
    // zero.
    EXPECT_EQ(settings, std::string("\x05\0\0\0\0\0\0\0\x96\x07", 10));
    EXPECT_TRUE(w.Timer1->isActive());
    EXPECT_TRUE(w.ButtonZero->isEnabled());
    EXPECT_FALSE(w.ButtonGain->isEnabled());

    // An AD value on the edge of the zero window: the section's message, nothing sent.
    device(300, 0.5f);
    w.ButtonZero->click();
    w.Timer1Timer();
    EXPECT_EQ(sim.ui.messages, QStringList{"Nullpunkt ausserhalb"});
    EXPECT_EQ(commands(11), 0);
    EXPECT_EQ(w.EditSerNr->text(), "20S001");
    EXPECT_EQ(w.EditMesswert->text(), "0.50");

    // 200 lies inside 100 to 300, so the zero command 11 is sent once.
    device(200, 0.04f);
    w.ButtonZero->click();
    w.Timer1Timer();
    EXPECT_EQ(commands(11), 1);
    EXPECT_FALSE(w.ButtonZero->isEnabled());
    EXPECT_TRUE(w.ButtonGain->isEnabled());
    EXPECT_EQ(w.EditNA->text(), "0.04");
    EXPECT_TRUE(w.CheckBox1->isChecked());
    EXPECT_EQ(w.Memo1->toPlainText(), "Prüfgas anlegen");
    EXPECT_EQ(w.LabelStatus->text(), "Lesen OK");

    // The zero window does not let a gain through.
    w.ButtonGain->click();
    w.Timer1Timer();
    EXPECT_EQ(sim.ui.messages.last(), "Gain ausserhalb");
    EXPECT_EQ(commands(12), 0);

    device(2000, 48.5f);
    w.ButtonGain->click();
    w.Timer1Timer();
    EXPECT_EQ(commands(12), 1);
    // The gain sent is GAIN=50 from the definition.
    EXPECT_FLOAT_EQ(sim.withDevice([&](auto&) { return sim.state->gains[9]; }), 50.0f);
    EXPECT_TRUE(w.ButtonSave->isEnabled());
    EXPECT_TRUE(w.ButtonZero->isEnabled());
    EXPECT_EQ(w.EditMA->text(), "48.50");

    w.ButtonSave->click();
    w.Timer1Timer();
    EXPECT_EQ(sim.withDevice([&](auto&) { return sim.state->adjustmentsStored[9]; }), 1);
    EXPECT_FALSE(w.ButtonSave->isEnabled());
    EXPECT_TRUE(w.Memo1->toPlainText().endsWith("\nDaten gespeichert"));
    // NP_Soll is ZERO=0 and MW_Soll is GAIN=50. Result3 stays null.
    QSqlQuery q(dm->UniConnection1());
    ASSERT_TRUE(q.exec("SELECT SerialNo, MenuName, ResultName1, Result1, ResultName2, Result2, ResultName3, "
                       "ResultName4, Result4, ResultName5, Result5, ResultName6, Result3, Type FROM Data"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "20S001");
    EXPECT_EQ(q.value(1).toString(), "JustageCH4 UEG");
    EXPECT_EQ(q.value(2).toString(), "NP_Soll");
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 0.0);
    EXPECT_EQ(q.value(4).toString(), "NP_Anzeige");
    EXPECT_DOUBLE_EQ(q.value(5).toDouble(), 0.04);
    EXPECT_EQ(q.value(6).toString(), "JustiertJA");
    EXPECT_EQ(q.value(7).toString(), "MW_Soll");
    EXPECT_DOUBLE_EQ(q.value(8).toDouble(), 50.0);
    EXPECT_EQ(q.value(9).toString(), "MW_Anzeige");
    EXPECT_DOUBLE_EQ(q.value(10).toDouble(), 48.5);
    EXPECT_EQ(q.value(11).toString(), "JustiertJA");
    EXPECT_TRUE(q.value(12).isNull());
    EXPECT_FALSE(q.next());

    // The adjustment file: a header when new, one line per save.
    w.ButtonSaveToFile->click();
    w.ButtonSaveToFile->click();
    QFile csv(QDir(root.settings()).filePath("20S001.CSV"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
    // Two saves give the header plus two data lines, and the file is named after the device
    // serial.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Seriennummer;Datum;Zeit;Sensor;NP_Soll;NP_Anzeige;NP_Justiert;MW_Soll;MW_Anzeige;"
                        "MW_Justiert");
    const QStringList f = lines[1].split(';');
    ASSERT_EQ(f.size(), 10);
    EXPECT_EQ(f[0], "20S001");
    // mid(3) skips the serial, the date and the time.
    EXPECT_EQ(f.mid(3), (QStringList{"CH4 UEG", "0", "0.04", "JA", "50", "48.50", "JA"}));

    // Closing switches heating and flow off first; a device that refuses it lets the user decide.
    w.show();
    // The device goes silent, and the attempts are cut to 200 ms each to keep the failure short.
    sim.silenceAfter(3, 0);
    sim.port.set_max_Zeit_Pro_Versuch(200);
    // The click alone does not close the window. The next tick tries to switch the sensor off.
    w.BitBtn1->click();
    EXPECT_TRUE(w.isVisible());
    w.Timer1Timer();
    ASSERT_EQ(sim.ui.questions.size(), 1);
    EXPECT_TRUE(sim.ui.questions[0].startsWith("Konnte Sensoren nicht abschalten!"));
    EXPECT_TRUE(w.isVisible());
    // With a yes queued, the second close attempt gives up on switching off, and the window
    // closes.
    sim.ui.answers.push_back(true);
    w.BitBtn1->click();
    w.Timer1Timer();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.Timer1->isActive());
}

TEST_F(SorikAdjustmentTest, SwitchedOffOnClose) {
    TFrm_Sorik_Sensorabgleich w(sim.port, sim.host, sim.ui, *dm, "CH4 UEG");
    w.show();
    w.FormShow();
    w.BitBtn1->click();
    EXPECT_TRUE(w.isVisible());
    w.Timer1Timer();
    EXPECT_FALSE(w.isVisible());
    // Closing zeroes every setting except the last byte, PWR 7.
    EXPECT_EQ(sim.withDevice([&](auto&) { return sim.state->sorikSettings; }),
              std::string("\0\0\0\0\0\0\0\0\0\x07", 10));
}

TEST_F(SorikAdjustmentTest, SensorNotFittedAndLostDevice) {
    // 0x03 lacks bit 8 of mask 9, so the sensor is not fitted and command 3 is never sent.
    sim.withDevice([](legacy_sim::LegacyDevice& d) { d.eeprom(0, 68) = 0x03; });
    TFrm_Sorik_Sensorabgleich w(sim.port, sim.host, sim.ui, *dm, "CH4 UEG");
    w.FormShow();
    EXPECT_EQ(w.EditSensor->text(), "Sensor CH4 UEG Ncht vorhanden");
    EXPECT_EQ(w.LabelStatus->text(), "Fehler beim Lesen!");
    EXPECT_EQ(commands(3), 0);
    w.Timer1Timer();
    EXPECT_TRUE(w.KeinSensor);
    // Fitting the sensor later lets the cycle go on.
    sim.withDevice([](legacy_sim::LegacyDevice& d) { d.eeprom(0, 68) = 0x09; });
    w.Timer1Timer();
    EXPECT_FALSE(w.KeinSensor);
    EXPECT_EQ(w.EditSensor->text(), "CH4 UEG");

    // A device that stops answering is reported once, not on every tick.
    sim.port.set_max_Zeit_Pro_Versuch(200);
    // Three ticks against a silent device still give only one message.
    sim.silenceAfter(2, 0);
    w.Timer1Timer();
    w.Timer1Timer();
    w.Timer1Timer();
    ASSERT_EQ(sim.ui.messages.size(), 1);
    EXPECT_TRUE(sim.ui.messages[0].startsWith("IR-Kommunikationsfehler!"));
    EXPECT_EQ(w.LabelStatus->text(), "Fehler beim Lesen!");
}

TEST_F(SorikAdjustmentTest, GainOnly) {
    sim.withDevice([](legacy_sim::LegacyDevice& d) {
        // Stores the float 1.234 little-endian at EEPROM 300 to 303, the ADRESSE_GAIN of the
        // NURGAIN section.
        const float f = 1.234f;
        std::uint32_t bits;
        std::memcpy(&bits, &f, 4);
        for (int k = 0; k < 4; ++k)
            d.eeprom(0, std::uint16_t(300 + k)) = std::uint8_t(bits >> (8 * k));
    });
    TFrm_Sorik_Sensorabgleich w(sim.port, sim.host, sim.ui, *dm, "NURGAIN");
    w.FormShow();
    // The spin box shows gainPercent(1.234) = 123, and its minimum is NURGAINMIN 50.
    EXPECT_EQ(w.EditNURGAIN->value(), 123);
    EXPECT_EQ(w.EditNURGAIN->minimum(), 50);
    EXPECT_FALSE(w.ButtonZero->isEnabled());
    // Gain-only mode runs no timer cycle and offers no zero step.
    EXPECT_FALSE(w.Timer1->isActive());
    w.EditNURGAIN->setValue(125);
    w.ButtonSaveGain->click();
    EXPECT_EQ(sim.ui.messages, QStringList{"gespeichert"});
    const Bank e = sim.eeprom(0, 300, 304);
    std::uint32_t bits = 0;
    // Rebuilds the word from the highest address down, which reads the four bytes as
    // little-endian.
    for (int k = 3; k >= 0; --k)
        bits = bits << 8 | std::uint32_t(e.at(300 + k));
    float stored;
    std::memcpy(&stored, &bits, 4);
    EXPECT_FLOAT_EQ(stored, 1.25f);
    w.show();
    // With no timer cycle running, the click closes the window at once.
    w.BitBtn1->click();
    EXPECT_FALSE(w.isVisible());
}

} // namespace
