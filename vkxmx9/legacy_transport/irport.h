#pragma once
// The transport component of the older devices: holds port name and line settings, opens the medium the port
// name selects (serial port, FTDI infrared adapter or USB converter, infrared channel of a link adapter) and
// performs framed request/reply exchanges over it.
#include "ftdi_backend.h"
#include "serial_line.h"
#include "transport_host.h"
#include "uebertragungsfehler.h"
#include "vkx_link.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class FrameLog;

class TIrPort {
public:
    using TProcessEvent = std::function<void(TIrPort& sender, int percentReady)>;

    // Which medium a port name selects.
    enum class Road { Link, Serial, Ftdi };
    static Road roadOf(const std::string& port);
    // Device path of a serial port name: "COMn" is /dev/ttyS(n-1), a name beginning with "/" is itself;
    // empty when the name names no device.
    static std::string serialDevicePath(const std::string& port);

    explicit TIrPort(TransportHost& host = TransportHost::standard(), std::shared_ptr<FtdiBackend> ftdi = {});
    ~TIrPort();
    TIrPort(const TIrPort&) = delete;
    TIrPort& operator=(const TIrPort&) = delete;

    // Published properties.
    int max_Zeit_Pro_Versuch() const { return WaitTime; }
    void set_max_Zeit_Pro_Versuch(int ms) { WaitTime = ms; }
    int Zeit_pro_Zeichen() const { return TimePerChar; }
    void set_Zeit_pro_Zeichen(int ms) { TimePerChar = ms; }
    std::uint8_t max_Versuche() const { return FMaxVersuche; }
    void set_max_Versuche(std::uint8_t n) { FMaxVersuche = n; }
    std::uint8_t Kommando() const { return FKommando; }
    void set_Kommando(std::uint8_t c) { FKommando = c; }
    std::uint16_t Ziel_Geraeteadresse() const { return FGeraeteadresse; }
    void set_Ziel_Geraeteadresse(std::uint16_t a) { FGeraeteadresse = a; }
    std::uint16_t Empfangs_Geraeteadresse() const { return EmpfAdresse; }
    bool Initialisieren() const { return FInitialStatus; }
    void set_Initialisieren(bool value);
    const std::string& Port() const { return MyPort; }
    void set_Port(const std::string& port) { MyPort = port; }
    const std::string& Baudrate() const { return MyBaudrate; }
    void set_Baudrate(const std::string& b) { MyBaudrate = b; }
    const std::string& Datenbits() const { return MyDatenbits; }
    void set_Datenbits(const std::string& d) { MyDatenbits = d; }
    const std::string& Parity() const { return MyParity; }
    void set_Parity(const std::string& p) { MyParity = p; }
    const std::string& Stopbits() const { return MyStopbits; }
    void set_Stopbits(const std::string& s) { MyStopbits = s; }
    bool Port_by_SerialNr() const { return FPort_by_SerialNr; }
    void set_Port_by_SerialNr(bool v) { FPort_by_SerialNr = v; }
    bool StopOnError() const { return StoppOnError; }
    void set_StopOnError(bool v) { StoppOnError = v; }
    const std::string& BaudRString() const { return FBaudRString; }
    TProcessEvent OnProcess;
    std::uint32_t TotalWriteTimeout() const { return FTotalWriteTimeout; }
    void set_TotalWriteTimeout(std::uint32_t ms) { FTotalWriteTimeout = ms; }
    std::uint32_t WriteTotalTimeoutConstant() const { return FWriteTotalTimeoutConstant; }
    void set_WriteTotalTimeoutConstant(std::uint32_t ms) { FWriteTotalTimeoutConstant = ms; }

    // One exchange with the current command and address; raises EUebertragungsfehler when it fails.
    void set_IOString(const std::string& payload);
    // Payload of the last accepted reply.
    const std::string& IOString() const { return EmpfString; }
    std::uint8_t EmpfangsKommando() const { return static_cast<std::uint8_t>(EmpfKommando); }
    bool IOFehlerStatus() const { return IOFehler; }
    bool ProtokollOn = false;
    // Folder of the frame log; empty means the settings folder.
    std::string ProtokollOrdner;
    TVKX_LINK* FLINK() const { return FLINK_.get(); }

    // Selectable port names, each in double quotes followed by a comma.
    std::string GetAllPorts();
    // Every FTDI device as "description;serial", quoted, separated by commas.
    std::string GetAllUSB_Device();
    // Appends the serial number of every USB converter; returns the list's count.
    int GetAllUSBConverter(std::vector<std::string>& converterListe);
    std::string LeseSoftwareversion();
    void ToggleDTR(bool onOff);
    void ToggleRTS(bool onOff);
    void LINKCONNECT(bool status);

    // Clock texts of the device clock command: "hh:mm:ss" and "dd.mm.yy".
    static std::string ZeitText(const std::tm& t);
    static std::string DatumText(const std::tm& t);

    // The accepted FTDI adapter descriptions.
    static constexpr const char* kIrAdapter10 = "VALMOR IR ADAPTER 1.0";
    static constexpr const char* kIrAdapter11 = "VALMOR IR ADAPTER 1.1";
    static constexpr const char* kAbgleichPrefix = "VALMOR ABGLEICH";
    static constexpr const char* kTolbekAdapter11 = "TOLBEK IR ADAPTER 1.1";
    static constexpr const char* kUsbConverter = "VALMOR USB CONVERTER 1.0";

private:
    class Reader;
    class SerialReader;
    class FtdiReader;
    class LinkReader;
    struct Exchange;

    FtdiBackend& ftdi();
    void automaticChoice();
    void openLink(bool value);
    void openSerial(bool value);
    void InitialUSB(bool aktivieren);
    void closeFtdiHandle();
    enum class Outcome { Accepted, HostFailure, DeviceError };
    Outcome attemptReply(Reader& reader, Exchange& ex, int errorWaitMs);
    void finalFailure(Exchange& ex);
    void exchangeSerial(Exchange& ex);
    void exchangeFtdi(Exchange& ex);
    void exchangeLink(Exchange& ex);
    std::string frameLogPath() const;
    void diag(const std::string& line);
    [[noreturn]] void raise(Exchange& ex, const std::string& message);
    std::uint32_t writeTimeout(std::size_t bytes) const;

    TransportHost& host_;
    std::shared_ptr<FtdiBackend> ftdi_;

    std::string EmpfString;
    std::uint16_t FGeraeteadresse = 0;
    std::uint16_t EmpfAdresse = 0;
    bool FInitialStatus = false;
    std::uint8_t FMaxVersuche = 0;
    std::uint8_t FKommando = 0;
    SerialLine serial_;
    int EmpfKommando = 0;
    int WaitTime = 0;
    int TimePerChar = 0;
    FtdiHandle FT_Handle = 0;
    bool FPort_by_SerialNr = false;
    bool IOFehler = false;
    std::string MyBaudrate, MyDatenbits, MyParity, MyStopbits, MyPort;
    bool StoppOnError = false;
    std::uint32_t FTotalWriteTimeout = 0;
    std::uint32_t FWriteTotalTimeoutConstant = 0;
    std::string FBaudRString;
    std::unique_ptr<TVKX_LINK> FLINK_;
    bool busy_ = false;
    bool linkStale_ = false; // the infrared receive side may hold bytes of a failed attempt
};
