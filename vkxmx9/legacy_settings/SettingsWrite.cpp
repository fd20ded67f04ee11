/*
 * Carries out the checked writes of a device operation: each write goes through DeviceWrites::run,
 * and writeEepromText turns a text into one such write per byte.
 */
#include "SettingsWrite.h"

#include "irport.h"

void DeviceWrites::run(const std::string& what, const std::function<bool()>& write) {
    bool ok = false;
    std::string reason;
    try {
        ok = write();
    } catch (const std::exception& e) {
        reason = e.what();
    }
    if (!ok)
        throw DeviceWriteFailed(reason.empty() ? what : what + ": " + reason, m_done > 0);
    ++m_done;
}

void writeEepromText(DeviceWrites& writes, TIrPort& port, std::uint8_t bank, std::uint16_t address,
                     const std::string& text, bool withLength, const std::string& what) {
    std::string bytes = text;
    // The length byte counts the text only: "AB" becomes the bytes 2, 'A', 'B' at address,
    // address+1 and address+2.
    if (withLength)
        bytes.insert(bytes.begin(), static_cast<char>(text.size()));
    for (std::size_t i = 0; i < bytes.size(); ++i)
        writes.run(what, [&] {
            return port.SchreibeByteInEPROM(bank, static_cast<std::uint16_t>(address + i),
                                            static_cast<std::uint8_t>(bytes[i]));
        });
}
