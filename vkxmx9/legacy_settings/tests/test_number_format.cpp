// Number patterns of the settings windows.
#include "NumberFormat.h"

#include <gtest/gtest.h>

// The German locale puts "," between decimals and "." between thousands. A rounded -0.004 shows as
// "0,00" without a sign, and "#.##" drops the leading zero. A pattern with no digit placeholder,
// or with an exponent, gives no text (nullopt).
TEST(NumberFormat, Patterns) {
    const QLocale de(QLocale::German, QLocale::Germany);
    const struct {
        const char* pattern;
        double value;
        std::optional<QString> text;
    } cases[] = {
        {"#,##0.0 %", 1234.56, "1.234,6 %"},
        {"#,##0.0 %", 150, "150,0 %"},
        {"#,##0. ppm CH4", 12.4, "12 ppm CH4"},
        {"#,##0. ppm CH4", 12345.6, "12.346 ppm CH4"},
        {"0.00", -0.004, "0,00"},
        {"0.00", -1.5, "-1,50"},
        {"0.0#", 2.25, "2,25"},
        {"0.0#", 2.2, "2,2"},
        {"#.##", 0.5, ",5"},
        {"\"Wert \"0", 7, "Wert 7"},
        {"0;(0)", -3, "(3)"},
        {"no digits", 1, std::nullopt},
        {"0.0E+00", 1, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatFloatPattern(QString::fromUtf8(c.pattern), c.value, de), c.text) << c.pattern;
}
