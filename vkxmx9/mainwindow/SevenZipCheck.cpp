/*
 * Checks a 7z archive's start header and main header, without decoding any file data, so that
 * every count and size is bounded before the archive is read further. checkSevenZipHeaders reads
 * the 32-byte start header, checks both CRCs and loads the header it points to. A Reader walks
 * those bytes, and readHeader and readStreamsInfo descend through the optional sections in the
 * fixed order 7z gives them. An encoded header is first described by a streams info, decoded by
 * decodedHeader and then parsed the same way. Each refusal is thrown as Refused and unwinds to the
 * one catch, which returns its reason.
 */
#include "SevenZipCheck.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// A header describing the two database files of a backup takes well under a kilobyte.
constexpr std::uint64_t MaxHeaderSize = 1u << 20;
// Dictionaries and model memories of the coders: far more than any backup uses, far less than a machine has.
constexpr std::uint64_t MaxCoderMemory = std::uint64_t(256) << 20;

// Property ids of the 7z header; each optional section starts with its id, and End closes a
// section or a list of items.
enum Id : std::uint8_t {
    End = 0x00,
    Header = 0x01,
    ArchiveProperties = 0x02,
    AdditionalStreamsInfo = 0x03,
    MainStreamsInfo = 0x04,
    FilesInfo = 0x05,
    PackInfo = 0x06,
    UnpackInfo = 0x07,
    SubStreamsInfo = 0x08,
    Size = 0x09,
    Crc = 0x0A,
    Folder = 0x0B,
    CodersUnpackSize = 0x0C,
    NumUnpackStream = 0x0D,
    EncodedHeader = 0x17,
};

struct Refused {
    QString reason;
};

// Throwing lets every nested reader stop at once, with no error codes passed back through the
// parse.
[[noreturn]] void refuse(const char* reason) {
    throw Refused{QString::fromLatin1(reason)};
}

// Cursor over one header buffer. Every read goes through byte() or skip(), which refuse rather
// than pass the end, so i_ never exceeds n_ and left() cannot underflow.
class Reader {
public:
    Reader(const unsigned char* data, std::size_t size) : p_(data), n_(size) {}
    std::size_t left() const { return n_ - i_; }
    std::uint8_t byte() {
        if (i_ >= n_)
            refuse("header ends early");
        return p_[i_++];
    }
    // 7z's variable-length number: leading one bits of the first byte count the bytes that follow.
    std::uint64_t number() {
        const std::uint8_t first = byte();
        std::uint64_t value = 0;
        std::uint8_t mask = 0x80;
        // Example: first byte 0x85 has its top bit set, so the next byte (say 0x10) fills bits
        // 0..7. Then 0x40 is clear in 0x85, so the low six bits (0x05) are added above it, giving
        // 0x0510. A first byte below 0x80 yields itself; 0xFF reads eight full bytes.
        for (int i = 0; i < 8; ++i) {
            if ((first & mask) == 0)
                return value | (std::uint64_t(first & (mask - 1)) << (8 * i));
            value |= std::uint64_t(byte()) << (8 * i);
            mask >>= 1;
        }
        return value;
    }
    // A count of items that each take at least one byte of what follows.
    std::uint64_t count() {
        const std::uint64_t n = number();
        // Each item needs at least one byte, so a count above the bytes left can never be met and
        // is refused before anything is sized by it.
        if (n > left())
            refuse("count larger than its header");
        return n;
    }
    const unsigned char* skip(std::uint64_t bytes) {
        if (bytes > left())
            refuse("header ends early");
        const unsigned char* at = p_ + i_;
        i_ += static_cast<std::size_t>(bytes);
        return at;
    }
    void expect(std::uint8_t id) {
        if (byte() != id)
            refuse("unexpected header item");
    }
    // A vector of n bits, or "all defined" in one byte; the number of set bits.
    std::uint64_t definedBits(std::uint64_t n, std::vector<bool>* bits = nullptr) {
        // One byte says "all defined" and the bits need n/8 bytes more, so anything beyond
        // left*8+8 bits cannot fit; the slack of 8 admits the rounding.
        if (n > left() * 8 + 8)
            refuse("count larger than its header");
        std::uint64_t set = 0;
        if (bits)
            bits->assign(static_cast<std::size_t>(n), true);
        // A nonzero first byte means every item is defined; no bit vector follows and the count is
        // n.
        if (byte() != 0)
            return n;
        std::uint8_t b = 0;
        for (std::uint64_t k = 0; k < n; ++k) {
            if (k % 8 == 0)
                b = byte();
            // Bits are packed most significant first: item k is bit 7-(k%8) of byte k/8.
            const bool on = (b & (0x80 >> (k % 8))) != 0;
            if (bits)
                (*bits)[static_cast<std::size_t>(k)] = on;
            set += on;
        }
        return set;
    }
    // Each defined item has a 4-byte CRC; they are skipped, not checked.
    void digests(std::uint64_t n, std::vector<bool>* bits = nullptr) { skip(4 * definedBits(n, bits)); }

private:
    const unsigned char* p_;
    std::size_t n_;
    std::size_t i_ = 0;
};

