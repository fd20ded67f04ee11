// The Tollex, Quenda and Mirva decoders on hostile input. The first byte picks the decoder (Tollex edition
// and source, Quenda, Mirva, earlier-generation chains), the second is the name-table layout byte; the rest
// is the RAM image of an instrument file (or, for a USB-drive file, its parts one after the other). Every
// path must end in rows or in one of the decoders' exceptions.
#include "MirvaReadout.h"
#include "QuendaReadout.h"
#include "TfrmResultNames.h"
#include "TollexReadout.h"

#include "readout_fuzz.h"

#include <MemTable.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using readoutfuzz::tables;

void decode(std::uint8_t selector, std::uint8_t layout, const std::string& rest) {
    const TfrmResultNames holder;
    std::string eeprom(0x10000, '\0');
    eeprom[4042] = static_cast<char>(layout);
    // The name table of the image comes from the input too.
    eeprom.replace(0x101D, std::min<std::size_t>(rest.size(), 27 * 55), rest.substr(0, 27 * 55));
    const int family = selector % 16;
    if (family < 11) {
        ImageMemory image(eeprom, rest);
        StackSource source{image, readImageStackIdentity(image, "60010105"), true, false, {}, -1};
        const StackReadout readout = family == 0 ? quendaStack()
                                     : family == 1
                                         ? mirvaStack()
                                         : tollexStack(static_cast<TTollexType>(family - 1),
                                                       QStringLiteral("6002%1").arg(selector), holder);
        readHeaderStack(source, readout, tables(), true, {});
    } else if (family == 11) {
        TollexUsbFile file;
        file.revision = selector >> 4;
        file.softwareVersion = selector & 0x80 ? "60033201" : "60030101";
        const std::size_t n = rest.size();
        file.header = rest.substr(0, 128);
        file.samples = n > 128 ? rest.substr(128, layout) : std::string();
        file.results = n > 128u + layout ? rest.substr(128u + layout, 4 * (layout % 16)) : std::string();
        file.barcode = n > 128u + layout + 4 * (layout % 16) ? rest.substr(128u + layout + 4 * (layout % 16))
                                                             : std::string();
        file.inspector = "Fuzz";
        file.menuName = rest.substr(0, 24);
        readTollexUsbFile(file, tables(), holder);
    } else {
        // The earlier generations' chains from RAM bank 0, 0x2000 on.
        ImageMemory image(eeprom, rest, 0x2000, 0);
        const Fortschritt none;
        if (family == 12)
            readQuenda1Chain(image, "21Q001", QStringLiteral("Q1.%1").arg(selector), 0, tables(), none);
        else if (family == 13)
            readMirva1Chain(image, "48M001", QStringLiteral("M1.10"), 0, MirvaMenuNames{}, tables(), none);
        else
            readTollex1Chain(image, "22T001", QStringLiteral("T1.30"), 0, TollexMenuNames{}, tables(), none);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    readoutfuzz::endsInRowsOrRefusal([&] { decode(data[0], data[1], rest); });
    return 0;
}
