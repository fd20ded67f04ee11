#include "ResultList.h"

#include "DisplayText.h"
#include "irport.h"

#include <cmath>

namespace ResultList {

namespace {

using G = TVkxDeviceType_general;

// Two decimals through DisplayText::number.
QString plain(double value) {
    return DisplayText::number(value, 2);
}

// The value rounded to a whole number, halves to even (as the stored codes were made).
int whole(double value) {
    // NaN, infinity and magnitudes above 1e9 give -1, which lies outside every coded range below
    // (each starts at 0 or 1), so such values show plainly.
    if (!std::isfinite(value) || std::fabs(value) > 1e9)
        return -1;
    return static_cast<int>(std::nearbyint(value));
}

// Both bounds are inclusive.
bool in(int v, int lo, int hi) {
    return v >= lo && v <= hi;
}

// The text of a code; a code the holder has no text for (the rules below also ask for results of menus that
// carry no code there) shows the value itself rather than an empty cell.
KeyText orPlain(const KeyText& keyText, double value) {
    // The returned function keeps a reference to keyText, so the holder passed in must outlive it;
    // in this file each use ends within the call that received it.
    return [&keyText, value](const QString& k) {
        const QString text = keyText(k);
        return text.isEmpty() ? plain(value) : text;
    };
}

} // namespace

// key("Tollex2_Menu_", 6, 9, 3) gives "Tollex2_Menu_06_Result_009_Key_03".
QString key(const QString& prefix, int menu, int nr, int value) {
    return prefix + QStringLiteral("%1_Result_%2_Key_%3")
                        .arg(menu, 2, 10, QLatin1Char('0'))
                        .arg(nr, 3, 10, QLatin1Char('0'))
                        .arg(value, 2, 10, QLatin1Char('0'));
}

QString tollexText(int edition, int nr, const Row& row, const KeyText& holderText) {
    // nr is 1-based; the value sits at index nr-1.
    const double value = row.values[static_cast<std::size_t>(nr - 1)];
    const KeyText keyText = orPlain(holderText, value);
    const int v = whole(value);
    int m = row.menuNumber;
    // Menus 21..50 share menu 21's texts: menu 37, result 15, value 2 looks up
    // "Tollex2_Menu_21_Result_015_Key_02".
    if (m >= 21 && m <= 50)
        m = 21;
    const auto keyed = [&](const char* prefix) { return keyText(key(QLatin1String(prefix), m, nr, v)); };
    switch (edition) {
    case 2:
    case 3:
    case 9: {
        if (m == 5 && nr == 9) {
            // Pipe materials by software version; a version without a number there shows the value.
            bool ok = false;
            // Characters four to six of swVersion are read as a number. A number between 166 and
            // 169 matches neither range and shows the value.
            const int s = row.swVersion.mid(3, 3).toInt(&ok);
            const QString two = QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
            if (ok && s <= 165 && in(v, 1, 21))
                return keyText(QStringLiteral("Tollex2_Menu_05_Result_009_SW_u165_Key_") + two);
            if (ok && s >= 170 && in(v, 1, 21))
                return keyText(QStringLiteral("Tollex2_Menu_05_Result_009_SW_170_Key_") + two);
            return plain(value);
        }
        const bool coded = (m == 6 && nr == 9 && in(v, 1, 33)) ||
                           ((m == 8 || m == 9) && nr == 33 && in(v, 1, 2)) ||
                           (m == 7 && nr == 8 && (in(v, 1, 5) || in(v, 27, 33))) ||
                           (m == 16 && nr == 15 && in(v, 1, 2)) || (m == 17 && nr == 30 && in(v, 1, 2)) ||
                           (m == 18 && nr == 39 && in(v, 1, 2)) || (m == 21 && nr == 15 && in(v, 1, 2)) ||
                           (m == 14 && nr == 9 && in(v, 1, 7)) || (m == 15 && nr == 8 && in(v, 1, 16));
        return coded ? keyed("Tollex2_Menu_") : plain(value);
    }
    case 5:
        if (m == 4 && nr == 28 && in(v, 1, 2))
            return keyed("TollexCH_Menu_");
        // Value 0 has its own key; every other value, including -1, uses the single "else" key.
        if (m == 4 && nr == 29)
            return v == 0 ? keyed("TollexCH_Menu_")
                          : keyText(QStringLiteral("TollexCH_Menu_04_Result_029_Key_else"));
        return plain(value);
    case 6:
        // Menus 5 to 7 all use menu 5's texts.
        if (in(m, 5, 7) && nr == 39 && in(v, 1, 2))
            return keyText(key(QStringLiteral("GTesp_Menu_"), 5, 39, v));
        return plain(value);
    case 7: {
        const bool menu = m == 9 || m == 10 || m == 12 || m == 13;
        const bool coded = (nr == 11 || nr == 12 || nr == 32 || nr == 33) && in(v, 1, 2);
        return menu && coded ? keyed("TollexNL_Menu_") : plain(value);
    }
    case 8: {
        // In edition 8, results 12 and 33 are coded in every menu; results 11 and 15 only in the
        // menus named.
        const bool coded = ((m == 11 || m == 12) && nr == 11 && in(v, 1, 2)) || (nr == 12 && in(v, 1, 2)) ||
                           (nr == 33 && in(v, 1, 2)) || (m == 21 && nr == 15 && in(v, 1, 2));
        return coded ? keyed("TollexNL_Menu_") : plain(value);
    }
    default:
        return plain(value);
    }
}

QString klvText(int subType, int nr, const Row& row, const KeyText& holderText) {
    const double value = row.values[static_cast<std::size_t>(nr - 1)];
    const KeyText keyText = orPlain(holderText, value);
    const int v = whole(value);
    // Menu numbers above 100 lose 100: 116 is looked up as 16.
    const int m = row.menuNumber > 100 ? row.menuNumber - 100 : row.menuNumber;
    if (subType == 40 || subType == 41) {
        const bool coded = (m == 21 && nr == 4 && in(v, 0, 1)) || (nr == 5 && in(v, 1, 2)) ||
                           (m == 23 && nr == 5 && in(v, 1, 2));
        return coded ? keyText(key(QStringLiteral("Kadu1_Menu_"), m, nr, v)) : plain(value);
    }
    if (subType >= 42 && subType <= 46) {
        // In every menu, results 5 and 9 are coded for values 0 to 2 and result 10 for 0 and 1.
        // The menu-bound terms only repeat parts of these.
        const bool coded = (m == 16 && nr == 4 && in(v, 1, 2)) || (nr == 5 && in(v, 0, 1)) ||
                           (m == 17 && nr == 4 && in(v, 1, 2)) || (nr == 5 && in(v, 1, 2)) ||
                           (nr == 9 && in(v, 0, 1)) || (m == 18 && nr == 5 && in(v, 1, 2)) ||
                           (nr == 9 && in(v, 1, 2)) || (nr == 10 && in(v, 0, 1));
        return coded ? keyText(key(QStringLiteral("Kadu2_Menu_"), m, nr, v)) : plain(value);
    }
    return plain(value);
}

QList<QPair<QString, QString>> rows(const Row& row, const Texts& texts, const KeyText& keyText) {
    QList<QPair<QString, QString>> list;
    // The serial number and version are passed to the TIrPort routines as Latin-1 text.
    const std::string serial = row.serialNo.toLatin1().toStdString();
    const std::string version = row.swVersion.toLatin1().toStdString();
    int edition = 0;
    int subType = 0;
    // Other families keep edition and sub type 0, which tollexText and klvText treat as plain.
    if (row.family == G::dtTOLLEX) {
        edition = TIrPort::ErmittleTollexTyp(serial, version);
    } else if (row.family == G::dtKLV) {
        TIrPort::TVkx_DeviceType typ;
        TIrPort::ErmittleGeraeteTyp(serial, version, typ);
        subType = typ.Sub_Type;
    }
    // The Zimba keeps the unit of its concentrations (results 1 of menus 2 and 3, result 2 of menu 3) in the
    // name of result 50, which is no result of its own.
    const bool zimbaUnit = row.family == G::dtZIMBA_handy && (row.menuNumber == 2 || row.menuNumber == 3) &&
                           !row.names[49].trimmed().isEmpty();
    const auto withUnit = [&](int nr, const QString& text) {
        // Only the last branch below adds the unit: a Zimba menu 3 result 2 shows its number, a
        // space and the unit taken from the name of result 50.
        const bool inUnit = nr == 1 || (nr == 2 && row.menuNumber == 3);
        return zimbaUnit && inUnit ? text + QLatin1Char(' ') + row.names[49].trimmed() : text;
    };
    for (int nr = 1; nr <= kResults; ++nr) {
        const std::size_t i = static_cast<std::size_t>(nr - 1);
        // Result 50 is hidden only while it carries the unit.
        if (zimbaUnit && nr == 50)
            continue;
        QString name = row.names[i];
        if (name.isEmpty()) {
            // A result the device stored without a name shows under its number; a nameless 0 is what some
            // readers store for the results a menu does not have.
            if (!row.stored[i] || row.values[i] == 0 || texts.numbered.isEmpty())
                continue;
            name = texts.numbered.arg(nr);
        }
        // Results named "---" or "-" are hidden, except on the Zimba.
        if (row.family != G::dtZIMBA_handy && (name == QLatin1String("---") || name == QLatin1String("-")))
            continue;
        const double value = row.values[i];
        QString text;
        // The not-executed marker is compared exactly and wins over every family rule.
        if (value == kNotExecuted) {
            text = texts.notExecuted;
        } else if (row.family == G::dtKLV) {
            text = klvText(subType, nr, row, keyText);
        } else if (row.family == G::dtTOLLEX) {
            text = tollexText(edition, nr, row, keyText);
        } else if (row.family == G::dtZIMBA_handy && row.menuNumber == 2 && nr == 3) {
            const int v = whole(value);
            // Values other than 0 and 1 drop the whole line rather than show a number.
            if (v != 0 && v != 1)
                continue;
            text = v == 1 ? texts.yes : texts.no;
        } else if (row.family == G::dtZIMBA_handy && row.menuNumber == 2 && nr == 2) {
            // Shown with no decimals and without the unit.
            text = DisplayText::number(value, 0);
        } else {
            text = withUnit(nr, plain(value));
        }
        list.append({name, text});
    }
    return list;
}

} // namespace ResultList
