// Hostile streams from the address reader: each frame's length is checked against its type before its payload
// is taken, and a record frame decodes into cells within the budgets or into a refusal that says why.
#include "AddressSources.h"
#include "SourceProcess.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray stream(reinterpret_cast<const char*>(data), qsizetype(size));
    qint64 row = 0;
    for (qsizetype at = 0; stream.size() - at >= 5;) {
        const char type = stream[at];
        const qint64 length = qFromLittleEndian<quint32>(stream.constData() + at + 1);
        const qint64 taken = SourceProcess::acceptedLength(type, length);
        if (taken < 0)
            break;
        if (taken > length || taken > SourceProcess::MaxRecordBytes + 4 * AddressSources::MaxColumns)
            __builtin_trap();
        if (stream.size() - at - 5 < taken)
            break;
        const QByteArray payload = stream.mid(at + 5, taken);
        at += 5 + taken;
        if (type != SourceProcess::Record)
            continue;
        QString refusal;
        const auto cells = SourceProcess::decodeRecord(payload, ++row, QStringLiteral("in.xlsx"), &refusal);
        if (!cells) {
            if (refusal.isEmpty())
                __builtin_trap();
            break;
        }
        if (cells->size() > AddressSources::MaxColumns)
            __builtin_trap();
        qint64 total = 0;
        for (const QString& cell : *cells) {
            const qint64 bytes = cell.toUtf8().size();
            // Invalid UTF-8 becomes replacement characters, at most three bytes for each byte taken.
            if (bytes > 3 * SourceProcess::MaxCellBytes)
                __builtin_trap();
            total += bytes;
        }
        if (total > 3 * SourceProcess::MaxRecordBytes)
            __builtin_trap();
    }
    return 0;
}
