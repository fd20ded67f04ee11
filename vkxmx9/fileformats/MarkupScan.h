#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>
#include <QStringView>

#include <optional>

// XML and HTML from outside are measured before a parser sees them: the parsers check each attribute of a tag
// against all before it and look each namespace prefix up among all declared around it, so one tag of many
// attributes or many nested declarations would keep them busy for hours, and deep nesting fills their stacks.
// The scan follows the markup as the parsers do (comments, CDATA, declarations, quoted values, script text),
// so that no tag a parser reads is missed.
namespace MarkupScan {

enum class Syntax { Xml, Html };

struct Counts {
    qint64 elements = 0;    // start tags
    qint64 attributes = 0;  // attributes of all start tags
    int mostAttributes = 0; // the most attributes of one start tag
    int depth = 0;          // the deepest nesting of elements (XML only: HTML ends elements without end tags)
    int namespaces = 0;     // the most namespace declarations in force at once (XML only)
};

Counts count(QStringView text, Syntax syntax);

// The same measures of XML that comes in pieces (a part unpacked as it is read), taken piece by piece before
// the parser sees each piece, with the longest construct (a text between tags, a tag with its attributes, a
// comment) in characters: a parser holds such a construct whole until it ends. The scan ends a construct only
// at its terminator; it counts what the parser reads as tags.
class XmlScan {
public:
    void feed(QStringView piece);
    const Counts& counts() const { return m_counts; }
    // The characters of the longest construct seen so far (the one still open included).
    qint64 longest() const { return m_longest; }

private:
    enum class State {
        Text,
        Open,        // behind "<"
        Bang,        // behind "<!", up to what it opens
        Comment,     // up to "-->"
        Cdata,       // up to "]]>"
        Declaration, // up to ">"
        Instruction, // up to "?>"
        EndTag,      // up to ">"
        Name,        // a start tag's name
        Between,     // between a start tag's attributes
        Slash,       // behind "/" in a start tag
        Attribute,   // an attribute's name
        BeforeEqual, // blanks behind an attribute's name
        AfterEqual,  // blanks behind "="
        Quoted,      // a quoted value, up to its quote
        Unquoted,    // an unquoted value
    };
    void startTag(bool empty);

    State m_state = State::Text;
    QString m_seen; // what "<!" opens (up to "[CDATA["), the attribute's name (up to "xmlns:")
    char16_t m_quote = 0;
    char16_t m_last[2] = {0, 0}; // the two characters before, for the terminators of comments and CDATA
    int m_attributes = 0;
    int m_declarations = 0;
    qint64 m_length = 0; // characters of the construct open
    qint64 m_longest = 0;
    QList<int> m_open; // the namespace declarations of each open element
    int m_inForce = 0;
    Counts m_counts;
};

// XML bytes as text, decoded as an XML reader decodes them (byte-order mark, the first character's width, the
// encoding the declaration names, else UTF-8); empty when the named encoding is unknown or the bytes are not
// valid in it. A reader given this text no longer switches encodings on its own.
std::optional<QString> xmlText(const QByteArray& bytes);
// The decoder xmlText() takes for XML that begins with these bytes; invalid when the named encoding is
// unknown.
QStringDecoder xmlDecoder(const QByteArray& head);

} // namespace MarkupScan
