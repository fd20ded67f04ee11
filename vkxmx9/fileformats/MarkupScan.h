#pragma once

#include <QByteArray>
#include <QString>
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

// XML bytes as text, decoded as an XML reader decodes them (byte-order mark, the first character's width, the
// encoding the declaration names, else UTF-8); empty when the named encoding is unknown or the bytes are not
// valid in it. A reader given this text no longer switches encodings on its own.
std::optional<QString> xmlText(const QByteArray& bytes);

} // namespace MarkupScan
