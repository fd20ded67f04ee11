// A simulated older device on a pseudo-terminal, for trying the program or other tools by hand:
//   legacy_sim [baud] [software version text]
// prints the device path to open, then serves until its input closes.
#include "legacy_device.h"
#include "pty_device.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    const unsigned baud = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 9600;
    legacy_sim::Personality personality;
    if (argc > 2)
        personality.softwareVersion = argv[2];
    legacy_sim::LegacyDevice device(personality);
    legacy_sim::PtyDevice line(device, baud ? baud : 9600);
    std::cout << line.slavePath() << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}
