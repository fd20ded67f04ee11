/*
 * Reads Tollex measurements into the read-out tables, from device memory or from a USB-drive file.
 * tollexResultName picks each result's name by edition, software version and menu. The chain path
 * (readTollex1MenuNames, then readTollex1Chain) takes the menu names from EEPROM and fills the
 * header fields. The stack path is configured by tollexStack, whose sampleRows callback hands the
 * samples to tollexSampleRows; that function splits them into the Messdaten series on embedded
 * code values. readTollexUsbFile places a file's pieces in a memory view so the same stack reader
 * can read it. tollexRowsMergeable and mergeTollexRows combine two menu rows of one test into a
 * single Messungen row.
 */
#include "TollexReadout.h"

#include "TfrmResultNames.h"
#include "uebertragungsfehler.h"
#include "vkx_tools.h"

#include <MemTable.h>
#include <MemTableStream.h>
#include <ReadoutTables.h>
#include <RecordCopy.h>

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cmath>

Q_DECLARE_LOGGING_CATEGORY(lcStack)

namespace {

// Fifteen menu-name slots of 150 bytes each start at EEPROM address 5002, and each slot begins
// with a length byte; menu 3 (i = 2), for example, lies at 5002 + 300 = 5302.
constexpr std::uint16_t kMenuNames = 5002, kMenuNameSlot = 150;
// Where a USB file's pieces are placed in the memory view: one header below the top, the samples and results
// where the header's addresses say.
constexpr std::uint32_t kUsbTop = MemorySource::kFlatEnd;

// Past the end of the string this yields a null QChar, so position tests on short version strings
// simply fail.
QChar at(const QString& s, int i) {
    return i < s.size() ? s[i] : QChar();
}

// Characters 5..6 of a version as a number, or -1.
int versionMinor(const QString& version) {
    // mid on a string that is too short gives an empty text, and toInt then fails; "00020512", for
    // example, gives "05", which is 5.
    bool ok = false;
    const int n = version.mid(4, 2).toInt(&ok);
    return ok ? n : -1;
}

// Latin-1 keeps one character per byte, so fixed-width fields keep their length until trailing
// spaces and NULs are chopped; "AB  \0\0" becomes "AB".
QString rightTrimmed(const std::string& s) {
    QString t = QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
    while (!t.isEmpty() && (t.back() == QLatin1Char(' ') || t.back() == QChar()))
        t.chop(1);
    return t;
}

// Series the rows of a measurement start in.
int firstSeries(TTollexType type, int menu, const QString& version) {
    if (type == TTollexType::mmBE && menu == 10)
        return 1;
    if (type == TTollexType::mmGTNL && menu == 12 && version.startsWith(QLatin1String("6001")))
        return 1;
    if (menu == 10 && at(version, 3) == QLatin1Char('2')) {
        const int minor = versionMinor(version);
        if (minor >= 0 && minor <= 29)
            return 1;
    }
    return 0;
}

} // namespace

// Device answers 1 to 10 map to editions; any other answer gives mmUnknown.
TTollexType tollexTypeForAnswer(int answer) {
    switch (answer) {
    case 1:
        return TTollexType::mm1;
    case 2:
        return TTollexType::mm2;
    case 3:
        return TTollexType::mmGT;
    case 4:
        return TTollexType::mmBE;
    case 5:
        return TTollexType::mmCH;
    case 6:
        return TTollexType::mmGTEsp;
    case 7:
        return TTollexType::mmNL;
    case 8:
        return TTollexType::mmGTNL;
    case 9:
        return TTollexType::mmEN;
    case 10:
        return TTollexType::mmAT;
    default:
        return TTollexType::mmUnknown;
    }
}

namespace {

// A name of the program's lists, in the language shown (the German lists are source texts of the read-out
// window; the Dutch editions' names have no translation and stay as they are).
QString listed(const NameList& list, const QString& key) {
    // An empty name skips the translation lookup, and a name without a translation comes back
    // unchanged from Qt.
    const QString name = list.value(key);
    return name.isEmpty() ? name : QCoreApplication::translate("Tfrm_Tollex_Auslesen", name.toUtf8().constData());
}

} // namespace

