#pragma once
// Texts that name the results of certain device menu points and translate coded result values, fetched by id
// (for example "TollexCH_Menu_04_Result_001_Name"). Ids without a text give an empty text.
#include <QString>

class TfrmResultNames {
public:
    // The text of an id in the active language.
    QString RN(const QString& id) const;
};
