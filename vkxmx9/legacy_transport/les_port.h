#pragma once
// The byte-echo protocol of the QV2 loggers over a plain serial port: a command of two letters goes out one
// byte every 100 ms; every answer byte is echoed back, data arrives in acknowledged chunks of up to 20 bytes.
// One command at a time; the port is opened and closed by the window around a command sequence.
#include "serial_line.h"
#include "transport_host.h"

#include <cstdint>
#include <string>
#include <vector>

class TLESPort {
public:
    explicit TLESPort(TransportHost& host = TransportHost::standard()) : host_(host) {}
    TLESPort(const TLESPort&) = delete;
    TLESPort& operator=(const TLESPort&) = delete;

    // Line settings, as texts of the windows' forms.
    std::string Port = "com1";
    std::string Baudrate = "9600";
    std::string Datenbits = "8";
    std::string Parity = "keine"; // "keine", "ungerade", "gerade", "gesetzt", "leer"; others mean none
    std::string Stopbits = "1";   // "1", "1,5", "2"
    // How long each awaited answer byte may take, in ms.
    int Zeit_pro_Zeichen = 500;

    // True opens the port (failures are shown and leave it closed; a speed text that is not a number raises
    // EConvertError), false closes it.
    void set_Initialisieren(bool open);
    bool Initialisieren() const { return line_.isOpen(); }

    // Performs one command and returns the data bytes of the answer. Any failure raises
    // EUebertragungsfehler "Übertragungsfehler"; the bytes received so far stay in DataIn.
    std::string SendeLESString(const std::string& befehl, const std::vector<std::uint8_t>& parameter);

    // Every byte received by the last command, in arrival order.
    std::string DataIn;
    int ZeichenZahlDataIn() const { return static_cast<int>(DataIn.size()); }

    // The command frame: 0xFF, the two letters, 0xFF, the parameter count as three digits, the parameters,
    // 0xFF.
    static std::string commandFrame(const std::string& befehl, const std::vector<std::uint8_t>& parameter);

private:
    void open();
    // Waits for at least one queued byte within Zeit_pro_Zeichen; raises otherwise.
    void awaitByte();
    // Reads one byte, keeps it in DataIn and echoes it.
    char readEcho();
    void send(const std::string& bytes);

    TransportHost& host_;
    SerialLine line_;
};
