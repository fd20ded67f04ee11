/*
 * Picks one report row for a measurement's device type and menu, decodes its template and pairs it
 * with a copy of the measurement's report data. The choice falls from the standard id (only when
 * asked for) to currentId and then to the first row. An empty table gives an empty result, an
 * empty blob gives only id and name, and a template that fails to decode gives the error text
 * instead of a report.
 */
#include "DvxReportOpen.h"

#include <QCoreApplication>

DvxOpenedReport OpenFrxReport(TFrmDVX_Datenmodul& dm, const DvxStoredMeas& meas, const QList<QImage>& images,
                              bool standardReport, const QString& currentId) {
    DvxOpenedReport out;
    const DvxTemplates::Table reports(dm.connection(), DvxTemplates::Kind::Report, meas.deviceType,
                                      meas.menuId);
    const QString standardId = dm.GetReportStandardID(meas.deviceType, meas.menuId);
    std::optional<DvxTemplates::Row> row;
    if (standardReport && !standardId.isEmpty())
        row = reports.findId(standardId);
    if (!row && !currentId.isEmpty())
        row = reports.findId(currentId);
    if (!row) {
        const QList<DvxTemplates::Row> all = reports.rows();
        if (!all.isEmpty())
            row = all.first();
    }
    if (!row)
        return out;
    out.id = row->id;
    out.name = row->text;
    // True whenever the chosen row is the standard one, even when it was reached through currentId
    // or the first-row fallback.
    out.isStandard = !standardId.isEmpty() && row->id == standardId;
    if (row->blob.isEmpty())
        return out;
    QString why;
    std::optional<ReportTemplate> report = ReportTemplate::fromBlob(row->blob, &why);
    if (!report) {
        out.error =
            QCoreApplication::translate("TFrmDVX_Datenmodul", "Fehler beim Laden des Berichtes: ") + why;
        return out;
    }
    if (DvxTemplates::isSystemName(row->text))
        report->translateSystemTexts();
    auto data = std::make_shared<ReportData>(dm.MeasDatasets.reportData());
    // Starts false and becomes true below as soon as one named dataset is missing.
    data->setVariable(QStringLiteral("ReportInvalide"), false);
    if (ReportTemplate::Object* signature = report->findObject(QStringLiteral("Signature"));
        signature && signature->kind == ReportTemplate::Object::Kind::Image) {
        // The signature object is hidden unless the first image exists and is not null. Any
        // further images are not used.
        signature->visible = false;
        if (!images.isEmpty() && !images.first().isNull()) {
            signature->picture = images.first();
            signature->visible = true;
        }
    }
    for (const QString& name : report->datasetNames()) {
        if (data->hasDataset(name))
            continue;
        std::shared_ptr<MemTable> empty = dm.MeasDatasets.CreateEmptyMeasDataset(name);
        // The substitute is registered in MeasDatasets as well, so it stays there after this call.
        // It uses the same "frx"-prefixed name that the report data gets.
        dm.MeasDatasets.addSubstitute(QStringLiteral("frx") + name, name, empty);
        data->addTable(name, empty, QStringLiteral("frx") + name);
        data->setVariable(QStringLiteral("ReportInvalide"), true);
        out.invalid = true;
    }
    // The decoded template is moved into shared ownership, so the result can be copied without
    // copying the template.
    out.report = std::make_shared<ReportTemplate>(std::move(*report));
    out.data = std::move(data);
    return out;
}
