#pragma once
// Texts that name the results of certain device menu points and translate coded result values, fetched by id
// (for example "TollexCH_Menu_04_Result_001_Name"). Ids without a text give an empty text.
#include <QString>
#include <QStringList>

class TfrmResultNames {
public:
    // Results 000..029 of menu point 4 of the Swiss Tollex edition carry names and units of their own.
    static constexpr int kTollexCHMenu04Results = 30;

    // The text of an id in the active language.
    QString RN(const QString& id) const;
    // Every id that has a text.
    static QStringList ids();
};

// A result or program name stored with a measurement, in the language of its read: a name of the program's
// own lists in the language shown; a name the device gave (menu names, the Dutch editions' lists) as it
// stands.
QString shownResultName(const QString& stored);
