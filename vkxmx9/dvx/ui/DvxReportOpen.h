#pragma once

#include "ReportData.h"
#include "ReportLayout.h"
#include "TFrmDVX_Datenmodul.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>

// A DVX report opened for one stored measurement: the chosen template with the measurement's datasets, the
// signature put into its picture object "Signature", and an empty substitute for every dataset the template
// names but the measurement lacks ("ReportInvalide" is then true).
struct DvxOpenedReport {
    QString id;   // the report row shown; empty when the menu has no report
    QString name; // its Text
    bool isStandard = false;
    bool invalid = false;
    QString error; // set when the template could not be opened
    std::shared_ptr<ReportTemplate> report;
    std::shared_ptr<ReportData> data;
};

// Opens a report of the measurement's type and menu: the standard report when standardReport is set and one
// is chosen for them, else the row currentId names, else the first. The data module's MeasDatasets must hold
// the measurement's datasets (LoadMessTableDVX); substitutes are added to them. Database failures throw.
DvxOpenedReport OpenFrxReport(TFrmDVX_Datenmodul& dm, const DvxStoredMeas& meas, const QList<QImage>& images,
                              bool standardReport, const QString& currentId = {});
