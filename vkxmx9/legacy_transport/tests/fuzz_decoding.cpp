// Decoding of hostile measurement memories: the input is an instrument-file image (EEPROM and RAM); the chain
// of 120-byte headers and both stacks of 128-byte headers are walked as the read-out windows walk them; the same
// bytes as a measurement file from a USB drive; and the text, date and decompression helpers get the raw
// bytes. Every path must end in a result or an exception.
#include "double_code.h"
#include "irport.h"
#include "vkx_tools.h"

#include <MemTable.h>
#include <MemTableStream.h>
#include <ReadoutTables.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::uint32_t be32(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4 && at + k < s.size(); ++k)
        v = v << 8 | static_cast<unsigned char>(s[at + k]);
    return v;
}

template <class F> void guarded(F&& f) {
    try {
        f();
    } catch (const EMemoryRange&) {
    } catch (const EConvertError&) {
    } catch (const MemTableError&) {
    }
}

struct Tables {
    MemTable samples, second, headers;
    Tables() {
        makeMemoryTable(samples, sampleTableFields());
        makeMemoryTable(second, sampleTableFields());
        makeMemoryTable(headers, messungenFields());
    }
};

void walkChain(std::uint8_t kind, ImageMemory& memory, Tables& t) {
    std::uint32_t flat = memory.ramBase();
    for (int n = 0; n < 16; ++n) {
        TDatenRecord r;
        LeseKopfdatensatz(kind, memory, "SN", static_cast<std::uint16_t>(flat & 0xFFFF),
                          static_cast<std::uint8_t>(flat >> 16), r);
        if (r.Status == 0 || r.BelegterSpeicher < 120)
            return;
        std::string data;
        LeseSpeicherBloecke(kind, memory, {}, data, r.BelegterSpeicher - 120, static_cast<std::uint8_t>(flat >> 16),
                            (flat & 0xFFFF) + 120);
        SpeichereMesswerte(kind, t.samples, r.Datum, r.Uhrzeit, r.DS_Intervall, r.AD_Kanaele, data, &t.second);
        flat += static_cast<std::uint32_t>(r.BelegterSpeicher);
    }
}

// One 128-byte header (or 120 bytes at offset 1 in layout B) with its samples, read from `memory` where the
// header's addresses say.
void decodeHeader(std::uint8_t kind, bool layoutB, const std::string& h, MemorySource& memory, Tables& t) {
    Faktoren16 f{};
    LeseFaktoren(f, h, 0);
    if (layoutB)
        LeseFaktoren72(f, h);
    guarded([&] {
        SpeichereKopfdaten(kind, t.headers, h, layoutB ? -1 : 0, "SN", "SW");
        const std::uint32_t start = be32(h, layoutB ? 104 : 74), stop = be32(h, layoutB ? 108 : 78);
        const int mask = layoutB ? static_cast<unsigned char>(h[37]) | static_cast<unsigned char>(h[38]) << 8
                                 : static_cast<unsigned char>(h[38]);
        t.headers.setValue(u"StorageMode", static_cast<unsigned char>(h[layoutB ? 115 : 110]));
        if (stop > start) {
            SpeichereMesswerte(kind, t.samples, t.headers.value(u"StartDateMeas").toDate(),
                               t.headers.value(u"StartTimeMeas").toTime(), static_cast<unsigned char>(h[layoutB ? 36 : 37]),
                               mask, memory.ram(start, stop - start), &t.second);
            if (layoutB)
                SkaliereADKanaele(t.samples, f);
            else
                SkaliereADKanaele8(f, t.samples, t.headers);
            t.headers.setValue(u"MeasuredData0", tableToBlob(t.samples));
        }
    });
    t.headers.cancel();
}

void walkStack(std::uint8_t kind, bool layoutB, ImageMemory& memory, Tables& t) {
    const std::uint32_t top = memory.ramEnd();
    for (std::uint32_t n = 1; n < 16 && 128 * n <= top; ++n) {
        const std::string h = memory.ram(top - 128 * n + (layoutB ? 1 : 0), layoutB ? 120 : 128);
        if (static_cast<unsigned char>(h[108]) == 0xFF)
            return;
        decodeHeader(kind, layoutB, h, memory, t);
    }
}

// A measurement file from a USB drive: its header, then its sample bytes, which are placed where the header's
// start address says (a start the file cannot hold is refused by the placing).
void usbDriveFile(std::uint8_t kind, bool layoutB, const std::string& file, Tables& t) {
    const std::size_t headerSize = layoutB ? 120 : 128;
    if (file.size() < headerSize)
        return;
    const std::string h = file.substr(0, headerSize);
    PiecesMemory memory;
    memory.place(be32(h, layoutB ? 104 : 74), file.substr(headerSize));
    decodeHeader(kind, layoutB, h, memory, t);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::uint8_t kind = static_cast<std::uint8_t>(data[0] % 9 + 1);
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    (void)OemToString(WandleGeraeteUmlaute(bytes.substr(0, 64)));
    std::string text = bytes.substr(0, 16);
    EntferneDoppelpunkt(text);
    guarded([&] { (void)TextToDatum(bytes.substr(0, data[1] & 1 ? 10 : 8)); });
    guarded([&] { (void)TextToZeit(bytes.substr(0, 8)); });
    guarded([&] { (void)TIrPort::R593_Dekomprimiere(bytes); });

    ImageMemory memory(bytes, bytes);
    Tables t;
    guarded([&] { walkChain(kind, memory, t); });
    guarded([&] { walkStack(kind, (data[1] & 2) != 0, memory, t); });
    guarded([&] { usbDriveFile(kind, (data[1] & 2) != 0, bytes, t); });
    return 0;
}
