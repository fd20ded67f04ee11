#pragma once
// How values are written for a person to read, in the shown language: one form of numbers, dates, times and
// date-times for every list, result list, chart axis and report. Files and the database keep their own fixed
// forms; these texts are only shown or printed. Each takes the default locale unless told: the program sets
// it to the shown language's (shownLocale()) at start and at every change of language.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

namespace DisplayText {

// "12,50" in German, "12.50" in English: the given number of decimals, no thousands separators.
QString number(double value, int decimals, const QLocale& locale = QLocale());
// "1234" (no thousands separators, as device numbers and counts are read).
QString integer(qlonglong value, const QLocale& locale = QLocale());
// "01.06.2020" in German, "01/06/2020" in English (the language's short form, always with four-digit years).
QString date(const QDate& value, const QLocale& locale = QLocale());
// "14:05:09" in both languages.
QString time(const QTime& value, const QLocale& locale = QLocale());
// Date and time with a blank between.
QString dateTime(const QDateTime& value, const QLocale& locale = QLocale());
// The formats behind date() and time(), for controls that take a format (chart axes, date editors).
QString dateFormat(const QLocale& locale = QLocale());
QString timeFormat();

// A stored value of any kind as a person reads it: dates, times and date-times as above, floating values with
// decimals digits (-1: up to 15 significant digits, no trailing zeros), integers plainly, texts as they are.
// Dates stored as text ("2020-06-01", "2020-06-01 14:05:09", "14:05:09") are recognised by their form.
QString value(const QVariant& value, int decimals = -1, const QLocale& locale = QLocale());

} // namespace DisplayText
