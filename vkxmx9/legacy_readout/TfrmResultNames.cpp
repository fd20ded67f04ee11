#include "TfrmResultNames.h"

#include <QCoreApplication>
#include <QHash>

#include <utility>

namespace {

// A text of the holder: a German source text, translated in context "TfrmResultNames"; when `number` is not
// negative the text carries "%1", which takes the number after translation.
struct Text {
    const char* source = nullptr;
    int number = -1;
};

#define RN_TEXT(text) QT_TRANSLATE_NOOP("TfrmResultNames", text)

const char* const kIntern = RN_TEXT("intern");
const char* const kExtern = RN_TEXT("extern");
const char* const kNo = RN_TEXT("Nein");
const char* const kYes = RN_TEXT("Ja");
// Codes whose meaning the device's documentation gives only as a kind: named by kind and number.
const char* const kPipeMaterial = RN_TEXT("Rohrwerkstoff Nr. %1");
const char* const kChoice = RN_TEXT("Auswahl Nr. %1");
const char* const kResult = RN_TEXT("Ergebnis %1");
const char* const kNoUnit = RN_TEXT("-");

QString menuResult(const char* prefix, int menu, int result) {
    return QLatin1String(prefix) + QStringLiteral("_Menu_%1_Result_%2")
                                       .arg(menu, 2, 10, QLatin1Char('0'))
                                       .arg(result, 3, 10, QLatin1Char('0'));
}

QString code(int value) {
    return QStringLiteral("_Key_%1").arg(value, 2, 10, QLatin1Char('0'));
}

class Table {
public:
    void add(const QString& id, Text text) { m_texts.insert(id, text); }
    // Codes `from`..`to` of a result, each the numbered text of its own code.
    void numbered(const QString& result, int from, int to, const char* source) {
        for (int v = from; v <= to; ++v)
            add(result + code(v), {source, v});
    }
    // Codes 01 and 02 of a result: the internal and the external sensor.
    void internExtern(const QString& result) {
        add(result + code(1), {kIntern});
        add(result + code(2), {kExtern});
    }
    // Codes 00 and 01 of a result: no and yes.
    void noYes(const QString& result) {
        add(result + code(0), {kNo});
        add(result + code(1), {kYes});
    }
    const QHash<QString, Text>& texts() const { return m_texts; }

private:
    QHash<QString, Text> m_texts;
};

Table build() {
    Table t;
    // Tollex editions of the second generation.
    for (const char* variant : {"_SW_u165", "_SW_170"})
        t.numbered(menuResult("Tollex2", 5, 9) + QLatin1String(variant), 1, 21, kPipeMaterial);
    const QString pipes = menuResult("Tollex2", 6, 9);
    t.numbered(pipes, 1, 33, kPipeMaterial);
    t.add(pipes + code(7), {RN_TEXT("PE 100 SDR 11")});
    t.numbered(menuResult("Tollex2", 7, 8), 1, 5, kPipeMaterial);
    t.numbered(menuResult("Tollex2", 7, 8), 27, 33, kPipeMaterial);
    for (const auto& [menu, result] : {std::pair{8, 33}, {9, 33}, {16, 15}, {17, 30}, {18, 39}, {21, 15}})
        t.internExtern(menuResult("Tollex2", menu, result));
    t.numbered(menuResult("Tollex2", 14, 9), 1, 7, kChoice);
    t.numbered(menuResult("Tollex2", 15, 8), 1, 16, kChoice);

    // The Dutch editions.
    for (const auto& [menu, result] : {std::pair{9, 11}, {9, 12}, {9, 32}, {9, 33}, {11, 11}, {11, 12}, {11, 33},
                                       {21, 15}})
        t.internExtern(menuResult("TollexNL", menu, result));

    // The Swiss edition: menu point 4 with its own result names and units.
    t.add(QStringLiteral("TollexCH_DeviceName"), {RN_TEXT("Nurevan Tollex")});
    t.add(QStringLiteral("TollexCH_Menu_04_Name"), {RN_TEXT("SIA 190 Luft")});
    for (int k = 0; k < TfrmResultNames::kTollexCHMenu04Results; ++k) {
        const QString result = menuResult("TollexCH", 4, k);
        t.add(result + QLatin1String("_Name"), {kResult, k + 1});
        t.add(result + QLatin1String("_Unit"), {kNoUnit});
    }
    t.add(menuResult("TollexCH", 4, 1) + QLatin1String("_Name"), {RN_TEXT("Durchmesser Rohr 1")});
    t.add(menuResult("TollexCH", 4, 1) + QLatin1String("_Unit"), {RN_TEXT("mm")});
    t.add(menuResult("TollexCH", 4, 28) + QLatin1String("_Name"), {RN_TEXT("Drucksensor")});
    t.internExtern(menuResult("TollexCH", 4, 28));
    t.add(menuResult("TollexCH", 4, 29) + code(0), {kNo});
    t.add(menuResult("TollexCH", 4, 29) + QLatin1String("_Key_else"), {kYes});

    // The edition with the external test of menu point 5.
    const QString gtesp = menuResult("GTesp", 5, 39);
    t.add(gtesp + code(0), {RN_TEXT("-")});
    t.internExtern(gtesp);

    // The KLV editions of sub types 40 and 41 ("Kadu1") and 42 to 46 ("Kadu2").
    t.noYes(menuResult("Kadu1", 21, 4));
    t.numbered(menuResult("Kadu1", 21, 5), 1, 2, kChoice);
    t.numbered(menuResult("Kadu1", 23, 5), 1, 2, kChoice);
    for (const auto& [menu, result] : {std::pair{16, 4}, {17, 4}, {17, 5}, {18, 5}, {18, 9}})
        t.numbered(menuResult("Kadu2", menu, result), 1, 2, kChoice);
    for (const auto& [menu, result] : {std::pair{16, 5}, {17, 9}, {18, 10}})
        t.noYes(menuResult("Kadu2", menu, result));
    return t;
}

const QHash<QString, Text>& table() {
    static const Table texts = build();
    return texts.texts();
}

} // namespace

QString TfrmResultNames::RN(const QString& id) const {
    const auto it = table().constFind(id);
    if (it == table().constEnd())
        return {};
    const QString text = QCoreApplication::translate("TfrmResultNames", it->source);
    return it->number < 0 ? text : text.arg(it->number);
}

QStringList TfrmResultNames::ids() {
    return table().keys();
}

QString shownResultName(const QString& stored) {
    // The read-out windows whose lists give names (the program's German source texts).
    static const char* const contexts[] = {"Tfrm_Sorik_Auslesen",   "TfrmQuendaAuslesen",
                                           "Tfrm_Tollex_Auslesen",  "TfrmKLV_ZimbaAuslesen",
                                           "Tfrm_Mirva_Auslesen",   "Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen"};
    if (stored.trimmed().isEmpty())
        return stored;
    const QByteArray source = stored.toUtf8();
    for (const char* context : contexts) {
        const QString shown = QCoreApplication::translate(context, source.constData());
        if (shown != stored)
            return shown;
    }
    return stored;
}
