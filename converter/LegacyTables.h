#pragma once

#include "MemTable.h"

#include <QByteArrayView>
#include <QString>

#include <stdexcept>

// Access to the tables of the legacy engine, the database engine the older program versions stored their data
// in. A table is read whole into an in-memory table (its columns with their types, its live rows in the
// table's own order); what cannot be read is refused with a message that names the file.

class LegacyTableError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LegacyTableSource {
public:
    virtual ~LegacyTableSource() = default;
    virtual bool hasTable(const QString& name) const = 0;
    // Replaces the table's definitions and rows; the table ends open on its first row. LegacyTableError.
    virtual void openTable(const QString& name, MemTable& table) const = 0;
};

// Tables as files of one folder: "<name>.dat" with its blob file "<name>.blb" (names found without regard to
// case), in the engine's version-4 table format.
class LegacyTableFolder : public LegacyTableSource {
public:
    explicit LegacyTableFolder(QString folder) : m_folder(std::move(folder)) {}
    bool hasTable(const QString& name) const override;
    void openTable(const QString& name, MemTable& table) const override;

private:
    QString fileOf(const QString& name, const QString& suffix) const;
    QString m_folder;
};

// Reads a version-4 table from the bytes of its data file and of its blob file (empty when there is none);
// fileName names the table in messages. LegacyTableError for anything the reader does not understand.
void readLegacyTable(QByteArrayView dat, QByteArrayView blb, const QString& fileName, MemTable& table);

// Fills a sample table from a legacy measured-data blob (a table stream of the legacy engine).
class LegacyStreamReader {
public:
    virtual ~LegacyStreamReader() = default;
    virtual void loadFromStream(QByteArrayView stream, MemTable& table) const = 0;
};

// The layout of the legacy engine's table streams is not known, so a non-empty stream is refused.
class UnknownLegacyStreams : public LegacyStreamReader {
public:
    void loadFromStream(QByteArrayView stream, MemTable& table) const override;
};
