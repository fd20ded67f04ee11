#pragma once
// The data mode of a read: entered at the device's fastest speed, and always left again, with device and port
// back at 9600 baud, when the read ends in whatever way.
#include <cstdint>
#include <string>

class TIrPort;
class TransportHost;

class DataModeScope {
public:
    explicit DataModeScope(TIrPort& port) : m_port(port) {}
    ~DataModeScope() { leave(); }
    DataModeScope(const DataModeScope&) = delete;
    DataModeScope& operator=(const DataModeScope&) = delete;

    // Asks the fastest data-mode speed (which puts the device into data mode), tells the device that speed and,
    // when it accepts, reopens the port at it. A refused change keeps the old speed. Never raises. With a host,
    // the device is given settleMs after the request before it is told the speed.
    void enter(TransportHost* host = nullptr, int settleMs = 0);
    // Ends the data mode and returns a raised speed to 9600 baud on device and port; errors are ignored.
    void leave();
    // Returns a raised speed to 9600 baud on device and port while the data mode goes on; errors are ignored.
    void lowerSpeed();

    // Between the parts of a read: device and port down to 9600 baud, and up again to the data-mode speed.
    void lower();
    void raiseAgain();

    bool raised() const { return m_raised; }
    const std::string& baudrate() const { return m_baudrate; }

private:
    void reopenAt(const std::string& baudrate);

    TIrPort& m_port;
    bool m_entered = false;
    bool m_raised = false;
    std::string m_baudrate = "9600";
    std::uint8_t m_code = 0;
    bool m_lowered = false;
};

// Asks the device for a speed (its code) and reopens the port at `baudrate` only when the device accepted;
// never raises. True when changed.
bool changeSpeed(TIrPort& port, int code, const std::string& baudrate);
