#pragma once
// Number patterns of the settings windows ("#,##0.0 %", "#,##0. ppm CH4", "0.00"): digit placeholders "0"
// (always shown) and "#" (shown when needed), "," anywhere in the integer part for thousands separators, "."
// for the decimal separator; everything before the first and after the last placeholder is literal text (text
// in quotes too). Of several sections separated by ";" the first is used for positive numbers and zero, the
// second (when present) for negative numbers, shown without the sign. Separators come from the locale.
#include <QLocale>
#include <QString>

#include <optional>

// Nothing when the pattern holds no digit placeholder or an exponent part, which this formatter does not do.
std::optional<QString> formatFloatPattern(const QString& pattern, double value, const QLocale& locale = {});
