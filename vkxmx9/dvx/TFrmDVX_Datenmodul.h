#pragma once

#include "DvxReports.h"
#include "OperationUi.h"
#include "TVKX_DVX_Com.h"
#include "TVKX_DVX_Config_Wrapper.h"
#include "TVKX_DVX_Link.h"
#include "TVKX_DVX_MEAS_Import.h"

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class MemTable;
class QSqlQueryModel;
class TMAPIMail;

// What the DVX data module asks of the program's windows beyond messages, questions and progress: the file
// dialogs of the exchange files. The defaults answer as a cancelled dialog.
class DvxDataUi : public OperationUi {
public:
    // The file chosen in a save dialog with this title, filter and default suffix; empty when cancelled.
    virtual QString saveFileName(const QString& /*caption*/, const QString& /*filter*/,
                                 const QString& /*defaultSuffix*/) {
        return {};
    }
    // The file chosen in an open dialog; empty when cancelled.
    virtual QString openFileName(const QString& /*caption*/, const QString& /*filter*/) { return {}; }
    // A confirmation with Yes, No and Cancel; true for Yes only.
    virtual bool askYesNoCancel(const QString& text) { return askYesNo(text); }
};

// The DVX data module: the DVX database (an SQLite file beside the main database, "MX9.DVX" beside
// "MX9.s3db"), created, opened and brought step by step to the current schema; the measurement list of the
// current DVX device type; the column titles of the DVX grids; the one measurement-file reader; storing read
// measurements, deleting them and moving them through exchange files (".MXEN"). Widget-free: messages,
// questions and file dialogs go through a DvxDataUi. One object lives from program start to its end.
class TFrmDVX_Datenmodul : public QObject {
    Q_OBJECT
public:
    explicit TFrmDVX_Datenmodul(DvxDataUi* ui = nullptr, QObject* parent = nullptr);
    ~TFrmDVX_Datenmodul() override;

    DvxDataUi* ui() const { return m_ui; }
    void setUi(DvxDataUi* ui) { m_ui = ui; }

    // Paths and settings.
    // The settings folder "<public documents>/ValmorGmbH/MX9_Version3", created when missing.
    QString GetPublicDirPath() const;
    // The settings folder with a closing "/"; nothing is created.
    QString GetIniDir() const;
    // SET.INI in the settings folder.
    QString GetIniPath() const;
    // SET.INI [DATABASE_V3] DATABASE_LOCAL_DVX; without it the file the module holds now.
    QString GetDatabasePath() const;
    // SET.INI [Link] current: the CPU number of the chosen link adapter; 0 when none is chosen.
    std::uint64_t GetLinkIDFromIni() const;
    // The folder of the grid layout files ("Grids" in the settings folder).
    const QString& IniGridPath() const { return m_iniGridPath; }
    // "<IniGridPath>/<CurrentDeviceType>.grid".
    QString GetIniGridPath() const;
    // The DVX database beside a main database file: its name with the final extension replaced by ".DVX".
    static QString DvxDatabasePathFor(const QString& mainDatabaseFile);
    // The folder of the column-title files ("DVXCDT" in the program folder).
    static QString captionFolder();

    // The language of the texts and of the measurement reader (1 Deutsch .. 10 Österreich).
    void SetProgrammlanguage(int SprachNr);
    int programLanguage() const { return m_language; }

    // Database.
    // Start-up with the path computed from the main database: closes the database and takes the path. The
    // file is made by OpenDBConnection when it is the one used (no other file named in SET.INI) and missing.
    void SetDatabaseFile(const QString& path);
    const QString& DatabaseName() const { return m_databaseName; }
    // Creates a new DVX database at DatabaseName() (schema at version 1.3) in one transaction; a file that
    // could not be completed is removed. DatabaseError on failure.
    void CreateDatabase();
    // Language from SET.INI, then the database of GetDatabasePath() (created with its column titles when
    // missing or empty), brought to the current schema, with the measurement list refreshed. DatabaseError on
    // failure; the database is then closed.
    void OpenDBConnection();
    // Opens this DVX database file instead of the one SET.INI names: created with its column titles when
    // missing or empty, brought to the current schema. DatabaseError on failure; the database is then closed.
    void OpenDatabaseFile(const QString& path);
    void CloseDBConnection();
    // Opens a DVX database file under a connection name of the caller's (a worker thread's own connection to
    // the module's file). DatabaseError when it cannot be opened; the name is then free again.
    static QSqlDatabase openDatabaseFile(const QString& path, const QString& connectionName);
    bool isOpen() const;
    // Brings the open database step by step to version 1.3, each step with its version row in one
    // transaction. 2 when a step ran (the connection is then opened again by OpenDBConnection), else 1.
    // DatabaseError on failure, with the database at the last step that succeeded.
    int UpdateSchema();
    // Version row of the open database as (major, minor).
    std::pair<int, int> schemaVersion() const;
    QSqlDatabase connection() const;

