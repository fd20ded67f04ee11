#include "QuendaReadout.h"

#include <MemTable.h>
#include <MemTableStream.h>
#include <ReadoutTables.h>

#include <QCoreApplication>

namespace {

// The names of the test programs: "S<n>" the program, "S<n>E<k>" its result k.
const NameList& programList() {
    static const NameList list(R"(S2=Gebrauchsfähigkeitsprüfung
S2E1=Mittelwert Druck
S2E2=Mittelwert Durchfluß
S2E3=Bewertung
S3=Dichtheitsprüfung
S3E1=Startdruck
S3E2=Enddruck
S3E3=Mittelwert Druck
S3E4=Druckabfall
S4=Belastungsprüfung
S4E1=Startdruck
S4E2=Enddruck
S4E3=Mittelwert Druck
S4E4=Druckabfall
S5=Reglertest
S5E1=Dichter Abschluß
S5E2=Fließdruck
S5E3=Schließduck
S5E4=SAV obere Abschaltung
S5E5=SAV untere Abschaltung
S6=Lechsuche Haus
S7=Min.- Max. Logger
S7E1=min. Druck
S7E2=max. Druck
S7E3=Mittelwert Druck
S8=Druckprüfung PN 1
S8E1=Startdruck
S8E2=Enddruck
S8E3=Mittelwert Druck
S8E4=Druckabfall
S9=Druckprüfung PN 4
S9E1=Startdruck
S9E2=Enddruck
S9E3=Mittelwert Druck
S9E4=Druckabfall
S12=Druckprüfung 25 )"
                               "\n"
                               R"(S12E1=Startdruck
S12E2=Enddruck
S12E3=Mittelwert Druck
S12E4=Druckabfall
)");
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
    static const NameList list(R"(; Ergebnisnamen nach Menüpunkt
[4]
MP4_Ergebnisfeld0=Startdruck
MP4_Ergebnisfeld1=Enddruck
MP4_Ergebnisfeld2=Mittelwert
MP4_Ergebnisfeld3=Druckabfall
MP4_Ergebnisfeld4=Minimum
MP4_Ergebnisfeld5=Maximum
MP4_Ergebnisfeld6=-
MP4_Ergebnisfeld7=Beruhigungsdauer [sek]
MP4_Ergebnisfeld8=Prüfdauer [sek]
MP4_Ergebnisfeld9=zulässiger Druckabfall
[10]
MP10_Ergebnisfeld0=Startdruck
MP10_Ergebnisfeld1=Enddruck
MP10_Ergebnisfeld2=Mittelwert
MP10_Ergebnisfeld3=Druckabfall
MP10_Ergebnisfeld4=Minimum
MP10_Ergebnisfeld5=Maximum
MP10_Ergebnisfeld6=-
MP10_Ergebnisfeld7=Beruhigungsdauer [sek]
MP10_Ergebnisfeld8=Prüfdauer [sek]
MP10_Ergebnisfeld9=zulässiger Druckabfall
[13]
MP13_Ergebnisfeld0=Startdruck
MP13_Ergebnisfeld1=Enddruck
MP13_Ergebnisfeld2=Mittelwert
MP13_Ergebnisfeld3=Druckabfall
MP13_Ergebnisfeld4=Minimum
MP13_Ergebnisfeld5=Maximum
MP13_Ergebnisfeld6=-
MP13_Ergebnisfeld7=Beruhigungsdauer [sek]
MP13_Ergebnisfeld8=Prüfdauer [sek]
MP13_Ergebnisfeld9=zulässiger Druckabfall
[15]
MP15_Ergebnisfeld0=Startdruck
MP15_Ergebnisfeld1=Enddruck
MP15_Ergebnisfeld2=Mittelwert
MP15_Ergebnisfeld3=Druckabfall
MP15_Ergebnisfeld4=Minimum
MP15_Ergebnisfeld5=Maximum
MP15_Ergebnisfeld6=Prüfung
MP15_Ergebnisfeld7=Beruhigungsdauer [sek]
MP15_Ergebnisfeld8=Prüfdauer [sek]
MP15_Ergebnisfeld9=zulässiger Druckabfall
[5]
MP5_Ergebnisfeld0=SAV dichter Abschluss
MP5_Ergebnisfeld1=Ausgangsdruck
MP5_Ergebnisfeld2=Schließdruck
MP5_Ergebnisfeld3=SAV obere Abschaltung
MP5_Ergebnisfeld4=-
MP5_Ergebnisfeld5=SAV untere Abschaltung
MP5_Ergebnisfeld6=SBV dichter Abschluss
MP5_Ergebnisfeld7=SBV Ansprechdruck
[17]
MP17_Ergebnisfeld0=SAV dichter Abschluss
MP17_Ergebnisfeld1=Ausgangsdruck
MP17_Ergebnisfeld2=Schließdruck
MP17_Ergebnisfeld3=SAV obere Abschaltung
MP17_Ergebnisfeld4=-
MP17_Ergebnisfeld5=SAV untere Abschaltung
MP17_Ergebnisfeld6=SBV dichter Abschluss
MP17_Ergebnisfeld7=SBV Ansprechdruck
[11]
MP11_Ergebnisfeld0=Mittelwert Druck
MP11_Ergebnisfeld1=Mittelwert Durchfluss [l/h]
MP11_Ergebnisfeld2=Bewertung der Gebrauchsfähigkeit
MP11_Ergebnisfeld3=Dauer Anpassungsphase [sek]
MP11_Ergebnisfeld4=Prüfdauer [sek]
MP11_Ergebnisfeld5=Gültigkeit der Prüfung
MP11_Ergebnisfeld6=Rohrvolumen [L]
MP11_Ergebnisfeld7=Referenzbetriebsdruck [hPa]
MP11_Ergebnisfeld8=Minimum Durchfluss [l/h]
MP11_Ergebnisfeld9=Maximum Durchfluss [l/h]
MP11_Ergebnisfeld10=Minimum Druck
MP11_Ergebnisfeld11=Maximum Druck
MP11_Ergebnisfeld12=Leckmenge bei Betriebsdruck [l/h]
[12]
MP12_Ergebnisfeld0=Mittelwert Druck
MP12_Ergebnisfeld1=Mittelwert Durchfluss [l/h]
MP12_Ergebnisfeld2=Bewertung der Gebrauchsfähigkeit
MP12_Ergebnisfeld3=Dauer Anpassungsphase [sek]
MP12_Ergebnisfeld4=Prüfdauer [sek]
MP12_Ergebnisfeld5=Gültigkeit der Prüfung
MP12_Ergebnisfeld6=Rohrvolumen [L]
MP12_Ergebnisfeld7=Referenzbetriebsdruck [hPa]
MP12_Ergebnisfeld8=Minimum Durchfluss [l/h]
MP12_Ergebnisfeld9=Maximum Durchfluss [l/h]
MP12_Ergebnisfeld10=Minimum Druck
MP12_Ergebnisfeld11=Maximum Druck
MP12_Ergebnisfeld12=-
)");
    return list;
}

void readQuenda1Chain(MemorySource& memory, const std::string& serialNo, const QString& softwareVersion,
                      int ramOffset, ReadoutTables& tables, const Fortschritt& progress) {
    static const TQuendaStatusTable programs = quendaProgramTable();
    ChainReadout quenda;
    quenda.kind = geraeteart::Quenda;
    quenda.headerBytes = 60;
    quenda.fields = [&softwareVersion](const TDatenRecord& header, MemTable& messungen) {
        const TQuendaStatusRecord& program = programs[header.Status];
        messungen.setValue(u"MenuName", program.PruefungsTyp);
        // Newer versions of the regulator test keep the fourth result first.
        std::array<std::size_t, 6> from{0, 1, 2, 3, 4, 5};
        if (header.Status == 5) {
            const std::optional<int> sub = subVersion(softwareVersion);
            if (!sub)
                throw EDamagedChain(
                    QCoreApplication::translate("TfrmQuendaAuslesen", "Softwareversion %1 ohne Unterversion")
                        .arg(softwareVersion)
                        .toStdString());
            if (*sub > 18)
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
        return quendaResultNames().value(QStringLiteral("MP%1_Ergebnisfeld%2").arg(h.menu).arg(k));
    };
    return q;
}
