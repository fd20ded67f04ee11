#pragma once
// The SET.INI section of a read-out window: transport keys, the clear-after-read switch, the grid layout file
// and whether the window opens its port itself; and the keys the read-out settings dialog writes.
#include "port_settings.h"

#include <IniFile.h>

#include <QString>
#include <QStringList>

// The read-out windows of the older families.
enum class ReadoutWindowKind { Tollex, Vortan, Quenda, KlvZimba, Sorik, Mirva, QvLogger };

struct ReadoutSectionDefaults {
    PortSectionDefaults port;
    bool delAR = true;     // "DEL_A_R"
    QString gridFile;      // layout file in the grid folder
    bool opensPort = true; // the window opens its port at creation
};

// The defaults of a window; `section` is the device key for the windows that serve several kinds (Tollex,
// Vortan, KLV/Zimba), upper-cased as the section name.
ReadoutSectionDefaults readoutSectionDefaults(ReadoutWindowKind kind, const QString& section);

struct ReadoutSection {
    bool delAR = true;
};
// Configures the port from the section (line 9600 8N1, then the section's transport keys) and reads the
// clear-after-read switch.
ReadoutSection applyReadoutSection(TIrPort& port, const IniFile& ini, const QString& section,
                                   const ReadoutSectionDefaults& defaults);

// The keys the read-out settings dialog edits for one device kind.
struct ReadoutSettingsValues {
    QString port;           // "Port"
    bool delAR = true;      // "DEL_A_R"
    QString alarmThreshold; // "ALARMGPSPPM" as shown in its edit
};
// Which keys a kind has: the pressure loggers have no clear switch, only Pelkin has the alarm threshold.
struct ReadoutSettingsKeys {
    bool delAR = true;
    bool alarmThreshold = false;
};
ReadoutSettingsKeys readoutSettingsKeys(const QString& deviceKey);
ReadoutSettingsValues loadReadoutSettings(const IniFile& ini, const QString& deviceKey);
// Writes Port only when the chosen text has more than 3 characters, DEL_A_R when the kind has it, and
// ALARMGPSPPM (12 when the edit is no integer) for Pelkin. False when the file cannot be written.
bool saveReadoutSettings(IniFile& ini, const QString& deviceKey, const ReadoutSettingsValues& values);

// The names of GetAllPorts' quoted comma list.
QStringList splitPortList(const std::string& list);
