// Reads device RAM in 240-byte blocks from the simulated device over a pseudo-terminal, the device pacing
// its bytes at the line rate, and prints the payload rate as a ratio to the line rate (8N1: 10 bits a byte).
// A block costs a 10-byte request and a 246-byte reply, so the protocol itself bounds the ratio at 240/256.
#include "irport.h"
#include "legacy_device.h"
#include "pty_device.h"

#include <chrono>
#include <cstdio>
#include <string>

namespace {

double measure(unsigned baud, int blocks) {
    legacy_sim::LegacyDevice device;
    std::string pattern;
    for (int i = 0; i < 65536; ++i)
        pattern.push_back(static_cast<char>(i * 7));
    device.fillRam(0, 0, pattern);
    legacy_sim::PtyDevice line(device, baud);

    TIrPort port;
    port.set_Port(line.slavePath());
    port.set_Baudrate(std::to_string(baud));
    port.set_Datenbits("8");
    port.set_Parity("keine");
    port.set_Stopbits("1");
    port.set_max_Zeit_Pro_Versuch(500);
    port.set_Zeit_pro_Zeichen(30);
    port.set_max_Versuche(3);
    port.set_Initialisieren(true);
    if (!port.Initialisieren()) {
        std::fprintf(stderr, "cannot open %s\n", line.slavePath().c_str());
        return 0;
    }
    port.set_Kommando(20);
    const auto start = std::chrono::steady_clock::now();
    std::size_t payload = 0;
    for (int i = 0; i < blocks; ++i) {
        const unsigned address = static_cast<unsigned>(i) * 240;
        port.set_IOString({static_cast<char>(address & 0xFF), static_cast<char>((address >> 8) & 0xFF), 0,
                           static_cast<char>(240)});
        if (port.IOString() != pattern.substr(address, 240)) {
            std::fprintf(stderr, "block %d differs\n", i);
            return 0;
        }
        payload += port.IOString().size();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return payload / seconds / (baud / 10.0);
}

} // namespace

int main() {
    constexpr double bound = 240.0 / 256.0;
    const struct {
        unsigned baud;
        int blocks;
    } runs[] = {{9600, 8}, {115200, 80}};
    for (const auto& run : runs) {
        const double ratio = measure(run.baud, run.blocks);
        std::printf("RAM block read at %6u baud: %.3f of the line rate (protocol bound %.3f, target 0.85)\n",
                    run.baud, ratio, bound);
    }
    return 0;
}