struct Coder {
    QByteArray id;
    QByteArray properties;
    // Number of input streams; the output count is not kept, since only totals per folder matter.
    std::uint64_t inStreams = 1;
};

struct FolderInfo {
    std::vector<Coder> coders;
    // One unpacked size per coder output stream, filled in from CodersUnpackSize.
    std::vector<std::uint64_t> unpackSizes;
    std::uint64_t packedStreams = 0;
    bool crcDefined = false;
};

struct StreamsInfo {
    // Offset of the first packed stream, counted from the end of the 32-byte start header.
    std::uint64_t packPos = 0;
    std::vector<std::uint64_t> packSizes;
    std::vector<FolderInfo> folders;
};

void checkCoderMemory(const Coder& c) {
    const QByteArray& p = c.properties;
    std::uint64_t memory = 0;
    if (c.id == QByteArray("\x03\x01\x01", 3) && p.size() >= 5) { // LZMA: dictionary size
        std::uint32_t dict = 0;
        std::memcpy(&dict, p.constData() + 1, 4);
        memory = qFromLittleEndian(dict);
    } else if (c.id == QByteArray("\x21", 1) && p.size() >= 1) { // LZMA2: coded dictionary size
        const int b = static_cast<unsigned char>(p[0]);
        if (b > 40)
            refuse("coder dictionary out of range");
        // The byte codes a dictionary of 2 or 3 times a power of two. Example: 0 gives 2<<11 = 4
        // KiB, 1 gives 6 KiB, 32 gives 2<<27 = 256 MiB (just allowed), 33 gives 384 MiB and is
        // refused; 40 means 4 GiB - 1.
        memory = b == 40 ? 0xFFFFFFFFu : (std::uint64_t(2) | (b & 1)) << (b / 2 + 11);
    } else if (c.id == QByteArray("\x03\x04\x01", 3) && p.size() >= 5) { // PPMd: model memory
        std::uint32_t mem = 0;
        std::memcpy(&mem, p.constData() + 1, 4);
        memory = qFromLittleEndian(mem);
    }
    // Coders of other ids leave memory at 0 and pass this check.
    if (memory > MaxCoderMemory)
        refuse("coder memory larger than any backup needs");
}

// dataSize is the header's offset: packed streams lie between the start header and the header, so
// they must end before it.
void readPackInfo(Reader& r, StreamsInfo& si, std::uint64_t dataSize) {
    si.packPos = r.number();
    const std::uint64_t n = r.count();
    for (;;) {
        const std::uint8_t id = r.byte();
        if (id == End)
            break;
        if (id == Size) {
            std::uint64_t end = si.packPos;
            if (end > dataSize)
                refuse("packed data outside the archive");
            si.packSizes.clear();
            for (std::uint64_t k = 0; k < n; ++k) {
                const std::uint64_t size = r.number();
                // Comparing with dataSize - end instead of adding keeps the running end from
                // overflowing; after the loop packPos plus all sizes is at most dataSize.
                if (size > dataSize - end)
                    refuse("packed data outside the archive");
                end += size;
                si.packSizes.push_back(size);
            }
        } else if (id == Crc) {
            r.digests(n);
        } else {
            refuse("unexpected header item");
        }
    }
    if (si.packSizes.size() != n)
        refuse("packed sizes missing");
}

