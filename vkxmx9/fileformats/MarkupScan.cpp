/*
 * Measures XML and HTML before a parser reads it, and turns XML bytes into text. count() scans a
 * whole text once. It jumps from one "<" to the next, skips comments, CDATA, declarations,
 * instructions and end tags through Terminators, and reads start tags for their attributes and
 * namespace declarations. XmlScan::feed measures XML that arrives in pieces. Its state machine
 * keeps its state between calls, so a construct split across two pieces continues where it
 * stopped, and startTag() records each start tag once its ">" is read. xmlText() decodes bytes
 * with the decoder that xmlDecoder() picks from their first bytes.
 */
#include "MarkupScan.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>

namespace MarkupScan {

namespace {

// Form feed counts as blank here, as it does in HTML; the blank test in XmlScan::feed leaves it
// out.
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

    // Example: in "a-->b", behind(0, "-->") finds the terminator at 1 and returns 4. If "--!>" was
    // found missing from 3, a later call from 10 returns -1 without a search, while a call from 2
    // searches again.
    qsizetype behind(qsizetype from, const QString& end, Qt::CaseSensitivity cs = Qt::CaseSensitive) {
        const qsizetype missing = m_missingFrom.value(end, -1);
        if (missing >= 0 && from >= missing)
            return -1;
        const qsizetype at = m_text.indexOf(end, from, cs);
        if (at < 0) {
            // The smallest start found missing is kept, because a terminator missing from there is
            // missing from every later position too.
            m_missingFrom.insert(end, missing >= 0 ? std::min(missing, from) : from);
            return -1;
        }
        return at + end.size();
    }

private:
    QStringView m_text;
    QHash<QString, qsizetype> m_missingFrom;
};

// Gives the nearer of two positions, where -1 means none: earliest(-1, 7) is 7, earliest(9, 7) is
// 7, and earliest(-1, -1) is -1.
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
    // Past the end this returns NUL, so look-aheads such as at(i + 1) stay inside the text; NUL
    // matches no letter, blank or terminator.
    const auto at = [&](qsizetype k) -> char16_t { return k < n ? t[k].unicode() : u'\0'; };
    Terminators ends(t);
    const auto behind = [&ends](qsizetype from, const char* end) { return ends.behind(from, QLatin1StringView(end)); };
    Counts c;
    QList<int> open; // the namespace declarations of each open element (XML)
    // The sum of the entries of open, so an end tag takes away exactly what its start tag added.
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
            // With no terminator only "<!" is skipped and the rest is read as markup, so tags
            // inside an unterminated comment are counted, not lost.
            i = end < 0 ? i + 2 : end;
            continue;
        }
        if (next == u'?') {
            const qsizetype end = behind(i + 2, xml ? "?>" : ">");
            i = end < 0 ? i + 2 : end;
            continue;
        }
        if (next == u'/') {
            // An end tag pops the innermost open element's declarations, whatever name it carries;
            // with nothing open it changes nothing.
            if (xml && !open.isEmpty())
                inForce -= open.takeLast();
            const qsizetype end = behind(i + 2, ">");
            i = end < 0 ? i + 2 : end;
            continue;
        }
        // An HTML tag begins with a letter; in XML anything else after "<" ends the parse, so counting it as
        // a tag costs nothing.
        if (!xml && !asciiLetter(next)) {
            // In HTML a "<" without a letter after it is text, and the scan moves on by one
            // character.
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
                // A "/" followed by ">" closes an empty-element tag; a lone "/" between attributes
                // is passed over.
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
            // "xmlns" declares the default namespace and "xmlns:p" a prefix; each counts as one
            // declaration.
            if (attribute == u"xmlns" || attribute.startsWith(u"xmlns:"))
                ++declarations;
            qsizetype v = k;
            while (v < n && blank(at(v)))
                ++v;
            // An attribute without "=" has no value, and k stays right behind its name.
            if (at(v) != u'=')
                continue;
            ++v;
            while (v < n && blank(at(v)))
                ++v;
            if (at(v) == u'"' || at(v) == u'\'') {
                const qsizetype close = t.indexOf(QChar(at(v)), v + 1);
                // A quote that is never closed takes the rest of the text, so the tag ends at the
                // end of the text.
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
            // The declarations of an empty-element tag count while it is read, though it never
            // joins open. Example: in <a xmlns:x="1"><b xmlns:y="2" xmlns:z="3"/>, b sees inForce
            // 1 plus 2 declarations, so namespaces becomes 3, and open stays [1].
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
            // The end tag is searched without regard to case, so "<SCRIPT>" ends at "</script" or
            // "</Script". Without one, k stays behind the start tag and the contents are read as
            // markup.
            const qsizetype end = ends.behind(k, close, Qt::CaseInsensitive);
            if (end >= 0)
                k = end - close.size();
        }
        i = k;
    }
    return c;
}

