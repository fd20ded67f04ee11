#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <optional>

// The value formatters that report templates call in their expressions: durations, pressures, gas
// concentrations, explosion-limit percentages, temperatures, and the cleaning of result names. Plain
// functions without state; numbers use the given locale's decimal and thousands separators (by default the
// user's regional settings).
//
// Every formatter with an N1000 argument gives "---" when N1000 is true and the value is exactly -1000 (the
// devices' mark for an invalid value).
namespace ReportFunctions {

int StrToIntDef(const QString& s, int defaultValue);
QString DurationToStr1(double seconds, bool n1000);
QString PressureToStr1(double mbar, bool n1000, const QLocale& locale = {});
QString PressureToStr2(double hPa, bool n1000, const QLocale& locale = {});
QString PressureToStr3(double mbar, bool n1000, const QLocale& locale = {});
QString ppm_ToStr1(double value, bool n1000, const QLocale& locale = {});
QString ppm_ToStr2(double value, int decimals, bool n1000, const QLocale& locale = {});
QString VolP_ToStr1(double value, bool n1000, const QLocale& locale = {});
QString VolP_ToStr2(double value, int decimals, bool n1000, const QLocale& locale = {});
QString UEG_ToStr1(double value, bool n1000, const QLocale& locale = {});
QString UEG_ToStr2(double value, int decimals, bool n1000, const QLocale& locale = {});
QString TemperatureToStr1(double c, bool n1000, const QLocale& locale = {});
QString TemperatureToStr2(double c, int decimals, bool n1000, const QLocale& locale = {});
QString DelSqBr(const QString& s);
QString DelDblPt(const QString& s);
QString Txt1(const QString& s);
QString Txt2(const QString& s, const QLocale& locale = {});

// What a report author sees of a function in the designer: its declaration, category and help lines.
struct Description {
    QString name;
    QString declaration;
    QString category;
    QStringList help;
};
const QList<Description>& descriptions();

// Calls a function by name (compared without case) with positional arguments as declared. Empty when no
// function has that name or too few arguments are given.
std::optional<QVariant> call(const QString& name, const QList<QVariant>& args, const QLocale& locale = {});

} // namespace ReportFunctions