void readUnpackInfo(Reader& r, StreamsInfo& si, std::uint64_t budget) {
    r.expect(Folder);
    const std::uint64_t n = r.count();
    // A nonzero byte would mean the folder list is stored in another stream, which this check does
    // not follow.
    if (r.byte() != 0)
        refuse("external folders");
    for (std::uint64_t f = 0; f < n; ++f) {
        FolderInfo folder;
        const std::uint64_t coders = r.count();
        if (coders == 0 || coders > 64)
            refuse("folder coders out of range");
        std::uint64_t totalIn = 0, totalOut = 0;
        for (std::uint64_t c = 0; c < coders; ++c) {
            const std::uint8_t flags = r.byte();
            // Low four bits give the id length, 0x10 marks explicit stream counts, 0x20
            // properties; the top two bits are refused.
            if (flags & 0xC0)
                refuse("alternative coder methods");
            Coder coder;
            coder.id = QByteArray(reinterpret_cast<const char*>(r.skip(flags & 0x0F)), flags & 0x0F);
            std::uint64_t out = 1;
            if (flags & 0x10) {
                coder.inStreams = r.number();
                out = r.number();
                if (coder.inStreams > 64 || out > 64)
                    refuse("coder streams out of range");
            }
            if (flags & 0x20) {
                const std::uint64_t size = r.count();
                coder.properties =
                    QByteArray(reinterpret_cast<const char*>(r.skip(size)), static_cast<int>(size));
            }
            checkCoderMemory(coder);
            totalIn += coder.inStreams;
            totalOut += out;
            folder.coders.push_back(coder);
        }
        // A folder binds totalOut-1 output streams to inputs, so it needs at least that many
        // inputs; the rest are its packed streams.
        if (totalOut == 0 || totalIn < totalOut - 1)
            refuse("folder streams do not match");
        for (std::uint64_t b = 0; b + 1 < totalOut; ++b) {
            if (r.number() >= totalIn || r.number() >= totalOut)
                refuse("folder binding out of range");
        }
        folder.packedStreams = totalIn - (totalOut - 1);
        // With a single packed stream its index is implied, so indices are stored only for two or
        // more.
        if (folder.packedStreams > 1)
            for (std::uint64_t k = 0; k < folder.packedStreams; ++k)
                if (r.number() >= totalIn)
                    refuse("packed stream out of range");
        folder.unpackSizes.resize(static_cast<std::size_t>(totalOut));
        si.folders.push_back(std::move(folder));
    }
    r.expect(CodersUnpackSize);
    for (FolderInfo& folder : si.folders)
        for (std::uint64_t& size : folder.unpackSizes) {
            size = r.number();
            if (size > budget)
                refuse("decoded size larger than an archive of this size can hold");
        }
    for (;;) {
        const std::uint8_t id = r.byte();
        if (id == End)
            break;
        if (id != Crc)
            refuse("unexpected header item");
        std::vector<bool> defined;
        // CRCs of whole folders; a folder with a CRC here lets a single-stream folder skip its own
        // CRC in SubStreamsInfo.
        r.digests(si.folders.size(), &defined);
        for (std::size_t k = 0; k < si.folders.size(); ++k)
            si.folders[k].crcDefined = defined[k];
    }
}

void readSubStreamsInfo(Reader& r, const StreamsInfo& si, std::uint64_t budget) {
    // Without NumUnpackStream each folder holds one file stream.
    std::vector<std::uint64_t> perFolder(si.folders.size(), 1);
    std::uint8_t id = r.byte();
    if (id == NumUnpackStream) {
        for (std::uint64_t& n : perFolder)
            n = r.count();
        id = r.byte();
    }
    if (id == Size) {
        // Only n-1 sizes are stored per folder; the last is what remains of the folder's size.
        for (const std::uint64_t n : perFolder)
            for (std::uint64_t k = 1; k < n; ++k)
                if (r.number() > budget)
                    refuse("decoded size larger than an archive of this size can hold");
        id = r.byte();
    }
    std::uint64_t unknownCrcs = 0;
    // Example: folders holding 1 (with folder CRC), 1 (without) and 3 streams leave 0+1+3 = 4 CRCs
    // to expect.
    for (std::size_t f = 0; f < si.folders.size(); ++f)
        if (!(perFolder[f] == 1 && si.folders[f].crcDefined))
            unknownCrcs += perFolder[f];
    while (id != End) {
        if (id != Crc)
            refuse("unexpected header item");
        r.digests(unknownCrcs);
        id = r.byte();
    }
}

