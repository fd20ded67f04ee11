#pragma once
// The configuration memory of a Vortan gas detector without widgets: where its settings lie (23 menu
// entries of 600 bytes, nine sensor blocks each, and for a propane device a second memory for the methane
// or propane sensors), the two images the set-up window edits, the rows of its table `VortanSetup`, the
// sensor fitting and the rules for due calibrations and their colours.
#include <R593Decoding.h>

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class MemTable;

namespace vortan {

// EEPROM bank 255 (identification as on the whole R593 platform) and the configuration memory (EEPROM bank
// 129 = RAM bank 1).
inline constexpr std::uint8_t kInfoBank = r593::kInfoBank;
inline constexpr std::uint16_t kSerialAddress = r593::kSerialAddress;
inline constexpr std::uint16_t kVersionAddress = r593::kVersionAddress;
inline constexpr std::uint16_t kLayoutAddress = r593::kLayoutAddress;
inline constexpr std::uint8_t kConfigSlave = 129;
inline constexpr std::uint8_t kConfigRamBank = 1;
inline constexpr std::uint16_t kGasAddress = 53282;
inline constexpr std::uint16_t kPpmFittingAddress = 3408;
inline constexpr std::uint16_t kFitting6Address = 3584;
inline constexpr std::uint16_t kFitting7Address = 3585;
inline constexpr std::uint16_t kFitting8Address = 3594;
inline constexpr std::uint16_t kMenu3Sensor9AlarmAddress = 3450;
inline constexpr std::uint16_t kPropaneGuardAddress = 53909;
inline constexpr int kMenuCount = 23;
inline constexpr int kMenuSize = 600;
inline constexpr int kSensorCount = 9;
inline constexpr int kImageSize = 13800;
inline constexpr int kSecondImageOffset = 16384;
inline constexpr std::uint16_t kDateTable = 13801;
inline constexpr int kDateBlockSize = 200;
inline constexpr int kPermissionEditable = 3;
// The oldest device software the set-up accepts.
inline constexpr long kMinVersion = 23013506;
// A value the table holds where the device has no such setting (the second alarm of sensor 9, menu 3).
inline constexpr double kNoSetting = -1000;

enum class TVortanSetting { glUnknown, glCH4, glErdgas, glPropan };
TVortanSetting settingOf(std::uint8_t gasByte);

// True when the version text is a number of at least kMinVersion.
bool versionAccepted(const std::string& versionText);

// One sensor field of a menu entry: column stem, offset from m·600 + 60·s, width.
enum class Width { Byte, Word, Single };
struct SensorField {
    const char* stem;
    int offset;
    Width width;
};
// The thirteen fields in table order.
const std::array<SensorField, 13>& sensorFields();
const SensorField& sensorField(const char* stem);
// Column name of a sensor field: stem followed by the position ("Alarmschwelle1" + 3 = "Alarmschwelle13").
QString column(const char* stem, int position);
// Configuration address of a field (in the first memory).
int fieldAddress(int menu, int position, const SensorField& field);

// Positions 1, 2, 3 and 9 of a propane device live in the second memory.
bool inSecondImage(TVortanSetting setting, int position);

// The two images: index i is configuration address i (1..13800), of the first memory and of the second.
struct Images {
    std::string first = std::string(kImageSize, '\0');
    std::string second = std::string(kImageSize, '\0');

    std::string& of(TVortanSetting setting, int position) {
        return inSecondImage(setting, position) ? second : first;
    }
    static std::uint8_t byteAt(const std::string& image, int address);
    static std::uint16_t wordAt(const std::string& image, int address);
    static float realAt(const std::string& image, int address);
    static void putByte(std::string& image, int address, std::uint8_t value);
    static void putWord(std::string& image, int address, std::uint16_t value);
    static void putReal(std::string& image, int address, float value);

    // A field of menu m, position s, from the image of that sensor; words and bytes as integers.
    double field(TVortanSetting setting, int menu, int position, const SensorField& f) const;
    // Stores a value with the field's width (floats through single precision, integers rounded and cut to
    // their width).
    void setField(TVortanSetting setting, int menu, int position, const SensorField& f, double value);
};

// Defines the columns of `VortanSetup` (or empties it when it has them) and opens it.
void defineSetupTable(MemTable& table);

// Fills the current (appended) row of `VortanSetup` from the images for menu m; the name comes from the
// device. In menu 3 the first alarm of sensor 9 is `menu3Alarm` and the second kNoSetting.
void fillRow(MemTable& table, const Images& images, TVortanSetting setting, int menu, const QString& name,
             std::int16_t menu3Alarm);
// Puts the current row of `VortanSetup` back into the images (header bytes, the sensor fields); the two
// alarms of sensor 9 in menu 3 stay out. Returns the first alarm of sensor 9 when the row is menu 3.
std::optional<std::int16_t> storeRow(const MemTable& table, Images& images, TVortanSetting setting);

// Sensor fitting of a position as the set-up window reads it (the device's own fitting).
enum class ButtonState { Unchanged, Shown, Hidden };
struct Fitting {
    QString caption; // empty: caption unchanged
    bool listed = false;
    bool calibratable = false;
    ButtonState button = ButtonState::Unchanged;
};
// `fittingByte` is the byte that decides the position (positions 2..5 need none).
Fitting setupFitting(int position, std::uint8_t fittingByte, TVortanSetting setting);
// The fitting of a transfer target: the name (empty for no sensor) and whether it takes values.
Fitting targetFitting(int position, std::uint8_t fittingByte, TVortanSetting setting);
// The byte address deciding a position's fitting; nothing for positions 2..5.
std::optional<std::uint16_t> fittingAddress(int position);
// Display format of the tolerance bar by position (empty: the bar's default, for an unknown gas).
QString barFormat(int position, TVortanSetting setting);

// Due calibrations. An interval of 0, 65534 or 65535 is not monitored. A calibration is due from its next
// date on: on that day and later the sensor counts as overdue everywhere (grid, buttons, date field).
bool monitored(int intervalDays);
QDate nextCalibration(const QDate& last, int intervalDays);
bool overdue(const QDate& today, const QDate& next);
// Menu items 19..21 hold the test-gas configuration.
bool isTestGasMenu(int menu);
enum class Colour { Grey, Red, Green, Black, White, LightRed };
Colour rowColour(int menu, bool pointNotOk);
// Sensor button: nothing when the button is disabled (interval 65535).
std::optional<Colour> buttonColour(int menu, int intervalDays, int testOk, const QDate& today,
                                   const QDate& next);
Colour nextDateColour(int menu, const QDate& today, const QDate& next);
// Date of a "dd.mm.yy" slot; "01.01.00" (1 Jan 2000) when the text does not convert.
QDate slotDate(const std::string& text);
// Recomputes NaechsteKalibrierung_S<n> and Punkt_nicht_OK of every row from the calibration dates.
void updateDueDates(MemTable& table, const std::array<QDate, 10>& calibrationDates,
                    const std::array<bool, 10>& listed, const QDate& today);

// Progress after menu m of a pass over all 23 menu items; 100 after the last.
int menuProgress(int menu);

} // namespace vortan
