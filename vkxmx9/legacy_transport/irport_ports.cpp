// The names of the ports a TIrPort can open, and the lists the windows offer them from.
#include "ir_channel_ftdi.h"
#include "ir_channel_serial.h"
#include "irport.h"

#include <algorithm>
#include <dirent.h>
#include <fstream>

namespace {

// Wraps a name in double quotes, the form splitCommaText reads back as one item even when the name
// contains commas.
std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

// Serial ports of this machine: built-in ports as "COMn", all others by their device path.
std::vector<std::string> serialPorts() {
    std::vector<std::string> ports;
    const std::string sys = "/sys/class/tty";
    DIR* dir = ::opendir(sys.c_str());
    if (!dir)
        return ports;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Only ttyS, ttyUSB and ttyACM devices are kept; every other tty is skipped.
        if (name.rfind("ttyS", 0) == 0 || name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0)
            names.push_back(name);
    }
    ::closedir(dir);
    // Names sort by length first and then by text, so ttyS2 comes before ttyS10, and the
    // 7-character ttyACM0 comes before ttyUSB0.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    for (const auto& name : names) {
        if (name.rfind("ttyS", 0) == 0) {
            // Built-in UARTs are always registered; only those with a port type behind them exist.
            std::ifstream type(sys + "/" + name + "/type");
            int value = 0;
            // A type file that is missing, unreadable or reads 0 drops the port.
            if (!(type >> value) || value == 0)
                continue;
            // The digits after "ttyS" plus one give the COM number: ttyS0 becomes COM1 and ttyS3
            // becomes COM4.
            ports.push_back("COM" + std::to_string(std::stoi(name.substr(4)) + 1));
        } else {
            // Adapters keep their full device path, for example /dev/ttyUSB0. roadOf sends a
            // leading '/' to the serial road.
            ports.push_back("/dev/" + name);
        }
    }
    return ports;
}

} // namespace

// Splits the lists GetAllPorts builds. A quoted item runs to the next quote, with commas inside
// kept; an unquoted item runs to the next comma. Empty unquoted items are dropped, so "a,,b" gives
// {"a","b"} and a trailing comma adds nothing. A quoted "" still gives an empty item.
std::vector<std::string> splitCommaText(const std::string& text) {
    std::vector<std::string> items;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '"') {
            const auto end = text.find('"', i + 1);
            // An unclosed quote takes the rest of the text as the item.
            items.push_back(text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
            i = end == std::string::npos ? text.size() : end + 1;
        } else {
            const auto end = text.find(',', i);
            if (end != i)
                items.push_back(text.substr(i, end == std::string::npos ? std::string::npos : end - i));
            i = end == std::string::npos ? text.size() : end;
        }
        // Steps over the one comma that separates this item from the next.
        if (i < text.size() && text[i] == ',')
            ++i;
    }
    return items;
}

TIrPort::Road TIrPort::roadOf(const std::string& port) {
    // "LINK_" alone is only 5 characters, so it is not a link name and falls through to Ftdi.
    // "LINK_3" is a link name.
    if (port.size() >= 6 && irchannel::startsWithUpper(port, "LINK_"))
        return Road::Link;
    if (irchannel::startsWithUpper(port, "COM") || (!port.empty() && port[0] == '/'))
        return Road::Serial;
    // Anything that is neither a link, a COM name nor a path is taken as an FTDI name, such as a
    // serial number or a description.
    return Road::Ftdi;
}

std::string TIrPort::serialDevicePath(const std::string& port) {
    return SerialIrChannel::devicePath(port);
}

// The list holds the serial ports, then the FTDI devices, then the link devices. Each item is
// quoted and followed by a comma, so the list ends with a comma.
std::string TIrPort::GetAllPorts() {
    std::string list;
    for (const auto& port : serialPorts())
        list += quoted(port) + ",";
    try {
        // The FTDI and link parts are built in local strings and appended only when complete. An
        // exception partway through drops the whole part, not half of it.
        std::string ftdiPart;
        std::uint32_t count = 0;
        if (ftdi().deviceCount(count) == ftdi_status::kOk) {
            for (std::uint32_t i = 0; i < count; ++i) {
                std::string text;
                // With FPort_by_SerialNr, every readable serial number is listed unfiltered.
                // Otherwise only descriptions that listedDescription accepts are listed.
                if (FPort_by_SerialNr) {
                    if (ftdi().serialNumber(i, text) == ftdi_status::kOk)
                        ftdiPart += quoted(text) + ",";
                } else if (ftdi().description(i, text) == ftdi_status::kOk &&
                           FtdiIrChannel::listedDescription(text)) {
                    ftdiPart += quoted(text) + ",";
                }
            }
        }
        list += ftdiPart;
    } catch (const std::exception&) {
        // No FTDI part.
    }
    try {
        TVKX_LINK link(host_);
        std::string linkPart;
        const int count = link.GetAvailableDevices();
        // At most kListCapacity links are listed, even if GetAvailableDevices reports more.
        for (int i = 0; i < count && i < TVKX_LINK::kListCapacity; ++i)
            linkPart += quoted("LINK_" + std::to_string(link.GetLinkID(i))) + ",";
        list += linkPart;
    } catch (const std::exception&) {
        // No link part.
    }
    return list;
}

// Each FTDI device becomes one quoted "description;serial" item. Items are joined by commas with
// no trailing comma, unlike GetAllPorts. The return codes of the two reads are not checked, so
// every index gets an entry.
std::string TIrPort::GetAllUSB_Device() {
    std::string list;
    std::uint32_t count = 0;
    if (ftdi().deviceCount(count) != ftdi_status::kOk)
        return list;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string description, serial;
        ftdi().description(i, description);
        ftdi().serialNumber(i, serial);
        if (!list.empty())
            list += ",";
        list += quoted(description + ";" + serial);
    }
    return list;
}

// Appends the serial of each device whose description equals kUsbConverter. The vector is not
// cleared first, so the count returned includes earlier entries: one entry already present plus
// two matches returns 3.
int TIrPort::GetAllUSBConverter(std::vector<std::string>& converterListe) {
    std::uint32_t count = 0;
    if (ftdi().deviceCount(count) == ftdi_status::kOk) {
        for (std::uint32_t i = 0; i < count; ++i) {
            std::string description, serial;
            if (ftdi().description(i, description) == ftdi_status::kOk && description == kUsbConverter &&
                ftdi().serialNumber(i, serial) == ftdi_status::kOk)
                converterListe.push_back(serial);
        }
    }
    return static_cast<int>(converterListe.size());
}

void TIrPort::automaticChoice() {
    {
        TVKX_LINK link(host_);
        if (link.GetAvailableDevices() > 0) {
            MyPort = "LINK_" + std::to_string(link.GetLinkID(0));
            return;
        }
    }
    // With no link device, the first listed name that automaticDescription accepts wins. If none
    // is accepted, MyPort stays as it was.
    for (const auto& name : splitCommaText(GetAllPorts())) {
        if (FtdiIrChannel::automaticDescription(name)) {
            MyPort = name;
            return;
        }
    }
}
