/*
 * Checks the report formatting functions under a German locale, their call by name and their
 * published descriptions, and the expansion of bracketed report expressions into text. The
 * function tests pair each result with the call text that made it, so a failed row names its own
 * call. The expression tests supply a field callback in place of real data and fix page numbers in
 * the context, then compare whole expanded strings. The last test runs one multi-line text twice,
 * with empty-line hiding on and off.
 */
#include "ReportFunctions.h"

#include "tests/DatabaseTestSupport.h"

#include <cmath>

namespace RF = ReportFunctions;

namespace {

// A German locale puts a comma before the decimals and a dot between thousands, so "1.234 mbar"
// tests both separators at once.
const QLocale de(QLocale::German, QLocale::Germany);

// One table row: call is the label printed when the row fails, got the computed result, want the
// expected text as UTF-8. The expected text goes through fromUtf8 so that "°C" compares correctly.
struct Case {
    const char* call;
    QString got;
    const char* want;
};

TEST(ReportFunctions, FormatsWithGermanSettings) {
    // The rows fix the edge cases. PressureToStr1 keeps mbar up to 99.4 and shows bar with three
    // decimals from 99.5 on, so 99.5 becomes "0,100 bar". DurationToStr1 drops the sign, lets
    // hours pass 99, cuts fractions (59.9 gives 00:00:59) and survives 3600·2^70 seconds.
    // VolP_ToStr2 pads six decimals but answers 7 with one. ppm_ToStr2 rounds to whole units
    // before padding, so 12.5 becomes "12,0".
    const Case cases[] = {
        {"PressureToStr1(99.4)", RF::PressureToStr1(99.4, false, de), "99,4 mbar"},
        {"PressureToStr1(99.5)", RF::PressureToStr1(99.5, false, de), "0,100 bar"},
        {"PressureToStr1(150)", RF::PressureToStr1(150, false, de), "0,150 bar"},
        {"PressureToStr1(2500)", RF::PressureToStr1(2500, false, de), "2,500 bar"},
        {"PressureToStr1(-1000)", RF::PressureToStr1(-1000, false, de), "-1.000,0 mbar"},
        {"PressureToStr2(9.4)", RF::PressureToStr2(9.4, false, de), "9,4 hPa"},
        {"PressureToStr2(12)", RF::PressureToStr2(12, false, de), "1,2 kPa"},
        {"PressureToStr3(1234.4)", RF::PressureToStr3(1234.4, false, de), "1.234 mbar"},
        {"DurationToStr1(3725)", RF::DurationToStr1(3725, false), "01:02:05"},
        {"DurationToStr1(-75)", RF::DurationToStr1(-75, false), "00:01:15"},
        {"DurationToStr1(360000)", RF::DurationToStr1(360000, false), "100:00:00"},
        {"DurationToStr1(59.9)", RF::DurationToStr1(59.9, false), "00:00:59"},
        {"DurationToStr1(3600 * 2^70)", RF::DurationToStr1(std::ldexp(3600.0, 70), false),
         "1180591620717411303424:00:00"},
        {"VolP_ToStr1(2.5)", RF::VolP_ToStr1(2.5, false, de), "2,5 % vol."},
        {"VolP_ToStr2(2.5,1)", RF::VolP_ToStr2(2.5, 1, false, de), "2,5 % vol."},
        {"VolP_ToStr2(2.5,6)", RF::VolP_ToStr2(2.5, 6, false, de), "2,500000 % vol."},
        {"VolP_ToStr2(2.5,7)", RF::VolP_ToStr2(2.5, 7, false, de), "2,5 % vol."},
        {"ppm_ToStr1(12345.6)", RF::ppm_ToStr1(12345.6, false, de), "12.346 ppm"},
        {"ppm_ToStr2(12.6,2)", RF::ppm_ToStr2(12.6, 2, false, de), "13,00 ppm"},
        {"ppm_ToStr2(12.5,1)", RF::ppm_ToStr2(12.5, 1, false, de), "12,0 ppm"},
        {"ppm_ToStr2(12.6,-1)", RF::ppm_ToStr2(12.6, -1, false, de), "13 ppm"},
        {"UEG_ToStr1(12.34)", RF::UEG_ToStr1(12.34, false, de), "12,3 % UEG"},
        {"UEG_ToStr2(12.34,5)", RF::UEG_ToStr2(12.34, 5, false, de), "12,3 % UEG"},
        {"UEG_ToStr2(12.34,0)", RF::UEG_ToStr2(12.34, 0, false, de), "12 % UEG"},
        {"TemperatureToStr1(21.46)", RF::TemperatureToStr1(21.46, false, de), "21,5 °C"},
        {"TemperatureToStr2(21.46,2)", RF::TemperatureToStr2(21.46, 2, false, de), "21,46 °C"},
        {"DelSqBr(CO [ppm])", RF::DelSqBr("CO [ppm]"), "CO"},
        {"DelSqBr(  plain )", RF::DelSqBr("  plain "), "  plain "},
        {"DelDblPt(  Wert )", RF::DelDblPt("  Wert "), "  Wert "},
        {"DelDblPt( a : b)", RF::DelDblPt(" a : b"), "a"},
        {"Txt2(Ergebnis 1: Dichtheit [mbar])", RF::Txt2("Ergebnis 1: Dichtheit [mbar]", de), "ERGEBNIS 1"},
    };
    // The streamed call text names the failing row in the test output.
    for (const Case& c : cases)
        EXPECT_EQ(c.got, QString::fromUtf8(c.want)) << c.call;
    // Surrounding spaces are trimmed, but trailing junk or an empty string gives the default.
    EXPECT_EQ(RF::StrToIntDef(" 42 ", 0), 42);
    EXPECT_EQ(RF::StrToIntDef("4x", 7), 7);
    EXPECT_EQ(RF::StrToIntDef("", 7), 7);
}

// Every described function whose declaration mentions N1000 must print "---" for -1000 when its
// flag argument is true. Functions declaring Decimals take a decimals argument between the value
// and the flag.
TEST(ReportFunctions, MinusThousandIsInvalidOnlyWhenAsked) {
    for (const auto& d : RF::descriptions()) {
        const QList<QVariant> args = d.declaration.contains(u"Decimals") ? QList<QVariant>{-1000.0, 1, true}
                                                                         : QList<QVariant>{-1000.0, true};
        // Only functions that declare N1000 handling are checked; the others may print -1000 as a
        // number.
        if (!d.declaration.contains(u"N1000"))
            continue;
        // value_or turns a failed call into an empty string, so the row fails instead of
        // dereferencing an empty optional.
        EXPECT_EQ(RF::call(d.name, args, de).value_or(QVariant()).toString(), "---") << d.name.toStdString();
    }
    // With the flag false, -1000 is just a duration: 1000 seconds print as 16 minutes 40.
    EXPECT_EQ(RF::DurationToStr1(-1000, false), "00:16:40");
}

// Lookup ignores case. An unknown name or too few arguments gives an empty optional rather than an
// error value.
TEST(ReportFunctions, CallsByNameWithoutCase) {
    EXPECT_EQ(RF::call("pressuretostr1", {150, false}, de)->toString(), "0,150 bar");
    EXPECT_EQ(RF::call("STRTOINTDEF", {" 42 ", 0})->toInt(), 42);
    EXPECT_FALSE(RF::call("NoSuchFunction", {1}));
    // ppm_ToStr2 takes value, decimals and flag, so two arguments are refused.
    EXPECT_FALSE(RF::call("ppm_ToStr2", {1.0, 2})); // too few arguments
    EXPECT_EQ(RF::descriptions().size(), 17);
}

} // namespace

