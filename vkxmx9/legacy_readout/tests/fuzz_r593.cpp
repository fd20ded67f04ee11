// Decoding of hostile R593 memories: the input is an instrument-file image (the same bytes serve as EEPROM
// and RAM image); the name table, the header walk of both layouts with samples, results and reference lines,
// the end scan of an open logger measurement and the sample-row builder all get the raw bytes. Every path
// must end in rows or a reported failure, within the image.
#include "R593Decoding.h"

#include <MemTable.h>
#include <ReadoutTables.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    static const R593Kind kinds[] = {R593Kind::KLV, R593Kind::Vortan, R593Kind::Pelkin, R593Kind::QV4};
    const std::string bytes(reinterpret_cast<const char*>(data) + 3, size - 3);
    ReadoutTables tables;
    tables.MakeMemoryTables();
    const R593NameList names =
        r593NameList({QStringLiteral("MP_Ergebnisfeld0=a"), QStringLiteral("MP17_Ergebnisfeld7=b")});

    R593Context cx;
    cx.kind = kinds[data[0] % 4];
    cx.source = (data[0] & 4)   ? R593Source::InstrumentFile
                : (data[0] & 8) ? R593Source::UsbFile
                                : R593Source::Device;
    cx.serNr = "SN000001";
    cx.swVersion = bytes.substr(0, 8);
    cx.names = &names;
    ImageMemory memory(bytes, bytes);
    cx.scanLimit = memory.ramEnd();
    try {
        cx.menuNames = r593ReadNames(memory, cx.kind, data[1]);
    } catch (const EMemoryRange&) {
    }
    try {
        r593Walk(memory, cx, memory.ramEnd(), tables, [](int, const std::exception&) {});
    } catch (const EMemoryRange&) {
    }
    (void)r593Qv4EndScan(memory, memory.ramBase() + data[2], memory.ramEnd());
    try {
        r593SampleRows(tables, (data[0] & 16) != 0, bytes.substr(0, 4096),
                       static_cast<std::uint16_t>(data[1] | data[2] << 8), (data[0] & 32) != 0,
                       QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC), data[2], data[1]);
    } catch (const ER593Header&) {
    }
    return 0;
}
