#pragma once
// Writing settings into a device: every single write is checked. The first failed write ends the operation
// with DeviceWriteFailed, which tells whether earlier writes of the same operation went through (the device
// is then partly written).
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

class DeviceWriteFailed : public std::runtime_error {
public:
    DeviceWriteFailed(const std::string& what, bool partial) : std::runtime_error(what), m_partial(partial) {}
    bool partial() const { return m_partial; }

private:
    bool m_partial;
};

// Counts the writes of one operation and turns a failed one (a false result or a transfer exception) into
// DeviceWriteFailed.
class DeviceWrites {
public:
    // Runs one write; `what` names it in the failure.
    void run(const std::string& what, const std::function<bool()>& write);
    // A device command after the writes (memory clear, reset, clock): checked the same way.
    void command(const std::string& what, const std::function<bool()>& cmd) { run(what, cmd); }
    int done() const { return m_done; }

private:
    int m_done = 0;
};

class TIrPort;

// A text into the EEPROM byte by byte (a length byte first when withLength), each byte a checked write, so a
// failure after some bytes counts as a partial write.
void writeEepromText(DeviceWrites& writes, TIrPort& port, std::uint8_t bank, std::uint16_t address,
                     const std::string& text, bool withLength, const std::string& what);

// Progress of a device operation: position and maximum.
using SettingsProgress = std::function<void(int position, int maximum)>;
