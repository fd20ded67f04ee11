// A simulated older device on a pseudo-terminal, for trying the program or other tools by hand:
//   legacy_sim_pty [--family NAME] [baud] [software version text]
// prints the device path to open, then serves until its input closes. With --family the device plays that
// family: its identification, its command set and a memory holding a few measurements (the Tollex editions and
// the KLV also their device menus and settings). Without it the device
// knows only the basic memory and version commands. "--family QV2a" plays a QV2a pressure logger with two
// measurements in its flat memory. "--family QV2" plays a QV2 logger on its byte-echo protocol (9600 baud)
// with two measurement headers, one of them with samples; it keeps what it is programmed with.
//   legacy_sim_pty --vortan-pair [baud]
// runs two Vortan gas detectors with their set-up memories at once, a methane and a propane device, each on
// its own pseudo-terminal (two device paths, methane first); each keeps what is written into it until the
// end.
#include "device_commands.h"
#include "families.h"
#include "klv_memories.h"
#include "legacy_device.h"
#include "pty_device.h"
#include "qv2_logger.h"
#include "qv_loggers.h"
#include "stack_memories.h"
#include "tollex_settings.h"
#include "vortan_setup.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

namespace {

bool sameName(std::string a, std::string b) {
    auto lower = [](std::string& s) {
        std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    };
    lower(a);
    lower(b);
    return a == b;
}

std::optional<legacy_sim::Family> familyNamed(const std::string& name) {
    for (legacy_sim::Family f : legacy_sim::allFamilies())
        if (sameName(legacy_sim::familyName(f), name))
            return f;
    return std::nullopt;
}

int usage(const char* program) {
    std::cerr << "usage: " << program << " [--family NAME] [baud] [software version text]\n       " << program
              << " --vortan-pair [baud]\nfamilies: QV2 QV2a";
    for (legacy_sim::Family f : legacy_sim::allFamilies())
        std::cerr << ' ' << legacy_sim::familyName(f);
    std::cerr << std::endl;
    return 2;
}

int runVortanPair(unsigned baud) {
    legacy_sim::LegacyDevice methane, propane;
    legacy_sim::installCommands(methane);
    legacy_sim::installCommands(propane);
    legacy_sim::loadVortanSetup(methane, legacy_sim::vortanMethane());
    legacy_sim::loadVortanSetup(propane, legacy_sim::vortanPropane());
    legacy_sim::PtyDevice lineMethane(methane, baud);
    legacy_sim::PtyDevice linePropane(propane, baud);
    std::cout << lineMethane.slavePath() << '\n' << linePropane.slavePath() << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}

} // namespace

int runQv2() {
    legacy_sim::Qv2State state;
    const auto bytes = [](std::initializer_list<int> values) {
        std::string s;
        for (int v : values)
            s += static_cast<char>(v);
        return s;
    };
    state.headers = {bytes({25, 2, 3, 8, 0, 25, 2, 3, 8, 1, 0, 0, 5, 0, 1}),
                     bytes({25, 2, 4, 9, 30, 25, 2, 4, 10, 0, 0, 0, 0, 0, 0})};
    state.samples = {bytes({110, 112, 115, 111, 110}), ""};
    legacy_sim::Qv2Logger logger(state);
    std::cout << logger.slavePath() << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}

int main(int argc, char** argv) {
    std::optional<legacy_sim::Family> family;
    bool qv2a = false;
    std::vector<std::string> positional;
    bool vortanPair = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--vortan-pair") == 0) {
            vortanPair = true;
        } else if (std::strcmp(argv[i], "--family") == 0) {
            if (i + 1 < argc && sameName(argv[i + 1], "QV2"))
                return runQv2();
            if (i + 1 < argc && sameName(argv[i + 1], "QV2a")) {
                qv2a = true;
                ++i;
            } else if (i + 1 >= argc || !(family = familyNamed(argv[++i])))
                return usage(argv[0]);
        } else if (std::strcmp(argv[i], "--help") == 0) {
            return usage(argv[0]);
        } else {
            positional.emplace_back(argv[i]);
        }
    }
    const unsigned baud = positional.size() > 0
                              ? static_cast<unsigned>(std::strtoul(positional[0].c_str(), nullptr, 10))
                              : 9600;
    if (vortanPair)
        return runVortanPair(baud ? baud : 9600);
    legacy_sim::LegacyDevice device;
    std::shared_ptr<legacy_sim::CommandState> state;
    if (family) {
        state = legacy_sim::installCommands(device);
        legacy_sim::loadFamily(device, *family);
        // The families with their own read-out memories (menu-point names, barcodes, codes in the samples).
        const std::string name = legacy_sim::familyName(*family);
        // The Tollex and KLV devices also hold their device menus, so that the settings windows find them.
        if (name.rfind("Tollex", 0) == 0)
            legacy_sim::loadTollexSettingsDevice(device, *family);
        else if (name.rfind("Quenda", 0) == 0)
            legacy_sim::loadQuendaDevice(device, *family);
        else if (name.rfind("Mirva", 0) == 0)
            legacy_sim::loadMirvaDevice(device, *family);
        else if (*family == legacy_sim::Family::KLV) {
            legacy_sim::loadKlvDevice(device, legacy_sim::klvDevice(3));
            legacy_sim::placeKlvMenu(device);
        }
        else if (*family == legacy_sim::Family::Zimba)
            legacy_sim::loadKlvDevice(device, legacy_sim::zimbaDevice(1));
    }
    if (qv2a) {
        legacy_sim::QvLogger logger;
        logger.serial = "QV2A0001";
        logger.version = "QV2a 1.2";
        logger.typeText = "20" + logger.serial;
        logger.top = 0x1F800;
        logger.dataStart = 0x10000;
        legacy_sim::QvMeasurement first, second;
        first.samples = {100, 102, 104, 103};
        second.startTime = "09:00:00";
        second.compressed = true;
        second.samples = {50, 50, 50, 50, 51};
        logger.measurements = {first, second};
        state = legacy_sim::loadQvLogger(device, logger);
    }
    if (positional.size() > 1)
        device.personality().softwareVersion = positional[1];
    legacy_sim::PtyDevice line(device, baud ? baud : 9600);
    std::cout << line.slavePath() << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}
