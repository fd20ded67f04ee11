#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// An INI file with Windows semantics: section and key names compare without case, values are taken literally
// (backslashes kept, no escapes, surrounding blanks trimmed), the last of repeated keys wins. Every call
// reads the file afresh; every write rewrites it atomically, keeping all other lines as they are. A file the
// class creates gets mode 0600 because settings files may hold passwords; an existing file keeps its mode.
class IniFile {
public:
    explicit IniFile(QString fileName);
    // An INI text held in memory (read only: writes fail), for settings that never go to a file in clear.
    static IniFile fromText(const QByteArray& content);

    const QString& fileName() const { return m_fileName; }

    QString readString(const QString& section, const QString& key, const QString& defaultValue = {}) const;
    // Decimal (or 0x hexadecimal) number; anything else gives the default.
    int readInteger(const QString& section, const QString& key, int defaultValue) const;
    // "0"/"1" (any integer, non-zero is true) and "true"/"false"; anything else gives the default.
    bool readBool(const QString& section, const QString& key, bool defaultValue) const;
    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;
    // Key names of a section in file order (each once).
    QStringList readSection(const QString& section) const;
    // Section names in file order (each once).
    QStringList sections() const;

    // Write a value, creating the section or key when missing. Returns false when the file cannot be written.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInteger(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);
    bool deleteKey(const QString& section, const QString& key);

private:
    QStringList readLines() const;
    bool writeLines(const QStringList& lines) const;
    bool lookup(const QString& section, const QString& key, QString* value) const;

    QString m_fileName;
    std::optional<QByteArray> m_content;
};