// The order of the checks decides: menus above 20 use the edition's generic keys even for CH; CH
// has names only for menu 4, taken from the holder with zero-padded keys (k = 7 gives
// "TollexCH_Menu_04_Result_007_Name"); GT menus 4 to 9 share the MP4 names.
QString tollexResultName(TTollexType type, const QString& version, int menu, int k,
                         const TfrmResultNames& holder) {
    if (menu > 20)
        return listed(tollexNameList(type), QStringLiteral("MP_Ergebnisfeld%1").arg(k));
    if ((type == TTollexType::mm2 || type == TTollexType::mmGT || type == TTollexType::mmEN) &&
        at(version, 3) == QLatin1Char('1') && (menu == 8 || menu == 9))
        return listed(tollexBaseList(), QStringLiteral("EWEMP%1_Ergebnisfeld%2").arg(menu).arg(k));
    if (type == TTollexType::mmCH)
        return menu == 4 ? holder.RN(QStringLiteral("TollexCH_Menu_%1_Result_%2_Name")
                                         .arg(menu, 2, 10, QLatin1Char('0'))
                                         .arg(k, 3, 10, QLatin1Char('0')))
                         : QString();
    if (type == TTollexType::mmGT && menu >= 4 && menu <= 9)
        return listed(tollexGTList(), QStringLiteral("MP4_Ergebnisfeld%1").arg(k));
    return listed(tollexNameList(type), QStringLiteral("MP%1_Ergebnisfeld%2").arg(menu).arg(k));
}

TollexMenuNames readTollex1MenuNames(MemorySource& memory, const Fortschritt& progress) {
    TollexMenuNames names;
    // Index 0 of the result stays default; menus are numbered from 1. The progress callback
    // receives 0..14 of 14.
    for (int i = 0; i < 15; ++i) {
        const auto address = static_cast<std::uint16_t>(kMenuNames + kMenuNameSlot * i);
        const std::string prefix = memory.eeprom(0, address, 1);
        // The length byte bounds each name at 255 characters, read from the byte after it.
        names[static_cast<std::size_t>(i + 1)] = OemToString(
            memory.eeprom(0, static_cast<std::uint16_t>(address + 1), static_cast<unsigned char>(prefix[0])));
        if (progress)
            progress(i, 14);
    }
    return names;
}

void readTollex1Chain(MemorySource& memory, const std::string& serialNo, const QString& softwareVersion,
                      int ramOffset, const TollexMenuNames& names, ReadoutTables& tables,
                      const Fortschritt& progress) {
    // The fields callback fills Messungen from each 120-byte header. A Status outside the name
    // table gives an empty menu name. The eight results are stored as Result1..8, with NaN or
    // infinite values written as 0. Their names come from the base list keys MP_Ergebnisfeld0..7.
    ChainReadout tollex;
    tollex.kind = geraeteart::Tollex;
    tollex.headerBytes = 120;
    tollex.invalidSamplesAsZero = true;
    tollex.fields = [&names](const TDatenRecord& header, MemTable& messungen) {
        messungen.setValue(u"MenuName", header.Status < names.size() ? names[header.Status] : QString());
        for (int k = 0; k < 8; ++k) {
            messungen.setValue(QStringLiteral("ResultName%1").arg(k + 1),
                               listed(tollexBaseList(), QStringLiteral("MP_Ergebnisfeld%1").arg(k)));
            const float v = header.Ergebnis[static_cast<std::size_t>(k)];
            messungen.setValue(QStringLiteral("Result%1").arg(k + 1), std::isfinite(v) ? double(v) : 0.0);
        }
        messungen.setValue(u"Barcode1", QString::fromLatin1(header.Barcode1.c_str()));
        messungen.setValue(u"Barcode2", QString::fromLatin1(header.Barcode2.c_str()));
    };
    readHeaderChain(memory, serialNo, softwareVersion, ramOffset, tollex, tables, progress);
}

