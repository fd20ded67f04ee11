#pragma once
// The transport component of the older devices: holds port name and line settings, opens the medium the port
// name selects (serial port, FTDI infrared adapter or USB converter, infrared channel of a link adapter; each
// a channel class of ir_channel.h) and performs framed request/reply exchanges over it.
#include "ftdi_backend.h"
#include "serial_line.h"
#include "transport_host.h"
#include "uebertragungsfehler.h"
#include "vkx_link.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FrameLog;
class FtdiIrChannel;
class IrChannel;
class IrReader;
class LinkIrChannel;
class SerialIrChannel;
struct IrPortSettings;

// Splits a comma list whose items may be quoted (the port and device lists below).
std::vector<std::string> splitCommaText(const std::string& text);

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
    // The FTDI driver the port uses for USB converters (the system's when never set); set while closed.
    void setFtdiBackend(std::shared_ptr<FtdiBackend> ftdi);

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
    TVKX_LINK* FLINK() const;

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
    static constexpr const char* kIrAdapter10 = ftdi_adapter::kIrAdapter10;
    static constexpr const char* kIrAdapter11 = ftdi_adapter::kIrAdapter11;
    static constexpr const char* kAbgleichPrefix = ftdi_adapter::kAbgleichPrefix;
    static constexpr const char* kTolbekAdapter11 = ftdi_adapter::kTolbekAdapter11;
    static constexpr const char* kUsbConverter = ftdi_adapter::kUsbConverter;

    // -----------------------------------------------------------------------------------------------------
    // Typed memory access, device commands, commands of the R593 platform and identification
    // (irport_memory.cpp, irport_commands.cpp, irport_r593.cpp, irport_ident.cpp).

    // Little-endian conversions between numbers and reply texts; a text shorter than the width raises
    // EConvertError.
    static float IrdaCharToReal(const std::string& realString);
    static std::string IrdaRealToChar(float realZahl);
    static std::int16_t IrdaCharToInteger(const std::string& integerString);
    static std::uint16_t IrdaCharToWord(const std::string& integerString);
    static std::uint16_t IrdaCharToAdresse(const std::string& integerString);
    static std::uint32_t IrdaCharToCardinal(const std::string& integerString);
    static std::string IrdaIntegerToChar(std::int16_t integerZahl);
    static std::string IrdaWordToChar(std::uint16_t integerZahl);

    // EEPROM by bank (slave) and address, one byte per exchange.
    std::uint8_t LeseByteAusEPROM(std::uint8_t slave, std::uint16_t adresse);
    // fLaenge 0: the text is length-prefixed. Crossing 0xFFFF continues at address 0 of the next bank.
    std::string LeseStringAusEPROM(std::uint8_t slave, std::uint16_t adresse, int fLaenge);
    std::uint16_t LeseWordAusEPROM(std::uint8_t slave, std::uint16_t adresse);
    int LeseIntegerAusEPROM(std::uint8_t slave, std::uint16_t adresse);
    float LeseRealAusEPROM(std::uint8_t slave, std::uint16_t adresse);
    // Most significant byte first.
    std::uint32_t LeseCardinalAusEprom(std::uint8_t bank, std::uint16_t adresse);
    bool SchreibeByteInEPROM(std::uint8_t slave, std::uint16_t adresse, std::uint8_t sByteWert);
    bool SchreibeStringInEPROM(std::uint8_t slave, std::uint16_t adresse, const std::string& fString,
                               bool mitLaenge);
    bool SchreibeWordInEPROM(std::uint8_t slave, std::uint16_t adresse, std::uint16_t fIntWert);
    bool SchreibeIntegerInEPROM(std::uint8_t slave, std::uint16_t adresse, int fIntWert);
    bool SchreibeRealInEPROM(std::uint8_t slave, std::uint16_t adresse, double fRealWert);
    // RAM in blocks with progress events; an address above 0xFFFF carries into the bank.
    std::string Lese_aus_RAM(std::int64_t mAdresse, std::uint8_t mBank, std::uint32_t mAnzahl);
    bool Schreibe_in_RAM(std::int64_t mAdresse, std::uint8_t mBank, const std::string& daten);

    // Device commands.
    bool SetGeraetBaudrate(int geraeteBaudrate);
    std::uint8_t Datenmodus(bool aktivieren);
    bool Datum_Uhrzeit_Setzen();
    std::string lesePasswort();
    bool setzePasswort(const std::string& pswd);
    std::string lesePasswortVortan();
    bool setzePasswortVortan(const std::string& pswd);
    bool Speicher_loeschen2(int waitMs);
    bool Speicher_loeschen();
    std::string Sorik_LeseSeriennummer();
    std::uint8_t Sorik_leseSensorInfoByte();
    int Sorik_lese_ADWert(std::uint8_t kanal);
    float Sorik_lese_MessWert(std::uint8_t kanal);
    bool Sorik_EINSTELL(std::uint8_t heizung, std::uint8_t hintergrund, std::uint8_t beepWDH,
                        std::uint8_t ledFreig, std::uint8_t signalgeschw, std::uint8_t signalmusterHI,
                        std::uint8_t signalmusterLO, std::uint8_t pwm, std::uint8_t flow, std::uint8_t aus);
    bool Sorik_speichere_Abgleichdaten(std::uint8_t kanal);
    bool Sorik_ZERO(std::uint8_t kanal, float nullpunkt);
    bool Sorik_GAIN(std::uint8_t kanal, float faktor);
    // Speed text of a speed code ("9600" .. "230400"); empty for a code outside the table.
    static std::string speedText(std::uint8_t code);

    // R593 platform: flat addresses (bank = bits 16..23 of A - 0xE000).
    static std::uint16_t Adr_To_IRAdresse(std::uint32_t r593Adr);
    static std::uint8_t Adr_To_IRBank(std::uint32_t r593Adr);
    static std::uint16_t R593_Adresse(std::uint32_t adresse);
    static std::uint8_t R593_Bank(std::uint32_t adresse);
    std::uint8_t R593_LeseByte(std::uint32_t adresse);
    std::uint32_t R593_LeseCardinal(std::uint32_t adresse);
    std::string R593_LeseString(std::uint32_t adresse, int laenge);
    std::string R593_LeseFLASH(std::uint32_t adresse, std::uint32_t anzahl);
    bool R593_SchreibeByte(std::uint32_t adresse, std::uint8_t wert);
    bool R593_SchreibeInteger(std::uint32_t adresse, bool alsWord, int wert);
    bool R593_SchreibeString(std::uint32_t adresse, const std::string& wert, bool mitLaenge);
    std::string R593_LeseSeriennummer();
    std::uint32_t R593_MaxAdresseSpeicher();
    std::uint16_t R593_LeseAnzahlMessungen();
    std::string R593_LeseMessheader(std::uint32_t messNr);
    // Expands the run-length compressed sample words; raises EConvertError when the result would exceed the
    // device's flat address space.
    static std::string R593_Dekomprimiere(const std::string& daten);
    bool R593_Speicher_loeschen();
    bool R593_DatumZeitSetzen();
    bool R593_SoftReset();

    // Identification. With getException false on a closed port the tests give their neutral result.
    struct TVkx_DeviceType {
        std::int32_t MainType = 0;
        std::int32_t Sub_Type = 0;
        bool operator==(const TVkx_DeviceType&) const = default;
    };
    bool Vortan_Typ(bool getException);
    bool Pelkin_Typ(bool getException);
    std::uint8_t Quenda_Typ(bool getException);
    std::uint8_t Mirva_Typ(bool getException);
    std::uint8_t Tollex_Typ(bool getException);
    TVkx_DeviceType KLV_Typ2(bool getException);
    TVkx_DeviceType ZimbaHandy_Typ2(bool getException);
    bool QV_CheckeGeraet(const std::string& gType);
    std::string QV4_liste_Geraete();
    // Classifiers on stored serial number and version texts.
    static void ErmittleGeraeteTyp(const std::string& serNr, const std::string& swVersion,
                                   TVkx_DeviceType& typ);
    static std::uint8_t ErmittleTollexTyp(const std::string& serNr, const std::string& swVersion);

