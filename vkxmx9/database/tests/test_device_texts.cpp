// Fault texts of the device layers in the language shown: German without a translation, English with the
// program's English texts; texts with variable parts keep their parts, which are looked up in turn.
#include "AppFolders.h"
#include "DeviceTexts.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

class DeviceTexts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "device_texts";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
};

struct Case {
    const char* thrown;
    const char* german;
    const char* english;
};

const Case kCases[] = {
    {"Messung 3: Ergebnisse außerhalb des Speichers. Das Auslesen endet hier.",
     "Messung 3: Ergebnisse außerhalb des Speichers. Das Auslesen endet hier.",
     "Measurement 3: results outside the memory. The readout ends here."},
    // A part that holds the separator of the text around it (": ") is taken whole.
    {"Messung 1: Keine weiteren Daten: 128 Bytes ab 0x3FF94 liegen außerhalb des Speichers. Das Auslesen "
     "endet hier.",
     "Messung 1: Keine weiteren Daten: 128 Bytes ab 0x3FF94 liegen außerhalb des Speichers. Das Auslesen "
     "endet hier.",
     "Measurement 1: No further data: 128 bytes from 0x3FF94 lie outside the memory. The readout ends here."},
    {"Keine weiteren Daten: 12 Bytes ab 0x1F000 liegen außerhalb des Speichers",
     "Keine weiteren Daten: 12 Bytes ab 0x1F000 liegen außerhalb des Speichers",
     "No further data: 12 bytes from 0x1F000 lie outside the memory"},
    {"'1x:00:00' ist kein gültiges Zeitformat", "'1x:00:00' ist kein gültiges Zeitformat",
     "'1x:00:00' is not a valid time format"},
    // Texts of the device library's binding, thrown in English.
    {"Reinitialization faild!", "Neuinitialisierung fehlgeschlagen!", "Reinitialization faild!"},
    {"'17' is not a valid integer value", "'17' ist kein gültiger ganzzahliger Wert",
     "'17' is not a valid integer value"},
    {"9Device: \"FT01\" not found", "Gerät \"FT01\" nicht gefunden", "9Device: \"FT01\" not found"},
    {"3Device: \"FT01\" not found", "Gerät \"FT01\" nicht gefunden (3)", "3Device: \"FT01\" not found"},
    // Lines are looked up one by one; a line that is not known (a port name) stays; a part holding "%1" is
    // not filled in again.
    {"Port /dev/ttyUSB0\r\nHandle ungültig", "Port /dev/ttyUSB0\r\nHandle ungültig",
     "Port /dev/ttyUSB0\r\nInvalid handle"},
    {"Datei kann nicht geöffnet werden: /tmp/%1.log", "Datei kann nicht geöffnet werden: /tmp/%1.log",
     "File cannot be opened: /tmp/%1.log"},
    {"", "", ""},
};

TEST_F(DeviceTexts, FollowTheLanguageShown) {
    for (const Case& c : kCases)
        EXPECT_EQ(deviceText(c.thrown), QString::fromUtf8(c.german)) << c.thrown;
    QTranslator english;
    ASSERT_TRUE(english.load(AppFolders::programFile(QStringLiteral("translations/database_en.qm"))));
    QCoreApplication::installTranslator(&english);
    for (const Case& c : kCases)
        EXPECT_EQ(deviceText(std::string(c.thrown)), QString::fromUtf8(c.english)) << c.thrown;
    QCoreApplication::removeTranslator(&english);
}

} // namespace
