/*
 * Maps a serial number and a software version to the rule number, family and read-out window of
 * the first matching rule. When nothing matches, the result stays at rule 7 with no window. Rule 6
 * then works out the Tollex edition through tollexEdition. Two prefix checks decide which
 * memory-stick serial numbers are read.
 */
#include "InstrumentDispatch.h"

#include <initializer_list>

namespace {

bool beginsWithAny(const QString& s, std::initializer_list<const char*> prefixes) {
    for (const char* p : prefixes)
        if (s.startsWith(QLatin1String(p)))
            return true;
    return false;
}

// rfind at position 0 can only match at the start, so this is a prefix test.
bool beginsWithAny(const std::string& s, std::initializer_list<const char*> prefixes) {
    for (const char* p : prefixes)
        if (s.rfind(p, 0) == 0)
            return true;
    return false;
}

// The Tollex edition of rule 6, tried in order.
void tollexEdition(const QString& s, const QString& v, KavtDispatch& d) {
    // Serial-number prefixes decide first. Only a serial number that begins with "22" but not
    // "22G", "CH22" or "AT22" falls through to the version.
    if (s.startsWith(QLatin1String("22G"))) {
        d.tollexType = s.startsWith(QLatin1String("22GN"))   ? TTollexType::mmGTNL
                       : s.startsWith(QLatin1String("22GE")) ? TTollexType::mmGTEsp
                                                             : TTollexType::mmGT;
        return;
    }
    if (s.startsWith(QLatin1String("CH22"))) {
        d.tollexType = TTollexType::mmCH;
        return;
    }
    if (s.startsWith(QLatin1String("AT22"))) {
        d.tollexType = TTollexType::mmAT;
        return;
    }
    // A version shorter than four characters has no fourth character.
    const QChar fourth = v.size() >= 4 ? v.at(3) : QChar();
    // When the fourth character is '6', the edition is marked unsupported and tollexType stays
    // mmUnknown. A '2' gives mmNL, and any other character, or none, gives mm2.
    if (fourth == u'6') {
        d.tollexUnsupported = true;
        return;
    }
    d.tollexType = fourth == u'2' ? TTollexType::mmNL : TTollexType::mm2;
}

} // namespace

KavtDispatch kavtDispatch(const QString& s, const QString& v) {
    using G = TVkxDeviceType_general;
    KavtDispatch d;
    // pick fills three fields and returns a copy of d. Rule 6 discards that copy and keeps filling
    // d.
    const auto pick = [&d](int rule, G family, InstrumentWindow window) {
        d.rule = rule;
        d.family = family;
        d.window = window;
        return d;
    };
    // Rule 1 must come before rule 2, which would otherwise take every version beginning with
    // "27", including "2705".
    if (s.startsWith(QLatin1String("QJR")) && v.startsWith(QLatin1String("2705")))
        return pick(1, G::dtKLV, InstrumentWindow::R593Klv);
    if (beginsWithAny(v, {"26", "27", "6024"}))
        return pick(2, G::dtKLV, InstrumentWindow::KlvZimba);
    if (s.startsWith(QLatin1String("21")))
        return pick(3, G::dtQUENDA, InstrumentWindow::Quenda);
    if (s.startsWith(QLatin1String("48")))
        return pick(4, G::dtMIRVA_ETHAN_TEST, InstrumentWindow::Mirva);
    if (s.startsWith(QLatin1String("25")))
        return pick(5, G::dtPELKIN, InstrumentWindow::R593Pelkin);
    if (beginsWithAny(s, {"22", "CH22", "AT22"})) {
        pick(6, G::dtTOLLEX, InstrumentWindow::Tollex);
        tollexEdition(s, v, d);
        return d;
    }
    return d;
}

bool tollexStickSerial(const std::string& serialNo) {
    return beginsWithAny(serialNo, {"22GT", "22GN", "22GE"});
}

bool qp7100StickSerial(const std::string& serialNo) {
    return serialNo.rfind("QJR", 0) == 0;
}
