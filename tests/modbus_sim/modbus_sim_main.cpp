// Starts a simulated RS485 bus of DVX devices on a pseudo-terminal and prints the port path; runs until its
// standard input closes. Usage: modbus_sim_pty [--baud N] [--devices K]
#include "pty_line.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    unsigned baud = 38400;
    unsigned count = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--baud") == 0) {
            baud = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        } else if (std::strcmp(argv[i], "--devices") == 0) {
            count = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        } else {
            std::fprintf(stderr, "usage: %s [--baud N] [--devices K]\n", argv[0]);
            return 2;
        }
    }
    modbus_sim::Bus bus(static_cast<std::uint32_t>(std::time(nullptr)));
    for (unsigned i = 0; i < count; ++i) {
        modbus_sim::Device d;
        d.cpu = 0x5100000000000000ULL + i;
        d.type = 100;
        d.serial = 1000 + i;
        d.version = 3;
        d.address = static_cast<std::uint8_t>(10 + i);
        d.files[3] = modbus_sim::Bytes{'c', 'f', 'g'};
        d.adc[0] = {0x00, 0x10};
        d.offsetGain[0] = {0.0f, 1.0f};
        bus.add(d);
    }
    modbus_sim::PtyLine line(bus, baud);
    std::printf("%s\n", line.path().c_str());
    std::fflush(stdout);
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}
