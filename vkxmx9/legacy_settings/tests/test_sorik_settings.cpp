// Alarm thresholds and head lines of the Sorik: the threshold file, the bit-gated reads and writes, and the
// head-line character set, against a simulated Sorik.
#include "SettingsSimSupport.h"
#include "qv_loggers.h"
#include "SorikSettings.h"
#include "Tfrm_Sorik_Alarmschwellen.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

namespace {

// Registers the widget application environment with the test runner during static initialization,
// so the windows below can be built; the pointer is kept only so that the call runs.
[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

using legacy_sim::Family;
using namespace settingstest;
using namespace soriksettings;

// The file is the tag "001" followed by five 16-bit little-endian values, so 3 + 5 × 2 = 13 bytes.
// For example, 19 becomes 13 00 and -5 becomes FB FF.
TEST(SorikThresholdFile, ExactlyThirteenBytes) {
    const Thresholds t{19, 23, 10, -5, 20};
    const std::string f = thresholdFile(t);
    EXPECT_EQ(f, std::string("001\x13\x00\x17\x00\x0A\x00\xFB\xFF\x14\x00", 13));
    EXPECT_EQ(parseThresholdFile(f), t);
    // Parsing refuses a different tag and a file one byte short, so only the exact tag and the
    // exact length are accepted.
    EXPECT_FALSE(parseThresholdFile("002" + f.substr(3)));
    EXPECT_FALSE(parseThresholdFile(f.substr(0, 12)));
    // A Tollex menu file with the same tag is larger.
    EXPECT_FALSE(parseThresholdFile("001" + std::string(720, '\0')));
}

// The letters ö and ß each map to one device byte, so "Größe" becomes five bytes and reads back as
// the same text.
TEST(SorikHeadLines, CharacterSet) {
    EXPECT_EQ(textToDeviceLine(QStringLiteral("Größe")), std::string("Gr\x94\xE1"
                                                                     "e"));
    // A character outside the set makes the conversion fail, and that character is reported
    // through the optional out-parameter.
    QChar refused;
    EXPECT_FALSE(textToDeviceLine(QStringLiteral("a_b"), &refused));
    EXPECT_EQ(refused, QChar('_'));
    EXPECT_EQ(deviceLineToText(std::string("Gr\x94\xE1"
                                           "e")),
              QStringLiteral("Größe"));
    // A device byte outside the set makes the reverse conversion fail too.
    EXPECT_FALSE(deviceLineToText("a\xB0"));
}

// Simulated Sorik: bank 0 holds the fitted-sensor bits at address 68 and the device kind at
// kKindAddress. It also holds the five thresholds, each as a low byte followed by a zero high
// byte.
struct SimSorik : SimDevice {
    explicit SimSorik(std::uint8_t sensors, char kind = 'p') : SimDevice(Family::Sorik) {
        withDevice([&](legacy_sim::LegacyDevice& d) {
            d.eeprom(0, 68) = sensors;
            d.eeprom(kKindBank, kKindAddress) = std::uint8_t(kind);
            // Index k matches thresholdInfo(k). The tests read 18 and 22 back as the oxygen limits
            // and 30 as the toxic one.
            const std::int16_t values[] = {18, 22, 10, 30, 5};
            for (int k = 0; k < kThresholds; ++k) {
                d.eeprom(0, thresholdInfo(k).address) = std::uint8_t(values[k]);
                d.eeprom(0, std::uint16_t(thresholdInfo(k).address + 1)) = 0;
            }
        });
    }
};

// With sensor bits 0x10, only the two oxygen edits are enabled. Writing stays off until a read has
// succeeded.
TEST(SorikThresholdWindow, OnlyTheFittedSensors) {
    SimSorik sim(0x10);
    Tfrm_Sorik_Alarmschwellen w(sim.port, sim.host, sim.ui);
    EXPECT_FALSE(w.BitBtn2->isEnabled());
    w.BitBtn1->click();
    const QString read = QStringLiteral("Alarmschwellen aus dem Gerät gelesen.");
    EXPECT_EQ(sim.ui.messages, QStringList{read});
    EXPECT_EQ(w.LMDSpinEdit[O2Lower]->value(), 18);
    EXPECT_EQ(w.LMDSpinEdit[O2Upper]->value(), 22);
    for (int k : {Combustible, Toxic, Semiconductor})
        EXPECT_FALSE(w.LMDSpinEdit[k]->isEnabled()) << k;
    EXPECT_TRUE(w.BitBtn2->isEnabled());
    w.LMDSpinEdit[O2Lower]->setValue(17);
    w.LMDSpinEdit[O2Upper]->setValue(24);
    // Both new values fit in one byte, so only the two low bytes change: 17 at 5390 and 24 at
    // 5406. The zero high bytes and the disabled thresholds keep their bytes.
    const Bank before = sim.eeprom(0, 5380, 5710);
    w.BitBtn2->click();
    EXPECT_EQ(sim.ui.messages, (QStringList{read, QStringLiteral("Alarmschwellen in das Gerät geschrieben.")}));
    EXPECT_EQ(changed(before, sim.eeprom(0, 5380, 5710)), (std::vector<int>{5390, 5406}));
    EXPECT_EQ(sim.eeprom(0, 5406, 5407).at(5406), 24);
}

// The kind byte picks the toxic gas: 'p' labels CO with a maximum of 250, and 'h' labels H2S with
// 50. Sensor bits 0x32 enable the combustible and toxic edits but not the semiconductor one.
TEST(SorikThresholdWindow, ToxicKindFilesAndRefusals) {
    for (char kind : {'p', 'h'}) {
        SimSorik sim(0x32, kind);
        Tfrm_Sorik_Alarmschwellen w(sim.port, sim.host, sim.ui);
        w.BitBtn1->click();
        EXPECT_EQ(w.LabelToxic->text(), kind == 'p' ? "CO [ppm]" : "H2S [ppm]");
        EXPECT_EQ(w.LMDSpinEdit[Toxic]->maximum(), kind == 'p' ? 250 : 50);
        EXPECT_TRUE(w.LMDSpinEdit[Combustible]->isEnabled());
        EXPECT_FALSE(w.LMDSpinEdit[Semiconductor]->isEnabled());
    }

    SimSorik sim(0x32);
    Tfrm_Sorik_Alarmschwellen w(sim.port, sim.host, sim.ui);
    QTemporaryDir dir;
    const QString file = dir.filePath("schwellen.men");
    // The file dialogs are replaced by lambdas that return one path in a temporary directory, so
    // saving and loading need no user.
    w.chooseSaveFile = [&](const QString&, const QString&) { return file; };
    w.chooseOpenFile = [&](const QString&) { return file; };
    w.BitBtn1->click();
    w.Button1->click();
    EXPECT_EQ(QFile(file).size(), 13);
    // Loading fills the edits, and writing sends what was loaded.
    w.LMDSpinEdit[Toxic]->setValue(200);
    w.LMDSpinEdit[O2Lower]->setValue(20);
    w.Button2->click();
    EXPECT_EQ(sim.ui.messages, QStringList{"Alarmschwellen aus dem Gerät gelesen."});
    // Loading adds no message and puts the saved 30 and 18 back over the edited 200 and 20.
    EXPECT_EQ(w.LMDSpinEdit[Toxic]->value(), 30);
    EXPECT_EQ(w.LMDSpinEdit[O2Lower]->value(), 18);
    // Poking 99 into the device first shows that the write sends the loaded 30 rather than leaving
    // the byte alone.
    sim.withDevice([](legacy_sim::LegacyDevice& d) { d.eeprom(0, 5410) = 99; });
    w.BitBtn2->click();
    EXPECT_EQ(sim.eeprom(0, 5410, 5411).at(5410), 30);

    // A menu file of another kind, and a device that is not a Sorik.
    QFile menu(file);
    ASSERT_TRUE(menu.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A 723-byte file with the right tag fails the exact 13-byte check.
    menu.write(QByteArray("001") + QByteArray(720, '\0'));
    menu.close();
    w.Button2->click();
    EXPECT_EQ(sim.ui.messages.last(), "Menüversion ungültig!");
    // Changing the byte at 681 makes the device fail the Sorik identity check, so the write is
    // refused and 5410 keeps 30.
    sim.withDevice([](legacy_sim::LegacyDevice& d) { d.eeprom(0, 681) = '7'; });
    w.BitBtn2->click();
    EXPECT_EQ(sim.ui.messages.last(), "Gerät ist kein Lentaro Sorik!");
    EXPECT_EQ(sim.eeprom(0, 5410, 5411).at(5410), 30);

    // A window that read nothing offers no write.
    Tfrm_Sorik_Alarmschwellen fresh(sim.port, sim.host, sim.ui);
    fresh.BitBtn1->click();
    EXPECT_EQ(sim.ui.messages.last(), "Gerät ist kein Lentaro Sorik!");
    EXPECT_FALSE(fresh.BitBtn2->isEnabled());
}

// The logger passes the port's own type check for "20", but the window's identity check still
// refuses it.
TEST(SorikThresholdWindow, RefusesAQv2aLoggerThatAnswersLikeASorik) {
    legacy_sim::QvLogger logger;
    logger.serial = "QV2A0007";
    logger.typeText = "20" + logger.serial;
    SimDevice sim([&](legacy_sim::LegacyDevice& d) { legacy_sim::loadQvLogger(d, logger); });
    ASSERT_TRUE(sim.port.QV_CheckeGeraet("20"));
    Tfrm_Sorik_Alarmschwellen w(sim.port, sim.host, sim.ui);
    // Comparing the count of code-1 requests before and after shows that clicking the disabled
    // write button sent none.
    const int writesBefore = sim.requests(1);
    w.BitBtn1->click();
    EXPECT_EQ(sim.ui.messages, QStringList{"Gerät ist kein Lentaro Sorik!"});
    // Nothing was read, so no write is offered, and nothing is written into the logger.
    EXPECT_FALSE(w.BitBtn2->isEnabled());
    w.BitBtn2->click();
    EXPECT_EQ(sim.requests(1), writesBefore);
}

// Each line is stored as a length byte followed by its characters; the first line starts at 700
// and the second at 722.
TEST(SorikHeadWindow, WritesLengthPrefixedLines) {
    SimSorik sim(0x10);
    Tfrm_Sorik_Kopfdaten w(sim.port, sim.host, sim.ui);
    w.Edit1->setText(QStringLiteral("Größe"));
    w.Edit2->setText(QStringLiteral("A_B"));
    // Clearing the request log lets the refused write be shown to have sent nothing.
    sim.withDevice([](legacy_sim::LegacyDevice& d) { d.clearRequests(); });
    w.Button1->click();
    EXPECT_EQ(sim.ui.messages, QStringList{"Zeichen nicht erlaubt: \"_\" "});
    EXPECT_EQ(sim.requests(1), 0);

    sim.ui.messages.clear();
    w.Edit2->setText(QStringLiteral("12345678901234567890"));
    w.Button1->click();
    EXPECT_EQ(sim.ui.messages, QStringList());
    // "Größe" takes five bytes, so ö and ß sit at 703 and 704. The 20-character second line fills
    // 723 to 742 and ends in '0'.
    const Bank e = sim.eeprom(0, 700, 744);
    EXPECT_EQ(e.at(700), 5);
    EXPECT_EQ(e.at(703), 0x94);
    EXPECT_EQ(e.at(704), 0xE1);
    EXPECT_EQ(e.at(722), 20);
    EXPECT_EQ(e.at(742), '0');
    EXPECT_EQ(e.at(743), 0);
    // Each byte is one request: a length byte plus 5 characters, then a length byte plus 20, with
    // nothing else sent.
    EXPECT_EQ(sim.requests(1), 5 + 1 + 20 + 1);

    w.Edit1->clear();
    w.Edit2->clear();
    // Reading maps the device bytes back to text and restores both edits.
    w.BitBtn1->click();
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("Größe"));
    EXPECT_EQ(w.Edit2->text(), QStringLiteral("12345678901234567890"));
}

} // namespace