void tollexSampleRows(ReadoutTables& tables, const std::vector<std::int16_t>& values,
                      const std::vector<int>& channels, const QDateTime& start, int intervalSeconds,
                      int storageMode, TTollexType type, int menu, const QString& version) {
    // All five series are emptied first, so rows of the previous measurement do not remain even
    // when this one has no samples.
    for (int r = 0; r < 5; ++r)
        tables.Messdaten(r).emptyTable();
    if (values.empty())
        return;
    if (channels.empty()) {
        qCWarning(lcStack, "Kanalmaske ohne Kanal: keine Messwertzeilen");
        return;
    }
    // The values are interleaved, one per channel per row; seven values on three channels give
    // rows 0 to 2, the last holding a single value.
    const std::size_t c = channels.size();
    const qint64 step = qint64(intervalSeconds) * 1000;
    // A nonzero storage mode, except on BE, moves every row one interval later.
    const qint64 shift = storageMode != 0 && type != TTollexType::mmBE ? step : 0;
    qint64 closedUp = 0;
    MemTable* target = &tables.Messdaten(firstSeries(type, menu, version));
    for (std::size_t j = 0; j <= (values.size() - 1) / c; ++j) {
        MemTable& t = *target;
        t.append();
        // closedUp removes the time of the deleted code rows, so the row after a code takes the
        // code row's time slot.
        t.setValue(u"DatumZeit", start.addMSecs(step * qint64(j) - closedUp + shift));
        std::optional<int> code;
        for (std::size_t i = 0; i < c && j * c + i < values.size(); ++i) {
            const std::int16_t v = values[j * c + i];
            t.setValue(t.fieldIndex(QStringLiteral("AD%1").arg(channels[i])), static_cast<double>(v));
        }
        // The row is posted before the code check because the check reads the stored AD fields
        // back, AD0 to AD15 in turn.
        t.post();
        // The first channel (AD0 upwards) that holds a code decides; the code row itself goes.
        for (int k = 0; k < 16 && !code; ++k) {
            const QVariant v = t.value(t.fieldIndex(QStringLiteral("AD%1").arg(k)));
            if (v.isValid() && std::lround(v.toDouble()) <= -32500)
                code = static_cast<int>(std::lround(v.toDouble()));
        }
        if (!code)
            continue;
        // Any value at or below -32500 marks a code row; it is deleted whatever the code is.
        t.deleteRow();
        closedUp += step;
        if (*code <= -32700 && *code >= -32704) {
            // Codes -32700 to -32704 send the following rows to series 0 to 4; -32702, for
            // example, selects Messdaten(2).
            target = &tables.Messdaten(-32700 - *code);
        } else if (*code <= -32705 && *code >= -32715 && t.recordCount() > 0) {
            // Codes -32705 to -32715 set MARKER5 to MARKER15 on the row before the code in the
            // current series. When that series is empty, nothing is set.
            t.last();
            t.edit();
            t.setValue(QStringLiteral("MARKER%1").arg(-32700 - *code), *code);
            t.post();
        }
    }
}