    // Column titles.
    // Adds a Design row "<file name without .CDT>_FIELDS" for every *.CDT file of captionFolder() that has
    // none yet (rows already there keep the user's captions). True when at least one file was found.
    bool LoadTableFieldTitles();
    // Design row name of a grid of the current device type: "100_FIELDS", "100Devices_FIELDS".
    QString displayLabelRow(const QString& gridName) const;
    // Caption of each field of the list that the grid's row names with a non-empty caption.
    QHash<QString, QString> DisplayLabels(const QStringList& fields, const QString& gridName) const;
    void ApplyDisplaylabels(MemTable& table, const QString& gridName) const;
    void ApplyDisplaylabels(QSqlQueryModel& model, const QString& gridName) const;

    // Devices.
    // Appends a device row unless one with this serial exists.
    void AddDevice(const QString& deviceName, const QString& serial, const QString& btMac, int deviceTyp);
    // Adds the menu's name row, or renames it (an empty name leaves it as it is).
    void AddOrRenameDeviceMenu(int id, const QString& name);
    // Adds the name of a result of a menu, or renames it when it differs.
    void AddOrRenameMeasResult(int resultId, const QString& name, int menuId);
    // The same on a connection of the caller's.
    static void AddDevice(const QSqlDatabase& db, const QString& deviceName, const QString& serial,
                          const QString& btMac, int deviceTyp);
    static void AddOrRenameDeviceMenu(const QSqlDatabase& db, int id, const QString& name);
    static void AddOrRenameMeasResult(const QSqlDatabase& db, int resultId, const QString& name, int menuId);
    // "Lentaro quenda3" for 100, "KLV3" for 110, else empty.
    static QString GetDeviceName(int deviceType);
    // Shows the measurements of this type only; the short model name follows the type.
    void SetCurrentDeviceType(int value);
    int CurrentDeviceType() const { return m_currentDeviceType; }
    const QString& CurrentDeviceName() const { return m_currentDeviceName; }

    // Measurement list of the current device type (all measurements before a type was set).
    QSqlQueryModel* UQMeas() const { return m_uqMeas.get(); }
    // Runs the list again and applies its column titles.
    void RefreshMeasList();
    // The texts of the list's filter bar by column name; the list (and so the exchange export of the list)
    // keeps only the rows that pass every one, and the filters stay until they are changed. A text keeps the
    // values that begin with it; on a date or time column "from--to" keeps the values between both bounds
    // (dates as dd.MM.yyyy or yyyy-MM-dd, times as HH:mm[:ss]), both included. Unknown columns are passed
    // over.
    void SetMeasListFilters(const QHash<QString, QString>& filters);
    const QHash<QString, QString>& MeasListFilters() const { return m_measListFilters; }
    // IDs of the list's measurements in list order.
    QStringList measListIds() const;
    // The results of one measurement (result names of its menu), with the list's columns.
    QSqlQuery measResults(const QString& measId, int menuId) const;

    // The link adapter with the infrared and the Bluetooth device connection (all owned by the module,
    // without log, silent mode off) and the configuration of the connected device.
    TVKX_DVX_Link* const VKX_Link;
    TVKX_DVX_COM* const VKX_COM_IR;
    TVKX_DVX_COM* const VKX_COM_BT;
    TVKX_DVX_Config_Wrapper* const VKX_DVX_Config;
    // The parametrisation file of the connected device (set once it was fetched).
    QString ParamFile;
    // A download of the parametrisation file failed (and was reported) on this visit of the DVX page: later
    // connects use the copy there is and do not try, and report, again.
    bool ParamDownloadFailed = false;

    // Opens the link adapter chosen in SET.INI ([Link] current; 0: the first one listed) unless one is open.
    // False, after a warning, when no adapter is listed or the chosen one could not be opened.
    bool ConnectLink();
    // Reads the connected device's option and configuration files into the configuration, for the given user
    // tag. False without a connected device or when a file cannot be read or the configuration not built.
    bool OpenConfig(const QString& allowedUser);
    // Writes the configuration to the connected device. False when there is none or writing fails.
    bool SaveConfig();

    // German texts of the text ids that the parametrisation file gives its options and configuration entries
    // (the settings frames show them); ConfigText gives the text in the program's language, empty for an id
    // without text.
    QHash<QString, QString> ConfigTexts;
    QString ConfigText(const QString& textId) const;
    // What the settings show for a text id: its text, else a readable form of the id itself ("alarm_limit"
    // becomes "Alarm limit"), as the enumerations show their constant names when they have no text.
    QString ConfigDisplayText(const QString& textId) const;

