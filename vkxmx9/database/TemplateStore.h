#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

class TfrmDatenModul;

// Report and chart templates, stored per device key in table Reports. A template is a document of this
// program's own versioned JSON format (see vkxmx9/TEMPLATE-FORMAT.md). The templates of older databases (the
// former report engine's and chart library's streams) are kept untouched in the table and converted into an own
// document whenever they are opened; blobs in any other form are listed like any other template and reported
// as not supported when opened.
struct TemplateDocument {
    enum class Kind { Empty, Own, Foreign };
    enum class Type { Report, Chart };
    static constexpr int CurrentVersion = 1;

    Kind kind = Kind::Empty;
    Type type = Type::Report;
    int version = 0;
    QJsonObject body; // the whole document
    // Set for an older template converted on reading: what the conversion could not carry over (empty when it
    // carried everything).
    bool converted = false;
    QStringList notCarried;

    // Own documents of a newer version than this program knows count as foreign: they are kept, not read.
    static TemplateDocument fromBlob(const QByteArray& blob);
    static QByteArray toBlob(Type type, const QJsonObject& content);
    bool isOwn() const { return kind == Kind::Own; }
};

// One series of a chart template: a value field of one of the sample tables Messdaten0..4 over its DatumZeit.
struct ChartSeriesSpec {
    int table = 0;
    QString field = QStringLiteral("AD0");
    QString title;
    QString color;   // "#rrggbb"; empty: the chart's own colour order
    QString dataset; // when set: a named dataset of the measurement (x its Timestamp) instead of table
    QString kind = QStringLiteral("line"); // "line", "point" (points only) or "area" (filled down to zero)
};

// A chart template: its title, axis titles and series, in series order.
struct ChartTemplate {
    QString title;
    QString valueAxisTitle;
    QString timeAxisTitle;
    QList<ChartSeriesSpec> series;
    // Read from an older template: what its conversion could not carry over.
    QStringList notCarried;

    // Empty when the blob is not an own chart document.
    static std::optional<ChartTemplate> fromBlob(const QByteArray& blob);
    QByteArray toBlob() const;
    // The chart shown when no stored template is loaded: Messdaten0..4's AD0, one series each.
    static ChartTemplate designTime();
    // A shipped system chart's titles in the shown language (SystemTemplates::shownText).
    void translateSystemTexts();
};

// The templates of one device key and one kind (report templates: Type = key; chart templates: Type =
// key + "_CHART"). Names are looked up exactly (case-sensitive); database failures throw DatabaseError.
class TemplateStore {
public:
    enum class Kind { Report, Chart };

    TemplateStore(TfrmDatenModul& dataModule, QString deviceKey, Kind kind);

    QString type() const;
    Kind kind() const { return m_kind; }

    struct Row {
        QString text;
        QString info;
        QByteArray report;
    };

    // Template names in table order.
    QStringList names() const;
    std::optional<Row> find(const QString& name) const;

    // Why a name cannot be given to a new template. Names are compared without case: the server's key on
    // (Type, Text) does, and a name that differs only in case would look like the same template. Names that
    // the program locks as system templates are reserved: reports whose first three characters are "SYS"
    // as written, charts beginning with "SYS" in any case.
    enum class NameCheck { Ok, Empty, Exists, Reserved };
    NameCheck checkNewName(const QString& name) const;

    // A new template row; DatabaseError when the database refuses it.
    void add(const QString& name, const QByteArray& report, const QString& info = {});
    // A new row with the source's Info and template under newName; false when the source does not exist.
    bool copy(const QString& sourceName, const QString& newName);
    void setReport(const QString& name, const QByteArray& report);
    // Deletes the named template; false when there is none.
    bool remove(const QString& name);