namespace {

// The chart series of the Spanish edition in Messdaten4: the test's start and end points and twenty rows of
// Messdaten0 picked by the results.
void gtEspChart(ReadoutTables& tables, MemTable& messungen) {
    // The chart has a start row (MARKER0 0), up to twenty picked sample rows (MARKER0 1..20) and
    // an end row (MARKER0 21); its AD1, AD3 and AD6 come from fixed result numbers.
    MemTable& chart = tables.Messdaten(4);
    MemTable& samples = tables.Messdaten(0);
    chart.emptyTable();
    const auto result = [&](int n) { return messungen.value(QStringLiteral("Result%1").arg(n)).toDouble(); };
    const QDateTime start(messungen.value(u"StartDateMeas").toDate(),
                          messungen.value(u"StartTimeMeas").toTime(), Qt::UTC);
    chart.append();
    // Whole seconds of two results; values no time can hold leave the start as it is.
    const double offset = std::trunc(result(26)) + std::trunc(result(28));
    chart.setValue(u"DatumZeit", std::isfinite(offset) && std::fabs(offset) < 1e9
                                     ? start.addSecs(static_cast<qint64>(offset))
                                     : start);
    chart.setValue(u"MARKER0", 0);
    chart.setValue(u"AD1", result(30));
    chart.setValue(u"AD3", result(45));
    chart.setValue(u"AD6", result(29));
    chart.post();
    // Row numbers count from 1, as the device's results give them.
    const double first = result(74), stride = result(75);
    for (int j = 0; j <= 19; ++j) {
        // With first 5 and stride 10, rows 5, 15, … 195 are picked, stored indexes 4, 14, … 194;
        // fractional row numbers are truncated by the cast.
        const double row = first + stride * j;
        // Rows the samples do not hold are left out.
        if (!std::isfinite(row) || row < 1 || row > samples.storedRowCount())
            continue;
        MemTable::Row values = samples.storedRow(static_cast<int>(row) - 1);
        values[chart.fieldIndex(u"MARKER0")] = j + 1;
        chart.appendRecord(values);
    }
    chart.append();
    chart.setValue(u"DatumZeit", QDateTime(messungen.value(u"StopDateMeas").toDate(),
                                           messungen.value(u"StopTimeMeas").toTime(), Qt::UTC));
    chart.setValue(u"MARKER0", 21);
    chart.setValue(u"AD1", result(33));
    chart.setValue(u"AD3", result(46));
    chart.setValue(u"AD6", result(32));
    chart.post();
    if (chart.recordCount() > 1)
        messungen.setValue(u"MeasuredData4", tableToBlob(chart));
}

} // namespace

StackReadout tollexStack(TTollexType type, const QString& version, const TfrmResultNames& holder,
                         int usbFileRevision) {
    // nameBase gives the name table's address per layout byte (1, 2, 3) and 0x1000 for any other
    // layout.
    StackReadout t;
    t.kind = geraeteart::Tollex;
    t.nameEntries = 55;
    t.nameBase = [](std::uint8_t layout) -> std::uint32_t {
        return layout == 1 ? 0x101D : layout == 2 ? 0x801D : layout == 3 ? 0xC01D : 0x1000;
    };
    // The start time is read from Messungen as UTC, so the measurement's start date and time must
    // already be set when the samples are processed.
    t.sampleRows = [type, version](const StackHeader& h, const std::string& samples, ReadoutTables& tables) {
        MemTable& messungen = tables.Messungen;
        tollexSampleRows(tables, int16Values(samples), stackChannels(h.mask, h.sixteen()),
                         QDateTime(messungen.value(u"StartDateMeas").toDate(),
                                   messungen.value(u"StartTimeMeas").toTime(), Qt::UTC),
                         h.interval, h.storageMode, type, h.menu, version);
        SkaliereADKanaele8(h.factors, tables.Messdaten(0), messungen);
        // Series 0 is scaled and stored even when it is empty; series 1 to 4 only when they hold
        // more than one row.
        messungen.setValue(u"MeasuredData0", tableToBlob(tables.Messdaten(0)));
        for (int r = 1; r <= 4; ++r) {
            if (tables.Messdaten(r).recordCount() <= 1)
                continue;
            SkaliereADKanaele8(h.factors, tables.Messdaten(r), messungen);
            messungen.setValue(QStringLiteral("MeasuredData%1").arg(r), tableToBlob(tables.Messdaten(r)));
        }
    };
    t.resultName = [type, version, &holder](const StackHeader& h, int k) {
        return tollexResultName(type, version, h.menu, k, holder);
    };
    t.extraFields = [type, usbFileRevision](const StackHeader& h, const std::string& results,
                                            ReadoutTables& tables) {
        MemTable& messungen = tables.Messungen;
        QString info;
        // Pos1..Pos127 hold header bytes 1..127, and Pos128 is written as 0.
        for (int i = 1; i <= 128; ++i)
            info += QStringLiteral("Pos%1=%2\r\n")
                        .arg(i)
                        .arg(i < 128 ? static_cast<unsigned char>(h.raw[static_cast<std::size_t>(i)]) : 0);
        if (type == TTollexType::mmGTNL || type == TTollexType::mmGT || type == TTollexType::mmGTEsp) {
            info += QStringLiteral("\r\n");
            // Device reads use a negative revision so that no FILE_REV line is added; USB files
            // pass their revision.
            if (usbFileRevision >= 0)
                info += QStringLiteral("FILE_REV=%1").arg(usbFileRevision);
        }
        messungen.setValue(u"MessInfo", info);
        const auto two = [&](std::size_t i) {
            return QStringLiteral("%1").arg(static_cast<unsigned char>(h.raw[i]), 2, 10, QLatin1Char('0'));
        };
        // A device that was never serviced keeps zeros there: no service date.
        const std::string serviceText = (two(121) + '.' + two(122) + '.' + two(123)).toStdString();
        try {
            messungen.setValue(u"ServiceDate", TextToDatum(serviceText));
        } catch (const EConvertError&) {
        }
        // The two barcodes are the last 40 bytes of the results, 20 each; readTollexUsbFile
        // appends exactly these 40 bytes.
        messungen.setValue(u"Barcode1", rightTrimmed(results.substr(results.size() - 40, 20)));
        messungen.setValue(u"Barcode2", rightTrimmed(results.substr(results.size() - 20)));
        if (type == TTollexType::mmGTEsp)
            gtEspChart(tables, messungen);
    };
    return t;
}

