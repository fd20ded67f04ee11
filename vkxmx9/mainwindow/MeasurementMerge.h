#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

class TfrmDatenModul;

// The merge of the two measurements of a combined pipe test (strength test and tightness test of the KLV)
// into one row of table Data.
namespace MeasurementMerge {

enum class Outcome {
    Merged,
    NotTwoRows,      // "Es können nur 2 Messungen zusammengeführt werden."
    BarcodeMismatch, // different or empty Barcode1
    StartsLater,     // the strength test started after the tightness test
};

// Merges rows a and b (IntIncNo, in the order they were selected). The strength test S is a when its
// ResultName9 begins with "STER" (without regard to case), else b; the other row T is the tightness test.
// S keeps its data and takes T's sample series 0 and 1 as its series 2 and 3, T's results 1..21 (values and
// names) as its results 25..45, T's start and stop as texts in ResultName20..23, and the menu name of a
// combined test; T's documents move to S and T is deleted. Everything is written in one transaction: a
// failure (DatabaseError) leaves both rows as they were. beforeCommit, when set, runs inside the transaction.
Outcome merge(TfrmDatenModul& dataModule, qint64 a, qint64 b, const QString& menuName,
              const std::function<void()>& beforeCommit = {});

// True when a ResultName9 marks the strength test: it begins with "STER" in any case.
bool isStrengthTest(const QString& resultName9);

} // namespace MeasurementMerge
