#pragma once
// Read-out of the Tollex pressure testers without widgets: the editions and their result-name lists, the
// first generation's chain, the second generation's header stack with its sample series and markers, the
// measurement files of a USB drive, and the merge of the two halves of a combined test.
#include "HeaderStackReadout.h"
#include "SorikReadout.h"

#include <array>

class TfrmResultNames;

enum class TTollexType { mmUnknown, mm1, mm2, mmNL, mmGTNL, mmGT, mmGTEsp, mmBE, mmCH, mmEN, mmAT };

// The edition for the device's answer to the type query (mmUnknown for 0 and above 10).
TTollexType tollexTypeForAnswer(int answer);
// The name list of an edition.
const NameList& tollexNameList(TTollexType type);
// BezeichnungsListe and BezeichnungsListeGT by name, for the lookups that name them.
const NameList& tollexBaseList();
const NameList& tollexGTList();

// Name of result k of a measurement of menu point `menu` (empty when the list lacks the key).
QString tollexResultName(TTollexType type, const QString& version, int menu, int k,
                         const TfrmResultNames& holder);

// The first generation: menu-point names 1..15 from EEPROM and the chain (120-byte headers, IEEE singles).
using TollexMenuNames = std::array<QString, 16>; // index = menu point
TollexMenuNames readTollex1MenuNames(MemorySource& memory, const Fortschritt& progress);
void readTollex1Chain(MemorySource& memory, const std::string& serialNo, const QString& softwareVersion,
                      int ramOffset, const TollexMenuNames& names, ReadoutTables& tables,
                      const Fortschritt& progress);

// The sample rows of a second-generation measurement into Messdaten0..4: codes of -32500 and below are
// removed (closing up the time axis); -32700..-32704 switch the series the following rows go to,
// -32705..-32715 mark channel |v + 32700| on the row before.
void tollexSampleRows(ReadoutTables& tables, const std::vector<std::int16_t>& values,
                      const std::vector<int>& channels, const QDateTime& start, int intervalSeconds,
                      int storageMode, TTollexType type, int menu, const QString& version);

// The second generation's differences from the common header-stack walk; the rate hooks stay for the caller.
// `usbFileRevision` >= 0 for a USB file.
StackReadout tollexStack(TTollexType type, const QString& version, const TfrmResultNames& holder,
                         int usbFileRevision = -1);

// A measurement file copied from the device to a USB drive, split into its parts.
struct TollexUsbFile {
    int revision = 0;
    std::string softwareVersion;
    std::string serialNo;
    std::string header;  // one 128-byte header
    std::string samples; // the sample bytes
    std::string results; // the result bytes
    std::string barcode; // both barcodes, 40 characters
    std::string inspector;
    std::string menuName; // revision 4 and later
};
// Appends the file's measurement to Messungen (as an edition mmGT device would give it). A file whose parts
// do not fit together ends with EDamagedChain.
void readTollexUsbFile(const TollexUsbFile& file, ReadoutTables& tables, const TfrmResultNames& holder);

// Whether two rows of Messungen form the halves of a combined test, and the merge into the first.
bool tollexRowsMergeable(const MemTable& messungen, int firstRow, int secondRow);
void mergeTollexRows(ReadoutTables& tables, int firstRow, int secondRow);
