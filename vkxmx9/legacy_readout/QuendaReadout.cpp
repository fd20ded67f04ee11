#include "QuendaReadout.h"

#include <MemTable.h>
#include <MemTableStream.h>
#include <ReadoutTables.h>

#include <QCoreApplication>

namespace {

// The names of the test programs: "S<n>" the program, "S<n>E<k>" its result k.
const NameList& programList() {
    static const NameList list = NameList::fromResource(QStringLiteral(":/names/quenda_programs.txt"));
    return list;
}

QString translated(const QString& text) {
    return QCoreApplication::translate("TfrmQuendaAuslesen", text.toUtf8().constData());
}

// The number the two characters after the first point of a version make (the first two without a point).
std::optional<int> subVersion(const QString& version) {
    const qsizetype point = version.indexOf(QLatin1Char('.'));
    bool ok = false;
    const int n = version.mid(point < 0 ? 0 : point + 1, 2).toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

} // namespace

TQuendaStatusTable quendaProgramTable() {
    TQuendaStatusTable table{};
    for (int i = 1; i <= 15; ++i) {
        auto& entry = table[static_cast<std::size_t>(i)];
        // Keys are matched whole: "S1" must not find the line of "S12".
        const auto value = [](const QString& key) {
            const QString v = programList().value(key);
            return v.isEmpty() ? v : translated(v);
        };
        entry.PruefungsTyp = value(QStringLiteral("S%1").arg(i));
        for (int k = 1; k <= 6; ++k)
            entry.BezErg[static_cast<std::size_t>(k - 1)] = value(QStringLiteral("S%1E%2").arg(i).arg(k));
    }
    return table;
}

const NameList& quendaResultNames() {
    static const NameList list = NameList::fromResource(QStringLiteral(":/names/quenda_results.txt"));
    return list;
}

void readQuenda1Chain(MemorySource& memory, const std::string& serialNo, const QString& softwareVersion,
                      int ramOffset, ReadoutTables& tables, const Fortschritt& progress) {
    // Built for each read: the names follow the program language of the moment.
    const TQuendaStatusTable programs = quendaProgramTable();
    ChainReadout quenda;
    quenda.kind = geraeteart::Quenda;
    quenda.headerBytes = 60;
    quenda.fields = [&softwareVersion, &programs](const TDatenRecord& header, MemTable& messungen) {
        const TQuendaStatusRecord& program = programs[header.Status];
        messungen.setValue(u"MenuName", program.PruefungsTyp);
        // Newer versions of the regulator test keep the fourth result first.
        std::array<std::size_t, 6> from{0, 1, 2, 3, 4, 5};
        // A version without a numeric sub-version is an older one: its results keep their order.
        if (header.Status == 5) {
            const std::optional<int> sub = subVersion(softwareVersion);
            if (sub && *sub > 18)
                from = {3, 0, 1, 2, 4, 5};
        }
        for (std::size_t k = 0; k < 6; ++k) {
            const QString& name = program.BezErg[k];
            messungen.setValue(QStringLiteral("ResultName%1").arg(k + 1), name);
            messungen.setValue(QStringLiteral("Result%1").arg(k + 1),
                               name.isEmpty() ? 0.0 : static_cast<double>(header.Ergebnis[from[k]]));
        }
    };
    readHeaderChain(memory, serialNo, softwareVersion, ramOffset, quenda, tables, progress);
}

StackReadout quendaStack() {
    StackReadout q;
    q.kind = geraeteart::Quenda;
    q.nameEntries = 26;
    q.nameBase = [](std::uint8_t layout) -> std::uint32_t {
        return layout == 2 ? 0x801D : layout == 3 ? 0xC01D : 0x101D;
    };
    q.sampleRows = [](const StackHeader& h, const std::string& samples, ReadoutTables& tables) {
        MemTable& messungen = tables.Messungen;
        MemTable& messdaten0 = tables.Messdaten(0);
        quendaSampleRows(messdaten0, int16Values(samples), stackChannels(h.mask, h.sixteen()),
                         QDateTime(messungen.value(u"StartDateMeas").toDate(),
                                   messungen.value(u"StartTimeMeas").toTime(), Qt::UTC),
                         h.interval, h.menu);
        SkaliereADKanaele8(h.factors, messdaten0, messungen);
        messungen.setValue(u"MeasuredData0", tableToBlob(messdaten0));
    };
    q.resultName = [](const StackHeader& h, int k) {
        if (h.menu >= 21)
            return QString();
        const QString name =
            quendaResultNames().value(QStringLiteral("MP%1_Ergebnisfeld%2").arg(h.menu).arg(k));
        return name.isEmpty() ? name : translated(name);
    };
    return q;
}
