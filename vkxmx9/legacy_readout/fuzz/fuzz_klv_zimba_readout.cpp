// The KLV and Zimba decoder on hostile input. The first byte picks the device type (or the two sample
// conversions alone), the second gives the language and unit bytes and the data-rescue mode; the rest is the
// device's RAM from flat address 0, the top of the header area at its end. Every path must end in rows or in
// one of the decoder's exceptions.
#include "KlvZimbaReadout.h"
#include "SorikReadout.h"

#include "readout_fuzz.h"

#include <MemTable.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using readoutfuzz::tables;

void decode(std::uint8_t selector, std::uint8_t settings, const std::string& ram) {
    static const TIrPort::TVkx_DeviceType types[] = {{1, 3},  {1, 1},  {1, 2}, {2, 20},
                                                     {1, 40}, {2, 46}, {1, 1}, {2, 1}};
    const int choice = selector % 9;
    if (choice == 8) {
        const QDateTime start(QDate(2021, 3, 3), QTime(8, 0), Qt::UTC);
        speichereKanalpaare(tables().Messdaten(0), tables().Messdaten(1), ram, settings, start, selector);
        messdatenInTabelleTempTest(tables().Messdaten(0), ram);
        return;
    }
    const KlvZimbaFamily family = choice < 6 ? KlvZimbaFamily::KLV : KlvZimbaFamily::Zimba;
    std::string eeprom(0x10000, '\0');
    eeprom[1946] = static_cast<char>(settings & 3);
    eeprom[1994] = static_cast<char>((settings >> 2) & 3);
    eeprom.replace(2030, 8, selector & 0x80 ? "T0000001" : "KL000001");
    eeprom.replace(2039, 8, "27135001");
    // The name tables of the image come from the input too.
    eeprom.replace(0x081D, std::min<std::size_t>(ram.size(), 0x1000), ram.substr(0, 0x1000));
    // The top of the header area: the end of the image, in the EEPROM for a device and as the file's length.
    const auto top = static_cast<std::uint32_t>(ram.size());
    for (int k = 0; k < 4; ++k)
        eeprom[1986 + static_cast<std::size_t>(k)] = static_cast<char>(top >> (24 - 8 * k));
    ImageMemory image(eeprom, ram, 0);
    KlvZimbaReadout readout(family, types[choice], image, (settings & 0x40) != 0);
    readout.maxNumber = settings & 0x80 ? 256 : 255;
    readout.fileTop = top;
    readout.read(tables(), {});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    readoutfuzz::endsInRowsOrRefusal([&] { decode(data[0], data[1], rest); });
    return 0;
}
