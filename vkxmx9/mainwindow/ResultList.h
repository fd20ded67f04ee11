#pragma once
// The result list of the device frame's details page: the stored results of a measurement row with their names
// (or numbers) and value texts; coded results of some Tollex editions and KLV sub types show the text of their code.
#include "VkxMX9Types.h"

#include <QList>
#include <QPair>
#include <QString>

#include <array>
#include <functional>

namespace ResultList {

inline constexpr int kResults = 80;
// A result that was not executed.
inline constexpr double kNotExecuted = -1000;

// The fields of a measurement row that the list uses.
struct Row {
    TVkxDeviceType_general family = TVkxDeviceType_general::dtUnknown;
    QString serialNo;
    QString swVersion;
    int menuNumber = 0;
    std::array<QString, kResults> names;   // ResultName1..80
    std::array<double, kResults> values{}; // Result1..80
    std::array<bool, kResults> stored{};   // whether Result1..80 hold a value (not null)
};

// Texts of the list in the active language.
struct Texts {
    QString notExecuted; // "Nicht durchgeführt"
    QString yes;         // "Ja"
    QString no;          // "Nein"
    QString numbered;    // "Ergebnis %1": the name of a stored result the device gave no name
};

// Text of a result-text key in the active language; empty for a key without a text.
using KeyText = std::function<QString(const QString& key)>;

// The rows (name, value text) of results 1 to 80, in order.
QList<QPair<QString, QString>> rows(const Row& row, const Texts& texts, const KeyText& keyText);

// The value text of result nr (1..80) of a Tollex row of the edition, and of a KLV row of the sub type; a coded
// value without a text shows as the value.
QString tollexText(int edition, int nr, const Row& row, const KeyText& keyText);
QString klvText(int subType, int nr, const Row& row, const KeyText& keyText);

// Key of a coded result: prefix, menu with two digits, "_Result_", result number with three, "_Key_", value
// with two.
QString key(const QString& prefix, int menu, int nr, int value);

} // namespace ResultList
