/*
 * Finds and descrambles the sensor definition file, turns one INI section into a SensorDefinition,
 * and records a finished adjustment. Numbers typed by the user pass through parseNumber, both when
 * stored in table Data and when checked. The record goes into one new Data row and, separately,
 * into a per-device CSV file. The CSV file gets its header only when it is created. The texts of
 * both records go through tr under one translation context.
 */
#include "SorikAdjustment.h"

#include "sensor_file.h"

#include <AppFolders.h>
#include <RecordCopy.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QVariant>

#include <cmath>
#include <stdexcept>

namespace sorikadjust {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("TFrm_Sorik_Sensorabgleich", text);
}

// Definitions write a line break as the two characters backslash and n; these become a real
// newline.
QString lines(QString text) {
    return text.replace(QLatin1String("\\n"), QLatin1String("\n"));
}

} // namespace

// A text the program's locale rejects is tried again with the C locale, so a point always works as
// the decimal separator; an empty text fails both and throws.
double parseNumber(const QString& text) {
    bool ok = false;
    const double v = QLocale().toDouble(text, &ok);
    if (ok)
        return v;
    const double c = QLocale::c().toDouble(text, &ok);
    if (!ok)
        throw std::invalid_argument(("'" + text + "' ist keine gültige Zahl").toStdString());
    return c;
}

namespace {

QString yesNo(bool done) {
    return done ? tr("JA") : tr("NEIN");
}

} // namespace

QString sensorFilePath() {
    // The program folder comes first, so a file there hides the one in the settings folder.
    for (const QString& folder : {AppFolders::programFolder(), AppFolders::settingsFolder()}) {
        const QString path = QDir(folder).filePath(QStringLiteral("SENSOR.DAT"));
        if (QFileInfo(path).isFile())
            return path;
    }
    return {};
}

std::optional<IniFile> loadSensorFile(const QString& path) {
    QFile f(path);
    // Short-circuiting opens the file only after the path tests, and a file over the limit is
    // refused before any byte is read.
    if (path.isEmpty() || !QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly) ||
        quint64(f.size()) > sensorfile::kMaxFileBytes)
        return std::nullopt;
    const QByteArray scrambled = f.read(qint64(sensorfile::kMaxFileBytes));
    const std::string plain = sensorfile::descramble(scrambled.toStdString());
    return IniFile::fromText(QByteArray::fromStdString(plain));
}

QStringList sensorNames() {
    const auto ini = loadSensorFile(sensorFilePath());
    return ini ? ini->sections() : QStringList();
}

// A missing key gives the default passed here, which matches the struct's own default.
SensorDefinition readDefinition(const IniFile& ini, const QString& s) {
    SensorDefinition d;
    const auto integer = [&](const char* key, int def) {
        return ini.readInteger(s, QLatin1String(key), def);
    };
    // The integer is truncated to its low byte: 300 becomes 44.
    const auto byte = [&](const char* key, int def) { return static_cast<std::uint8_t>(integer(key, def)); };
    const auto text = [&](const char* key, const QString& def) {
        return ini.readString(s, QLatin1String(key), def);
    };
    d.gainOnly = ini.readBool(s, QStringLiteral("NURGAIN"), false);
    d.gainOnlyMin = integer("NURGAINMIN", 0);
    d.gainOnlyMax = integer("NURGAINMAX", 0);
    d.gainBank = byte("SLAVE_ADRESSE_GAIN", 0);
    d.gainAddress = static_cast<std::uint16_t>(integer("ADRESSE_GAIN", 0));
    d.zeroInfo = lines(text("ZEROINFO", QStringLiteral("ZEROINFO")));
    d.gainInfo = lines(text("GAININFO", QStringLiteral("GAININFO")));
    d.zeroError = lines(text("ZEROERROR", QStringLiteral("ZEROERROR")));
    d.gainError = lines(text("GAINERROR", QStringLiteral("GAINERROR")));
    d.zero = text("ZERO", QStringLiteral("0"));
    d.gain = text("GAIN", QStringLiteral("0"));
    d.channel = text("KANAL", QStringLiteral("0"));
    d.zeroMin = integer("ZEROMIN", 0);
    d.zeroMax = integer("ZEROMAX", 0);
    d.gainMin = integer("GAINMIN", 0);
    d.gainMax = integer("GAINMAX", 0);
    d.unit = text("EINHEIT", QStringLiteral(" "));
    const char* keys[10] = {"HEIZ",      "HGB",       "BEEPWDH", "BEEPFREI", "SIGNALGESCH",
                            "SMUSTERHI", "SMUSTERLO", "FREIGPR", "FLOW",     "PWR"};
    for (int k = 0; k < 10; ++k)
        d.settings[k] = byte(keys[k], k == 8 ? 200 : 0);
    d.configMask = byte("KONFBYTE", 0);
    return d;
}

