#pragma once

#include "LegacyTables.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <stdexcept>

// Reader of the legacy exchange archive (*.VJK): entry data back to back, a registry of the entries (raw or
// one zlib stream) and a 36-byte trailer at the very end. Offsets count from the zero position, which is
// found from the end, so bytes before the archive are ignored. The converter only reads archives.

class ZlbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A registry entry, version-1 entries widened to this form.
struct ZlbFileRec {
    enum Status : std::uint8_t { Compressed = 0, Stored = 1, CompressedEncrypted = 2, StoredEncrypted = 3 };

    QByteArray name; // 8-bit name as stored (short string, without its length byte)
    QByteArray path;
    std::int64_t osize = 0;
    std::int64_t csize = 0;
    std::int64_t esize = 0;
    std::int64_t start = 0;
    std::uint32_t crc = 0;
    std::uint8_t status = Compressed;
    std::uint8_t compressionLevel = 0;
};

class ZlbArchive {
public:
    // Bounds on what a file may ask for: an exchange archive holds the files of one legacy table (its data
    // and blob file), and no entry unpacks to more than such a file can be.
    static constexpr std::uint32_t kMaxFileCount = 4096;
    static constexpr std::int64_t kMaxEntrySize = LegacyTableFolder::kMaxTableFileSize;
    static constexpr std::int64_t kMaxTotalSize = 2 * kMaxEntrySize;

    bool VerifyArchiveCRC = true;
    bool VerifyFileCRC = false;

    // Reads trailer and registry; false for an empty name. ZlbError with the archive's own texts on failure.
    bool OpenArchive(const QString& fileName);
    // Extracts every entry, in registry order, into the folder (created when missing). Entry names must be
    // plain file names; damaged, enciphered or oversized entries stop the extraction with ZlbError.
    void ExtractAll(const QString& destination);
    int GetFileCount() const;
    ZlbFileRec GetFileItem(int index) const;
    void CloseArchive();

    bool isOlderVersion() const { return m_olderVersion; }
    // The entry name as text (system code page of the writer: Windows-1252).
    static QString entryName(const ZlbFileRec& rec);

private:
    QString m_fileName;
    QList<ZlbFileRec> m_registry;
    std::int64_t m_zeroPosition = -1;
    std::int64_t m_archiveSize = 0;
    bool m_open = false;
    bool m_olderVersion = false;
};

// Standard CRC-32 (as zlib computes it).
std::uint32_t zlbCrc32(const QByteArray& data, std::uint32_t crc = 0);
