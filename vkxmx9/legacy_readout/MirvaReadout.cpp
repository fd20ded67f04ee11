/*
 * Reads both Mirva generations. For the first, the menu-point names come from fixed EEPROM slots,
 * and a ChainReadout with 120-byte headers fills each Messungen row through readHeaderChain with
 * the menu name, eight named results and two barcodes. For the second, mirvaStack() returns a
 * StackReadout with three parts: where the name table lies for each layout byte, a sample hook
 * that turns the int16 samples into Messdaten(0) rows, scales them and stores the table in
 * MeasuredData0, and a result-name lookup translated in the window's context. The result names are
 * loaded once from a resource and shared by both generations.
 */
#include "MirvaReadout.h"

#include "vkx_tools.h"

#include <MemTable.h>
#include <MemTableStream.h>
#include <ReadoutTables.h>

#include <QCoreApplication>

namespace {
// Fifteen name slots of 150 bytes from EEPROM address 5002: menu 3 (i = 2) lies at 5302, and each
// slot holds a length byte followed by that many OEM characters.
constexpr std::uint16_t kMenuNames = 5002, kMenuNameSlot = 150;
}

const NameList& mirvaResultNames() {
    // A function-local static, so the resource is parsed once, on first use.
    static const NameList list = NameList::fromResource(QStringLiteral(":/names/mirva_results.txt"));
    return list;
}

MirvaMenuNames readMirva1MenuNames(MemorySource& memory, const Fortschritt& progress) {
    MirvaMenuNames names;
    for (int i = 0; i < 15; ++i) {
        const auto address = static_cast<std::uint16_t>(kMenuNames + kMenuNameSlot * i);
        // The first byte of the slot gives how many characters are read after it.
        const std::string prefix = memory.eeprom(0, address, 1);
        names[static_cast<std::size_t>(i)] = OemToString(
            memory.eeprom(0, static_cast<std::uint16_t>(address + 1), static_cast<unsigned char>(prefix[0])));
        // The total is passed as 14, so the last call reports 14 of 14.
        if (progress)
            progress(i, 14);
    }
    return names;
}

void readMirva1Chain(MemorySource& memory, const std::string& serialNo, const QString& softwareVersion,
                     int ramOffset, const MirvaMenuNames& names, ReadoutTables& tables,
                     const Fortschritt& progress) {
    ChainReadout mirva;
    mirva.kind = geraeteart::Mirva;
    mirva.headerBytes = 120;
    // Capturing the names by reference is enough here: the readout and its lambda live only for
    // the readHeaderChain call below.
    mirva.fields = [&names](const TDatenRecord& header, MemTable& messungen) {
        // Menu numbers without a name slot get an empty name.
        messungen.setValue(u"MenuName", header.Status >= 1 && header.Status <= 15
                                            ? names[static_cast<std::size_t>(header.Status - 1)]
                                            : QString());
        // Every header gets the same eight result names: keys MP_Ergebnisfeld0..7 are zero-based,
        // while the fields Result1..8 are one-based.
        for (int k = 0; k < 8; ++k) {
            messungen.setValue(QStringLiteral("ResultName%1").arg(k + 1),
                               mirvaResultNames().value(QStringLiteral("MP_Ergebnisfeld%1").arg(k)));
            messungen.setValue(QStringLiteral("Result%1").arg(k + 1),
                               static_cast<double>(header.Ergebnis[static_cast<std::size_t>(k)]));
        }
        // c_str() cuts each barcode at its first NUL, and the rest is read as Latin-1.
        messungen.setValue(u"Barcode1", QString::fromLatin1(header.Barcode1.c_str()));
        messungen.setValue(u"Barcode2", QString::fromLatin1(header.Barcode2.c_str()));
    };
    readHeaderChain(memory, serialNo, softwareVersion, ramOffset, mirva, tables, progress);
}

StackReadout mirvaStack() {
    StackReadout m;
    m.kind = geraeteart::Mirva;
    m.nameEntries = 55;
    // Layout byte 1 puts the name table at 0x101D; every other layout uses 0x1000.
    m.nameBase = [](std::uint8_t layout) -> std::uint32_t { return layout == 1 ? 0x101D : 0x1000; };
    m.sampleRows = [](const StackHeader& h, const std::string& samples, ReadoutTables& tables) {
        MemTable& messungen = tables.Messungen;
        MemTable& messdaten0 = tables.Messdaten(0);
        // The start time is read from the current Messungen row, so the header fields must already
        // be written before this hook runs. It is built in UTC so that no daylight-saving shift
        // moves the sample times.
        mirvaSampleRows(messdaten0, int16Values(samples), stackChannels(h.mask, h.sixteen()),
                        QDateTime(messungen.value(u"StartDateMeas").toDate(),
                                  messungen.value(u"StartTimeMeas").toTime(), Qt::UTC),
                        h.interval);
        mirvaScale(messdaten0, h.factors, h.sixteen());
        // The blob is taken after scaling, so it holds the scaled values.
        messungen.setValue(u"MeasuredData0", tableToBlob(messdaten0));
    };
    m.resultName = [](const StackHeader& h, int k) {
        // Menus below 22 have their own names: menu 5 and result 2 look up "MP5_Ergebnisfeld2".
        // Menus from 22 on share the generic list, and an empty name stays empty without being
        // translated.
        const QString name =
            mirvaResultNames().value(h.menu < 22 ? QStringLiteral("MP%1_Ergebnisfeld%2").arg(h.menu).arg(k)
                                                 : QStringLiteral("MP_Ergebnisfeld%1").arg(k));
        // The names are German source texts, translated with the window.
        return name.isEmpty() ? name
                              : QCoreApplication::translate("Tfrm_Mirva_Auslesen", name.toUtf8().constData());
    };
    return m;
}
