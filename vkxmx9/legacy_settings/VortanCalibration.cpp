/*
 * Supplies the calibration parameters, memory addresses and live evaluation for Vortan sensor
 * positions 1..9, and stores the outcomes. calibrationSensor combines the fixed kRows table with
 * gain limits from SET.INI. SensorEvaluation is driven per run by startRun, then evaluate on each
 * tick and record on each test second. writeSensorStatus, writeDateSlot and storeResult put the
 * verdict into the setup table, device memory and the Data table. Positions in the second image
 * get kSecondImageOffset added to their addresses via secondOffset.
 */
#include "VortanCalibration.h"

#include <IniFile.h>
#include <MemTable.h>
#include <RecordCopy.h>
#include <TfrmDatenModul.h>
#include <irport.h>

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace vortan {

namespace {

// One row per position 1..9: the channel (-1 is resolved from the gas setting), the unit, default
// gain limits, warm-up seconds and heating bits.
struct Row {
    int channel; // -1: by gas setting (10 methane, 9 propane)
    const char* unit;
    float gainMax, gainMin;
    int warmUp;
    std::uint8_t heating;
};

// Positions 1..9.
const std::array<Row, 9> kRows = {{
    {2, "ppm", 3.0f, 0.5f, 60, 1 | 4},
    {-1, "% UEG", 1.2f, 0.8f, 30, 1 | 2},
    {-1, "% vol.", 1.2f, 0.8f, 30, 1 | 2},
    {11, "% vol.", 1.2f, 0.8f, 30, 1 | 2},
    {11, "% vol.", 1.2f, 0.8f, 30, 1 | 2},
    {5, "ppm", 1.5f, 0.8f, 30, 1},
    {6, "ppm", 1.5f, 0.8f, 30, 1},
    {3, "% vol.", 1.5f, 0.8f, 30, 1},
    {2, "ppm", 3.0f, 0.4f, 60, 1 | 4},
}};

// Accepts a comma as the decimal separator, so "1,5" reads as 1.5. A missing or unparsable key
// falls back to the table's limit.
float readFloat(const IniFile& ini, const QString& section, const QString& key, float fallback) {
    bool ok = false;
    const float v =
        ini.readString(section, key).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toFloat(&ok);
    return ok ? v : fallback;
}

// Adds kSecondImageOffset when inSecondImage places the position in the second image, otherwise 0.
int secondOffset(int position, TVortanSetting setting) {
    return inSecondImage(setting, position) ? kSecondImageOffset : 0;
}

} // namespace

SensorParameters calibrationSensor(int position, TVortanSetting setting, int divisor, const IniFile& setIni,
                                   const QString& deviceSection) {
    SensorParameters out;
    // Positions outside 1..9 return neither a sensor nor a refusal.
    if (position < 1 || position > kSensorCount)
        return out;
    const Row& row = kRows[std::size_t(position - 1)];
    CalibrationSensor s;
    if (row.channel < 0) {
        if (setting == TVortanSetting::glUnknown) {
            out.refusal = QCoreApplication::translate("Tfrm_Vortan_Geraetesetup", "Die Gaseinstellung des Geräts ist unbekannt.");
            return out;
        }
        // Propane uses channel 9; every other known setting uses channel 10.
        s.channel = setting == TVortanSetting::glPropan ? 9 : 10;
    } else {
        s.channel = row.channel;
    }
    // Only position 2 gets a factor: D = 3454 gives about 2.895. Other positions keep 1.0.
    if (position == 2) {
        if (divisor <= 0) {
            out.refusal =
                QCoreApplication::translate("Tfrm_Vortan_Geraetesetup", "Der Umrechnungswert des Geräts ist ungültig: %1")
                    .arg(divisor);
            return out;
        }
        s.factor = 10000.0 / divisor;
    }
    s.unit = QString::fromUtf8(row.unit);
    // The key suffix is the position, for example MAXGAINS4.
    s.gainMax = readFloat(setIni, deviceSection, QStringLiteral("MAXGAINS%1").arg(position), row.gainMax);
    s.gainMin = readFloat(setIni, deviceSection, QStringLiteral("MINGAINS%1").arg(position), row.gainMin);
    s.warmUpSeconds = row.warmUp;
    s.heating = row.heating;
    // The oxygen sensor must hold twice as long.
    s.holdTicks = position == 8 ? 10 : 5;
    out.sensor = s;
    return out;
}

float zeroPoint(int position, bool chosenAlone) {
    // Indexed by position - 1; the two tables differ only at positions 1 and 9.
    static const std::array<float, 9> all = {-2, 0, 0, 0.03f, 0.03f, 0, -2, 20.9f, -2};
    static const std::array<float, 9> alone = {0, 0, 0, 0.03f, 0.03f, 0, -2, 20.9f, 0};
    if (position < 1 || position > kSensorCount)
        return 0;
    return (chosenAlone ? alone : all)[std::size_t(position - 1)];
}

int gainAddress(int menu, int position, TVortanSetting setting) {
    return secondOffset(position, setting) + fieldAddress(menu, position, sensorField("gain_Sensor"));
}

int testFlagAddress(int menu, int position, TVortanSetting setting) {
    return secondOffset(position, setting) + fieldAddress(menu, position, sensorField("Test_OK"));
}

int dateSlotAddress(int position, TVortanSetting setting) {
    // Date slots are 9 bytes apart, so position 1 lies at 13801 before any second-image offset.
    return secondOffset(position, setting) + kDateSlotBase + 9 * position;
}

// "05.03.24" plus the zero byte fills the 9-byte slot.
std::string dateSlot(const QDate& date) {
    std::string out = date.toString(QStringLiteral("dd.MM.yy")).toStdString();
    out.push_back('\0');
    return out;
}

int testGasColumn(int position, TVortanSetting setting) {
    // Propane positions 1..3 map to columns 10..12; every other case returns the position
    // unchanged.
    return setting == TVortanSetting::glPropan && position >= 1 && position <= 3 ? position + 9 : position;
}

bool recordsMinimum(int position, TVortanSetting setting) {
    return position == 8 && (setting == TVortanSetting::glCH4 || setting == TVortanSetting::glErdgas);
}

QString gasName(TVortanSetting setting) {
    return setting == TVortanSetting::glPropan ? QStringLiteral("C3H8") : QStringLiteral("CH4");
}

void SensorEvaluation::startRun(const CalibrationSensor& sensor, bool minimum, float nominal, float tolMin,
                                float tolMax) {
    m_sensor = sensor;
    m_minimum = minimum;
    m_nominal = nominal;
    m_tolMin = tolMin;
    m_tolMax = tolMax;
    m_newGain.reset();
    m_held = 0;
    m_passed = false;
    // The extreme starts at 100 when tracking a minimum and at 0 when tracking a maximum, so the
    // first recorded value normally replaces it.
    m_extreme = minimum ? 100.0f : 0.0f;
}

void SensorEvaluation::evaluate(float original, float corrected) {
    // Example: nominal 2.5 and original 2.0 give a candidate of 1.25. A zero original, or a gain
    // that is not finite and positive, keeps the previous candidate.
    if (original != 0.0f) {
        const float gain = m_nominal / original;
        if (std::isfinite(gain) && gain > 0.0f)
            m_newGain = gain;
    }
    if (corrected < m_tolMin || corrected > m_tolMax) {
        // Holding means consecutive ticks inside the window: leaving it starts the count again.
        m_passed = false;
        m_held = 0;
        return;
    }
    // With holdTicks 5, the sixth consecutive in-window tick passes. Passed then stays true until
    // a tick falls outside the window.
    if (++m_held > m_sensor.holdTicks)
        m_passed = true;
}

void SensorEvaluation::record(float corrected) {
    m_extreme = m_minimum ? std::min(m_extreme, corrected) : std::max(m_extreme, corrected);
}

bool SensorEvaluation::gainWithinLimits() const {
    // Inclusive at both limits; with no candidate the result is false.
    return m_newGain && *m_newGain >= m_sensor.gainMin && *m_newGain <= m_sensor.gainMax;
}

bool writeSensorStatus(TIrPort& port, MemTable& setup, TVortanSetting setting, int position, int testOk,
                       float gain) {
    // Remembers the current row so it can be restored after the loop moves through every row.
    const int row = setup.recNo();
    bool ok = true;
    // Each row is edited and posted, then written to the device under its own menu number. The
    // loop stops after the first refused write, and rows already posted stay changed.
    for (int r = 0; ok && r < setup.recordCount(); ++r) {
        setup.moveTo(r);
        setup.edit();
        if (gain > 0)
            setup.setValue(column("gain_Sensor", position), gain);
        setup.setValue(column("Test_OK", position), testOk);
        setup.post();
        const int menu = setup.value(u"Menuepunkt_Nummer").toInt();
        // A gain of 0 or less leaves the gain untouched in both the table and the device. A
        // refused gain write skips the test-flag write.
        if (gain > 0)
            ok = port.SchreibeRealInEPROM(kConfigSlave, std::uint16_t(gainAddress(menu, position, setting)),
                                          gain);
        ok = ok &&
             port.SchreibeByteInEPROM(kConfigSlave, std::uint16_t(testFlagAddress(menu, position, setting)),
                                      std::uint8_t(testOk));
    }
    setup.moveTo(row);
    return ok;
}

bool writeDateSlot(TIrPort& port, TVortanSetting setting, int position, const QDate& date) {
    return port.SchreibeStringInEPROM(kConfigSlave, std::uint16_t(dateSlotAddress(position, setting)),
                                      dateSlot(date), false);
}

qint64 storeResult(TfrmDatenModul& dm, const CalibrationResult& r) {
    // Data row: the start is the current local time, Result3..5 hold gain, extreme and nominal,
    // and ResultName6..7 hold unit and gas.
    SqlRow row = newMeasurementRow(dm);
    const QDateTime now = QDateTime::currentDateTime();
    row.setValue(u"SerialNo", r.serialNo);
    row.setValue(u"SW_version", r.softwareVersion);
    row.setValue(u"StartTimeMeas", now.time());
    row.setValue(u"StartDateMeas", now.date());
    row.setValue(u"MenuNumber", kCalibrationMenuNumber);
    row.setValue(u"MenuName",
                 QCoreApplication::translate("Tfrm_Vortan_Geraetesetup", "Kalibrierung / Justage"));
    row.setValue(u"ResultName1",
                 r.adjusted ? QCoreApplication::translate("Tfrm_Vortan_Geraetesetup", "Justage")
                            : QCoreApplication::translate("Tfrm_Vortan_Geraetesetup", "Kalibrierung"));
    row.setValue(u"ResultName2", r.sensorCaption);
    row.setValue(u"ResultName3", QCoreApplication::translate("Tfrm_Vortan_Geraetesetup", "GAIN"));
    row.setValue(u"Result3", double(r.gain));
    row.setValue(u"ResultName4", r.minimum ? QCoreApplication::translate("Tfrm_Vortan_Geraetesetup", "MIN:")
                                           : QCoreApplication::translate("Tfrm_Vortan_Geraetesetup", "MAX:"));
    row.setValue(u"Result4", double(r.extreme));
    row.setValue(u"ResultName5",
                 QCoreApplication::translate("Tfrm_Vortan_Geraetesetup", "Testgaskonzentration:"));
    row.setValue(u"Result5", double(r.nominal));
    row.setValue(u"ResultName6", r.unit);
    row.setValue(u"ResultName7", gasName(r.setting));
    // The row is inserted first because SaveMessTable needs its key.
    const qint64 key = row.insert().toLongLong();
    dm.Readout.SaveMessTable(dm, key);
    return key;
}

} // namespace vortan