int gainPercent(float factor) {
    // Rounds to the nearest whole percent: 1.5 gives 150.
    return int(std::lround(double(factor) * 100.0));
}

float gainFactor(int percent) {
    // Divides by a double, so 150 gives 1.5 and not the integer quotient 1.
    return float(percent / 100.0);
}

void storeInDatabase(TfrmDatenModul& dm, const Record& r) {
    // A step not taken has no display value: stored as null.
    const auto value = [](const QString& text) {
        return text.trimmed().isEmpty() ? QVariant() : QVariant(parseNumber(text));
    };
    // All four values are parsed before the row exists, so a bad number throws with nothing
    // stored.
    const QVariant zeroSet = value(r.zeroSet), zeroDisplay = value(r.zeroDisplay);
    const QVariant gainSet = value(r.gainSet), gainDisplay = value(r.gainDisplay);
    SqlRow row = newMeasurementRow(dm);
    row.setValue(u"StartDateMeas", r.date);
    row.setValue(u"StartTimeMeas", r.time);
    row.setValue(u"SerialNo", r.serialNo);
    // The sensor text follows the translated word with no separator.
    row.setValue(u"MenuName", tr("Justage") + r.sensor);
    row.setValue(u"ResultName1", tr("NP_Soll"));
    row.setValue(u"Result1", zeroSet);
    row.setValue(u"ResultName2", tr("NP_Anzeige"));
    row.setValue(u"Result2", zeroDisplay);
    // The yes/no result is part of the name; Result3 and Result6 stay unset.
    row.setValue(u"ResultName3", tr("Justiert") + yesNo(r.zeroDone));
    row.setValue(u"ResultName4", tr("MW_Soll"));
    row.setValue(u"Result4", gainSet);
    row.setValue(u"ResultName5", tr("MW_Anzeige"));
    row.setValue(u"Result5", gainDisplay);
    row.setValue(u"ResultName6", tr("Justiert") + yesNo(r.gainDone));
    row.insert();
}

QString csvHeader() {
    // Ten columns in the order csvLine writes them.
    return QStringList{tr("Seriennummer"), tr("Datum"),      tr("Zeit"),        tr("Sensor"),
                       tr("NP_Soll"),      tr("NP_Anzeige"), tr("NP_Justiert"), tr("MW_Soll"),
                       tr("MW_Anzeige"),   tr("MW_Justiert")}
        .join(u';');
}

QString csvLine(const Record& r) {
    const QLocale locale;
    return QStringList{r.serialNo,
                       locale.toString(r.date, QLocale::ShortFormat),
                       r.time.toString(QStringLiteral("HH:mm:ss")),
                       r.sensor,
                       r.zeroSet,
                       r.zeroDisplay,
                       yesNo(r.zeroDone),
                       r.gainSet,
                       r.gainDisplay,
                       yesNo(r.gainDone)}
        .join(u';');
}

bool appendToFile(const QString& folder, const Record& r) {
    // The serial number names the file; one that could leave the folder is not used as a name.
    if (r.serialNo.isEmpty() || r.serialNo.contains(u'/') || r.serialNo.startsWith(u'.'))
        return false;
    QFile f(QDir(folder).filePath(r.serialNo + QStringLiteral(".CSV")));
    // Checked before open, because opening in append mode creates the file.
    const bool isNew = !f.exists();
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    QByteArray out;
    if (isNew)
        out += csvHeader().toUtf8() + "\r\n";
    out += csvLine(r).toUtf8() + "\r\n";
    // A short write gives false, though part of the line may already be in the file.
    return f.write(out) == out.size();
}

} // namespace sorikadjust