StreamsInfo readStreamsInfo(Reader& r, std::uint64_t dataSize, std::uint64_t budget) {
    StreamsInfo si;
    std::uint8_t id = r.byte();
    if (id == PackInfo) {
        readPackInfo(r, si, dataSize);
        id = r.byte();
    }
    if (id == UnpackInfo) {
        readUnpackInfo(r, si, budget);
        id = r.byte();
    }
    if (id == SubStreamsInfo) {
        readSubStreamsInfo(r, si, budget);
        id = r.byte();
    }
    if (id != End)
        refuse("unexpected header item");
    // Folders draw their packed streams in turn from packSizes, so together they may not ask for
    // more than it lists.
    std::uint64_t packed = 0;
    for (const FolderInfo& f : si.folders)
        packed += f.packedStreams;
    if (packed > si.packSizes.size())
        refuse("folders use more packed streams than there are");
    return si;
}

void readHeader(Reader& r, std::uint64_t dataSize, std::uint64_t budget) {
    std::uint8_t id = r.byte();
    if (id == ArchiveProperties) {
        // Each archive property is an id and a size-prefixed body, skipped unread; End ends the
        // list.
        while (r.byte() != End)
            r.skip(r.number());
        id = r.byte();
    }
    if (id == AdditionalStreamsInfo) {
        readStreamsInfo(r, dataSize, budget);
        id = r.byte();
    }
    if (id == MainStreamsInfo) {
        readStreamsInfo(r, dataSize, budget);
        id = r.byte();
    }
    if (id == FilesInfo) {
        // Read only so it is bounded by the header's length; file names and attributes are skipped
        // below.
        r.count(); // the number of files
        while (r.byte() != End)
            r.skip(r.number());
        id = r.byte();
    }
    if (id != End)
        refuse("unexpected header item");
}

// The header stored by the folder, decoded: unpacked as it is, or with LZMA or LZMA2 with a dictionary no
// larger than the header itself.
QByteArray decodedHeader(const FolderInfo& folder, const QByteArray& packed) {
    if (folder.coders.size() != 1 || folder.unpackSizes.size() != 1 || folder.coders[0].inStreams != 1)
        refuse("header coded in an unusual way");
    const Coder& c = folder.coders[0];
    const std::uint64_t size = folder.unpackSizes[0];
    if (size == 0 || size > MaxHeaderSize)
        refuse("header larger than a backup's");
    // Copy coder: the packed bytes are the header itself.
    if (c.id == QByteArray("\x00", 1) || c.id.isEmpty()) {
        if (std::uint64_t(packed.size()) < size)
            refuse("stored header ends early");
        return packed.left(static_cast<qsizetype>(size));
    }
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (c.id == QByteArray("\x21", 1))
        filters[0].id = LZMA_FILTER_LZMA2;
    else if (c.id != QByteArray("\x03\x01\x01", 3))
        refuse("header coded in an unusual way");
    if (lzma_properties_decode(&filters[0], nullptr,
                               reinterpret_cast<const std::uint8_t*>(c.properties.constData()),
                               static_cast<std::size_t>(c.properties.size())) != LZMA_OK)
        refuse("header coder properties damaged");
    auto* options = static_cast<lzma_options_lzma*>(filters[0].options);
    // Decoding size bytes never reaches back further than size, so the dictionary is shrunk to the
    // header's size (at least the library minimum) whatever the properties ask for.
    options->dict_size = static_cast<std::uint32_t>(std::max<std::uint64_t>(LZMA_DICT_SIZE_MIN, size));
    lzma_stream z = LZMA_STREAM_INIT;
    const lzma_ret init = lzma_raw_decoder(&z, filters);
    // lzma_properties_decode allocated the options with the default allocator, so they are
    // released with free once the decoder is set up.
    std::free(options);
    if (init != LZMA_OK)
        refuse("header coder properties damaged");
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    z.next_in = reinterpret_cast<const std::uint8_t*>(packed.constData());
    z.avail_in = static_cast<std::size_t>(packed.size());
    z.next_out = reinterpret_cast<std::uint8_t*>(out.data());
    z.avail_out = static_cast<std::size_t>(size);
    lzma_ret rc = LZMA_OK;
    // Stops when the output is full, the input runs out or the decoder reports an end or error;
    // only a full output counts as a header.
    while (rc == LZMA_OK && z.avail_out > 0 && z.avail_in > 0)
        rc = lzma_code(&z, LZMA_RUN);
    const bool whole = z.avail_out == 0 && (rc == LZMA_OK || rc == LZMA_STREAM_END);
    lzma_end(&z);
    if (!whole)
        refuse("compressed header damaged");
    return out;
}

} // namespace

