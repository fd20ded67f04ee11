// The DVX data module's report and chart templates, the standard report and the report datasets of a stored
// measurement.
#include "TFrmDVX_Datenmodul.h"

#include "AppFolders.h"
#include "DatabaseError.h"
#include "IniFile.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const QString SectionDefaultPrint = QStringLiteral("DefaultPrint");

} // namespace

QString TFrmDVX_Datenmodul::systemTemplateFolder(DvxTemplates::Kind kind) {
    return AppFolders::programFile(DvxTemplates::folderName(kind));
}

DvxTemplates::LoadResult TFrmDVX_Datenmodul::checkNewSystemTemplates(DvxTemplates::Kind kind,
                                                                     bool readAlways) {
    if (!readAlways && QCoreApplication::arguments().value(1).toUpper() != QLatin1String("IUD"))
        return {};
    try {
        const DvxTemplates::LoadResult result =
            DvxTemplates::loadSystemFiles(connection(), kind, systemTemplateFolder(kind));
        if (!result.skipped.isEmpty())
            showMessage(tr("Diese Vorlagen wurden wegen ihres Dateinamens nicht eingelesen:") +
                        QStringLiteral("\r\n") + result.skipped.join(QStringLiteral("\r\n")));
        return result;
    } catch (const DatabaseError& e) {
        // Reports name the failure by the module's text; charts by the same text in German.
        const QString text =
            kind == DvxTemplates::Kind::Report
                ? tr("Fehler beim Beschreiben der MX9-Tabelle. Änderungen wurden rückgängig gemacht!")
                : QStringLiteral(
                      "Fehler beim Beschreiben der MX9-Tabelle. Änderungen wurden rückgängig gemacht!");
        showMessage(text + QStringLiteral("\r\n") + e.message());
        return {};
    }
}

DvxTemplates::LoadResult TFrmDVX_Datenmodul::CheckNewSystemReports(bool readAlways) {
    return checkNewSystemTemplates(DvxTemplates::Kind::Report, readAlways);
}

DvxTemplates::LoadResult TFrmDVX_Datenmodul::CheckNewSystemCharts(bool readAlways) {
    return checkNewSystemTemplates(DvxTemplates::Kind::Chart, readAlways);
}

void TFrmDVX_Datenmodul::loadNewSystemTemplates(DvxTemplates::Kind kind) {
    if (!isOpen())
        return;
    QSqlQuery q(connection());
    const bool few = q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + DvxTemplates::tableName(kind)) &&
                     q.next() && q.value(0).toLongLong() < 5;
    checkNewSystemTemplates(kind, few);
}

void TFrmDVX_Datenmodul::LoadNewSystemReports() {
    loadNewSystemTemplates(DvxTemplates::Kind::Report);
}

void TFrmDVX_Datenmodul::LoadNewSystemCharts() {
    loadNewSystemTemplates(DvxTemplates::Kind::Chart);
}

QString TFrmDVX_Datenmodul::GetReportStandardID(int deviceType, int menuId) const {
    const IniFile ini(GetIniPath());
    if (!ini.sectionExists(SectionDefaultPrint))
        return {};
    return ini.readString(SectionDefaultPrint, DvxTemplates::standardReportKey(deviceType, menuId));
}

void TFrmDVX_Datenmodul::SetReportStandardID(int deviceType, int menuId, const QString& reportId) {
    IniFile(GetIniPath())
        .writeString(SectionDefaultPrint, DvxTemplates::standardReportKey(deviceType, menuId), reportId);
}

DvxStoredMeas TFrmDVX_Datenmodul::storedMeas(const QString& measId) const {
    QSqlQuery q(connection());
    q.prepare(QStringLiteral("SELECT Meas.ID, Meas.Device_Typ, Meas.Menu_ID, Meas.DeviceMenu, "
                             "(SELECT Data FROM Meas_Data WHERE Meas_Data.Meas_ID = Meas.ID) FROM Meas WHERE "
                             "Meas.ID = ?"));
    q.addBindValue(measId);
    if (!q.exec())
        throw DatabaseError(q.lastError().text().trimmed());
    if (!q.next())
        throw DatabaseError(tr("Messung %1 nicht gefunden.").arg(measId));
    return {q.value(0).toString(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toString(),
            q.value(4).toByteArray()};
}

void TFrmDVX_Datenmodul::LoadMessTableDVX(const QString& measId) {
    const DvxStoredMeas meas = storedMeas(measId);
    MeasDatasets.LoadMessTableDVX(MEAS_Import, meas.file, measListRow(measId));
}
