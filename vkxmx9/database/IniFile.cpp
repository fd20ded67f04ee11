/*
 * Reads and edits INI text line by line. readLines turns the file, or the bytes given to fromText,
 * into a list of lines; parseLine sorts each line into section header, key=value entry or other;
 * and every query scans that whole list again from the top. Writes take the same list, change,
 * insert or remove entries in place, and hand the whole list to writeLines, which writes it as
 * UTF-8 with CRLF endings through an AtomicFile replacement. Nothing is cached between calls, so
 * each read sees the file as it is now. An instance made by fromText fails every write.
 */
#include "IniFile.h"

#include "AtomicFile.h"
#include "WindowsText.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

namespace {

// Other covers blank lines, comments, headers with no ']' and lines with no key; writes keep these
// lines word for word.
struct ParsedLine {
    enum Kind { Other, Section, Entry } kind = Other;
    QString name;  // section or key name, trimmed
    QString value; // entry value, trimmed
};

// A header needs a ']' after its '['; text after the ']' is ignored, and "[]" gives a section with
// an empty name. Only the first '=' splits a line, so "a=b=c" gives key "a" with value "b=c",
// while "=x" (eq is 0) has no key and counts as Other.
ParsedLine parseLine(const QString& raw) {
    ParsedLine p;
    const QString line = raw.trimmed();
    if (line.isEmpty() || line.startsWith(u';'))
        return p;
    if (line.startsWith(u'[')) {
        const qsizetype close = line.indexOf(u']');
        if (close > 0) {
            p.kind = ParsedLine::Section;
            p.name = line.mid(1, close - 1).trimmed();
        }
        return p;
    }
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0)
        return p;
    p.kind = ParsedLine::Entry;
    p.name = line.left(eq).trimmed();
    p.value = line.mid(eq + 1).trimmed();
    return p;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// "0x"/"0X" or "$" starts a hexadecimal number, anything else is read as decimal. A text with
// other characters, or one too big for int, gives no value, and callers then use their default.
// Examples: "0x1F" gives 31, "$10" gives 16, "12abc" gives no value.
std::optional<int> parseInteger(const QString& text) {
    bool ok = false;
    int v = 0;
    if (text.startsWith(u"0x", Qt::CaseInsensitive))
        v = text.mid(2).toInt(&ok, 16);
    else if (text.startsWith(u'$'))
        v = text.mid(1).toInt(&ok, 16);
    else
        v = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace

IniFile::IniFile(QString fileName) : m_fileName(std::move(fileName)) {}

// The file name stays empty, and m_content being set marks the instance as in memory: readLines
// takes the bytes and writeLines refuses.
IniFile IniFile::fromText(const QByteArray& content) {
    IniFile ini{QString()};
    ini.m_content = content;
    return ini;
}

// A file that cannot be opened reads as no lines, the same as an empty file.
QStringList IniFile::readLines() const {
    QByteArray bytes;
    if (m_content) {
        bytes = *m_content;
    } else {
        QFile f(m_fileName);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        bytes = f.readAll();
    }
    // Files written by Windows tools are in the ANSI code page; ours are UTF-8.
    QString text = decodeUtf8OrAnsi(bytes);
    // CRLF must go first; if lone CRs were replaced first, each CRLF would become two line breaks
    // and add blank lines.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    // The empty piece after a final line break is dropped, so each rewrite does not add one more
    // blank line at the end.
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool IniFile::writeLines(const QStringList& lines) const {
    if (m_content)
        return false;
    // A file that exists but cannot be read would lose its other lines.
    if (QFileInfo::exists(m_fileName) && !QFileInfo(m_fileName).isReadable())
        return false;
    // A link is followed: the file it names is replaced.
    const QFileInfo info(m_fileName);
    const QString target = info.isSymLink() ? info.symLinkTarget() : m_fileName;
    // Written beside the file and renamed over it, so a reader never sees half a file. A new settings file is
    // made for its owner alone and never exists, not even for a moment, with wider access; an existing one
    // keeps its mode.
    QByteArray out;
    // Every line ends in CRLF, the last one too, and is written as UTF-8, so a file read as ANSI
    // comes back as UTF-8.
    for (const QString& l : lines) {
        out += l.toUtf8();
        out += "\r\n";
    }
    AtomicFile::Replacement replacement(target);
    if (!replacement.create())
        return false;
    QFile f(replacement.path());
    // All bytes must be written and flushed. close() can still fail while writing the rest, so
    // error() is checked after it and before the replacement is committed.
    const bool ok = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(out) == out.size() && f.flush();
    f.close();
    return ok && f.error() == QFileDevice::NoError && replacement.commit();
}

// The scan does not stop at the first match, so with repeated keys, even across repeated sections
// of the same name, the last one wins. A null value only tests whether the key exists.
bool IniFile::lookup(const QString& section, const QString& key, QString* value) const {
    bool inSection = false;
    bool found = false;
    for (const QString& raw : readLines()) {
        const ParsedLine p = parseLine(raw);
        if (p.kind == ParsedLine::Section)
            inSection = sameName(p.name, section);
        else if (p.kind == ParsedLine::Entry && inSection && sameName(p.name, key)) {
            found = true;
            if (value)
                *value = p.value;
        }
    }
    return found;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const {
    QString v;
    return lookup(section, key, &v) ? v : defaultValue;
}

int IniFile::readInteger(const QString& section, const QString& key, int defaultValue) const {
    QString v;
    if (!lookup(section, key, &v))
        return defaultValue;
    return parseInteger(v).value_or(defaultValue);
}

// "true" and "false" match in any case; otherwise any form parseInteger accepts is used, so "2"
// gives true and "0x0" gives false, while "yes" gives the default.
bool IniFile::readBool(const QString& section, const QString& key, bool defaultValue) const {
    QString v;
    if (!lookup(section, key, &v))
        return defaultValue;
    if (sameName(v, QStringLiteral("true")))
        return true;
    if (sameName(v, QStringLiteral("false")))
        return false;
    const std::optional<int> n = parseInteger(v);
    return n ? *n != 0 : defaultValue;
}

bool IniFile::sectionExists(const QString& section) const {
    for (const QString& raw : readLines()) {
        const ParsedLine p = parseLine(raw);
        if (p.kind == ParsedLine::Section && sameName(p.name, section))
            return true;
    }
    return false;
}

// The first spelling of a name is kept: "[A]" followed by "[a]" lists only "A".
QStringList IniFile::sections() const {
    QStringList names;
    for (const QString& raw : readLines()) {
        const ParsedLine p = parseLine(raw);
        if (p.kind == ParsedLine::Section && !names.contains(p.name, Qt::CaseInsensitive))
            names << p.name;
    }
    return names;
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
    return lookup(section, key, nullptr);
}

// Keys from every section with this name are merged in file order, each kept in its first
// spelling.
QStringList IniFile::readSection(const QString& section) const {
    QStringList keys;
    bool inSection = false;
    for (const QString& raw : readLines()) {
        const ParsedLine p = parseLine(raw);
        if (p.kind == ParsedLine::Section)
            inSection = sameName(p.name, section);
        else if (p.kind == ParsedLine::Entry && inSection && !keys.contains(p.name, Qt::CaseInsensitive))
            keys << p.name;
    }
    return keys;
}

// Three cases. The key's last entry is replaced; else the entry goes after the last entry of the
// last section with this name; else a new section is added at the end. Example: lines "[S]",
// "a=1", "", "[T]" with b=2 for S give sectionEnd 2 and the lines "[S]", "a=1", "b=2", "", "[T]".
bool IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    QStringList lines = readLines();
    bool inSection = false;
    qsizetype lastEntry = -1;  // line of the key's last occurrence (the one readers see)
    qsizetype sectionEnd = -1; // line after the last entry of the last matching section
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const ParsedLine p = parseLine(lines[i]);
        if (p.kind == ParsedLine::Section) {
            inSection = sameName(p.name, section);
            // sectionEnd starts just below the header, so an empty section gets its entry right
            // under the header. Blank lines and comments never move it, so a new key goes before
            // them.
            if (inSection)
                sectionEnd = i + 1;
        } else if (inSection && p.kind == ParsedLine::Entry) {
            sectionEnd = i + 1;
            if (sameName(p.name, key))
                lastEntry = i;
        }
    }
    if (lastEntry >= 0) {
        // The key keeps the spelling it has in the file. The line is rebuilt as key=value, so
        // blanks around the '=' are lost.
        const QString existingKey = parseLine(lines[lastEntry]).name;
        lines[lastEntry] = existingKey + u'=' + value;
    } else if (sectionEnd >= 0) {
        lines.insert(sectionEnd, key + u'=' + value);
    } else {
        // A blank line is added before the new section unless the file is empty or already ends in
        // a blank line.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << u'[' + section + u']' << key + u'=' + value;
    }
    return writeLines(lines);
}

bool IniFile::writeInteger(const QString& section, const QString& key, int value) {
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString& section, const QString& key, bool value) {
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Every entry of the key in every section of that name is removed. The index does not move after a
// removal, because the next line has moved down into place i.
bool IniFile::deleteKey(const QString& section, const QString& key) {
    QStringList lines = readLines();
    bool inSection = false;
    bool changed = false;
    for (qsizetype i = 0; i < lines.size();) {
        const ParsedLine p = parseLine(lines[i]);
        if (p.kind == ParsedLine::Section)
            inSection = sameName(p.name, section);
        if (inSection && p.kind == ParsedLine::Entry && sameName(p.name, key)) {
            lines.removeAt(i);
            changed = true;
            continue;
        }
        ++i;
    }
    // When nothing matched, the file is not touched and the call succeeds, also for an instance
    // made by fromText.
    return !changed || writeLines(lines);
}
