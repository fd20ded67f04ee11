/*
 * Copies one family's SET.INI transport keys into a TIrPort, using the given defaults wherever a
 * key is absent.
 */
#include "port_settings.h"

#include "irport.h"

#include <algorithm>

void applyPortSection(TIrPort& port, const IniFile& ini, const QString& section,
                      const PortSectionDefaults& defaults) {
    port.set_Port(ini.readString(section, QStringLiteral("Port"), defaults.port).toStdString());
    // Clamped before narrowing, so an attempts value of 300 becomes 255 rather than wrapping to
    // 44.
    port.set_max_Versuche(static_cast<std::uint8_t>(
        std::clamp(ini.readInteger(section, QStringLiteral("Vers"), defaults.versuche), 0, 255)));
    port.set_Zeit_pro_Zeichen(ini.readInteger(section, QStringLiteral("ZeitPZ"), defaults.zeitPZ));
    port.set_max_Zeit_Pro_Versuch(ini.readInteger(section, QStringLiteral("ZeitPV"), defaults.zeitPV));
    port.ProtokollOn = ini.readBool(section, QStringLiteral("Protokoll"), defaults.protokoll);
}