    // The one measurement-file reader.
    TVKX_DVX_MEAS_Import MEAS_Import;

    // Storing and deleting.
    // Stores every read-out row whose Save is true, with its file row and result rows; each measurement is
    // stored whole or not at all. A stored row leaves the in-memory Meas table (its file and result rows
    // stay). A failure stops at the failing row, which stays; rows stored before it stay stored;
    // DatabaseError.
    void SaveMeasAtDB(MemTable& dataSetMeas, MemTable& dataSetMeasData, MemTable& resultData);
    // Deletes a stored measurement with its results and file in one transaction; device, menu and result-name
    // rows stay. DatabaseError on failure (nothing deleted).
    void DeleteMeasData(const QString& measId);

    // Exchange files.
    // Asks for the file (by mail: the settings folder's "MX9_Maildata.MXEN", replaced without a question) and
    // writes the measurements of the list into it; by mail hands it to the mail program. True when the file
    // was written (and, by mail, handed over).
    bool ExportMeas(const QString& exportCaption, bool ByMail, TMAPIMail* mail = nullptr);
    // Writes the list's measurements with their files, results, devices, menus and result names into a new
    // exchange file; an existing file is replaced only when the new one is complete. False (reported) on
    // failure.
    bool writeExchangeFile(const QString& fileName);
    // Asks for an exchange file and reads it in. clearWorkArea runs once a file was chosen and before
    // anything is imported: the program's work area (the DVX page, with a read-out it may run, which is
    // stopped and awaited) goes first.
    bool ImportMeas(const QString& impCaption, const std::function<void()>& clearWorkArea = {});
    // Copies the rows of the exchange file that the database lacks (by ID), all tables in one transaction,
    // then fills the menu names of the measurements. False (reported, nothing changed) on failure.
    bool importExchangeFile(const QString& fileName);
    // The mail copy of an exchange file.
    QString mailFileName() const;
    // Filter texts of the save and open dialogs.
    static QString exportFilter();
    static QString importFilter();

    // A new key: a GUID in text form with braces, upper-case hexadecimal (38 characters).
    static QString newGuid();

    // Report and chart templates.
    // Start-up: loads the system templates of the program folder when the database is open and its table
    // holds fewer than 5 templates (or the program runs with "IUD").
    void LoadNewSystemReports();
    void LoadNewSystemCharts();
    // Loads the system templates when readAlways is set or the first command-line argument, upper-cased, is
    // "IUD". Files with a bad name are skipped and named in a message; a database failure rolls the load back
    // and is reported. Returns what was loaded (nothing when the load did not run or failed).
    DvxTemplates::LoadResult CheckNewSystemReports(bool readAlways);
    DvxTemplates::LoadResult CheckNewSystemCharts(bool readAlways);
    // The folder of a kind's system template files below the program folder.
    static QString systemTemplateFolder(DvxTemplates::Kind kind);
    // SET.INI [DefaultPrint] "<type>_<menu>": the ID of the standard report (empty when none is set).
    QString GetReportStandardID(int deviceType, int menuId) const;
    void SetReportStandardID(int deviceType, int menuId, const QString& reportId);

    // A stored measurement with its file; DatabaseError when there is none.
    DvxStoredMeas storedMeas(const QString& measId) const;
    // The measurement's row of the measurement list as a one-row table.
    std::shared_ptr<MemTable> measListRow(const QString& measId) const;
    // The report datasets of the measurement shown last (see DvxReportDatasets).
    DvxReportDatasets MeasDatasets;
    // Builds MeasDatasets from a stored measurement's file and list row; decoding failures throw.
    void LoadMessTableDVX(const QString& measId);
    void ClearMeasDatasets() { MeasDatasets.ClearMeasDatasets(); }

private:
    void showMessage(const QString& text) const;
    // Says that the DVX database file is damaged, with the way out.
    void reportDamage(const QString& problem);
    // SQLite met damage somewhere: the open DVX database is checked and, when damaged, made read-only and
    // reported.
    void onDamageReported();
    DvxTemplates::LoadResult checkNewSystemTemplates(DvxTemplates::Kind kind, bool readAlways);
    void loadNewSystemTemplates(DvxTemplates::Kind kind);
    void openConnection();
    void createDatabaseFile(const QString& path);
    void runStep(const QStringList& statements, int major, int minor);

    DvxDataUi* m_ui = nullptr;
    QString m_connectionName;
    QString m_databaseName;
    QString m_iniGridPath;
    int m_language = 1;
    int m_currentDeviceType = 0;
    bool m_filterOn = false;
    bool m_damaged = false;
    QHash<QString, QString> m_measListFilters;
    QString m_currentDeviceName;
    std::unique_ptr<QSqlQueryModel> m_uqMeas;
};
