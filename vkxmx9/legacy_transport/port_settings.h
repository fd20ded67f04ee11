#pragma once
// The transport keys of a device family's SET.INI section.
#include <IniFile.h>

#include <QString>

class TIrPort;

struct PortSectionDefaults {
    QString port = QStringLiteral("COM2");
    int versuche = 20;      // "Vers": attempts per request
    int zeitPZ = 30;        // "ZeitPZ": ms per reply character
    int zeitPV = 200;       // "ZeitPV": ms for the first reply bytes
    bool protokoll = false; // "Protokoll": frame log on
};

// Sets port name, attempts, both wait times and the frame-log switch from the section.
void applyPortSection(TIrPort& port, const IniFile& ini, const QString& section,
                      const PortSectionDefaults& defaults);