private:
    void fireProcess(int percent);
    struct Exchange;

    FtdiBackend& ftdi();
    void automaticChoice();
    // The channel of the port kind that the port name selects.
    IrChannel& channel();
    IrPortSettings settings() const;
    // One exchange; a reply whose payload length differs from replyLength (when given) is not accepted.
    void exchange(const std::string& payload, std::optional<std::size_t> replyLength);
    // Waits of an exchange: they let window events run, and end the exchange with the transfer error when
    // such an event closed or re-opened the port meanwhile.
    void pump(Exchange& ex);
    void pause(Exchange& ex, int ms);
    // Empties the receive side and waits until no byte has come for a while, so that a late reply to a
    // failed attempt cannot be taken for the answer to the next request.
    void quietLine(Exchange& ex, IrChannel& channel);
    enum class Outcome { Accepted, HostFailure, DeviceError };
    Outcome attemptReply(IrReader& reader, Exchange& ex, int errorWaitMs);
    void finalFailure(Exchange& ex);
    // The attempts of one exchange over the channel.
    void exchangeOver(IrChannel& channel, Exchange& ex);
    std::string frameLogPath() const;
    void diag(const std::string& line);
    [[noreturn]] void raise(Exchange& ex, const std::string& message);

    TransportHost& host_;
    std::unique_ptr<SerialIrChannel> serial_;
    std::unique_ptr<FtdiIrChannel> ftdiChannel_;
    std::unique_ptr<LinkIrChannel> link_;

    std::string EmpfString;
    std::uint16_t FGeraeteadresse = 0;
    std::uint16_t EmpfAdresse = 0;
    bool FInitialStatus = false;
    std::uint8_t FMaxVersuche = 0;
    std::uint8_t FKommando = 0;
    int EmpfKommando = 0;
    int WaitTime = 0;
    int TimePerChar = 0;
    bool FPort_by_SerialNr = false;
    bool IOFehler = false;
    std::string MyBaudrate, MyDatenbits, MyParity, MyStopbits, MyPort;
    bool StoppOnError = false;
    std::uint32_t FTotalWriteTimeout = 0;
    std::uint32_t FWriteTotalTimeoutConstant = 0;
    std::string FBaudRString;
    bool busy_ = false;
    bool lineStale_ = false;           // a failed attempt may still have a reply on its way
    std::uint64_t portGeneration_ = 0; // counts opens and closes, so an exchange notices one made under it
};
