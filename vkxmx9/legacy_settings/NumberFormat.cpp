/*
 * Formats a finite double through a spreadsheet-style pattern. sections splits the pattern at
 * semicolons outside quotes, and formatFloatPattern picks a section by the value's sign.
 * formatSection finds the run of digit placeholders outside quotes and derives from it the minimum
 * integer digits, the minimum and maximum fraction digits and whether to group thousands. It then
 * renders the magnitude and puts the unquoted literal prefix and suffix back around it. The locale
 * supplies the group separator, the decimal point and the negative sign.
 */
#include "NumberFormat.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// Splits at ";" outside quotes.
QStringList sections(const QString& pattern) {
    // Starting with one empty string means a pattern without ";" gives one section and an empty
    // pattern gives one empty section, so parts[0] always exists for formatFloatPattern.
    QStringList out{QString()};
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            out.append(QString());
            continue;
        }
        // Quote characters stay in the section text, so formatSection can still tell quoted
        // literals from placeholders; unquote removes them later.
        out.last().append(c);
    }
    return out;
}

// Drops the quote characters and keeps what lies between them; an unclosed quote runs to the end
// of the text.
QString unquote(const QString& text) {
    QString out;
    QChar quote;
    for (QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out.append(c);
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else {
            out.append(c);
        }
    }
    return out;
}

// Only the magnitude of value is formatted; sign alone decides whether the locale's negative sign
// is prepended.
std::optional<QString> formatSection(const QString& section, double value, const QLocale& locale, bool sign) {
    // Finds the placeholders outside quotes.
    int first = -1, last = -1;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            if (first < 0)
                first = i;
            last = i;
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size() &&
                   (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            return std::nullopt;
        }
    }
    if (first < 0)
        return std::nullopt;
    // A decimal point right after the last placeholder belongs to the number part ("#,##0.").
    int end = last + 1;
    if (end < section.size() && section[end] == u'.')
        ++end;
    // The number part spans from the first to the last placeholder, so "," and "." between them
    // belong to it: for "#,##0.0 %" first is 0, last is 6, number is "#,##0.0" and the suffix is "
    // %".
    const QString number = section.mid(first, end - first);
    const QString prefix = unquote(section.left(first));
    const QString suffix = unquote(section.mid(end));

    const int point = number.indexOf(u'.');
    const QString intPart = point < 0 ? number : number.left(point);
    const QString fracPart = point < 0 ? QString() : number.mid(point + 1);
    const bool thousands = intPart.contains(u',');
    const int minInt = int(intPart.count(u'0'));
    const int minFrac = int(fracPart.count(u'0'));
    // For "#,##0.0#" this gives minInt 1, minFrac 1 and maxFrac 2, with grouping on.
    const int maxFrac = minFrac + int(fracPart.count(u'#'));

    const double magnitude = std::fabs(value);
    // QString::number rounds to maxFrac digits, then trailing zeros are chopped down to minFrac:
    // 1234.5 with "#,##0.0#" gives "1234.50", whole "1234", frac "5".
    QString digits = QString::number(magnitude, 'f', maxFrac);
    QString whole = digits.section(u'.', 0, 0);
    QString frac = digits.contains(u'.') ? digits.section(u'.', 1) : QString();
    while (frac.size() > minFrac && frac.endsWith(u'0'))
        frac.chop(1);
    // With only "#" before the point a zero integer part disappears: 0.5 with "#.00" gives "0.50"
    // and then the text ".50".
    if (whole == u"0" && minInt == 0)
        whole.clear();
    while (whole.size() < minInt)
        whole.prepend(u'0');
    if (thousands) {
        const QString sep = locale.groupSeparator();
        // Separators go in from the right every three digits: "1234567" gets one at position 4,
        // then at 1, giving "1,234,567"; zeros added for minInt are grouped too.
        for (int i = int(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(i, sep);
    }
    QString text = whole;
    if (!frac.isEmpty())
        text += locale.decimalPoint() + frac;
    // A negative number shows its sign unless all shown digits are zero.
    if (sign && std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c != u'0'; }))
        text.prepend(locale.negativeSign());
    return prefix + text + suffix;
}

} // namespace

std::optional<QString> formatFloatPattern(const QString& pattern, double value, const QLocale& locale) {
    if (!std::isfinite(value))
        return std::nullopt;
    const QStringList parts = sections(pattern);
    // A negative value uses a non-empty second section without a sign, so -3 with "0;(0)" gives
    // "(3)"; "0;" has an empty second section and falls back to the first section with the sign.
    if (value < 0 && parts.size() > 1 && !parts[1].isEmpty())
        return formatSection(parts[1], value, locale, false);
    return formatSection(parts[0], value, locale, value < 0);
}
