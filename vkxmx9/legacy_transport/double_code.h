#pragma once
// Shared decoding of the older devices' measurement memories into the read-out tables: the 120-byte header
// of the earlier generation, block reads of sample memory, sample rows with markers, head-data rows, scaling
// by per-channel factors, device date and time texts, and the data-mode speed query.
//
// Everything that comes from a device, an instrument file or a USB-drive file is bounded: header texts stay in
// their slots, reads go through MemorySource (which checks every range), date and time texts are parsed in
// fixed formats.
#include "memory_source.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MemTable;
class TIrPort;
class TransportHost;

// Device kinds as passed to the routines below (the ordinals of the device-type registry).
namespace geraeteart {
inline constexpr std::uint8_t KLV = 1, Quenda = 2, Tollex = 3, Sorik = 4, QV = 5, Mirva = 6, Vortan = 7,
                              Pelkin = 8, Zimba = 9;
}

// The decoded header of one measurement.
struct TDatenRecord {
    std::string Seriennummer;
    std::int32_t BelegterSpeicher = 0;
    std::uint16_t StartAdresse = 0;
    std::uint8_t Bank = 0;
    std::uint8_t Status = 0; // 0: the header is empty
    std::string MessungsNR;
    QTime Uhrzeit;
    QDate Datum;
    std::uint16_t DS_Intervall = 0;
    std::uint16_t AD_Kanaele = 0;
    std::array<float, 8> Ergebnis{}; // Ergebnis1 .. Ergebnis8
    std::string Barcode1;
    std::string Barcode2;
    bool Messdatenvorh = false;
    std::vector<float> Messdaten;
};

using Faktoren16 = std::array<float, 16>;
// Progress of a block read: position and maximum of the progress bar.
using Fortschritt = std::function<void(int position, int maximum)>;

// Asks the fastest data-mode speed; never raises (a failure gives code 0).
void ErmittleDatenmodusBaudrate(TIrPort& port, std::uint8_t& code, std::string& baudrate);
// Ends the data mode; never raises.
void BeendeDatenmodus(TIrPort& port);
// Waits while the program stays responsive.
void DelayMS(TransportHost& host, int ms);

// Reads and decodes the 120-byte header at (adresse, bank). A time or date text that is no valid time or date
// raises EConvertError (the data-rescue search relies on this to reject offsets that hold no header).
void LeseKopfdatensatz(std::uint8_t geraeteart, MemorySource& memory, const std::string& serNr,
                       std::uint16_t adresse, std::uint8_t bank, TDatenRecord& datensatz);
// Reads `anzahl` sample bytes in 200-byte blocks from (adresse, bank) on. Raises EMemoryRange, before any
// read, when the memory does not hold the whole range; `daten` is changed only on success.
void LeseSpeicherBloecke(std::uint8_t geraeteart, MemorySource& memory, const Fortschritt& fortschritt,
                         std::string& daten, std::int64_t anzahl, std::uint8_t bank, std::int64_t adresse);

// A device date; 30 and 31 February of the leap years 2000..2128 run on into March. EConvertError when
// invalid.
QDate EncodeGeraeteDatum(int jahr, int monat, int tag);
// "dd.mm.yy" (year 2000 + yy) or "dd.mm.yyyy"; any other length gives 1 January 1900.
QDate TextToDatum(const std::string& text);
// "hh:mm:ss"; any other length gives midnight.
QTime TextToZeit(const std::string& text);

// Builds the sample rows of `tabelle` from signed 16-bit samples interleaved by the channels of the mask.
// KLV and Zimba: marker rows are removed and set MARKERm of the row before (-32701 empties `tabelle2`).
void SpeichereMesswerte(std::uint8_t geraeteart, MemTable& tabelle, const QDate& datum, const QTime& zeit,
                        int intervall_s, int kanalmaske, const std::string& daten, MemTable* tabelle2);
// Appends a head-data row filled from a 128-byte header; the row stays in insert state for the caller.
void SpeichereKopfdaten(std::uint8_t geraeteart, MemTable& tabelle, const std::string& block, int pos,
                        const std::string& serNr, const std::string& swVersion);
// Channel factors 0..7 of a header (from position pos), and 8..15 (bytes 71..102).
void LeseFaktoren(Faktoren16& faktoren, const std::string& block, int pos);
void LeseFaktoren72(Faktoren16& faktoren, const std::string& block);
// Divide the AD fields by their factors; a zero or non-finite factor leaves its channel unscaled (logged).
void SkaliereADKanaele(MemTable& tabelle, const Faktoren16& faktoren);
void SkaliereADKanaele8(const Faktoren16& faktoren, MemTable& tabelle, const MemTable& kopftabelle);
void SkaliereADKanaeleVT(const Faktoren16& faktoren, MemTable& tabelle);
