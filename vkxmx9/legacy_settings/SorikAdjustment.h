#pragma once
// Adjustment of one Sorik sensor against its definition: the sensor definitions (SENSOR.DAT, scrambled, one
// INI section per sensor), the rules of the zero and gain steps, and the record of an adjustment in table
// Data and in the adjustment file of the device.
#include <IniFile.h>

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>

#include <cstdint>
#include <optional>

class TfrmDatenModul;

namespace sorikadjust {

// SENSOR.DAT of the program folder, else the one of the settings folder; empty when neither exists.
QString sensorFilePath();
// The descrambled definitions of a file, held in memory only; nothing when the file cannot be read.
std::optional<IniFile> loadSensorFile(const QString& path);
// The sensors (section names) of the definitions found by sensorFilePath(); empty without a file.
QStringList sensorNames();

struct SensorDefinition {
    bool gainOnly = false; // NURGAIN
    int gainOnlyMin = 0, gainOnlyMax = 0;
    std::uint8_t gainBank = 0;                        // SLAVE_ADRESSE_GAIN
    std::uint16_t gainAddress = 0;                    // ADRESSE_GAIN
    QString zeroInfo, gainInfo, zeroError, gainError; // "\n" turned into line breaks
    QString zero = QStringLiteral("0"), gain = QStringLiteral("0"), channel = QStringLiteral("0");
    int zeroMin = 0, zeroMax = 0, gainMin = 0, gainMax = 0;
    QString unit = QStringLiteral(" ");
    // Settings sent before the adjustment, in command order: HEIZ, HGB, BEEPWDH, BEEPFREI, SIGNALGESCH,
    // SMUSTERHI, SMUSTERLO, FREIGPR, FLOW, PWR.
    std::uint8_t settings[10] = {0, 0, 0, 0, 0, 0, 0, 0, 200, 0};
    std::uint8_t configMask = 0; // KONFBYTE
};
SensorDefinition readDefinition(const IniFile& ini, const QString& section);

// The device carries the sensor: its information byte holds every bit of the mask.
inline bool fitted(std::uint8_t sensorInfo, std::uint8_t mask) {
    return (sensorInfo & mask) == mask;
}
// An AD value inside a window whose ends are excluded.
inline bool inside(int ad, int minimum, int maximum) {
    return minimum < ad && ad < maximum;
}
// A number as the user or the definition writes it (the program's locale, else with a point); raises
// std::invalid_argument for anything else.
double parseNumber(const QString& text);

// The gain-only percentage of a stored gain factor, and the factor of a percentage.
int gainPercent(float factor);
float gainFactor(int percent);

// One adjustment as the window shows it.
struct Record {
    QString serialNo;
    QString sensor; // the sensor field's text
    QString zeroSet, zeroDisplay;
    bool zeroDone = false;
    QString gainSet, gainDisplay;
    bool gainDone = false;
    QDate date;
    QTime time;
};
// Appends the adjustment to table Data. DatabaseError on failure; a set point or display that is no number
// raises std::invalid_argument before anything is stored.
void storeInDatabase(TfrmDatenModul& dm, const Record& r);
// The adjustment file of the device in `folder`: <serial number>.CSV, fields separated by ";", a header line
// when the file is new. False when it cannot be written.
QString csvHeader();
QString csvLine(const Record& r);
bool appendToFile(const QString& folder, const Record& r);

} // namespace sorikadjust
