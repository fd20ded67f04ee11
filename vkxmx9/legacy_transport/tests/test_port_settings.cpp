// The transport keys of a family's SET.INI section.
#include "irport.h"
#include "port_settings.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>

// "TOLLEX" finds the section "[Tollex]". Vers=300 is stored as 255. Keys that are missing or not
// numeric, such as ZeitPZ=abc, take the defaults passed in. Passing {} as the defaults yields
// COM2, 20, 30, 200 and protocol off.
TEST(PortSettings, SectionValuesAndDefaults) {
    QTemporaryDir dir;
    const QString file = dir.filePath("SET.INI");
    std::ofstream(file.toStdString())
        << "[Tollex]\r\nport=/dev/ttyUSB1\r\nVers=300\r\nZeitPV=450\r\nProtokoll=1\r\n"
           "[MIRVA]\r\nZeitPZ=abc\r\n";
    IniFile ini(file);
    TIrPort port;
    applyPortSection(port, ini, "TOLLEX", {"COM2", 2, 30, 300, false});
    EXPECT_EQ(port.Port(), "/dev/ttyUSB1");
    EXPECT_EQ(port.max_Versuche(), 255); // attempts are a byte
    EXPECT_EQ(port.Zeit_pro_Zeichen(), 30);
    EXPECT_EQ(port.max_Zeit_Pro_Versuch(), 450);
    EXPECT_TRUE(port.ProtokollOn);

    applyPortSection(port, ini, "MIRVA", {});
    EXPECT_EQ(port.Port(), "COM2");
    EXPECT_EQ(port.max_Versuche(), 20);
    EXPECT_EQ(port.Zeit_pro_Zeichen(), 30);
    EXPECT_EQ(port.max_Zeit_Pro_Versuch(), 200);
    EXPECT_FALSE(port.ProtokollOn);
}
