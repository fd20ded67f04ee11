// Sorik read-out of a hostile memory: the input's first byte picks the chain offset (chains start at RAM
// address 0 plus a multiple of 120) and the program, the rest is RAM from flat address 0. The header chain is
// read into the tables, the bytes are taken as samples with the threshold results, and both rescue searches
// run over them. Every path ends in rows or a decoding error.
#include "RamRescue.h"
#include "SorikReadout.h"
#include "readout_fuzz.h"

#include <MemTable.h>
#include <ReadoutTables.h>
#include <memory_source.h>
#include <uebertragungsfehler.h>
#include <vkx_tools.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    static const TQuendaStatusTable programs = sorikProgramTable();
    const std::string ram(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int ramOffset = int(0x10000 - sorikChainAddress(0)) + (data[0] & 0x0F) * 120;

    ReadoutTables tables;
    tables.MakeMemoryTables();
    ImageMemory memory("", ram, 0);
    readoutfuzz::endsInRowsOrRefusal(
        [&] { readSorikChain(memory, "20S001", QStringLiteral("S2.01"), ramOffset, programs, tables, {}); });

    MemTable& samples = tables.Messdaten(0);
    const std::uint16_t mask = size > 2 ? static_cast<std::uint16_t>(data[1] | data[2] << 8) : 1;
    sorikSampleRows(samples, ram, mask, QDateTime(QDate(2020, 2, 29), QTime(23, 59, 58)), data[0] >> 4);
    (void)sorikThresholdResults(17 + data[0] % 3, samples);

    // The rescue search tries up to a hundred thousand offsets; a late start keeps a run short.
    (void)sorikRescueOffset(ram, kSorikRescueLastOffset - 2000 + (data[0] & 0x0F) * 100);
    (void)LeseHeader_RAMdaten(ram);
    return 0;
}