    // Writes the stored template unchanged to fileName; false (with *error) when it cannot be written or
    // there is no such template.
    bool exportTo(const QString& name, const QString& fileName, QString* error = nullptr) const;
    // Reads fileName unchanged into a new template; false (with *error) when the file cannot be read.
    bool importFrom(const QString& fileName, const QString& name, QString* error = nullptr);

private:
    // Rows of this type with a handle that addresses each one (SQLite rowid; on the server, the unique
    // Type and Text).
    struct Stored {
        QVariant handle;
        QString type;
        Row row;
    };
    QList<Stored> rows(bool withBlob) const;
    std::optional<Stored> stored(const QString& name) const;
    QString whereHandle() const;
    void bindHandle(class QSqlQuery& q, const Stored& s) const;
    bool isMySql() const;

    TfrmDatenModul& m_dm;
    QString m_key;
    Kind m_kind;
};

namespace TemplateRules {

// Names whose first three characters are "SYS" (case-sensitive) are system templates: no edit entry unless
// the program runs as report editor.
bool isSystemName(const QString& name);
// A report name gets an edit entry when it is longer than 2 characters and not a system name (or the
// program runs as report editor).
bool offersEdit(const QString& name, bool reportEditor);
// Charts beginning with "SYS_" (case-sensitive) cannot be deleted.
bool chartDeletable(const QString& name);
// Charts beginning with "SYS" in any case cannot be edited in the chart window.
bool chartEditable(const QString& name);

// SET.INI keys: section DefaultPrint key "<device key>_<menu number>", section CHART key "<Type><menu
// number>".
QString defaultPrintKey(const QString& deviceKey, int menuNumber);
QString defaultChartKey(const QString& type, int menuNumber);
// The default report of a kind and menu number in SET.INI's DefaultPrint: the key of the menu number, else
// the key of the device key alone (which the shipped settings set to each family's system report, so that a
// new user's first print has one); "NOREPORT" when neither is there.
QString defaultReportName(const QString& iniFileName, const QString& deviceKey, int menuNumber);

// True when the first command-line argument is "REPORTEDITOR" (exact).
bool runsAsReportEditor();

} // namespace TemplateRules

// The entries of the device frame's print, chart and export menus, in menu order.
struct TemplateMenuEntries {
    QStringList print, copy, exportTo, edit, setDefault, remove; // report templates
    QStringList charts;                                          // every chart submenu and the chart popup
    QStringList exportSpecs;                                     // saved export specifications

    // names: the kind's report and chart templates in table order; folder: where the export specifications
    // ("<name>.EXP-<device key>") are saved.
    static TemplateMenuEntries build(const QStringList& reports, const QStringList& charts,
                                     const QString& exportFolder, const QString& deviceKey,
                                     bool reportEditor);
};

// Saved export specifications of a device key in a folder: the file names before ".EXP-<key>".
QStringList exportSpecifications(const QString& folder, const QString& deviceKey);

namespace SystemTemplates {

// A text of a shipped system template (written in German) in the shown language: the whole text is looked up
// in the translation context "SystemTemplates", field expressions in square brackets included, so that a
// translation may move them. Texts without words outside their expressions, and texts without a
// translation, stay as they are. A user's own templates are never translated.
QString shownText(const QString& text);

// One system template file name "<Type>#<Text>##<Info>.<ext>" taken apart: Type before the first "#", Text
// between it and the first "##" (upper-cased), Info between that and the first "." as an integer. A name
// whose number part is not an integer (a "." inside Type or Text cuts it short) throws DatabaseError.
struct FileName {
    QString type;
    QString text;
    int info = 0;
    static FileName parse(const QString& fileName);
};

// Imports the "*.FRIM" (report) and "*.FCIM" (chart) files of folder into Reports, each kind in one
// transaction: a template that is not stored yet (Type and Text compared without case) is added; a stored one
// is replaced only when the file's number is greater than its Info (empty or not a number counts as 0). A
// failing kind is rolled back and reported through the data module; the other kind still runs. Returns the
// number of kinds that failed.
int import(TfrmDatenModul& dataModule, const QString& folder);

// The start-up import: runs when force is true or the first command-line argument, upper-cased, is "IUD",
// from the program folder's "SysReports".
void CheckNewSystemReports(TfrmDatenModul& dataModule, bool force);

} // namespace SystemTemplates