#include "ReportData.h"

namespace {

// Covers the expression forms: page variables, field references in angle brackets inside function
// calls, arithmetic on fields, a quoted ']' that does not close the bracket, dates in the locale's
// short form, and a missing field that prints nothing. Errors print in place of their bracket, and
// a '[' with no ']' stays literal text.
TEST(ReportExpression, ExpandsFieldsFunctionsAndPageNumbers) {
    ReportExpression::Context ctx;
    ctx.locale = de;
    ctx.page = 2;
    ctx.totalPages = 3;
    // Any field not listed returns an invalid QVariant, which stands for a field without a value.
    ctx.field = [](const QString& ds, const QString& f) -> QVariant {
        if (ds == "Data" && f == "Result1")
            return 150.0;
        if (ds == "Data" && f == "ResultName1")
            return "Dichtheit [mbar]";
        if (ds == "Data" && f == "StartDateMeas")
            return QDate(2024, 3, 1);
        return {};
    };
    // Each row pairs a template text with its fully expanded result.
    const struct {
        const char* text;
        const char* want;
    } cases[] = {
        {"Seite [Page] von [TotalPages]", "Seite 2 von 3"},
        {"[Txt1(<Data.\"ResultName1\">)]: [PressureToStr1(<Data.\"Result1\">, False)]",
         "Dichtheit: 0,150 bar"},
        {"[Data.\"Result1\" * 2 + 0.5]", "300,5"},
        {"['a]b' + 'c']", "a]bc"},
        {"Datum [Data.StartDateMeas]", "Datum 01.03.2024"},
        {"[Data.\"Missing\"]|", "|"},
        {"[NoSuch(1)] [", "[error: unknown function NoSuch] ["},
        {"[PressureToStr1(1, ]", "[error: value expected]"},
        {"no brackets", "no brackets"},
    };
    // The text is streamed on failure, so the failing template is named.
    for (const auto& c : cases)
        EXPECT_EQ(ReportExpression::expand(QString::fromUtf8(c.text), ctx), QString::fromUtf8(c.want))
            << c.text;
}


// With empty lines hidden, a line whose expressions all print nothing goes with its caption; a line without
// expressions, one with a value, and one with an error stay.
TEST(ReportExpression, HidesLinesWhoseExpressionsAllPrintNothing) {
    // Only StartDateMeas and Result1 have values here; every other field of "Data" is empty.
    ReportExpression::Context ctx;
    ctx.locale = de;
    ctx.field = [](const QString& ds, const QString& f) -> QVariant {
        if (ds == "Data" && f == "StartDateMeas")
            return QDate(2024, 3, 1);
        if (ds == "Data" && f == "Result1")
            return -1000.0; // the devices' "no value"
        return {};
    };
    // Traced with hiding on: "Beginn" keeps its line because the date prints, leaving a trailing
    // space where the empty time stood. "Ende" and "Programm" print nothing and go. The empty line
    // stays because it holds no expression. "Wert" goes because -1000 prints nothing. "Fest" and
    // the error line stay.
    const QString text = "Beginn: [Data.\"StartDateMeas\"] [Data.\"StartTimeMeas\"]\n"
                         "Ende: [Data.\"StopDateMeas\"] [Data.\"StopTimeMeas\"]\n"
                         "\n"
                         "Programm: [Data.\"MenuName\"]\n"
                         "Wert: [Data.\"Result1\"]\n"
                         "Fest\n"
                         "[NoSuch(1)]";
    // Expected result: four lines remain, the Beginn line, the empty line, "Fest" and the error
    // text.
    ctx.dropEmptyLines = true;
    EXPECT_EQ(ReportExpression::expand(text, ctx),
              "Beginn: 01.03.2024 \n\nFest\n[error: unknown function NoSuch]");
    ctx.dropEmptyLines = false;
    // Without hiding, all seven lines survive, joined by six line breaks.
    EXPECT_EQ(ReportExpression::expand(text, ctx).count(u'\n'), 6);
}

} // namespace
