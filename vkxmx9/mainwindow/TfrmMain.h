#pragma once

#include "InstrumentFiles.h"
#include "TfrmDatenModul.h"
#include "VkxMX9Types.h"

#include <QDateTime>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QProgressBar;
class QSlider;
class QTimer;
class QToolBox;
class QToolButton;
class QVBoxLayout;
class DatabaseError;
class ReadoutRegistry;
class TFrmDVX_Datenmodul;
class PagedSqlModel;
class SqlGridModel;
class TFrmDVX_Datenmodul;
class MainOperationUi;
class TfrmDatenModul;
class UpdateChecker;
class WindowUi;
namespace ProgramUpdate {
struct UpdateOffer;
struct PreparedUpdate;
} // namespace ProgramUpdate

// The main window: the device bar on the left, the work area that holds one frame at a time, the status
// panel below it and the main menu.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // linkVersion reports the interface version of the link library (the library's own function by default).
    TfrmMain(TfrmDatenModul& dm, const ReadoutRegistry& readouts, WindowUi& ui, QStringList arguments,
             std::function<int()> linkVersion = {}, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Start-up steps, run once by the creator.
    void FormCreate();

    // Device-bar click with a device button (page 0 or a favourite).
    void JvOutlookBar1Pages0ButtonsClick(QToolButton* button);
    // Empties the work area.
    void ClearOldFrame();
    // No button of the device bar (device page and favourites) shows a family as chosen, as after a
    // closed frame whose family is no longer the current one.
    void releaseDeviceBar();
    // The device bar shows the family shown: after a click that could not change the frame (no database, the
    // server away, an error) the pressed button goes back to the family still shown, or none is pressed.
    void markShownFamily();
    // The DVX side (none: the device bar has no DVX button). Set before FormCreate, which connects the DVX
    // database beside the main one; the DVX button (fourth on the device page) shows the DVX page.
    void setDvxDataModule(TFrmDVX_Datenmodul* dvx);
    TFrmDVX_Datenmodul* dvxDataModule() const { return m_dvx; }
    void ZeigeDVXGeraete();
    // True while the work area holds the DVX page.
    bool IstDVXSeiteAktiv() const;
    // Makes a device type current: its filter on the measurement list, display labels of the fields.
    void SetzeGeraetetyp(const TVkxDeviceType& typ);
    // Display labels of a table's fields from the Design rows ("Daten", "Dokumente" or "Adressen").
    void LadeFeldbeschriftungen(const QString& tabelle);
    // Conditions of the list's filter bar, added to the type filter (empty: the type filter alone).
    void setColumnFilter(const QString& conditions, const QVariantList& values = {});
    // Sorts the measurement list by a field, then makes the current type current again.
    void SetzeIndexDaten(const QString& fieldName);
    // The address view (button "Adressen" of the second page).
    void ZeigeAdressen();
    // The raw table editor (Shift + double click on the status panel).
    void EditiereDaten();
    // Runs the work of a slot or callback; a failure is shown (class name and message) instead of leaving
    // through the event loop.
    void guarded(const std::function<void()>& action) const;
    // The same for an action that only reads: when the server connection was lost, it is made again once and
    // the action repeated.
    void guardedRead(const std::function<void()>& action) const;
    // Says a failed database operation: a server that cannot be reached (or whose connection broke off) in
    // words the user can act on with the technical text behind details, any other failure by class name and
    // message. Returns the state of the server connection.
    TfrmDatenModul::ServerState reportDatabaseError(const DatabaseError& e) const;
    // Thrown by a step of an action that has said that the server cannot be reached: the action ends there,
    // without a second message or a second wait for the server.
    struct ServerAwaySaid {};
    // Before an action that builds views of several tables: false, said once, when the database cannot be
    // worked with (no connection since start-up, or a server that cannot be reached even after connecting
    // again).
    bool databaseReachable() const;

    // Favourites: rebuilds the favourites page from a list of captions; LadeFavoriten reads the favourites
    // file.
    void LadeFavoritenliste(const QStringList& captions);
    void LadeFavoriten();
    // The favourites dialog: edits the list, rebuilds the page and writes the file.
    void FavoritenBearbeiten();

    // Instrument files: reads one and starts the read-out window its serial number and software version pick.
    // The window reads the file's images; it never asks a device.
    void HandyFileEinlesen(const QString& fileName);
    // "Extras" > "Datenimport" > "Handydatei einlesen": empties the work area, then asks for a file.
    void Handydateieinlesen1Click();
    // Files dropped on the window: exactly one file whose name ends in "KAVT" (any case) is read.
    void dropFiles(const QList<QUrl>& urls);
    // Files the desktop hands over when the user opens one with the program (the start's arguments): the
    // first existing file that is an instrument file (".kavt"), an exchange file (".MXE") or a backup
    // (".zdvx") is read, imported or restored as through its menu entry; other arguments are left alone.
    void OeffneDateiArgumente(const QStringList& arguments);
    // The last instrument file read, and whether the window started for it is open.
    TKAVTFile HandyFile;
    bool DatenVomHandy_KAVT = false;
    QAction* Handydateieinlesen1;

    void PruefeLinkVersion();
    void PruefeDebugParameter();
    void ErstelleSprachmenue();
    void ChangeLanguage(int languageNumber);
    void LeseProgrammeinstellungen();

    // Database files, data exchange, backup and restore.
    // Connects the main connection to an SQLite file (brought to the current schema) and shows its name;
    // DatabaseError on failure, the connection then closed.
    void VerbindeDatenbank(const QString& path);
    // Connects the DVX connection to a file, created with its column titles when missing; DatabaseError on
    // failure.
    void VerbindeDVXDatenbank(const QString& path);
    // The measurement list and documents on the main connection again.
    void OeffneTabellen();
    // SET.INI [DATABASE_V3]: the main (DATABASE_LOCAL) or DVX (DATABASE_LOCAL_DVX) path, then CS_CONNECTION.
    void SchreibeDatenbankPfad(const QString& path, bool clientServer);
    void SchreibeDatenbankPfadDVX(const QString& path, bool clientServer);
    // "Datenbestand anlegen / öffnen": opens the chosen main database with its DVX twin, or creates the pair.
    void neuenDatenbestandanlegen1Click();
    void OeffneDatenbestand(const QString& path);
    void ErstelleDatenbestand(const QString& path);
    // "Datenbank komprimieren": VACUUM on the main database; its tables are opened again on every path.
    void Datenbankkomprimieren1Click();
    // Exchange entries, dispatched to the DVX data module when the DVX page is shown.
    void Datenaustauschdateierstellen(bool byMail);
    void Datenaustauschdateieinlesen1Click();
    // Imports an exchange file of the kind of the import dialog's filter entry (1 for the first; 0: by the
    // file's extension).
    void ImportiereAustauschdatei(const QString& fileName, int filterEntry);
    void Listeexportieren1Click();
    void Adressimport1Click();
    // Backup of both database files into one archive, and restore from it or from older backups.
    void Datensicherung1Click();
    bool ErstelleDatensicherung();
    void BackupProgress(qint64 total, qint64 value);
    void Wiederherstellung1Click();
    bool StelleDatensicherungWiederHer();
    bool StelleZipSicherungWiederHer(const QString& fileName);
    // "<settings folder>/Backup".
    QString backupFolder() const;
    // The local time the proposed backup name is made from (now by default).
    std::function<QDateTime()> now;
    QAction* neuenDatenbestandanlegen1;
    QAction* Datenbankkomprimieren1;
    QAction* Datensicherung1;
    QAction* Wiederherstellung1;
    QAction* Listeexportieren1;
    QAction* Adressimport1;
    QAction* Datenaustauschdateieistellen1;
    QAction* DatenaustauschdateiperMailversenden1;
    QAction* Datenaustauschdateieinlesen1;

    TfrmDatenModul& dataModule() const { return m_dm; }
    const ReadoutRegistry& readouts() const { return m_readouts; }
    WindowUi& ui() const { return m_ui; }
    // The measurement list (table Data) filtered to the current device type.
    PagedSqlModel* Daten() const { return m_daten; }
    // Documents of the measurements (table Documents).
    SqlGridModel* Dokumente() const { return m_dokumente; }
    // The frame in the work area (device frame or address view), or nullptr.
    QWidget* currentFrame() const;
    // Device buttons of the device page in their order, and of the favourites page.
    const QList<QToolButton*>& deviceButtons() const { return m_deviceButtons; }
    QList<QToolButton*> favouriteButtons() const;
    // Device button of a family, or nullptr.
    QToolButton* buttonOf(TVkxDeviceType_general family) const;

    // The device frame's user-fields button sets PfuschVariante to 1 and starts Pfusch_Timer; the tick
    // replaces the frame by the user-defined-fields editor for the current kind, and the frame built again
    // afterwards (fFlagBenutzerdefiniertesFeld) opens on its page of user-defined fields.
    void Pfusch_TimerTimer();
    int PfuschVariante = 0;
    bool fFlagBenutzerdefiniertesFeld = false;
    QTimer* Pfusch_Timer;

    // Settings read at start.
    bool shownews = true;
    bool CheckLanInternetUpdate = true;

    // Updates, help and news.
    // The network update: with MX9NWU.INI beside the program its entry is shown and, when its folder offers a
    // newer update and the start-up switch is on, the user is asked whether to install it.
    void PruefeNetzwerkupdate();
    // 2000 ms after the network update was asked for: the update program of the network folder is copied into
    // the user's own folder and started there, and the window closes. A program that is missing, no regular
    // executable file, or open to changes by others (the file or its folder) is refused with the reason, and
    // the program goes on.
    void NWUTimerTimer();
    // The online check's answer: a newer version is offered, and its https address opened in the browser on
    // Yes.
    void UpdateChecker1NewUpdateAvailable(const ProgramUpdate::UpdateOffer& offer);
    // The update checker asked at the first showing (when no network update folder is usable and the switch
    // is on); none: no online check.
    void setUpdateChecker(UpdateChecker* checker);
    void Hilfe2Click();
    void Onlinehilfe1Click(bool shiftHeld);
    void News1Click();
    void Info1Click();
    // Program settings dialog, then the work area is emptied.
    void FClick();
    // Company data of the current device type.
    void Firmendaten1Click();
    // "Entwurf" > "Tabellen": the user-defined-columns dialog without restrictions (every table and device).
    void RestTables1Click();
    // Opens an address in the desktop's browser (QDesktopServices by default); only https addresses reach it.
    std::function<bool(const QUrl&)> openUrl;
    // Starts a program without arguments, through no shell (detached by default).
    std::function<bool(const QString&)> startProgram;
    // Folder of MX9NWU.INI, the help file and the remote-help programs (the program's own folder by default).
    QString ProgramFolder;
    QString NetzwerkUpdateVerzeichnis;
    QTimer* NWUTimer;
    QAction* F;
    QAction* Firmendaten1;
    QAction* RestTables1;
    QAction* Hilfe2;
    QAction* Onlinehilfe1;
    QAction* Netzwerkupdate1;
    QAction* News1;
    QAction* Info1;

    QToolBox* JvOutlookBar1;
    QWidget* Panel2;
    QWidget* Panel1;
    QLabel* Label2;
    QLabel* LbLinkVers;
    QProgressBar* ProgressBar1;
    QSlider* TrackBar1;
    QMenu* Sprache1;
    QAction* Beenden1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildLayout();
    void connectDvxDatabase();
    void buildMenu();
    void retranslate();
    void openTables();
    void postPendingEdits();
    void updateTrackBar();
    void scrollDeviceBar(int position);
    QToolButton* addBarButton(QWidget* page, const QString& caption, int tag, bool toggle);
    void showException(const QString& className, const QString& message) const;
    void sayDatabaseError(const DatabaseError& e, TfrmDatenModul::ServerState state) const;

    TfrmDatenModul& m_dm;
    const ReadoutRegistry& m_readouts;
    WindowUi& m_ui;
    QStringList m_arguments;
    std::function<int()> m_linkVersion;
    PagedSqlModel* m_daten = nullptr;
    QString m_columnFilter;
    QVariantList m_columnFilterValues;
    SqlGridModel* m_dokumente = nullptr;
    QList<QToolButton*> m_deviceButtons;
    QWidget* m_devicePage = nullptr;
    QWidget* m_masterPage = nullptr;
    QWidget* m_favouritesPage = nullptr;
    QToolButton* m_addressButton = nullptr;
    QToolButton* m_dvxButton = nullptr;
    TFrmDVX_Datenmodul* m_dvx = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_extrasMenu = nullptr;
    QMenu* m_importMenu = nullptr;
    QMenu* m_exportMenu = nullptr;
    std::unique_ptr<MainOperationUi> m_opUi;
    QPointer<QWidget> m_instrumentWindow;
    QMenu* m_barMenu = nullptr;
    QAction* m_editFavourites = nullptr;
    QActionGroup* m_languageGroup = nullptr;
    QMenu* m_settingsMenu = nullptr;
    QMenu* m_designMenu = nullptr;
    QMenu* m_helpMenu = nullptr;
    QPointer<UpdateChecker> m_updateChecker;
    bool m_shownOnce = false;

    void buildDatabaseMenus();
    void releaseTables();
    void retranslateDatabaseMenus();
    void updateDatabaseMenus();
    void reconnectPrevious(const QString& mainPath, bool clientServer, const QString& dvxPath);
    void reopenAfterBackup();
    void buildHelpMenus();
    void retranslateHelpMenus();
    void startOnlineCheck();
    bool openBrowserAddress(const QUrl& url);
    QString updateRefusalText(const ProgramUpdate::PreparedUpdate& prepared) const;
};