QString checkSevenZipHeaders(QFile& archive, qint64 unpackBudget) {
    try {
        const qint64 fileSize = archive.size();
        if (!archive.seek(0))
            refuse("cannot be read");
        const QByteArray start = archive.read(32);
        static const char signature[] = {'7', 'z', '\xBC', '\xAF', '\x27', '\x1C'};
        // Layout: signature (6 bytes), version (2), CRC of the next 20 bytes (4), header offset
        // (8), header size (8), header CRC (4), all little-endian.
        if (start.size() < 32 || std::memcmp(start.constData(), signature, 6) != 0)
            refuse("not a 7z archive");
        if (start[6] != 0)
            refuse("7z version not supported");
        const auto le = [&](int at, int bytes) {
            std::uint64_t v = 0;
            for (int k = bytes - 1; k >= 0; --k)
                v = (v << 8) | static_cast<unsigned char>(start[at + k]);
            return v;
        };
        if (crc32(0, reinterpret_cast<const Bytef*>(start.constData()) + 12, 20) != le(8, 4))
            refuse("start header damaged");
        const std::uint64_t offset = le(12, 8);
        const std::uint64_t size = le(20, 8);
        if (size == 0)
            return {}; // an archive without entries
        // The file has at least the 32 bytes read above, so this cannot underflow.
        const std::uint64_t dataSize = std::uint64_t(fileSize) - 32;
        if (offset > dataSize || size > dataSize - offset)
            refuse("header outside the archive");
        if (size > MaxHeaderSize)
            refuse("header larger than a backup's");
        if (!archive.seek(32 + qint64(offset)))
            refuse("cannot be read");
        const QByteArray header = archive.read(qint64(size));
        if (std::uint64_t(header.size()) != size ||
            crc32(0, reinterpret_cast<const Bytef*>(header.constData()), static_cast<uInt>(size)) !=
                le(28, 4))
            refuse("header damaged");
        // A negative budget becomes 0, so any nonzero decoded size is then refused.
        const auto budget = static_cast<std::uint64_t>(std::max<qint64>(0, unpackBudget));
        Reader r(reinterpret_cast<const unsigned char*>(header.constData()), header.size());
        const std::uint8_t kind = r.byte();
        if (kind == Header) {
            // The header's offset bounds all packed data, as in readPackInfo.
            readHeader(r, offset, budget);
        } else if (kind == EncodedHeader) {
            // An encoded header starts with a streams info describing where its packed form lies
            // and how it is coded.
            const StreamsInfo si = readStreamsInfo(r, offset, budget);
            if (si.folders.size() != 1 || si.packSizes.empty())
                refuse("header coded in an unusual way");
            if (!archive.seek(32 + qint64(si.packPos)))
                refuse("cannot be read");
            const QByteArray packed =
                archive.read(qint64(std::min<std::uint64_t>(si.packSizes[0], MaxHeaderSize)));
            const QByteArray inner = decodedHeader(si.folders[0], packed);
            Reader ri(reinterpret_cast<const unsigned char*>(inner.constData()), inner.size());
            ri.expect(Header);
            readHeader(ri, offset, budget);
        } else {
            refuse("unexpected header item");
        }
        // Back at the start for the archive library, on success and refusal alike.
        archive.seek(0);
        return {};
    } catch (const Refused& e) {
        archive.seek(0);
        return e.reason;
    }
}
