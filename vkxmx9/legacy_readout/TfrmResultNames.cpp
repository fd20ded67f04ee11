#include "TfrmResultNames.h"

#include <QCoreApplication>
#include <QHash>

namespace {

struct IdText {
    const char* id;
    const char* text;
};

#define RESULT_TEXT(id, text) {id, QT_TRANSLATE_NOOP("TfrmResultNames", text)}

constexpr IdText kFixed[] = {
    RESULT_TEXT("TollexCH_DeviceName", "Nurevan Tollex"),
    RESULT_TEXT("TollexCH_Menu_04_Name", "SIA 190 Luft"),
    RESULT_TEXT("TollexCH_Menu_04_Result_001_Name", "Durchmesser Rohr 1"),
    RESULT_TEXT("TollexCH_Menu_04_Result_001_Unit", "mm"),
    RESULT_TEXT("TollexCH_Menu_04_Result_029_Key_00", "Nein"),
    RESULT_TEXT("TollexCH_Menu_04_Result_029_Key_else", "Ja"),
    RESULT_TEXT("GTesp_Menu_05_Result_039_Key_00", "-"),
    RESULT_TEXT("Tollex2_Menu_06_Result_009_Key_07", "PE 100 SDR 11"),
};

// Results whose codes 01 and 02 mean an internal or an external sensor.
constexpr const char* kInternExtern[] = {
    "Tollex2_Menu_08_Result_033", "Tollex2_Menu_16_Result_015", "Tollex2_Menu_17_Result_030",
    "Tollex2_Menu_18_Result_039", "Tollex2_Menu_21_Result_015", "GTesp_Menu_05_Result_039",
};

const char* const kIntern = QT_TRANSLATE_NOOP("TfrmResultNames", "intern");
const char* const kExtern = QT_TRANSLATE_NOOP("TfrmResultNames", "extern");

const QHash<QString, const char*>& table() {
    static const QHash<QString, const char*> texts = [] {
        QHash<QString, const char*> t;
        for (const IdText& e : kFixed)
            t.insert(QLatin1String(e.id), e.text);
        for (const char* result : kInternExtern) {
            t.insert(QLatin1String(result) + QStringLiteral("_Key_01"), kIntern);
            t.insert(QLatin1String(result) + QStringLiteral("_Key_02"), kExtern);
        }
        return t;
    }();
    return texts;
}

} // namespace

QString TfrmResultNames::RN(const QString& id) const {
    const char* text = table().value(id, nullptr);
    return text ? QCoreApplication::translate("TfrmResultNames", text) : QString();
}
