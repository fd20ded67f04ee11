#pragma once

#include "LegacyTableFile.h"
#include "MemTable.h"

#include <QByteArrayView>
#include <QString>

// Access to the tables of the legacy engine, the database engine the older program versions stored their data
// in. A table is read (by the file formats' LegacyTableFile reader) whole into an in-memory table (its
// columns with their types, its live rows in the table's own order); what cannot be read is refused with a
// LegacyTableError whose message names the file.

class LegacyTableSource {
public:
    virtual ~LegacyTableSource() = default;
    virtual bool hasTable(const QString& name) const = 0;
    // Replaces the table's definitions and rows; the table ends open on its first row. LegacyTableError.
    virtual void openTable(const QString& name, MemTable& table) const = 0;
};

// Tables as files of one folder: "<name>.dat" with its blob file "<name>.blb" (names found without regard to
// case), in the engine's version-4 table format. The files are mapped, not read into memory, and a file
// larger than a legacy table can be is refused.
class LegacyTableFolder : public LegacyTableSource {
public:
    static constexpr qint64 kMaxTableFileSize = qint64(256) << 20;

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

// The legacy program's measured-data blobs: its engine compresses the blob columns that hold them with zlib,
// and the bytes are the image of a version-4 table of the 33 sample columns (DatumZeit as date and time,
// AD0 ... AD15 and MARKER0 ... MARKER15 as floats, in this order). Anything else is refused with
// LegacyTableError; an empty blob gives no rows.
class LegacySampleStreams : public LegacyStreamReader {
public:
    // The most a blob unpacks to: what a device memory holds.
    static constexpr qsizetype kMaxSampleBytes = qsizetype(16) << 20;
    void loadFromStream(QByteArrayView stream, MemTable& table) const override;
};

// The bytes inflated when they are exactly one complete zlib stream, or a 4-byte length (little-endian)
// followed by one that inflates to that length; otherwise the bytes as they are. LegacyTableError when such a
// stream unpacks to more than maxBytes.
QByteArray inflateIfCompressed(QByteArrayView bytes, qsizetype maxBytes);
