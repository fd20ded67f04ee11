/*
 * Drives the adapter's Bluetooth module with text commands. connect sends "ATD <address>\r" and
 * discover sends "AT+BINQ\r"; each writes through writeBt and then collects readBt chunks until an
 * expected reply appears or the deadline passes. connect first checks the address form and that no
 * link is up, then drains leftover module output. During both dialogues the Bluetooth LED flashes
 * and is set back to auto on success or on any bluetooth_error, which is rethrown as a plain
 * bluetooth_error. discover splits the collected answer into lines and keeps each line parseLine
 * accepts as one DiscoverItem.
 */
#include "LinkBluetooth.h"

#include "Log.h"
#include "libDVX.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <sstream>

namespace dvx::com::link {

namespace {

using Clock = std::chrono::steady_clock;

// Each read asks for at most 64 bytes; the same size bounds the stack buffers in collect and
// drain.
constexpr unsigned readLength = 64;
// Upper bound on the whole wait for a connect or inquiry answer, not on each read.
constexpr unsigned answerTimeoutMs = 20000;
// A drain read that gets nothing within 100 ms means the module is quiet, and the drain ends.
constexpr unsigned drainReadMs = 100;
// A module that keeps sending must not hold the connect up for ever: the drain gives up after this.
constexpr unsigned drainMaxReads = 64;
// The drain stops at whichever limit comes first: 64 reads or 2 s.
constexpr auto drainMaxTime = std::chrono::seconds(2);

// An inquiry line is kept only when field 1 equals this class text and field 3 this maker text.
constexpr const char* inquiryClass = "0x00000110";
constexpr const char* inquiryMaker = "Valmor";
// In boot loader mode, field 4 must be exactly this text.
constexpr const char* bootloaderText = "Bootloader";

// A decimal number as the module writes it: leading blanks and a sign allowed, trailing characters ignored,
// at least one digit. False when there is none or it lies outside [low, high].
bool readNumber(const std::string& text, long long low, long long high, long long& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    // errno is cleared first so that ERANGE can only come from this call. Example: "  -47x" gives
    // -47 with the trailing "x" ignored, while "abc" leaves end at begin and fails.
    const long long parsed = std::strtoll(begin, &end, 10);
    if (end == begin || errno == ERANGE || parsed < low || parsed > high) {
        return false;
    }
    value = parsed;
    return true;
}

// Each separator character ends a part, and skipEmpty drops empty parts. Example: "a  b" split on
// " " gives {"a","b"} with skipEmpty and {"a","","b"} without; "3/" split on "/" without skipping
// gives {"3",""}.
std::vector<std::string> split(const std::string& text, const std::string& separators, bool skipEmpty) {
    std::vector<std::string> parts;
    std::string current;
    for (char c : text) {
        if (separators.find(c) != std::string::npos) {
            if (!skipEmpty || !current.empty()) {
                parts.push_back(current);
            }
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!skipEmpty || !current.empty()) {
        parts.push_back(current);
    }
    return parts;
}

} // namespace

LinkBluetooth::LinkBluetooth(LinkDevice* device) : device(device) {}

std::string LinkBluetooth::collect(const std::function<bool(const std::string&)>& done,
                                   const std::string& waitedFor, unsigned timeoutMs) {
    // The deadline is fixed once, so several short reads together still end after timeoutMs.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string collected;
    std::uint8_t buffer[readLength];
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        try {
            // A read that would start after the deadline ends the wait like one that got nothing.
            if (left <= 0) {
                throw usblink_timeout_error("timeout while reading");
            }
            // Each read gets only the time left. A read that times out throws
            // usblink_timeout_error, which is turned into bluetooth_timeout_error below.
            const std::uint32_t count = device->readBt(buffer, readLength, static_cast<unsigned>(left));
            // The count is clamped to the buffer size before appending.
            collected.append(reinterpret_cast<const char*>(buffer), std::min(count, readLength));
        } catch (const usblink_timeout_error&) {
            // The message carries what was awaited and all text collected so far.
            throw bluetooth_timeout_error("timout while reading: " + waitedFor + " in '" + collected + "'");
        }
        // done sees the whole accumulated text, so an answer split across two reads still matches.
        if (done(collected)) {
            return collected;
        }
    }
}

std::string LinkBluetooth::waitUntil(const std::string& expected, unsigned timeoutMs) {
    return collect([&](const std::string& text) { return text.find(expected) != std::string::npos; },
                   "'" + expected + "'", timeoutMs);
}

bool LinkBluetooth::waitUntil(const std::string& trueText, const std::string& falseText, unsigned timeoutMs) {
    const std::string collected = collect(
        [&](const std::string& text) {
            return text.find(trueText) != std::string::npos || text.find(falseText) != std::string::npos;
        },
        "'" + trueText + "' or '" + falseText + "'", timeoutMs);
    // Both texts may have arrived in the same chunk; in that case this throws instead of choosing
    // one.
    const bool hasTrue = collected.find(trueText) != std::string::npos;
    const bool hasFalse = collected.find(falseText) != std::string::npos;
    if (hasTrue && hasFalse) {
        throw bluetooth_error("msg true and false not found");
    }
    return hasTrue;
}

void LinkBluetooth::drain() {
    const Clock::time_point end = Clock::now() + drainMaxTime;
    std::uint8_t buffer[readLength];
    // Reads and throws away whatever the module still sends, so stale output cannot satisfy the
    // next wait.
    for (unsigned reads = 0; reads < drainMaxReads && Clock::now() < end; ++reads) {
        try {
            device->readBt(buffer, readLength, drainReadMs);
        } catch (const usblink_timeout_error&) {
            // The first read that times out means nothing is pending.
            return;
        }
    }
    DVX_LOG(logWARNING) << "BT module keeps sending, connecting anyway";
}

void LinkBluetooth::send(const std::string& command) {
    // The command's characters are copied into a byte vector because writeBt takes a vector.
    const std::vector<std::uint8_t> bytes(command.begin(), command.end());
    device->writeBt(&bytes);
}

bool LinkBluetooth::isAddress(const std::string& address) {
    // Example: "0012AB34CD56" passes, while "00:12:AB:34:CD:56" fails on length. A carriage return
    // or other character cannot pass, so it cannot end or extend the ATD command early.
    return address.size() == 12 &&
           std::all_of(address.begin(), address.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

void LinkBluetooth::connect(const std::string& address) {
    if (!isAddress(address)) {
        throw bluetooth_connect_error("not a bluetooth address");
    }
    if (device->isBluetoothConnected()) {
        throw bluetooth_connect_error("Allready connected");
    }
    // The drain runs after the checks and before the command, so that only the reply to this ATD
    // is collected.
    drain();
    const std::string command = "ATD " + address + "\r";
    DVX_LOG(logDEBUG) << "connect: " << command;
    try {
        device->setLedBt(DVX_LINK_LED_FLASH1);
        send(command);
        // true for CONNECT. NO CARRIER becomes bluetooth_connect_error, and silence until the
        // deadline becomes bluetooth_timeout_error.
        if (!waitUntil("CONNECT", "NO CARRIER", answerTimeoutMs)) {
            throw bluetooth_connect_error("unable to connect to " + address);
        }
        device->setLedBt(DVX_LINK_LED_AUTO);
    } catch (const bluetooth_error& e) {
        device->setLedBt(DVX_LINK_LED_AUTO);
        throw bluetooth_error(e.what());
    }
}

bool LinkBluetooth::parseLine(const std::string& line, bool bootloader, DiscoverItem& item) {
    // Fields split on spaces, with runs of blanks skipped: address, class, rssi, maker, then
    // "type/serial" or the boot loader text; later fields are ignored. Example: "0012AB34CD56
    // 0x00000110 -60 Valmor 3/1234" gives rssi -60, device 3, serial 1234.
    const std::vector<std::string> fields = split(line, " ", true);
    if (fields.size() < 5 || fields[1] != inquiryClass || fields[3] != inquiryMaker) {
        return false;
    }
    long long rssi = 0;
    // The rssi must fit in int32, because it is stored narrowed below.
    if (!readNumber(fields[2], std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max(), rssi)) {
        return false;
    }
    long long type = 0;
    long long serial = 0;
    // Boot loader items keep device and serial number 0.
    if (bootloader) {
        if (fields[4] != bootloaderText) {
            return false;
        }
    } else {
        // Negative or too large numbers would wrap in the unsigned fields.
        const std::vector<std::string> parts = split(fields[4], "/", false);
        constexpr long long most = std::numeric_limits<std::uint32_t>::max();
        // "3/4/5" and "3" fail the part count; "3/" fails because the empty second part has no
        // digit.
        if (parts.size() != 2 || !readNumber(parts[0], 0, most, type) ||
            !readNumber(parts[1], 0, most, serial)) {
            return false;
        }
    }
    // The item is written only once every check has passed; a rejected line leaves it untouched.
    item.mac = fields[0];
    item.rssi = static_cast<std::int32_t>(rssi);
    item.device = static_cast<std::uint32_t>(type);
    item.serialnumber = static_cast<std::uint32_t>(serial);
    return true;
}

std::vector<DiscoverItem> LinkBluetooth::discover(bool bootloader) {
    if (device->isBluetoothConnected()) {
        throw bluetooth_discover_error("unable to discover devices, bluetooth is connected");
    }
    std::string answer;
    try {
        device->setLedBt(DVX_LINK_LED_FLASH1);
        send("AT+BINQ\r");
        // Waits for the final OK line; the returned text holds every line before it too.
        answer = waitUntil("\r\nOK\r\n", answerTimeoutMs);
        device->setLedBt(DVX_LINK_LED_AUTO);
    } catch (const bluetooth_error& e) {
        device->setLedBt(DVX_LINK_LED_AUTO);
        throw bluetooth_error(e.what());
    }
    std::vector<DiscoverItem> items;
    // Carriage return and line feed each separate lines and empty parts are skipped, so "\r\n"
    // pairs leave no blank lines. The OK line has fewer than five fields and is discarded.
    for (const std::string& line : split(answer, "\r\n", true)) {
        DiscoverItem item;
        if (parseLine(line, bootloader, item)) {
            items.push_back(item);
        } else {
            DVX_LOG(logDEBUG1) << "BT discard: " << line;
        }
    }
    return items;
}

} // namespace dvx::com::link
