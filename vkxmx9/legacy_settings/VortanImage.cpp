/*
 * Translates between a Vortan's configuration memory images and the rows of the set-up table, and
 * decides the captions, number formats, colours and due dates that the set-up window shows. A
 * sensor field lies at menu × kMenuSize + 60 × position + its offset, read and written
 * little-endian as a byte, a 16-bit word or a 32-bit float. In propane devices, positions 1–3 and
 * 9 read from the second image. defineSetupTable builds the columns, fillRow copies one menu item
 * into a row, storeRow writes a row back, and updateDueDates recomputes the next dates and the
 * not-OK flag of every row.
 */
#include "VortanImage.h"

#include <MemTable.h>

#include <QCoreApplication>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace vortan {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("Tfrm_Vortan_Geraetesetup", text);
}

// Addresses are 1-based: 1..kImageSize map to indexes 0..kImageSize-1, and anything outside
// throws. Multi-byte accesses check each of their bytes this way.
std::size_t indexOf(int address) {
    if (address < 1 || address + 3 > kImageSize + 3)
        throw std::out_of_range("address outside the configuration memory");
    return static_cast<std::size_t>(address - 1);
}

// Natural gas shares the methane captions.
bool methaneLike(TVortanSetting s) {
    return s == TVortanSetting::glCH4 || s == TVortanSetting::glErdgas;
}

// Caption of a methane or propane sensor position by the gas setting; empty for an unknown gas.
QString gasCaption(TVortanSetting s, const char* ch4, const char* c3h8) {
    if (methaneLike(s))
        return tr(ch4);
    if (s == TVortanSetting::glPropan)
        return tr(c3h8);
    return {};
}

// Position 9 is the 10 ppm methane sensor for any known gas, propane included. The other positions
// follow the gas, and an unknown gas gives an empty caption.
QString ppmCaption(int position, TVortanSetting s) {
    return position == 9 ? (s == TVortanSetting::glUnknown ? QString() : tr("CH4-Sensor 10ppm"))
                         : gasCaption(s, "CH4-Sensor 1000ppm", "C3H8-Sensor 1000ppm");
}

} // namespace

// Gas bytes 1, 2 and 3 map to methane, natural gas and propane; every other byte, 0 included,
// gives glUnknown.
TVortanSetting settingOf(std::uint8_t gasByte) {
    switch (gasByte) {
    case 1:
        return TVortanSetting::glCH4;
    case 2:
        return TVortanSetting::glErdgas;
    case 3:
        return TVortanSetting::glPropan;
    default:
        return TVortanSetting::glUnknown;
    }
}

// The trimmed text must parse as a whole number, so " 123 " counts as 123; text that does not
// parse is refused.
bool versionAccepted(const std::string& versionText) {
    const QString t = QString::fromLatin1(versionText.c_str()).trimmed();
    bool ok = false;
    const long v = t.toLong(&ok);
    return ok && v >= kMinVersion;
}

// Offsets are relative to 60 × position plus the menu's base. The list order is the column order
// in defineSetupTable. Each width fits before the next offset; for example, the Single at -28
// covers -28..-25 and the next field starts at -24.
const std::array<SensorField, 13>& sensorFields() {
    static const std::array<SensorField, 13> fields = {{
        {"Kalibrierintervall_Tage", -33, Width::Word},
        {"Alarmschwelle1", -28, Width::Single},
        {"Alarmschwelle2", -24, Width::Single},
        {"Testgaskonzentration", -20, Width::Single},
        {"Tolerance_Value_min", -16, Width::Single},
        {"Tolerance_Value_max", -12, Width::Single},
        {"Toleranz_ADWert_min", -8, Width::Word},
        {"Toleranz_ADWert_max", -6, Width::Word},
        {"gain_Sensor", -4, Width::Single},
        {"zero_Sensor", 0, Width::Single},
        {"Test_OK", 4, Width::Byte},
        {"AD_HUB", 5, Width::Word},
        {"HelpFloat", 7, Width::Single},
    }};
    return fields;
}

// An unknown stem throws invalid_argument carrying that stem.
const SensorField& sensorField(const char* stem) {
    for (const SensorField& f : sensorFields())
        if (std::strcmp(f.stem, stem) == 0)
            return f;
    throw std::invalid_argument(stem);
}

