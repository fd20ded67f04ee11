// The device frame's merge of a combined KLV test and the Pelkin GPS track.
#include "TFrame_all.h"

#include <algorithm>

#include "DataGrid.h"
#include "PagedSqlModel.h"
#include "DatabaseError.h"
#include "GpsTrack.h"
#include "IniFile.h"
#include "MeasurementMerge.h"
#include "TfrmDatenModul.h"
#include "TfrmMain.h"
#include "WindowUi.h"

#include <QDir>
#include <QItemSelectionModel>
#include <QSaveFile>
#include <QSqlRecord>

namespace {
using G = TVkxDeviceType_general;
} // namespace

// Merges two marked KLV measurements into one. Edits are committed first, then the IntIncNo key of
// each marked row is collected. MeasurementMerge::merge reports its result as an Outcome, and the
// list refreshes only when that result is Merged.
void TFrame_all::Messungenzusammenfhren1Click() {
    TfrmDatenModul& dm = m_main.dataModule();
    if (dm.Geraet->AktGeraeteTyp->DeviceType() != G::dtKLV)
        return;
    if (!commitEdits())
        return;
    // The rows in the order they were marked: the first is A, the second B.
    const QModelIndexList marked =
        DBGrid1->selectionModel() ? DBGrid1->selectionModel()->selectedRows() : QModelIndexList();
    PagedSqlModel* daten = m_main.Daten();
    QList<qint64> keys;
    for (const QModelIndex& index : marked) {
        const QVariant key = daten->record(index.row()).value(QStringLiteral("IntIncNo"));
        // Rows whose key is null are skipped, so the size check below rejects them.
        if (!key.isNull())
            keys << key.toLongLong();
    }
    // Both counts must be 2. For example, three marked rows fail, and so do two marked rows when
    // one has a null key (keys.size() would be 1).
    if (keys.size() != 2 || marked.size() != 2) {
        m_main.ui().showMessage(tr("Es können nur 2 Messungen zusammengeführt werden."));
        return;
    }
    MeasurementMerge::Outcome outcome;
    try {
        // keys[0] is passed as A and keys[1] as B, following the marking order.
        outcome = MeasurementMerge::merge(dm, keys[0], keys[1], tr("Gecombineerde beproeving"));
    } catch (const DatabaseError& e) {
        // Database failures inside the merge are shown with the Daten table name and stop the
        // merge.
        m_main.ui().showMessage(
            TfrmDatenModul::writeFailedMessage(daten->tableName(), e.className(), e.message()));
        return;
    }
    switch (outcome) {
    case MeasurementMerge::Outcome::NotTwoRows:
        m_main.ui().showMessage(tr("Es können nur 2 Messungen zusammengeführt werden."));
        return;
    case MeasurementMerge::Outcome::BarcodeMismatch:
        m_main.ui().showMessage(tr("Es können nur Messungen mit gleichem PostCode zusammengeführt werden."));
        return;
    case MeasurementMerge::Outcome::StartsLater:
        m_main.ui().showMessage(tr("Startdatum Sterkte- und Dichtheitsbeproeving passen nicht zusammen"));
        return;
    case MeasurementMerge::Outcome::Merged:
        break;
    }
    refreshList();
}

// Writes the current read-out's first data table as a KML track for PELKIN devices, with
// PPMWertSoll passed to GpsTrack::kmlDocument. It returns false for other devices and also when no
// sample has a position, even though the file is still written then. Write failures throw a
// DatabaseError with the class name "EFCreateError".
bool TFrame_all::ErstelleKMLFile(const QString& GPSDateiName, int PPMWertSoll) {
    TfrmDatenModul& dm = m_main.dataModule();
    if (dm.Geraet->AktGeraeteTyp->DeviceType() != G::dtPELKIN)
        return false;
    const QList<GpsTrack::Sample> samples = GpsTrack::samplesOf(dm.Readout.Messdaten(0));
    // QSaveFile replaces the target only on commit(), so a failed write leaves any earlier file in
    // place.
    QSaveFile file(GPSDateiName);
    const QByteArray document = GpsTrack::kmlDocument(samples, PPMWertSoll);
    // A short write counts as a failure, just like a failed open or commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size() || !file.commit())
        throw DatabaseError(tr("Die Datei kann nicht geschrieben werden: ") + GPSDateiName +
                                QStringLiteral(" (") + file.errorString() + u')',
                            QStringLiteral("EFCreateError"));
    // A track needs positions: samples without any leave the file without coordinates.
    return std::any_of(samples.begin(), samples.end(), GpsTrack::hasPosition);
}

// Shows the GPS track of the selected PELKIN measurement. The threshold comes from [PELKIN]
// ALARMGPSPPM in the INI file and defaults to 12. The KML file goes into the INI folder and is
// then handed to the desktop for viewing.
void TFrame_all::TntBitBtn3Click() {
    TfrmDatenModul& dm = m_main.dataModule();
    if (dm.Geraet->AktGeraeteTyp->DeviceType() != G::dtPELKIN)
        return;
    const int threshold =
        IniFile(dm.IniDateiFileName).readInteger(QStringLiteral("PELKIN"), QStringLiteral("ALARMGPSPPM"), 12);
    const int row = DBGrid1->currentSourceRow();
    const QVariant key =
        row >= 0 ? m_main.Daten()->record(row).value(QStringLiteral("IntIncNo")) : QVariant();
    // The memory tables are set up before they are emptied or loaded.
    dm.Readout.MakeMemoryTables();
    // With no current row (row -1) or a null key, the table is left empty. ErstelleKMLFile then
    // returns false, which shows "Keine GPS Daten".
    if (key.isNull())
        dm.Readout.Messdaten(0).emptyTable();
    else
        dm.Readout.LoadMessTable(dm, key.toLongLong());
    const QString path = QDir(dm.IniDateiPfad).filePath(GpsTrack::fileName());
    if (!ErstelleKMLFile(path, threshold))
        m_main.ui().showMessage(tr("Keine GPS Daten vorhanden."));
    else if (!m_main.ui().openWithDesktop(path))
        m_main.ui().showMessage(tr("Kein Programm zum Anzeigen von KML-Dateien gefunden. Die Strecke liegt in "
                                   "%1.")
                                    .arg(QDir::toNativeSeparators(path)));
}