QStringDecoder xmlDecoder(const QByteArray& head) {
    // encodingForData recognises a byte-order mark and, given that the first character is "<",
    // UTF-16 or UTF-32 without one from where the zero bytes fall.
    if (const std::optional<QStringConverter::Encoding> encoding =
            QStringConverter::encodingForData(head, u'<'))
        return QStringDecoder(*encoding);
    // The declaration's encoding, read as ASCII as every encoding without a byte-order mark starts.
    static const QRegularExpression declaration(
        QStringLiteral("^<\\?xml[^>]*\\bencoding\\s*=\\s*[\"']([A-Za-z0-9._:-]{1,64})[\"']"));
    // Only the first 256 bytes are searched, and the name must be 1 to 64 letters, digits or
    // "._:-".
    const QRegularExpressionMatch m = declaration.match(QString::fromLatin1(head.left(256)));
    // A name QStringDecoder does not know gives an invalid decoder, and xmlText() then returns no
    // text.
    return m.hasMatch() ? QStringDecoder(m.captured(1).toLatin1().constData())
                        : QStringDecoder(QStringConverter::Utf8);
}

std::optional<QString> xmlText(const QByteArray& bytes) {
    QStringDecoder decoder = xmlDecoder(bytes);
    if (!decoder.isValid())
        return std::nullopt;
    QString text = decoder.decode(bytes);
    // Any byte sequence that is invalid in the chosen encoding sets the error, and the whole text
    // is refused.
    if (decoder.hasError())
        return std::nullopt;
    // A byte-order mark is no part of the document.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace MarkupScan

namespace MarkupScan {

// mostAttributes and namespaces are raised while the attributes are read, so an unfinished tag
// already shows in them; here only the totals and the nesting change.
void XmlScan::startTag(bool empty) {
    ++m_counts.elements;
    m_counts.attributes += m_attributes;
    if (!empty) {
        m_open << m_declarations;
        m_inForce += m_declarations;
        m_counts.depth = std::max(m_counts.depth, int(m_open.size()));
    }
    m_state = State::Text;
}

void XmlScan::feed(QStringView piece) {
    const auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    const qsizetype n = piece.size();
    qsizetype i = 0;
    while (i < n) {
        if (m_state == State::Text) {
            // A text runs up to the next "<".
            const qsizetype next = piece.indexOf(u'<', i);
            const qsizetype end = next < 0 ? n : next;
            m_length += end - i;
            m_longest = std::max(m_longest, m_length);
            i = end;
            if (next < 0)
                break;
            m_state = State::Open;
            // The "<" begins the next construct and counts as its first character.
            m_length = 1;
            m_attributes = 0;
            m_declarations = 0;
            m_longest = std::max(m_longest, m_length);
            ++i;
            continue;
        }
        if (m_state == State::Quoted) {
            // A quoted value runs up to its quote.
            const qsizetype close = piece.indexOf(QChar(m_quote), i);
            const qsizetype end = close < 0 ? n : close;
            m_length += end - i;
            m_longest = std::max(m_longest, m_length);
            i = end;
            if (close < 0)
                break;
        }
        const char16_t c = piece[i].unicode();
        ++i;
        ++m_length;
        // Each character read one at a time adds to the length of the open construct.
        m_longest = std::max(m_longest, m_length);
        // The construct ends with this character: the next one begins a text.
        const auto endConstruct = [this] {
            m_state = State::Text;
            m_length = 0;
        };
        // Example: in Name, a ">" switches to Between and is read again, so that Between ends the
        // tag.
        bool again = true; // a character that ends a state is read again in the state that follows
        while (again) {
            again = false;
            switch (m_state) {
            case State::Text:
                break;
            case State::Open:
                if (c == u'!') {
                    m_state = State::Bang;
                    m_seen.clear();
                } else if (c == u'?') {
                    m_state = State::Instruction;
                    m_last[0] = m_last[1] = 0;
                } else if (c == u'/') {
                    if (!m_open.isEmpty())
                        m_inForce -= m_open.takeLast();
                    m_state = State::EndTag;
                } else {
                    m_state = State::Name;
                    again = true;
                }
                break;
            case State::Bang: {
                // Characters behind "<!" collect only while they can still spell "--" or
                // "[CDATA["; "<!D" matches neither and becomes a Declaration.
                m_seen += QChar(c);
                static const QString comment = QStringLiteral("--");
                static const QString cdata = QStringLiteral("[CDATA[");
                // Cleared here, so the dashes of "<!--" cannot also end the comment: "<!-->"
                // leaves it open.
                m_last[0] = m_last[1] = 0;
                if (m_seen == comment)
                    m_state = State::Comment;
                else if (m_seen == cdata)
                    m_state = State::Cdata;
                else if (!comment.startsWith(m_seen) && !cdata.startsWith(m_seen)) {
                    m_state = State::Declaration;
                    // For "<!>" the ">" is read again in Declaration, which ends the construct.
                    again = c == u'>';
                }
                break;
            }
            case State::Comment:
            case State::Cdata:
            case State::Instruction: {
                // A comment ends at "-->", CDATA at "]]>" and an instruction at "?>", checked
                // against the two characters kept before c.
                const char16_t first = m_state == State::Comment ? u'-' : m_state == State::Cdata ? u']' : 0;
                const bool ends = m_state == State::Instruction
                                      ? c == u'>' && m_last[1] == u'?'
                                      : c == u'>' && m_last[0] == first && m_last[1] == first;
                m_last[0] = m_last[1];
                m_last[1] = c;
                if (ends)
                    endConstruct();
                break;
            }
            case State::Declaration:
            case State::EndTag:
                if (c == u'>')
                    endConstruct();
                break;
            case State::Name:
                if (isBlank(c))
                    m_state = State::Between;
                else if (c == u'>' || c == u'/') {
                    m_state = State::Between;
                    again = true;
                }
                break;
            case State::Between:
                if (c == u'>') {
                    startTag(false);
                    endConstruct();
                } else if (c == u'/') {
                    m_state = State::Slash;
                } else if (!isBlank(c)) {
                    // Any other non-blank character starts an attribute, and the tag's attribute
                    // count rises at once.
                    ++m_attributes;
                    m_counts.mostAttributes = std::max(m_counts.mostAttributes, m_attributes);
                    m_seen = QChar(c);
                    m_state = State::Attribute;
                }
                break;
            case State::Slash:
                if (c == u'>') {
                    startTag(true);
                    endConstruct();
                } else {
                    m_state = State::Between;
                    again = true;
                }
                break;
            case State::Attribute:
                if (isBlank(c) || c == u'=' || c == u'>' || c == u'/') {
                    // m_seen holds at most six characters. "xmlns" matches exactly, while
                    // "xmlnsfoo" is cut to "xmlnsf" and matches neither test.
                    if (m_seen == u"xmlns" || m_seen.startsWith(u"xmlns:")) {
                        ++m_declarations;
                        m_counts.namespaces = std::max(m_counts.namespaces, m_inForce + m_declarations);
                    }
                    // "=" leads to the value and a blank to BeforeEqual; ">" or "/" go back to
                    // Between, where they are read again.
                    m_state = c == u'='    ? State::AfterEqual
                              : isBlank(c) ? State::BeforeEqual
                                           : State::Between;
                    again = c == u'>' || c == u'/';
                } else if (m_seen.size() < 6) {
                    m_seen += QChar(c); // enough to tell a namespace declaration
                }
                break;
            case State::BeforeEqual:
                if (c == u'=')
                    m_state = State::AfterEqual;
                else if (!isBlank(c)) {
                    // An attribute without a value: the next non-blank character starts the next
                    // attribute or closes the tag.
                    m_state = State::Between;
                    again = true;
                }
                break;
            case State::AfterEqual:
                if (c == u'"' || c == u'\'') {
                    m_quote = c;
                    m_state = State::Quoted;
                } else if (!isBlank(c)) {
                    m_state = State::Unquoted;
                    again = true;
                }
                break;
            case State::Quoted:
                if (c == m_quote)
                    m_state = State::Between;
                break;
            case State::Unquoted:
                // An unquoted value runs to a blank or ">"; a "/" stays part of it, so in a=b/>
                // the tag is not read as empty.
                if (isBlank(c))
                    m_state = State::Between;
                else if (c == u'>') {
                    startTag(false);
                    endConstruct();
                }
                break;
            }
        }
    }
}

} // namespace MarkupScan