// For example, ("gain_Sensor", 3) gives "gain_Sensor3".
QString column(const char* stem, int position) {
    return QLatin1String(stem) + QString::number(position);
}

// For example, menu 0, position 2 and gain_Sensor (offset -4) give 120 - 4 = 116.
int fieldAddress(int menu, int position, const SensorField& field) {
    return menu * kMenuSize + 60 * position + field.offset;
}

bool inSecondImage(TVortanSetting setting, int position) {
    return setting == TVortanSetting::glPropan && (position <= 3 || position == 9);
}

std::uint8_t Images::byteAt(const std::string& image, int address) {
    return static_cast<unsigned char>(image[indexOf(address)]);
}

std::uint16_t Images::wordAt(const std::string& image, int address) {
    // Little-endian: the byte at the address is the low byte.
    return static_cast<std::uint16_t>(byteAt(image, address) | byteAt(image, address + 1) << 8);
}

// Builds the 32-bit pattern from address+3 down to address, so the bytes are little-endian, and
// reinterprets the pattern as an IEEE float through memcpy.
float Images::realAt(const std::string& image, int address) {
    std::uint32_t bits = 0;
    for (int k = 3; k >= 0; --k)
        bits = bits << 8 | byteAt(image, address + k);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

void Images::putByte(std::string& image, int address, std::uint8_t value) {
    image[indexOf(address)] = static_cast<char>(value);
}

void Images::putWord(std::string& image, int address, std::uint16_t value) {
    putByte(image, address, static_cast<std::uint8_t>(value & 0xFF));
    putByte(image, address + 1, static_cast<std::uint8_t>(value >> 8));
}

void Images::putReal(std::string& image, int address, float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    for (int k = 0; k < 4; ++k)
        putByte(image, address + k, static_cast<std::uint8_t>(bits >> (8 * k)));
}

// Reads from the second image only where inSecondImage() says so, and widens every width to
// double.
double Images::field(TVortanSetting setting, int menu, int position, const SensorField& f) const {
    const std::string& image = inSecondImage(setting, position) ? second : first;
    const int at = fieldAddress(menu, position, f);
    switch (f.width) {
    case Width::Byte:
        return byteAt(image, at);
    case Width::Word:
        return wordAt(image, at);
    case Width::Single:
        return realAt(image, at);
    }
    return 0;
}

// Byte and word values are rounded to the nearest integer and masked to their width. For example,
// 300.6 stored as a byte becomes 301 & 0xFF = 45, and -1 stored as a word becomes 65535.
void Images::setField(TVortanSetting setting, int menu, int position, const SensorField& f, double value) {
    std::string& image = of(setting, position);
    const int at = fieldAddress(menu, position, f);
    switch (f.width) {
    case Width::Byte:
        putByte(image, at, static_cast<std::uint8_t>(static_cast<long long>(std::llround(value)) & 0xFF));
        break;
    case Width::Word:
        putWord(image, at, static_cast<std::uint16_t>(static_cast<long long>(std::llround(value)) & 0xFFFF));
        break;
    case Width::Single:
        putReal(image, at, static_cast<float>(value));
        break;
    }
}

// A table that already has fields is only opened if needed and emptied, so the columns are not
// added twice.
void defineSetupTable(MemTable& table) {
    if (table.fieldCount() > 0) {
        if (!table.isOpen())
            table.open();
        table.emptyTable();
        return;
    }
    table.addField(QStringLiteral("Menuepunkt_Nummer"), TFieldType::ftInteger);
    table.addField(QStringLiteral("Menuepunkt_Name"), TFieldType::ftString, 21);
    for (const char* h : {"Speicherintervall_Sek", "Speichermodus", "Freigabe_Bearbeitung",
                          "Bereitschaftssignalintervall_Sek"})
        table.addField(QLatin1String(h), TFieldType::ftInteger);
    for (int n = 1; n <= kSensorCount; ++n) {
        table.addField(column("SensorName", n), TFieldType::ftString, 21);
        for (const SensorField& f : sensorFields())
            table.addField(column(f.stem, n),
                           f.width == Width::Single ? TFieldType::ftFloat : TFieldType::ftInteger);
        table.addField(column("NaechsteKalibrierung_S", n), TFieldType::ftDate);
    }
    table.addField(QStringLiteral("Punkt_nicht_OK"), TFieldType::ftBoolean);
    table.open();
}

// The four header bytes come from the first image at the menu base + 1..4. Menu 3 shows menu3Alarm
// as position 9's first threshold and kNoSetting as its second. The not-OK flag starts false until
// updateDueDates sets it.
void fillRow(MemTable& table, const Images& images, TVortanSetting setting, int menu, const QString& name,
             std::int16_t menu3Alarm) {
    table.setValue(u"Menuepunkt_Nummer", menu);
    table.setValue(u"Menuepunkt_Name", name.left(21));
    const char* header[] = {"Speicherintervall_Sek", "Speichermodus", "Freigabe_Bearbeitung",
                            "Bereitschaftssignalintervall_Sek"};
    for (int k = 0; k < 4; ++k)
        table.setValue(QString::fromLatin1(header[k]),
                       Images::byteAt(images.first, menu * kMenuSize + 1 + k));
    for (int s = 1; s <= kSensorCount; ++s) {
        table.setValue(column("SensorName", s), tr("Sensor") + QLatin1Char(' ') + QString::number(s));
        for (const SensorField& f : sensorFields())
            table.setValue(column(f.stem, s), images.field(setting, menu, s, f));
    }
    if (menu == 3) {
        table.setValue(column("Alarmschwelle1", 9), double(menu3Alarm));
        table.setValue(column("Alarmschwelle2", 9), kNoSetting);
    }
    table.setValue(u"Punkt_nicht_OK", false);
}

// Menus outside 0..kMenuCount-1 throw. Menu 3's two thresholds at position 9 are never written to
// the image: the first (offset -28) is clamped to the int16 range and returned, so 40000 gives
// 32767, and the second is dropped. Every other menu returns nullopt.
std::optional<std::int16_t> storeRow(const MemTable& table, Images& images, TVortanSetting setting) {
    const int menu = table.value(u"Menuepunkt_Nummer").toInt();
    if (menu < 0 || menu >= kMenuCount)
        throw std::out_of_range("menu item outside the configuration memory");
    const char* header[] = {"Speicherintervall_Sek", "Speichermodus", "Freigabe_Bearbeitung",
                            "Bereitschaftssignalintervall_Sek"};
    for (int k = 0; k < 4; ++k)
        Images::putByte(
            images.first, menu * kMenuSize + 1 + k,
            static_cast<std::uint8_t>(table.value(QString::fromLatin1(header[k])).toInt() & 0xFF));
    std::optional<std::int16_t> alarm;
    for (int s = 1; s <= kSensorCount; ++s) {
        for (const SensorField& f : sensorFields()) {
            const bool alarmOfMenu3 =
                menu == 3 && s == 9 &&
                (std::strcmp(f.stem, "Alarmschwelle1") == 0 || std::strcmp(f.stem, "Alarmschwelle2") == 0);
            const QVariant v = table.value(column(f.stem, s));
            if (alarmOfMenu3) {
                if (f.offset == -28)
                    alarm =
                        static_cast<std::int16_t>(std::lround(std::clamp(v.toDouble(), -32768.0, 32767.0)));
                continue;
            }
            images.setField(setting, menu, s, f, v.toDouble());
        }
    }
    return alarm;
}

// Positions 1 and 9 share the ppm fitting address; positions 2–5 have none.
std::optional<std::uint16_t> fittingAddress(int position) {
    switch (position) {
    case 1:
    case 9:
        return kPpmFittingAddress;
    case 6:
        return kFitting6Address;
    case 7:
        return kFitting7Address;
    case 8:
        return kFitting8Address;
    default:
        return std::nullopt;
    }
}

// Positions 1, 6, 7 and 8 read the fitting byte: 0 hides the button with no caption, recognised
// values give a caption, and other values give "Unbekannter Sensor!". Positions 2–5 ignore the
// byte. For an unknown byte, position 1 shows the button, position 9 leaves it unchanged, and
// position 6 hides it.
Fitting setupFitting(int position, std::uint8_t b, TVortanSetting setting) {
    const QString unknown = tr("Unbekannter Sensor!");
    switch (position) {
    case 1:
    case 9:
        if (b == 0)
            return {{}, false, false, ButtonState::Hidden};
        if (b == 1)
            return {ppmCaption(position, setting), true, true, ButtonState::Shown};
        return {unknown, true, false, position == 1 ? ButtonState::Shown : ButtonState::Unchanged};
    case 2:
        return {gasCaption(setting, "CH4-Sensor % UEG", "C3H8-Sensor % UEG"), true, true,
                ButtonState::Unchanged};
    case 3:
        return {gasCaption(setting, "CH4-Sensor 100% Vol.", "C3H8-Sensor 100% Vol."), true, true,
                ButtonState::Unchanged};
    case 4:
        return {tr("5% CO2-Sensor"), true, true, ButtonState::Unchanged};
    case 5:
        return {tr(">5% CO2-Sensor"), true, true, ButtonState::Unchanged};
    case 6:
        if (b == 0)
            return {{}, false, false, ButtonState::Hidden};
        if (b == 1)
            return {tr("CO-Sensor"), true, true, ButtonState::Shown};
        if (b == 2)
            return {tr("COSH-Sensor"), true, false, ButtonState::Shown};
        return {unknown, false, false, ButtonState::Hidden};
    case 7:
        if (b == 0)
            return {{}, false, false, ButtonState::Hidden};
        if (b == 1)
            return {tr("THT-Sensor"), true, false, ButtonState::Shown};
        if (b == 2 || b == 3)
            return {tr("H2S-Sensor"), true, true, ButtonState::Shown};
        return {unknown, true, false, ButtonState::Shown};
    case 8:
        if (b == 0)
            return {{}, false, false, ButtonState::Hidden};
        if (b == 1)
            return {tr("O2-Sensor"), true, true, ButtonState::Shown};
        return {unknown, true, false, ButtonState::Shown};
    default:
        return {};
    }
}

// Uses the same captions as setupFitting; positions 2–5 borrow its caption with byte 0, since the
// byte is ignored there. The boolean differs from setupFitting's for THT (true here) and is false
// for COSH and unknown bytes.
Fitting targetFitting(int position, std::uint8_t b, TVortanSetting setting) {
    const QString unknown = tr("Unbekannter Sensor!");
    switch (position) {
    case 1:
    case 9:
        if (b == 0)
            return {};
        if (b == 1)
            return {ppmCaption(position, setting), true};
        return {unknown, false};
    case 2:
    case 3:
    case 4:
    case 5:
        return {setupFitting(position, 0, setting).caption, true};
    case 6:
        if (b == 0)
            return {};
        if (b == 1)
            return {tr("CO-Sensor"), true};
        if (b == 2)
            return {tr("COSH-Sensor"), false};
        return {unknown, false};
    case 7:
        if (b == 0)
            return {};
        if (b == 1)
            return {tr("THT-Sensor"), true};
        if (b == 2 || b == 3)
            return {tr("H2S-Sensor"), true};
        return {unknown, false};
    case 8:
        if (b == 0)
            return {};
        if (b == 1)
            return {tr("O2-Sensor"), true};
        return {unknown, false};
    default:
        return {};
    }
}

// The gas-specific positions 1–3 get no pattern when the gas is unknown; position 9 always reads
// ppm CH4.
QString barFormat(int position, TVortanSetting setting) {
    const bool propane = setting == TVortanSetting::glPropan;
    const bool known = setting != TVortanSetting::glUnknown;
    const QString gas = propane ? QStringLiteral("C3H8") : QStringLiteral("CH4");
    switch (position) {
    case 1:
        return known ? QStringLiteral("#,##0. ppm ") + gas : QString();
    case 2:
        return known ? QStringLiteral("#,##0.0 % UEG ") + gas : QString();
    case 3:
        return known ? QStringLiteral("#,##0.0 % vol. ") + gas : QString();
    case 4:
        return QStringLiteral("#,##0.00 % vol. CO2");
    case 5:
        return QStringLiteral("#,##0.0 % vol. CO2");
    case 6:
        return QStringLiteral("#,##0. ppm CO");
    case 7:
        return QStringLiteral("#,##0. ppm H2S");
    case 8:
        return QStringLiteral("#,##0.0 % vol. O2");
    case 9:
        return QStringLiteral("#,##0. ppm CH4");
    default:
        return {};
    }
}

// Intervals of 0, 65534 and 65535 mean the sensor's due date is not watched.
bool monitored(int intervalDays) {
    return intervalDays != 0 && intervalDays != 65535 && intervalDays != 65534;
}

QDate nextCalibration(const QDate& last, int intervalDays) {
    return last.addDays(intervalDays);
}

// A next date that is not valid counts as overdue, and so does the due day itself.
bool overdue(const QDate& today, const QDate& next) {
    return !next.isValid() || today >= next;
}

bool isTestGasMenu(int menu) {
    return menu >= 19 && menu <= 21;
}

Colour rowColour(int menu, bool pointNotOk) {
    if (isTestGasMenu(menu))
        return Colour::Grey;
    return pointNotOk ? Colour::Red : Colour::Green;
}

// An interval of 65535 gives no colour at all. Test-gas menus are black. Otherwise the button is
// green only when Test_OK is 1 and the date is not overdue.
std::optional<Colour> buttonColour(int menu, int intervalDays, int testOk, const QDate& today,
                                   const QDate& next) {
    if (intervalDays == 65535)
        return std::nullopt;
    if (isTestGasMenu(menu))
        return Colour::Black;
    return testOk == 1 && !overdue(today, next) ? Colour::Green : Colour::Red;
}

Colour nextDateColour(int menu, const QDate& today, const QDate& next) {
    if (isTestGasMenu(menu))
        return Colour::White;
    return overdue(today, next) ? Colour::LightRed : Colour::Green;
}

// Expects "dd.mm.yy" with dots at indexes 2 and 5, and adds 2000 to the two-digit year. Text that
// is too short, has no dots, has non-numeric parts or forms an impossible date gives the fixed
// fallback date.
QDate slotDate(const std::string& text) {
    const QDate fallback(2000, 1, 1);
    if (text.size() < 8 || text[2] != '.' || text[5] != '.')
        return fallback;
    bool okD = false, okM = false, okY = false;
    const int d = QString::fromLatin1(text.substr(0, 2).c_str()).toInt(&okD);
    const int m = QString::fromLatin1(text.substr(3, 2).c_str()).toInt(&okM);
    const int y = QString::fromLatin1(text.substr(6, 2).c_str()).toInt(&okY);
    const QDate date(2000 + y, m, d);
    return okD && okM && okY && date.isValid() ? date : fallback;
}

// For every row and sensor, the next date is the sensor's calibration date plus its interval,
// computed even for unwatched intervals. A row is not OK when any listed, watched sensor has
// Test_OK 0 or is overdue. The current record is restored afterwards when there was one.
void updateDueDates(MemTable& table, const std::array<QDate, 10>& calibrationDates,
                    const std::array<bool, 10>& listed, const QDate& today) {
    const int remembered = table.recNo();
    for (int r = 0; r < table.recordCount(); ++r) {
        table.moveTo(r);
        table.edit();
        bool notOk = false;
        for (int s = 1; s <= kSensorCount; ++s) {
            const int interval = table.value(column("Kalibrierintervall_Tage", s)).toInt();
            const QDate next = nextCalibration(calibrationDates[size_t(s)], interval);
            table.setValue(column("NaechsteKalibrierung_S", s), next);
            const int testOk = table.value(column("Test_OK", s)).toInt();
            if (listed[size_t(s)] && monitored(interval) && (testOk == 0 || overdue(today, next)))
                notOk = true;
        }
        table.setValue(u"Punkt_nicht_OK", notOk);
        table.post();
    }
    if (remembered >= 0)
        table.moveTo(remembered);
}

// Rounded percentage after handling menu index menu, so the last menu, kMenuCount - 1, gives 100.
int menuProgress(int menu) {
    return static_cast<int>(std::lround((menu + 1) * 100.0 / kMenuCount));
}

} // namespace vortan
