// Hostile pressure-logger memories: a measurement header and its sample range, the end scan over the bytes
// in blocks of any size, the run-length expansion, the sample rows with their statistics, and the QV4 menu
// texts and settings, the QV2 header and measuring-time file. Every path must end in a value or a reported
// failure.
#include "Qv2Logger.h"
#include "QvLoggerCodec.h"

#include "double_code.h"
#include "irport.h"

#include <MemTable.h>
#include <ReadoutTables.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::size_t block = data[0] % 200 + 1;
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    ReadoutTables tables;
    tables.MakeMemoryTables();
    try {
        const qvlogger::Qv3Header h = qvlogger::decodeQv3Header(bytes.substr(0, qvlogger::kHeaderSize));
        qvlogger::recordedLength(h, 0x4F000);
        TextToZeit(h.startTime);
        TextToDatum(h.startDate);
    } catch (const std::exception&) {
        // refused headers are reported, not read
    }
    qvlogger::EndScan scan;
    for (std::size_t at = 0; at < bytes.size(); at += block)
        if (scan.feed(bytes.substr(at, block)))
            break;
    try {
        const std::string samples = TIrPort::R593_Dekomprimiere(scan.data());
        SpeichereMesswerte(geraeteart::QV, tables.Messdaten(0), QDate(2025, 1, 1), QTime(8, 0), data[0],
                           data[0], samples, nullptr);
        qvlogger::statisticsAd0(tables.Messdaten(0));
    } catch (const std::exception&) {
    }
    qvlogger::qv4DecodeText(bytes.substr(0, qvlogger::kQv4NameBytes));
    qvlogger::Qv4Menu menu;
    try {
        qvlogger::qv4DecodeSettings(bytes.substr(0, 25), menu);
    } catch (const std::exception&) {
    }
    if (const auto h = qv2::decodeHeader(bytes))
        qv2::sampleIntervalMs(*h, qv2::minWert(data[0]));
    qv2::totalMinutes(qv2::readMesszeiten(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))));
    return 0;
}
