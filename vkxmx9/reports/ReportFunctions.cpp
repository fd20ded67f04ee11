/*
 * The built-in report functions: value formatters that add a unit, and text helpers that cut a
 * caption at "[" or ":". call finds one of them by name, without case, converts the QVariant
 * arguments and returns nothing for an unknown name or too few arguments. descriptions lists each
 * function's signature and help lines for display. With the N1000 flag set, every formatter prints
 * exactly -1000 as "---". Every formatter builds its number through number(), which forces
 * thousands grouping.
 */
#include "ReportFunctions.h"

#include <QCoreApplication>

#include <cmath>

namespace ReportFunctions {

namespace {

const QString Invalid = QStringLiteral("---");

// Percent of the lower explosion limit, in the language shown.
QString lelUnit() {
    // The unit text goes through Qt's translation, so the printed unit follows the installed
    // language.
    return QCoreApplication::translate("ReportFunctions", " % UEG");
}

// Only an exact -1000.0 counts, and only when n1000 is true; -999.9 is still printed.
bool invalid(double value, bool n1000) {
    return n1000 && value == -1000.0;
}

// The value with thousands grouping and the given number of decimals, followed by the unit text.
QString number(double value, int decimals, const QString& unit, const QLocale& locale) {
    // Works on a copy so the caller's locale keeps its options. Clearing OmitGroupSeparator forces
    // grouping, so 1234.5 with one decimal in the C locale gives "1,234.5".
    QLocale l = locale;
    l.setNumberOptions(l.numberOptions() & ~QLocale::OmitGroupSeparator);
    return l.toString(value, 'f', decimals) + unit;
}

QString twoDigits(double v) {
    // Pads to at least two digits but never truncates, so 125 hours stays "125".
    return QString::number(v, 'f', 0).rightJustified(2, u'0');
}

} // namespace

// Trims, then reads base 10. "12abc", an empty text or a value beyond int range fails and gives
// the default.
int StrToIntDef(const QString& s, int defaultValue) {
    bool ok = false;
    const int v = s.trimmed().toInt(&ok, 10);
    return ok ? v : defaultValue;
}

// Example: 3725 s gives hours trunc(1.03)=1, minutes fmod(62,60)=2 and seconds fmod(3725,60)=5, so
// "01:02:05". Fractions are cut, so 59.9 s gives "00:00:59", and -90 s gives "00:01:30".
QString DurationToStr1(double seconds, bool n1000) {
    if (invalid(seconds, n1000))
        return Invalid;
    // Whole units are truncated toward zero, the remainders keep the dividend's sign, and the sign is dropped
    // from each part. Kept in doubles so that no value, however large, overflows an integer.
    const double hours = std::fabs(std::trunc(seconds / 60 / 60));
    const double minutes = std::fabs(std::fmod(std::trunc(seconds / 60), 60));
    const double secs = std::fabs(std::fmod(std::trunc(seconds), 60));
    return twoDigits(hours) + u':' + twoDigits(minutes) + u':' + twoDigits(secs);
}

QString PressureToStr1(double mbar, bool n1000, const QLocale& locale) {
    if (invalid(mbar, n1000))
        return Invalid;
    // Example: 150 mbar gives "0.150 bar" and 99.4 mbar gives "99.4 mbar", shown here in the C
    // locale.
    if (mbar >= 99.5)
        return number(mbar / 1000, 3, QStringLiteral(" bar"), locale);
    return number(mbar, 1, QStringLiteral(" mbar"), locale);
}

QString PressureToStr2(double hPa, bool n1000, const QLocale& locale) {
    if (invalid(hPa, n1000))
        return Invalid;
    // Example: 12 hPa gives "1.2 kPa" with one decimal, and 9.4 hPa stays "9.4 hPa".
    if (hPa >= 9.5)
        return number(hPa / 10, 1, QStringLiteral(" kPa"), locale);
    return number(hPa, 1, QStringLiteral(" hPa"), locale);
}

QString PressureToStr3(double mbar, bool n1000, const QLocale& locale) {
    return invalid(mbar, n1000) ? Invalid : number(mbar, 0, QStringLiteral(" mbar"), locale);
}

QString ppm_ToStr1(double value, bool n1000, const QLocale& locale) {
    return invalid(value, n1000) ? Invalid : number(value, 0, QStringLiteral(" ppm"), locale);
}

// Decimals outside 0..3 fall back to 0.
QString ppm_ToStr2(double value, int decimals, bool n1000, const QLocale& locale) {
    if (invalid(value, n1000))
        return Invalid;
    // Rounded to a whole number first (halves to the even neighbour), so shown decimals are zeros.
    const double whole = std::nearbyint(value);
    return number(whole, decimals >= 0 && decimals <= 3 ? decimals : 0, QStringLiteral(" ppm"), locale);
}

QString VolP_ToStr1(double value, bool n1000, const QLocale& locale) {
    return invalid(value, n1000) ? Invalid : number(value, 1, QStringLiteral(" % vol."), locale);
}

QString VolP_ToStr2(double value, int decimals, bool n1000, const QLocale& locale) {
    if (invalid(value, n1000))
        return Invalid;
    // Allowed decimals are 0 and 2..6; any other count, 1 included, gives 1 decimal, so 7 and -1
    // both show one.
    return number(value, decimals == 0 || (decimals >= 2 && decimals <= 6) ? decimals : 1,
                  QStringLiteral(" % vol."), locale);
}

QString UEG_ToStr1(double value, bool n1000, const QLocale& locale) {
    return invalid(value, n1000) ? Invalid : number(value, 1, lelUnit(), locale);
}

QString UEG_ToStr2(double value, int decimals, bool n1000, const QLocale& locale) {
    if (invalid(value, n1000))
        return Invalid;
    // Decimals 0 and 2..4 are kept; any other count gives 1.
    return number(value, decimals == 0 || (decimals >= 2 && decimals <= 4) ? decimals : 1,
                  lelUnit(), locale);
}

QString TemperatureToStr1(double c, bool n1000, const QLocale& locale) {
    return invalid(c, n1000) ? Invalid : number(c, 1, QStringLiteral(" °C"), locale);
}

QString TemperatureToStr2(double c, int decimals, bool n1000, const QLocale& locale) {
    if (invalid(c, n1000))
        return Invalid;
    // Same decimal rule as UEG_ToStr2: 0 and 2..4 are kept, anything else gives 1.
    return number(c, decimals == 0 || (decimals >= 2 && decimals <= 4) ? decimals : 1, QStringLiteral(" °C"),
                  locale);
}

// "CO [ppm]" gives "CO". Without a "[" the text comes back untouched and untrimmed.
QString DelSqBr(const QString& s) {
    const qsizetype i = s.indexOf(u'[');
    return i < 0 ? s : s.left(i).trimmed();
}

// "Start: 10" gives "Start"; only the first colon counts.
QString DelDblPt(const QString& s) {
    const qsizetype i = s.indexOf(u':');
    return i < 0 ? s : s.left(i).trimmed();
}

// Brackets are cut first, then the colon: "Pressure: x [mbar]" becomes "Pressure: x" and then
// "Pressure".
QString Txt1(const QString& s) {
    return DelDblPt(DelSqBr(s));
}

// Upper case follows the given locale's rules, not only ASCII.
QString Txt2(const QString& s, const QLocale& locale) {
    return locale.toUpper(Txt1(s));
}

// Built once on first use and kept for the program's lifetime. StrToIntDef is filed under its own
// category, and every other entry is filed under cat.
const QList<Description>& descriptions() {
    static const QString cat = QStringLiteral("Valmor functions");
    static const QString invalidLine =
        QStringLiteral("  If N1000 is true, -1000 is regarded as invalid value");
    static const QList<Description> list = {
        {"StrToIntDef",
         "function StrToIntDef(const S: String; Default: Integer):Integer",
         "ctConv",
         {"  returns an integer or the default value"}},
        {"DurationToStr1",
         "function DurationToStr1(Seconds: Real; N1000: Boolean): String",
         cat,
         {"  returns a duration as String. ", "  Format:  ", "  'hh:mm:ss'.", "", invalidLine}},
        {"PressureToStr1",
         "function PressureToStr1(mbar: Real; N1000: Boolean): String",
         cat,
         {"  returns a string. ", "  Format: ", "  '#,##0.0 mbar' or ",
          "  '#,##0.000 bar' if 100 mbar or higher.", "", invalidLine}},
        {"PressureToStr2",
         "function PressureToStr2(hPa: Real; N1000: Boolean): String",
         cat,
         {"  returns a string. ", "  Format: ", "  '#,##0.0 hPa' or ",
          "  '#,##0.00 kPa' if 10 hPa or higher.", "", invalidLine}},
        {"PressureToStr3",
         "function PressureToStr3(mbar: Real; N1000: Boolean): String",
         cat,
         {"  returns a string", "  '#,##0. mbar'  If N1000 is true, -1000 is regarded as invalid value"}},
        {"ppm_ToStr1",
         "function ppm_ToStr1(Value: Real; N1000: Boolean): String",
         cat,
         {"  returns a Value in ppm with standard display format.", "", invalidLine}},
        {"ppm_ToStr2",
         "function ppm_ToStr2(Value: Real; Decimals: Integer; N1000: Boolean): String",
         cat,
         {"  returns a Value in ppm.", "", invalidLine}},
        {"VolP_ToStr1",
         "function VolP_ToStr1(Value: Real; N1000: Boolean): String",
         cat,
         {"  returns a Value in % vol with standard display format.", "", invalidLine}},
        {"VolP_ToStr2",
         "function VolP_ToStr2(Value: Real; Decimals: Integer; N1000: Boolean): String",
         cat,
         {"  returns a Value in % vol.", "", invalidLine}},
        {"UEG_ToStr1",
         "function UEG_ToStr1(Value: Real; N1000: Boolean): String",
         cat,
         {"  returns a Value in % UEG with standard display format.", "", invalidLine}},
        {"UEG_ToStr2",
         "function UEG_ToStr2(Value: Real; Decimals: Integer; N1000: Boolean): String",
         cat,
         {"  returns a Value in % UEG.", "", invalidLine}},
        {"TemperatureToStr1",
         "function TemperatureToStr1(C: Real; N1000: Boolean): String",
         cat,
         {"  returns a Value in °C with standard display format.", "", invalidLine}},
        {"TemperatureToStr2",
         "function TemperatureToStr2(C: Real; Decimals: Integer; N1000: Boolean): String",
         cat,
         {"  returns a Value in °C.", "", invalidLine}},
        {"DelSqBr",
         "function DelSqBr(S: String): String",
         cat,
         {"  returns a string and deletes everything behind square brackets ( [ )"}},
        {"DelDblPt",
         "function DelDblPt(S: String): String",
         cat,
         {"  returns a string and deletes everything behind a colon ( : )"}},
        {"Txt1", "function Txt1(S: String): String", cat, {"  returns DelDblPt ( DelSqBr ( S ) )"}},
        {"Txt2", "function Txt2(S: String): String", cat, {"  returns CAP ( DelDblPt ( DelSqBr ( S ) ) ) "}},
    };
    return list;
}

std::optional<QVariant> call(const QString& name, const QList<QVariant>& a, const QLocale& l) {
    const QString n = name.toUpper();
    const auto need = [&a](int count) { return a.size() >= count; };
    const auto d = [&a](int i) { return a[i].toDouble(); };
    const auto b = [&a](int i) { return a[i].toBool(); };
    const auto i = [&a](int k) { return a[k].toInt(); };
    const auto s = [&a](int k) { return a[k].toString(); };
    if (n == u"STRTOINTDEF" && need(2))
        return StrToIntDef(s(0), i(1));
    if (n == u"DURATIONTOSTR1" && need(2))
        return DurationToStr1(d(0), b(1));
    if (n == u"PRESSURETOSTR1" && need(2))
        return PressureToStr1(d(0), b(1), l);
    if (n == u"PRESSURETOSTR2" && need(2))
        return PressureToStr2(d(0), b(1), l);
    if (n == u"PRESSURETOSTR3" && need(2))
        return PressureToStr3(d(0), b(1), l);
    if (n == u"PPM_TOSTR1" && need(2))
        return ppm_ToStr1(d(0), b(1), l);
    if (n == u"PPM_TOSTR2" && need(3))
        return ppm_ToStr2(d(0), i(1), b(2), l);
    if (n == u"VOLP_TOSTR1" && need(2))
        return VolP_ToStr1(d(0), b(1), l);
    if (n == u"VOLP_TOSTR2" && need(3))
        return VolP_ToStr2(d(0), i(1), b(2), l);
    if (n == u"UEG_TOSTR1" && need(2))
        return UEG_ToStr1(d(0), b(1), l);
    if (n == u"UEG_TOSTR2" && need(3))
        return UEG_ToStr2(d(0), i(1), b(2), l);
    if (n == u"TEMPERATURETOSTR1" && need(2))
        return TemperatureToStr1(d(0), b(1), l);
    if (n == u"TEMPERATURETOSTR2" && need(3))
        return TemperatureToStr2(d(0), i(1), b(2), l);
    if (n == u"DELSQBR" && need(1))
        return DelSqBr(s(0));
    if (n == u"DELDBLPT" && need(1))
        return DelDblPt(s(0));
    if (n == u"TXT1" && need(1))
        return Txt1(s(0));
    if (n == u"TXT2" && need(1))
        return Txt2(s(0), l);
    return std::nullopt;
}

} // namespace ReportFunctions
