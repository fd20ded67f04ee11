/*
 * Gives each read-out window kind its section defaults, applies a section to a port, and loads and
 * saves the keys of the settings dialog. applyReadoutSection fixes the line to 9600 8N1 before the
 * section's own transport keys are applied. Load and save both use the upper-cased section name
 * from sectionOf. Before writing, save asks readoutSettingsKeys which keys the kind has.
 * splitPortList turns a port list string into names.
 */
#include "ReadoutSettings.h"

#include "irport.h"

namespace {

// Section name of a device key.
QString sectionOf(const QString& deviceKey) {
    // Only the section name is upper-cased. readoutSettingsKeys compares the device key as given,
    // so it matches only the exact spellings "Pelkin" and "QV".
    return deviceKey.toUpper();
}

const QString kPelkinKey = QStringLiteral("Pelkin");
const QString kPressureLoggerKey = QStringLiteral("QV");

} // namespace

ReadoutSectionDefaults readoutSectionDefaults(ReadoutWindowKind kind, const QString& section) {
    ReadoutSectionDefaults d;
    switch (kind) {
    case ReadoutWindowKind::Tollex:
        d.port.versuche = 2;
        d.port.zeitPV = 300;
        d.gridFile = QStringLiteral("Tollex_AL.grid");
        d.opensPort = false;
        break;
    case ReadoutWindowKind::Vortan:
        // KLV uses the KLV2 layout, and every other section its own name; for example, "PELKIN"
        // gives "PELKIN_AL.grid". Only VORTAN and PELKIN open their port at creation.
        d.gridFile = section == QLatin1String("KLV") ? QStringLiteral("KLV2_AL.grid") : section + QStringLiteral("_AL.grid");
        d.opensPort = section == QLatin1String("VORTAN") || section == QLatin1String("PELKIN");
        break;
    case ReadoutWindowKind::Quenda:
        d.port.zeitPV = 400;
        d.gridFile = QStringLiteral("Quenda_AL.grid");
        break;
    case ReadoutWindowKind::KlvZimba:
        d.port.zeitPV = 300;
        // Only the KLV section keeps the default port name. Every other section starts with an
        // empty port.
        if (section != QLatin1String("KLV"))
            d.port.port.clear();
        d.gridFile = section + QStringLiteral("_AL.grid");
        break;
    case ReadoutWindowKind::Sorik:
        d.gridFile = QStringLiteral("Sorik_AL.grid");
        break;
    case ReadoutWindowKind::Mirva:
        d.gridFile = QStringLiteral("Mirva_AL.grid");
        break;
    case ReadoutWindowKind::QvLogger:
        // The pressure loggers are opened per logger by the read and cleared only by programming.
        d.gridFile = QStringLiteral("QV_AL.grid");
        d.opensPort = false;
        d.delAR = false;
        break;
    }
    return d;
}

ReadoutSection applyReadoutSection(TIrPort& port, const IniFile& ini, const QString& section,
                                   const ReadoutSectionDefaults& defaults) {
    // These are set before applyPortSection, so whatever that call sets from the section comes
    // last.
    port.set_Baudrate("9600");
    port.set_Datenbits("8");
    port.set_Parity("keine");
    port.set_Stopbits("1");
    applyPortSection(port, ini, section, defaults.port);
    ReadoutSection s;
    s.delAR = ini.readBool(section, QStringLiteral("DEL_A_R"), defaults.delAR);
    return s;
}

ReadoutSettingsKeys readoutSettingsKeys(const QString& deviceKey) {
    ReadoutSettingsKeys k;
    // Every key except "QV" has DEL_A_R, and only "Pelkin" has the alarm threshold.
    k.delAR = deviceKey != kPressureLoggerKey;
    k.alarmThreshold = deviceKey == kPelkinKey;
    return k;
}

ReadoutSettingsValues loadReadoutSettings(const IniFile& ini, const QString& deviceKey) {
    const QString s = sectionOf(deviceKey);
    ReadoutSettingsValues v;
    v.port = ini.readString(s, QStringLiteral("Port"));
    // When the keys are missing, the switch defaults to true and the threshold to the text "12".
    v.delAR = ini.readBool(s, QStringLiteral("DEL_A_R"), true);
    v.alarmThreshold = ini.readString(s, QStringLiteral("ALARMGPSPPM"), QStringLiteral("12"));
    return v;
}

bool saveReadoutSettings(IniFile& ini, const QString& deviceKey, const ReadoutSettingsValues& values) {
    const QString s = sectionOf(deviceKey);
    const ReadoutSettingsKeys keys = readoutSettingsKeys(deviceKey);
    bool ok = true;
    // "COM" is skipped and "COM1" is written. A short choice leaves the stored port as it was.
    if (values.port.size() > 3)
        ok = ini.writeString(s, QStringLiteral("Port"), values.port) && ok;
    if (keys.delAR)
        ok = ini.writeBool(s, QStringLiteral("DEL_A_R"), values.delAR) && ok;
    if (keys.alarmThreshold) {
        bool isNumber = false;
        // " 15 " is written as 15, while "abc" or an empty edit gives 12.
        const int threshold = values.alarmThreshold.trimmed().toInt(&isNumber);
        ok = ini.writeInteger(s, QStringLiteral("ALARMGPSPPM"), isNumber ? threshold : 12) && ok;
    }
    return ok;
}

// A quoted name runs to the next quote and keeps its commas. An unquoted name runs to the next
// comma and is trimmed. Empty names are dropped, and an unclosed quote takes the rest. For
// example, "COM1",COM2, ,"USB,3" gives COM1, COM2 and USB,3.
QStringList splitPortList(const std::string& list) {
    QStringList names;
    const QString text = QString::fromStdString(list);
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == QLatin1Char('"')) {
            const qsizetype end = text.indexOf(QLatin1Char('"'), i + 1);
            const QString name = text.mid(i + 1, end < 0 ? -1 : end - i - 1);
            if (!name.isEmpty())
                names << name;
            i = end < 0 ? text.size() : end + 1;
        } else {
            const qsizetype end = text.indexOf(QLatin1Char(','), i);
            const QString name = text.mid(i, end < 0 ? -1 : end - i).trimmed();
            if (!name.isEmpty())
                names << name;
            i = end < 0 ? text.size() : end;
        }
        if (i < text.size() && text[i] == QLatin1Char(','))
            ++i;
    }
    return names;
}