void readTollexUsbFile(const TollexUsbFile& file, ReadoutTables& tables, const TfrmResultNames& holder) {
    // Only a header of exactly the stack header size is accepted; anything else ends the read as
    // damaged measurement 1.
    if (file.header.size() != kStackHeaderBytes)
        throw EDamagedChain(QCoreApplication::translate(
                                "TReadoutWindow", "Messung 1: Kopfdatensatz unvollständig. Das Auslesen "
                                                  "endet hier.")
                                .toStdString());
    const StackHeader h = decodeStackHeader(file.header);
    PiecesMemory pieces;
    StackIdentity id;
    id.serial = file.serialNo;
    id.version = file.softwareVersion;
    id.top = kUsbTop;
    // Two NUL bytes and then the barcode, padded with spaces or cut to 40 bytes, follow the
    // results, so extraFields finds the barcodes at the end.
    std::string results = file.results + std::string(2, '\0');
    std::string barcode = file.barcode.empty() ? std::string(40, ' ') : file.barcode;
    barcode.resize(40, ' ');
    results += barcode;
    const QString version = QString::fromLatin1(file.softwareVersion.c_str());
    try {
        // The header sits just below the view's top, where the stack reader looks for the first
        // header. The samples and results go to the addresses the header gives; when start is not
        // below stop, no samples are placed. A placement outside the view becomes a damaged
        // measurement 1.
        pieces.place(kUsbTop - kStackHeaderBytes, file.header);
        if (h.start < h.stop)
            pieces.place(h.start, file.samples);
        pieces.place(h.stop + 2, results);
    } catch (const EMemoryRange& e) {
        throw damagedMeasurement(1, e.what());
    }
    StackSource source{pieces, id, false, false, {}, -1};
    source.namesFromList = true;
    source.maxHeaders = 1;
    source.names.resize(51);
    // Menus 1 to 22 have their own names, and 23 to 50 all use MP23.
    for (int r = 1; r <= 50; ++r)
        source.names[static_cast<std::size_t>(r)] =
            listed(tollexGTList(), r < 23 ? QStringLiteral("MP%1").arg(r) : QStringLiteral("MP23"));
    if (file.revision > 3) {
        const QString menuName = deviceNameText(file.menuName);
        // From revision 4 on, every entry, index 0 included, takes the file's single menu name.
        std::fill(source.names.begin(), source.names.end(), menuName);
    }
    // File reads are always decoded as the GT edition, whatever the file's device.
    StackReadout family = tollexStack(TTollexType::mmGT, version, holder, file.revision);
    // Files that carry an inspector keep both barcodes; the inspector goes into the measurement information.
    if (versionMinor(version) > 31) {
        const auto base = family.extraFields;
        const QString inspector = rightTrimmed(file.inspector);
        // The wrapper runs the base fields first and then appends the inspector line to the
        // MessInfo they wrote.
        family.extraFields = [base, inspector](const StackHeader& hd, const std::string& res,
                                               ReadoutTables& t) {
            base(hd, res, t);
            MemTable& m = t.Messungen;
            m.setValue(u"MessInfo",
                       m.value(u"MessInfo").toString() + QStringLiteral("\r\nPruefer=") + inspector);
        };
    }
    readHeaderStack(source, family, tables, false, {});
}

