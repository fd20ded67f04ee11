#pragma once

#include "MemTable.h"
#include "ReportData.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class TVKX_DVX_MEAS;
class TVKX_DVX_MEAS_Import;

// Report and chart templates of the DVX measurements: rows of DVX_Reports and DVX_Charts per device type and
// measuring menu, the system templates shipped as files below the program folder, and the report datasets
// of one stored measurement.
namespace DvxTemplates {

enum class Kind { Report, Chart };

QString tableName(Kind kind);  // "DVX_Reports", "DVX_Charts"
QString blobField(Kind kind);  // "Report", "Chart"
QString folderName(Kind kind); // "SysReportsDVX", "SysChartsDVX" (below the program folder)
QString extension(Kind kind);  // "FRM", "TEE"

// Names beginning with "SYS_" belong to system templates: they are neither overwritten nor deleted.
bool isSystemName(const QString& name);

// A system template file name "<type>#<name>##<version>###<menu>.<ext>" taken apart: the name upper-cased,
// the three numbers decimal. Empty (with *error) when the name does not have this form.
struct FileName {
    int deviceType = 0;
    QString name;
    int version = 0;
    int menuId = 0;
    static std::optional<FileName> parse(const QString& fileName, QString* error = nullptr);
};

struct Row {
    QString id;
    int deviceType = 0;
    QString text;
    int menuId = 0;
    int info = 0;
    QByteArray blob;
};

// The templates of one kind made for one device type and measuring menu, in table order. Names are found
// without regard to case. Database failures throw DatabaseError.
class Table {
public:
    Table(QSqlDatabase db, Kind kind, int deviceType, int menuId);

    Kind kind() const { return m_kind; }
    QList<Row> rows() const;
    QStringList names() const;
    std::optional<Row> find(const QString& text) const;
    std::optional<Row> findId(const QString& id) const;
    // A new row (ID a new GUID, Info 1); returns its ID.
    QString add(const QByteArray& blob, const QString& name);
    // Replaces the template of the row with this ID; false when there is none.
    bool replace(const QString& id, const QByteArray& blob);
    bool remove(const QString& id);

private:
    QList<Row> select(const QString& where, const QVariant& value) const;

    QSqlDatabase m_db;
    Kind m_kind;
    int m_deviceType;
    int m_menuId;
};

// What a load of system template files did.
struct LoadResult {
    int added = 0;
    int replaced = 0;
    QStringList skipped; // files whose name does not parse, each with the reason
};

// Loads the "*.<ext>" files of folder into the kind's table in one transaction: a file without a row of its
// type, name (without case) and menu is added, a row with a smaller Info gets the file's template and
// version; an equal or newer row stays. A file whose name does not parse is skipped. A database failure
// rolls the whole load back and throws DatabaseError.
LoadResult loadSystemFiles(QSqlDatabase db, Kind kind, const QString& folder);

// SET.INI key of the standard report of a device type and menu: "<type>_<menu>".
QString standardReportKey(int deviceType, int menuId);

} // namespace DvxTemplates

// One stored DVX measurement: its list row's key values and its measurement file.
struct DvxStoredMeas {
    QString id;
    int deviceType = 0;
    int menuId = 0;
    QString deviceMenu;
    QByteArray file;
};

// The report datasets of one stored measurement, all tables shared with the report data they build.
class DvxReportDatasets {
public:
    struct Dataset {
        QString name;     // component name, e.g. "frx_tbl_DVX_Header"
        QString userName; // what templates name, e.g. "Header"
        std::shared_ptr<MemTable> table;
    };

    // Decodes the measurement file completely and builds the datasets "Header", one per channel table (named
    // like the table), "Resultdata<n>", "Eventdata<n>" and "DVXMeasTexte"; messungen, when given, becomes
    // "Messungen" (the measurement's list row). Decoding failures throw; nothing is kept then.
    void LoadMessTableDVX(TVKX_DVX_MEAS_Import& reader, const QByteArray& file,
                          std::shared_ptr<MemTable> messungen = {});
    void ClearMeasDatasets();

    const QList<Dataset>& datasets() const { return m_datasets; }
    const Dataset* find(const QString& userName) const;
    // An empty table named name with the channel-data fields of the measurement's first phase (the fixed
    // channel-data fields when it has none); kept until ClearMeasDatasets.
    std::shared_ptr<MemTable> CreateEmptyMeasDataset(const QString& name);
    // Registers a substitute dataset (made by CreateEmptyMeasDataset).
    void addSubstitute(const QString& name, const QString& userName, std::shared_ptr<MemTable> table);

    // The datasets as report data, with the script unit that offers LookupFieldValue.
    ReportData reportData() const;
    const TVKX_DVX_MEAS* meas() const { return m_meas.get(); }

private:
    std::shared_ptr<TVKX_DVX_MEAS> m_meas;
    QList<Dataset> m_datasets;
};

namespace DvxReportScript {

// The value of resultField in the first row of dataset whose searchField equals searchValue (compared as
// texts); "UNBEKANNT" when no row matches or there is no such dataset or field.
QString LookupFieldValue(const ReportData& data, const QString& dataset, const QString& searchField,
                         const QString& searchValue, const QString& resultField);

// The script unit of the DVX reports: LookupFieldValue (name without case, four arguments).
std::optional<QVariant> call(const ReportData& data, const QString& name, const QList<QVariant>& args);

} // namespace DvxReportScript

// Points of a channel-data table's value field over its Timestamp: x = milliseconds since the epoch (UTC).
QList<QPointF> dvxChannelPoints(const MemTable& table, const QString& field);
