// The read-out settings: the window's SET.INI section applied to the port, and the settings dialog's keys.
#include "ReadoutSettings.h"
#include "ReadoutTestSupport.h"
#include "Tfrm_Settings.h"
#include "TfrmResultNames.h"

#include "irport.h"

#include "tests/DatabaseTestSupport.h"

#include <TfrmDatenModul.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

// The variable exists only so that the widget application environment is registered once, at
// static initialization, for every test in this file.
[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

// With no SORIK keys in SET.INI, the port gets the Sorik defaults (COM2, 20 tries, 30 per
// character, 200 per try, 9600 baud), and delAR comes out true.
TEST(ReadoutSection, DefaultsAndKeysOfTheSection) {
    dbtest::SettingsRoot root;
    IniFile ini(root.root() + QStringLiteral("/SET.INI"));
    TIrPort port;
    const ReadoutSectionDefaults sorik = readoutSectionDefaults(ReadoutWindowKind::Sorik, QStringLiteral("SORIK"));
    EXPECT_EQ(sorik.gridFile, QStringLiteral("Sorik_AL.grid"));
    EXPECT_TRUE(applyReadoutSection(port, ini, QStringLiteral("SORIK"), sorik).delAR);
    EXPECT_EQ(port.Port(), "COM2");
    EXPECT_EQ(port.max_Versuche(), 20);
    EXPECT_EQ(port.Zeit_pro_Zeichen(), 30);
    EXPECT_EQ(port.max_Zeit_Pro_Versuch(), 200);
    EXPECT_EQ(port.Baudrate(), "9600");

    // Keys written afterwards override the defaults on the next apply; ZeitPV 500 turns up as
    // max_Zeit_Pro_Versuch.
    ini.writeString(QStringLiteral("SORIK"), QStringLiteral("Port"), QStringLiteral("/dev/ttyUSB0"));
    ini.writeInteger(QStringLiteral("SORIK"), QStringLiteral("ZeitPV"), 500);
    ini.writeBool(QStringLiteral("SORIK"), QStringLiteral("DEL_A_R"), false);
    EXPECT_FALSE(applyReadoutSection(port, ini, QStringLiteral("SORIK"), sorik).delAR);
    EXPECT_EQ(port.Port(), "/dev/ttyUSB0");
    EXPECT_EQ(port.max_Zeit_Pro_Versuch(), 500);

    EXPECT_EQ(readoutSectionDefaults(ReadoutWindowKind::Vortan, QStringLiteral("KLV")).gridFile,
              QStringLiteral("KLV2_AL.grid"));
    // KlvZimba with section ZIMBAHANDY has no default port.
    EXPECT_EQ(readoutSectionDefaults(ReadoutWindowKind::KlvZimba, QStringLiteral("ZIMBAHANDY")).port.port, QString());
}

class SettingsDialogTest : public ::testing::Test {
protected:
    // Every test gets a data module connected through the fake database UI; a failed connection
    // stops the test in SetUp.
    void SetUp() override {
        dm = std::make_unique<TfrmDatenModul>(&dbui);
        dm->DataModuleCreate();
        ASSERT_TRUE(dm->DBConnection_ok);
    }
    IniFile ini() const { return IniFile(dm->IniDateiFileName); }
    // The current device type is set before the dialog is built. The lambda supplies the only two
    // port names the combo box offers.
    std::unique_ptr<Tfrm_Settings> dialog(const TVkxDeviceType& type) {
        dm->Geraet->AktGeraeteTyp = &type;
        return std::make_unique<Tfrm_Settings>(*dm, nullptr, &ui, [] {
            return QStringList{QStringLiteral("/dev/ttyS0"), QStringLiteral("/dev/ttyUSB0")};
        });
    }

    dbtest::SettingsRoot root;
    dbtest::FakeUi dbui;
    readouttest::FakeReadoutUi ui;
    std::unique_ptr<TfrmDatenModul> dm;
};

// COM7 is not among the listed ports, so the combo stays unselected (-1) and saving keeps COM7.
// Choosing index 1 later writes /dev/ttyUSB0.
TEST_F(SettingsDialogTest, PortNotAttachedStaysUnchangedAndTheSwitchIsWritten) {
    IniFile i = ini();
    i.writeString(QStringLiteral("SORIK"), QStringLiteral("Port"), QStringLiteral("COM7"));
    auto d = dialog(dm->Geraet->Vkx_Sorik);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Einstellungen - Lentaro Sorik"));
    EXPECT_EQ(d->ComboBox1->currentIndex(), -1);
    EXPECT_TRUE(d->CheckBox1->isChecked());
    EXPECT_TRUE(d->Ed_ppmAlarmThresholdGgglEarth->isHidden());
    d->CheckBox1->setChecked(false);
    d->BitBtn1Click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(i.readString(QStringLiteral("SORIK"), QStringLiteral("Port")), QStringLiteral("COM7"));
    EXPECT_FALSE(i.readBool(QStringLiteral("SORIK"), QStringLiteral("DEL_A_R"), true));

    auto again = dialog(dm->Geraet->Vkx_Sorik);
    again->ComboBox1->setCurrentIndex(1);
    again->BitBtn1Click();
    EXPECT_EQ(i.readString(QStringLiteral("SORIK"), QStringLiteral("Port")), QStringLiteral("/dev/ttyUSB0"));
}

TEST_F(SettingsDialogTest, PelkinThresholdAndPressureLoggers) {
    auto pelkin = dialog(dm->Geraet->Vkx_Pelkin);
    EXPECT_EQ(pelkin->Ed_ppmAlarmThresholdGgglEarth->text(), QStringLiteral("12"));
    // Non-numeric input is not saved, so the stored threshold stays "12".
    pelkin->Ed_ppmAlarmThresholdGgglEarth->setText(QStringLiteral("abc"));
    pelkin->BitBtn1Click();
    IniFile i = ini();
    EXPECT_EQ(i.readString(QStringLiteral("PELKIN"), QStringLiteral("ALARMGPSPPM")), QStringLiteral("12"));

    auto loggers = dialog(dm->Geraet->Vkx_QV);
    // For the QV loggers the switch is hidden, and saving writes only the Port key into their
    // section.
    EXPECT_TRUE(loggers->CheckBox1->isHidden());
    loggers->ComboBox1->setCurrentIndex(0);
    loggers->BitBtn1Click();
    EXPECT_EQ(i.readSection(QStringLiteral("QV")), QStringList{QStringLiteral("Port")});
}

TEST(ResultNames, TextsById) {
    TfrmResultNames names;
    // RN returns the text for an id; an unknown id gives an empty string.
    EXPECT_EQ(names.RN(QStringLiteral("TollexCH_Menu_04_Result_001_Name")), QStringLiteral("Durchmesser Rohr 1"));
    EXPECT_EQ(names.RN(QStringLiteral("TollexCH_Menu_04_Result_029_Key_else")), QStringLiteral("Ja"));
    EXPECT_EQ(names.RN(QStringLiteral("Tollex2_Menu_16_Result_015_Key_02")), QStringLiteral("extern"));
    EXPECT_EQ(names.RN(QStringLiteral("no such id")), QString());
}

} // namespace
