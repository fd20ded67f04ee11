#pragma once
// What the transport needs from the program around it: message boxes, the event pump while it waits, a
// monotonic clock and the diagnostic log. The program installs its own; tests install one that records.
#include <cstdint>
#include <string>

class TransportHost {
public:
    virtual ~TransportHost() = default;
    // A message box with one OK button.
    virtual void showMessage(const std::string& text);
    // A warning box with one OK button.
    virtual void showWarning(const std::string& text);
    // Lets the window stay responsive while an exchange waits.
    virtual void processEvents() {}
    // Monotonic milliseconds.
    virtual std::int64_t nowMs();
    // Waits, keeping the window responsive.
    virtual void sleepMs(int ms);
    virtual bool diagnosticsOn() const { return false; }
    virtual void diagnostic(const std::string& /*line*/) {}

    // The host used by ports that were not given one.
    static TransportHost& standard();
};
