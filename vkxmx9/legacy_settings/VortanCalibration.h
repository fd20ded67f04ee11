#pragma once
// The rules of the Vortan calibration without widgets: the measuring parameters of each sensor position, the
// zero points, where a sensor's gain, test flag and date lie in the configuration memory, which test-gas
// column belongs to a position, and the evaluation of the live values (hold time inside the tolerance window,
// candidate gain, extreme value) with the check of the new gains against their limits.
#include "VortanImage.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class IniFile;
class MemTable;
class TIrPort;
class TfrmDatenModul;

namespace vortan {

inline constexpr int kPumpChannel = 14;
inline constexpr int kCalibrationMenuNumber = 99;
inline constexpr int kDateSlotBase = 13792;
inline constexpr std::uint16_t kDivisorMethane = 3454;
inline constexpr std::uint16_t kDivisorPropane = 3452;

struct CalibrationSensor {
    int channel = 0;     // `MWKanal`
    double factor = 1.0; // `MWFaktor`
    QString unit;        // `MWEinheit`
    float gainMax = 0;
    float gainMin = 0;
    int warmUpSeconds = 0;    // `SensorEinlauf`
    std::uint8_t heating = 0; // bits of the first byte of the setting command
    int holdTicks = 5;        // in-window ticks that must be exceeded to pass
};

struct SensorParameters {
    std::optional<CalibrationSensor> sensor;
    QString refusal; // why the position cannot be calibrated (empty when it can)
};

// The parameters of position 1..9. `divisor` is the device value D behind the % LEL factor (positions 2 and 3
// only); the gain limits come from SET.INI, section `deviceSection`, keys MAXGAINSn/MINGAINSn. Positions 2
// and 3 are refused when the device's gas setting is unknown (no channel), and position 2 when D is not
// positive.
SensorParameters calibrationSensor(int position, TVortanSetting setting, int divisor, const IniFile& setIni,
                                   const QString& deviceSection);

// The zero point of a position: `chosenAlone` when only the sensor chosen in the window is tested.
float zeroPoint(int position, bool chosenAlone);

// Configuration addresses (bank 129) of a sensor's gain and test flag in menu item m, and of its date slot;
// positions 1, 2, 3 and 9 of a propane device lie 16384 higher.
int gainAddress(int menu, int position, TVortanSetting setting);
int testFlagAddress(int menu, int position, TVortanSetting setting);
int dateSlotAddress(int position, TVortanSetting setting);
// "dd.mm.yy" and a zero byte: the nine bytes of a date slot.
std::string dateSlot(const QDate& date);

// The `Concentration` column of a test-gas set for a position: 10..12 for positions 1..3 of a propane device.
int testGasColumn(int position, TVortanSetting setting);
// Position 8 (O2) of a methane or natural-gas device records the minimum of the test phase, every other the
// maximum.
bool recordsMinimum(int position, TVortanSetting setting);
// "CH4" or "C3H8".
QString gasName(TVortanSetting setting);

// The evaluation of one sensor under test over a run.
class SensorEvaluation {
public:
    // Starts a run: no candidate gain, no ticks held, not passed, the extreme back to its start value.
    void startRun(const CalibrationSensor& sensor, bool minimum, float nominal, float tolMin, float tolMax);
    // One evaluation tick with the measured value × factor (`original`) and that value × current gain
    // (`corrected`). The candidate gain is nominal ÷ original when that gives a finite, positive number.
    void evaluate(float original, float corrected);
    // One second of the test phase: the corrected value enters the extreme.
    void record(float corrected);

    bool passed() const { return m_passed; }
    int heldTicks() const { return m_held; }
    std::optional<float> newGain() const { return m_newGain; }
    float extreme() const { return m_extreme; }
    // The candidate lies within the gain limits (inclusive); a sensor without a candidate is not within them.
    bool gainWithinLimits() const;

private:
    CalibrationSensor m_sensor;
    bool m_minimum = false;
    float m_nominal = 0, m_tolMin = 0, m_tolMax = 0;
    std::optional<float> m_newGain;
    int m_held = 0;
    bool m_passed = false;
    float m_extreme = 0;
};

// Sets a sensor's test flag (and its gain when `gain` > 0) in every row of `VortanSetup` and writes them into
// every menu item of the device; the current row is kept. False at the first write the device refused.
bool writeSensorStatus(TIrPort& port, MemTable& setup, TVortanSetting setting, int position, int testOk,
                       float gain);
// Writes today's date into a sensor's date slot; false when the device refused it.
bool writeDateSlot(TIrPort& port, TVortanSetting setting, int position, const QDate& date);

// One sensor's outcome of a calibration run, as stored in table Data.
struct CalibrationResult {
    QString serialNo;
    QString softwareVersion;
    bool adjusted = false; // "Justage" with the new gain, else "Kalibrierung" with the current one
    QString sensorCaption;
    float gain = 0;
    bool minimum = false; // the extreme is a minimum
    float extreme = 0;
    float nominal = 0;
    QString unit;
    TVortanSetting setting = TVortanSetting::glCH4;
};
// Appends the result row and stores the data module's Messdaten0 (the live curve) as its MeasuredData0;
// returns the row's key. DatabaseError on failure (the caller's transaction is then rolled back).
qint64 storeResult(TfrmDatenModul& dm, const CalibrationResult& result);

} // namespace vortan
