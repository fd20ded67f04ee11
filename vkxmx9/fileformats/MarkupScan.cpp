#include "MarkupScan.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace MarkupScan {

namespace {

bool blank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool asciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// Where constructs end: just behind the first of their terminators from a position on; -1 when there is none.
// A terminator found missing once is not looked for again after that position, so that a text of many
// unterminated constructs is still read once.
class Terminators {
public:
    explicit Terminators(QStringView text) : m_text(text) {}

    qsizetype behind(qsizetype from, const QString& end, Qt::CaseSensitivity cs = Qt::CaseSensitive) {
        const qsizetype missing = m_missingFrom.value(end, -1);
        if (missing >= 0 && from >= missing)
            return -1;
        const qsizetype at = m_text.indexOf(end, from, cs);
        if (at < 0) {
            m_missingFrom.insert(end, missing >= 0 ? std::min(missing, from) : from);
            return -1;
        }
        return at + end.size();
    }

private:
    QStringView m_text;
    QHash<QString, qsizetype> m_missingFrom;
};

qsizetype earliest(qsizetype a, qsizetype b) {
    return a < 0 ? b : b < 0 ? a : std::min(a, b);
}

} // namespace

Counts count(QStringView t, Syntax syntax) {
    // Wherever the scan and a parser could part ways (an unterminated comment, a literal of a declaration), the
    // scan ends the construct at the earliest point and reads on as markup: it may count a tag too many, never
    // one too few.
    const bool xml = syntax == Syntax::Xml;
    const qsizetype n = t.size();
    const auto at = [&](qsizetype k) -> char16_t { return k < n ? t[k].unicode() : u'\0'; };
    Terminators ends(t);
    const auto behind = [&ends](qsizetype from, const char* end) { return ends.behind(from, QLatin1StringView(end)); };
    Counts c;
    QList<int> open; // the namespace declarations of each open element (XML)
    int inForce = 0;
    qsizetype i = 0;
    while (i < n) {
        i = t.indexOf(u'<', i);
        if (i < 0)
            break;
        const char16_t next = at(i + 1);
        if (next == u'!') {
            qsizetype end = -1;
            if (t.sliced(i).startsWith(QLatin1StringView("<!--"))) {
                if (xml)
                    end = behind(i + 4, "-->");
                else if (at(i + 4) == u'>') // the HTML parser takes "<!-->" and "<!--->" as empty comments
                    end = i + 5;
                else if (at(i + 4) == u'-' && at(i + 5) == u'>')
                    end = i + 6;
                else // and also ends a comment at "--!>"
                    end = earliest(behind(i + 4, "-->"), behind(i + 4, "--!>"));
            } else if (xml && t.sliced(i).startsWith(QLatin1StringView("<![CDATA["))) {
                end = behind(i + 9, "]]>");
            } else {
                end = behind(i + 2, ">");
            }
            i = end < 0 ? i + 2 : end;
            continue;
        }
        if (next == u'?') {
            const qsizetype end = behind(i + 2, xml ? "?>" : ">");
            i = end < 0 ? i + 2 : end;
            continue;
        }
        if (next == u'/') {
            if (xml && !open.isEmpty())
                inForce -= open.takeLast();
            const qsizetype end = behind(i + 2, ">");
            i = end < 0 ? i + 2 : end;
            continue;
        }
        // An HTML tag begins with a letter; in XML anything else after "<" ends the parse, so counting it as
        // a tag costs nothing.
        if (!xml && !asciiLetter(next)) {
            ++i;
            continue;
        }
        qsizetype k = i + 1;
        while (k < n && !blank(at(k)) && at(k) != u'>' && at(k) != u'/')
            ++k;
        const QStringView name = t.sliced(i + 1, k - i - 1);
        int attributes = 0;
        int declarations = 0;
        bool empty = false;
        while (k < n) {
            while (k < n && blank(at(k)))
                ++k;
            if (k >= n)
                break;
            if (at(k) == u'>') {
                ++k;
                break;
            }
            if (at(k) == u'/') {
                if (at(k + 1) == u'>') {
                    empty = true;
                    k += 2;
                    break;
                }
                ++k;
                continue;
            }
            const qsizetype nameStart = k;
            while (k < n && !blank(at(k)) && at(k) != u'=' && at(k) != u'>' && at(k) != u'/')
                ++k;
            ++attributes;
            const QStringView attribute = t.sliced(nameStart, k - nameStart);
            if (attribute == u"xmlns" || attribute.startsWith(u"xmlns:"))
                ++declarations;
            qsizetype v = k;
            while (v < n && blank(at(v)))
                ++v;
            if (at(v) != u'=')
                continue;
            ++v;
            while (v < n && blank(at(v)))
                ++v;
            if (at(v) == u'"' || at(v) == u'\'') {
                const qsizetype close = t.indexOf(QChar(at(v)), v + 1);
                k = close < 0 ? n : close + 1;
            } else {
                k = v;
                while (k < n && !blank(at(k)) && at(k) != u'>')
                    ++k;
            }
        }
        ++c.elements;
        c.attributes += attributes;
        c.mostAttributes = std::max(c.mostAttributes, attributes);
        if (xml) {
            c.namespaces = std::max(c.namespaces, inForce + declarations);
            if (!empty) {
                open << declarations;
                inForce += declarations;
                c.depth = std::max(c.depth, int(open.size()));
            }
        } else if (!empty && (name.compare(u"script", Qt::CaseInsensitive) == 0 ||
                              name.compare(u"style", Qt::CaseInsensitive) == 0)) {
            // Script and style text runs up to its end tag; what looks like markup in it is none.
            const QString close = QStringLiteral("</") + name.toString().toLower();
            const qsizetype end = ends.behind(k, close, Qt::CaseInsensitive);
            if (end >= 0)
                k = end - close.size();
        }
        i = k;
    }
    return c;
}

std::optional<QString> xmlText(const QByteArray& bytes) {
    std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(bytes, u'<');
    QStringDecoder decoder;
    if (encoding) {
        decoder = QStringDecoder(*encoding);
    } else {
        // The declaration's encoding, read as ASCII as every encoding without a byte-order mark starts.
        static const QRegularExpression declaration(
            QStringLiteral("^<\\?xml[^>]*\\bencoding\\s*=\\s*[\"']([A-Za-z0-9._:-]{1,64})[\"']"));
        const QRegularExpressionMatch m = declaration.match(QString::fromLatin1(bytes.left(256)));
        decoder = m.hasMatch() ? QStringDecoder(m.captured(1).toLatin1().constData())
                               : QStringDecoder(QStringConverter::Utf8);
    }
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    // A byte-order mark is no part of the document.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace MarkupScan