bool tollexRowsMergeable(const MemTable& messungen, int firstRow, int secondRow) {
    const auto v = [&](int row, const char* field) {
        return messungen.valueAt(row, messungen.fieldIndex(QString::fromLatin1(field)));
    };
    // The first row's version decides the menu pair: "6001…" pairs 11 with 12, and "22…" pairs 9
    // with 10; other versions never merge.
    const QString version = v(firstRow, "SW_version").toString();
    int a = 0, b = 0;
    if (version.startsWith(QLatin1String("6001")))
        a = 11, b = 12;
    else if (version.startsWith(QLatin1String("22")))
        a = 9, b = 10;
    else
        return false;
    const int m1 = v(firstRow, "MenuNumber").toInt(), m2 = v(secondRow, "MenuNumber").toInt();
    if (!((m1 == a && m2 == b) || (m1 == b && m2 == a)))
        return false;
    // Results 11 to 13 are compared after rounding; 4.4 and 3.6 both round to 4 and match.
    for (const char* f : {"Result11", "Result12", "Result13"})
        if (std::lround(v(firstRow, f).toDouble()) != std::lround(v(secondRow, f).toDouble()))
            return false;
    return true;
}

void mergeTollexRows(ReadoutTables& tables, int firstRow, int secondRow) {
    MemTable& m = tables.Messungen;
    // After the swap, firstRow is the lower row, so deleting secondRow at the end does not move
    // the row that was kept.
    if (secondRow < firstRow)
        std::swap(firstRow, secondRow);
    const auto blob = [&](int row, int n) {
        return m.valueAt(row, m.fieldIndex(QStringLiteral("MeasuredData%1").arg(n))).toByteArray();
    };
    // Series 0 comes from the earlier row and series 1 and 2 from the later one. An empty blob
    // leaves its series empty.
    for (int n = 0; n < 3; ++n) {
        tables.Messdaten(n).emptyTable();
        const QByteArray b = blob(n == 0 ? firstRow : secondRow, n);
        if (!b.isEmpty())
            blobToTable(b, tables.Messdaten(n));
    }
    m.moveTo(firstRow);
    m.edit();
    for (int n = 0; n < 3; ++n)
        m.setValue(QStringLiteral("MeasuredData%1").arg(n), tableToBlob(tables.Messdaten(n)));
    for (int i = 1; i <= kMaxResults; ++i) {
        const int f = m.fieldIndex(QStringLiteral("Result%1").arg(i));
        const QVariant mine = m.value(f);
        // Only results of the kept row that round to -1000 take the later row's value.
        if (mine.isValid() && std::lround(mine.toDouble()) == -1000)
            m.setValue(f, m.valueAt(secondRow, f));
    }
    m.setValue(u"MenuName", QStringLiteral("Gecomb. beproeving"));
    m.post();
    m.moveTo(secondRow);
    m.deleteRow();
}
