#pragma once
// A serial port (COM port with an infrared head, USB-serial adapter, pseudo-terminal) on termios.
#include <cstdint>
#include <optional>
#include <string>

class SerialLine {
public:
    enum class Parity { None, Odd, Even, Mark, Space };
    enum class StopBits { One, OneAndHalf, Two };

    // The settings' texts: parity "keine", "ungerade", "gerade", "gesetzt", "leer"; stop bits "1", "1,5",
    // "2".
    static std::optional<Parity> parityNamed(const std::string& text);
    static std::optional<StopBits> stopBitsNamed(const std::string& text);

    SerialLine() = default;
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // Opens an existing terminal device exclusively; never creates a file. Returns false with errorText()
    // set.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    const std::string& errorText() const { return error_; }

    // Sets speed, byte size, parity and stop bits, and everything else to a raw line without flow control.
    bool configure(std::uint32_t baud, int dataBits, Parity parity, StopBits stopBits);
    bool purgeTransmit();
    bool purgeReceive();
    // Writes all bytes within timeoutMs; false when the time ran out first.
    bool write(const std::string& bytes, int timeoutMs);
    // Bytes received and waiting, or -1 on failure.
    int inputQueued() const;
    // Bytes not yet sent, or -1 on failure.
    int outputQueued() const;
    // Waits up to `ms` for input to become readable; false on failure.
    bool waitReadable(int ms) const;
    // Reads up to `count` bytes that are already there.
    bool read(std::size_t count, std::string& bytes);
    bool setDtr(bool on);
    bool setRts(bool on);

    // Whether a speed can be set on this system.
    static bool speedSupported(std::uint32_t baud);

private:
    bool setError(const char* what);
    int fd_ = -1;
    std::string error_;
};
