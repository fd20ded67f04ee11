// The main window's database files, data exchange, backup and restore.
#include "AddressImportDialog.h"
#include "AppFolders.h"
#include "BackupArchive.h"
#include "DataGrid.h"
#include "DatabaseError.h"
#include "DatabaseFiles.h"
#include "DatabaseHealth.h"
#include "DeviceTexts.h"
#include "ExchangeFiles.h"
#include "ExportWizard.h"
#include "FrameRules.h"
#include "IniFile.h"
#include "MainOperationUi.h"
#include "PagedSqlModel.h"
#include "RestoreJournal.h"
#include "TFrame_Adressen.h"
#include "TFrame_all.h"
#include "TFrmDVX_Datenmodul.h"
#include "TemplateStore.h"
#include "TfrmDatenModul.h"
#include "TfrmMain.h"
#include "VkxMX9Types.h"
#include "WindowUi.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Line break placed between the parts of every message this file shows, such as the label "Fehler:
// " and the technical text below it.
const QString CrLf = QStringLiteral("\r\n");
// Settings-file section that holds both database paths and the shared CS_CONNECTION switch.
const QString SectionDatabase = QStringLiteral("DATABASE_V3");

// Translates in the context "TfrmDatenModul", so texts shared with the data module use its
// translations and not those of TfrmMain.
QString dmText(const char* text) {
    return QCoreApplication::translate("TfrmDatenModul", text);
}

// Runs an action; a database error is reported through the window instead of leaving it.
// A damaged database has been reported with its way out already: the error text stays empty.
template <typename F> bool attempt(F&& action, QString* error = nullptr) {
    // Returns true only when the action returns normally. DatabaseDamaged is caught first so that
    // it gets its own handling with an empty text. Exceptions of any other type leave through this
    // function. With a null error pointer a failure shows only in the false result.
    try {
        action();
        return true;
    } catch (const DatabaseDamaged&) {
        // Callers report only when the text is not empty, so a damaged database produces no second
        // message here.
        if (error)
            error->clear();
    } catch (const DatabaseError& e) {
        if (error)
            *error = e.message();
    } catch (const std::exception& e) {
        if (error)
            *error = deviceText(e.what());
    }
    // Reached only after one of the three handlers, so the caller always has false together with
    // the text that was set, or left empty.
    return false;
}

// The same file, also when named differently.
bool sameFile(const QString& a, const QString& b) {
    // Both names are resolved against the current directory before they are compared. Symbolic
    // links are not followed, and letter case must match exactly.
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

// Needs m_fileMenu, Beenden1, m_exportMenu and m_importMenu to exist already. The texts are set
// later by retranslateDatabaseMenus. Each file-menu insert goes before "Beenden", so the menu ends
// up in call order: compress, N6, backup, restore, N1, create/open, N5, Beenden.
void TfrmMain::buildDatabaseMenus() {
    // slot is a pointer to a member function that takes no arguments. Each action is owned by the
    // window, and a click runs inside guarded, so a thrown error is shown instead of leaving
    // through the event loop.
    const auto add = [this](QMenu* menu, QAction* before, const char* name, auto slot) {
        QAction* a = new QAction(this);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, slot] { guarded([this, slot] { (this->*slot)(); }); });
        menu->insertAction(before, a);
        return a;
    };
    Datenbankkomprimieren1 =
        add(m_fileMenu, Beenden1, "Datenbankkomprimieren1", &TfrmMain::Datenbankkomprimieren1Click);
    // The separator names matter: updateDatabaseMenus finds N6 and N5 by name to hide them, while
    // N1 is always shown.
    m_fileMenu->insertSeparator(Beenden1)->setObjectName(QStringLiteral("N6"));
    Datensicherung1 = add(m_fileMenu, Beenden1, "Datensicherung1", &TfrmMain::Datensicherung1Click);
    Wiederherstellung1 = add(m_fileMenu, Beenden1, "Wiederherstellung1", &TfrmMain::Wiederherstellung1Click);
    m_fileMenu->insertSeparator(Beenden1)->setObjectName(QStringLiteral("N1"));
    neuenDatenbestandanlegen1 =
        add(m_fileMenu, Beenden1, "neuenDatenbestandanlegen1", &TfrmMain::neuenDatenbestandanlegen1Click);
    m_fileMenu->insertSeparator(Beenden1)->setObjectName(QStringLiteral("N5"));

    // A null "before" action makes insertAction append, so the export and import entries keep the
    // order in which they are added.
    Listeexportieren1 = add(m_exportMenu, nullptr, "Listeexportieren1", &TfrmMain::Listeexportieren1Click);
    // These two entries are built by hand because their handler needs the byMail argument, and the
    // add helper can only call slots that take no arguments.
    Datenaustauschdateieistellen1 = new QAction(this);
    Datenaustauschdateieistellen1->setObjectName(QStringLiteral("Datenaustauschdateieistellen1"));
    connect(Datenaustauschdateieistellen1, &QAction::triggered, this,
            [this] { guarded([this] { Datenaustauschdateierstellen(false); }); });
    m_exportMenu->addAction(Datenaustauschdateieistellen1);
    DatenaustauschdateiperMailversenden1 = new QAction(this);
    DatenaustauschdateiperMailversenden1->setObjectName(
        QStringLiteral("DatenaustauschdateiperMailversenden1"));
    connect(DatenaustauschdateiperMailversenden1, &QAction::triggered, this,
            [this] { guarded([this] { Datenaustauschdateierstellen(true); }); });
    m_exportMenu->addAction(DatenaustauschdateiperMailversenden1);
    Datenaustauschdateieinlesen1 = add(m_importMenu, nullptr, "Datenaustauschdateieinlesen1",
                                       &TfrmMain::Datenaustauschdateieinlesen1Click);
    Adressimport1 = add(m_importMenu, nullptr, "Adressimport1", &TfrmMain::Adressimport1Click);
}

// Sets only the texts, and every action pointer is dereferenced, so this must run after
// buildDatabaseMenus. It runs again whenever the language changes.
void TfrmMain::retranslateDatabaseMenus() {
    Datenbankkomprimieren1->setText(tr("Datenbank komprimieren"));
    Datensicherung1->setText(tr("Datensicherung"));
    Wiederherstellung1->setText(tr("Wiederherstellung"));
    neuenDatenbestandanlegen1->setText(tr("Datenbestand anlegen / öffnen"));
    m_exportMenu->setTitle(tr("Datenexport"));
    Listeexportieren1->setText(tr("Liste exportieren"));
    Datenaustauschdateieistellen1->setText(tr("Datenaustauschdatei erstellen"));
    DatenaustauschdateiperMailversenden1->setText(tr("Datenaustauschdatei per Mail versenden"));
    Datenaustauschdateieinlesen1->setText(tr("Datenaustauschdatei einlesen"));
    Adressimport1->setText(tr("Adressimport"));
}

void TfrmMain::updateDatabaseMenus() {
    // A server database is neither compacted nor switched from here.
    const bool local = !m_dm.DB_is_ClientServer;
    // Compress, create/open and their separators N6 and N5 are hidden for a server database.
    // Backup and restore stay visible and refuse in their own handlers.
    for (QAction* a : m_fileMenu->actions())
        if (a == Datenbankkomprimieren1 || a == neuenDatenbestandanlegen1 || a->objectName() == u"N6" ||
            a->objectName() == u"N5")
            a->setVisible(local);
}

// ---- connections and paths ----

void TfrmMain::releaseTables() {
    // The models let go of the main connection before it is closed or replaced.
    delete m_daten;
    delete m_dokumente;
    // Both pointers are nulled so that later code, such as the exchange export that checks
    // m_daten, sees no model rather than a deleted one.
    m_daten = nullptr;
    m_dokumente = nullptr;
}

void TfrmMain::VerbindeDatenbank(const QString& path) {
    // The models of the old connection let go of it first.
    releaseTables();
    // If the open throws, the label is left unchanged; it names the new file only after a
    // successful open.
    m_dm.OpenLocalDatabase(path);
    Label2->setText(FrameRules::DateinameOhneEndung(path));
}

void TfrmMain::VerbindeDVXDatenbank(const QString& path) {
    // Does nothing without a DVX module, so a main database can be connected on its own.
    if (m_dvx)
        m_dvx->OpenDatabaseFile(path);
}

void TfrmMain::OeffneTabellen() {
    openTables();
}

// CS_CONNECTION is a single key shared with the DVX path, so the last write wins; both callers
// here pass the same value.
void TfrmMain::SchreibeDatenbankPfad(const QString& path, bool clientServer) {
    IniFile ini(m_dm.IniDateiFileName);
    ini.writeString(SectionDatabase, QStringLiteral("DATABASE_LOCAL"), path);
    ini.writeBool(SectionDatabase, QStringLiteral("CS_CONNECTION"), clientServer);
}

void TfrmMain::SchreibeDatenbankPfadDVX(const QString& path, bool clientServer) {
    IniFile ini(m_dm.IniDateiFileName);
    ini.writeString(SectionDatabase, QStringLiteral("DATABASE_LOCAL_DVX"), path);
    ini.writeBool(SectionDatabase, QStringLiteral("CS_CONNECTION"), clientServer);
}

// This function never throws. Each failure is reported, and the tables, the label and the menus
// are restored whatever the outcome.
void TfrmMain::reconnectPrevious(const QString& mainPath, bool clientServer, const QString& dvxPath) {
    // SET.INI still names the previous pair: the program never goes on without a database.
    QString error;
    if (!attempt(
            [&] {
                // A previous server connection, or one with no known file, is opened again through
                // the data module's own start-up opening. A local file is connected by its path.
                if (clientServer || mainPath.isEmpty()) {
                    releaseTables();
                    m_dm.OpenMX9_Database(false);
                } else {
                    VerbindeDatenbank(mainPath);
                }
            },
            &error) &&
        !error.isEmpty())
        m_ui.showMessage(dmText("Fehler: ") + QStringLiteral(" ") + CrLf + error);
    // The label uses the data module's current name rather than mainPath, because the reconnect
    // above may have failed.
    Label2->setText(FrameRules::DateinameOhneEndung(m_dm.DatabaseFileName));
    OeffneTabellen();
    if (m_dvx &&
        !attempt([&] { dvxPath.isEmpty() ? m_dvx->OpenDBConnection() : m_dvx->OpenDatabaseFile(dvxPath); },
                 &error) &&
        !error.isEmpty())
        m_ui.showMessage(dmText("Fehler: ") + QStringLiteral(" ") + CrLf + error);
    updateDatabaseMenus();
}

// ---- "Datenbestand anlegen / öffnen" ----

void TfrmMain::neuenDatenbestandanlegen1Click() {
    // The dialog starts in the folder of the current database file.
    const QString folder = QFileInfo(m_dm.DatabaseFileName).absolutePath();
    const QString path = m_ui.getSaveFileName(this, neuenDatenbestandanlegen1->text(), folder,
                                              QStringLiteral("Database (*.s3db)"), QStringLiteral("s3db"));
    if (path.isEmpty())
        return;
    ClearOldFrame();
    // The work area is emptied before its tables are released. An existing file is opened, and a
    // new name creates a pair.
    if (QFileInfo::exists(path))
        OeffneDatenbestand(path);
    else
        ErstelleDatenbestand(path);
}

void TfrmMain::OeffneDatenbestand(const QString& path) {
    // The previous pair and mode are saved first, so that any failure below can go back to them.
    const QString oldMain = m_dm.DatabaseFileName;
    const bool oldServer = m_dm.DB_is_ClientServer;
    const QString oldDvx = m_dvx ? m_dvx->DatabaseName() : QString();
    const QString dvxPath = TFrmDVX_Datenmodul::DvxDatabasePathFor(path);
    // Evaluation stops early when the twin path equals the file itself, so nothing is connected
    // and ok is false. If the main file connects but the DVX file fails, the previous pair is
    // reconnected.
    const bool ok = !sameFile(dvxPath, path) && attempt([&] {
        VerbindeDatenbank(path);
        VerbindeDVXDatenbank(dvxPath);
    });
    if (!ok) {
        reconnectPrevious(oldMain, oldServer, oldDvx);
        m_ui.showMessage(tr("Fehler! Verbindung zur folgenden Datenbank konnte nicht aufgebaut werden: ") +
                         CrLf + path);
        return;
    }
    // The data module and the settings file take the new path only after both connections succeed,
    // always as a local (non-server) database.
    m_dm.DatabaseFileName = path;
    m_dm.DB_is_ClientServer = false;
    SchreibeDatenbankPfad(path, false);
    SchreibeDatenbankPfadDVX(dvxPath, false);
    m_ui.showMessage(tr("Dieses Verzeichnis enthält Daten!") + CrLf + tr("Verzeichnis wird geöffnet."));
    OeffneTabellen();
    Label2->setText(FrameRules::DateinameOhneEndung(path));
    updateDatabaseMenus();
}

void TfrmMain::ErstelleDatenbestand(const QString& path) {
    const QString oldMain = m_dm.DatabaseFileName;
    const bool oldServer = m_dm.DB_is_ClientServer;
    const QString oldDvx = m_dvx ? m_dvx->DatabaseName() : QString();
    const QString dvxPath = TFrmDVX_Datenmodul::DvxDatabasePathFor(path);
    // A main file named like its own DVX twin would put both databases in one file: refused like a failed
    // build.
    if (sameFile(dvxPath, path) || !m_dm.ErstelleNeueDatenbank(path)) {
        reconnectPrevious(oldMain, oldServer, oldDvx);
        m_ui.showMessage(tr("Fehler beim Erstellen der Datenbank!"));
        return;
    }
    QString error;
    // Any step inside this block that throws a caught error sends the program back to the previous
    // pair. This includes reading the standard reports after the settings have been written.
    const bool ok = attempt(
        [&] {
            VerbindeDatenbank(path);
            VerbindeDVXDatenbank(dvxPath);
            if (m_dvx)
                m_dvx->LoadTableFieldTitles();
            OeffneTabellen();
            m_dm.DatabaseFileName = path;
            m_dm.DB_is_ClientServer = false;
            SchreibeDatenbankPfad(path, false);
            SchreibeDatenbankPfadDVX(dvxPath, false);
            if (m_ui.askYesNo(tr("Standard Berichte einlesen?"))) {
                SystemTemplates::CheckNewSystemReports(m_dm, true);
                if (m_dvx) {
                    m_dvx->CheckNewSystemReports(true);
                    m_dvx->CheckNewSystemCharts(true);
                }
            }
            Label2->setText(FrameRules::DateinameOhneEndung(path));
        },
        &error);
    if (!ok) {
        reconnectPrevious(oldMain, oldServer, oldDvx);
        m_ui.showMessage(tr("Fehler! Verbindung zur folgenden Datenbank konnte nicht aufgebaut werden: ") +
                         CrLf + path);
    }
    // This runs on both outcomes; on the failure path reconnectPrevious has already run it once.
    updateDatabaseMenus();
}

// ---- "Datenbank komprimieren" ----

void TfrmMain::Datenbankkomprimieren1Click() {
    // The work area is emptied and the models are released, so that no statement is still using
    // the connection when SQLite is asked to VACUUM. VACUUM fails while statements are in
    // progress.
    ClearOldFrame();
    releaseTables();
    QString error;
    const bool ok = attempt(
        [&] {
            // A damaged file is rewritten by nothing, compaction included.
            if (m_dm.isDamaged())
                throw DatabaseError(dmText("Die Datenbank ist beschädigt:") + CrLf + m_dm.DatabaseFileName);
            // Closing and reopening the handle drops any statement still prepared on the
            // connection.
            QSqlDatabase db = m_dm.UniConnection1();
            db.close();
            if (!db.open())
                throw DatabaseError(db.lastError().text());
            // A short pause that keeps the window responsive before the file is rewritten.
            QEventLoop loop;
            // The 100 ms single-shot timer ends the local loop, and window events are handled
            // while it waits.
            QTimer::singleShot(100, &loop, &QEventLoop::quit);
            loop.exec();
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("VACUUM")))
                throw DatabaseError(q.lastError().text());
        },
        &error);
    // The tables come back on every path, so the work area can be filled again.
    OeffneTabellen();
    // The tables are already open again at this point, so the message is shown over a usable
    // window.
    if (!ok)
        showException(QStringLiteral("DatabaseError"), error);
}

// ---- data exchange ----

void TfrmMain::Datenaustauschdateierstellen(bool byMail) {
    // The chosen entry's text serves as the dialog caption, so the caption matches the menu item
    // that was clicked.
    QAction* entry = byMail ? DatenaustauschdateiperMailversenden1 : Datenaustauschdateieistellen1;
    // On the DVX page the DVX module does its own export, and the main database is not touched.
    if (IstDVXSeiteAktiv()) {
        if (m_dvx)
            m_dvx->ExportMeas(entry->text(), byMail);
        return;
    }
    // The measurements the list shows, in its order.
    const QList<qint64> keys = m_daten ? m_daten->keys() : QList<qint64>();
    QString fileName;
    // For mail no file is asked for, so an empty file name goes to the export.
    if (!byMail) {
        fileName = m_ui.getSaveFileName(this, entry->text(), m_dm.IniDateiPfad,
                                        dmText("Datenaustauschdatei") + QStringLiteral(" (*.MXE)"),
                                        QStringLiteral("MXE"));
        if (fileName.isEmpty())
            return;
    }
    // The helpers are built for this call only, on the data module and m_opUi, which must exist.
    // The exchange helper works through the file helper.
    DatabaseFiles files(m_dm, *m_opUi);
    ExchangeFiles exchange(m_dm, *m_opUi, files);
    exchange.ExportiereMessungen(fileName, keys, byMail);
}

void TfrmMain::Datenaustauschdateieinlesen1Click() {
    if (IstDVXSeiteAktiv()) {
        if (m_dvx) {
            // The scope guard clears the busy state on every exit, including an exception thrown
            // by ImportMeas.
            m_opUi->setBusy(true);
            const auto restore = qScopeGuard([this] { m_opUi->setBusy(false); });
            QString caption = Datenaustauschdateieinlesen1->text();
            // The ampersand mnemonic markers are removed from the menu text before it is used as a
            // caption.
            caption.remove(u'&');
            // The DVX page (and a read-out it runs) goes before the import writes into the DVX database; no
            // family stays marked in the device bar.
            m_dvx->ImportMeas(caption, [this] {
                ClearOldFrame();
                releaseDeviceBar();
            });
        }
        return;
    }
    // The kind of file is the filter entry the user chose.
    int entry = 0;
    const QString fileName =
        m_ui.getOpenFileNameInFilter(this, Datenaustauschdateieinlesen1->text(), m_dm.IniDateiPfad,
                                     MainOperationUi::qtFilter(ExchangeFiles::importFilter()), entry);
    if (fileName.isEmpty())
        return;
    ImportiereAustauschdatei(fileName, entry);
}

void TfrmMain::ImportiereAustauschdatei(const QString& fileName, int filterEntry) {
    ClearOldFrame();
    releaseDeviceBar();
    // Without a chosen entry the file's extension tells its kind, in the order of the dialog's filter.
    static const QStringList suffixes = {QStringLiteral("MXE"), QStringLiteral("VJK"), QStringLiteral("TQX"),
                                         QStringLiteral("QDX"), QStringLiteral("QVY")};
    int entry = filterEntry;
    // An entry outside 1 to 5 is replaced by the suffix lookup. For example, entry 0 with
    // "Data.vjk" gives suffix "VJK", which is at index 1, so entry 2. With "x.txt", indexOf gives
    // -1, so entry 0.
    if (entry < 1 || entry > suffixes.size())
        entry = static_cast<int>(suffixes.indexOf(QFileInfo(fileName).suffix().toUpper())) + 1;
    DatabaseFiles files(m_dm, *m_opUi);
    ExchangeFiles exchange(m_dm, *m_opUi, files);
    // An entry of 0, meaning no known suffix, falls back to the ExchangeFile kind.
    exchange.ImportiereMessungen(fileName, entry > 0 ? entry : int(ExchangeFiles::ExchangeFile));
}

void TfrmMain::Adressimport1Click() {
    AddressImportDialog dialog(m_dm, m_ui, this);
    // When no address view is in the work area, the loop below finds nothing and the new rows show
    // up the next time an address view opens.
    if (dialog.exec() != QDialog::Accepted)
        return;
    // An address list on show takes the new rows at once.
    for (TFrame_Adressen* adressen : Panel2->findChildren<TFrame_Adressen*>())
        adressen->Adressen->select();
}

void TfrmMain::Listeexportieren1Click() {
    const TVkxDeviceType* type = m_dm.Geraet ? m_dm.Geraet->AktGeraeteTyp : nullptr;
    // The export needs a known device type, a page that is not the DVX page, and a TFrame_all in
    // the work area. The address view, an empty work area or no device all lead to the same
    // message.
    if (!type || type->DeviceType() == TVkxDeviceType_general::dtUnknown || IstDVXSeiteAktiv() ||
        !currentFrame() || !qobject_cast<TFrame_all*>(currentFrame())) {
        m_ui.showMessage(tr("Kein Gerät gewählt!"));
        return;
    }
    // The export wizard on the list as the device bar set it: its shown columns in their order, every saved
    // specification offered; those saved here are the lists' own.
    auto* frame = qobject_cast<TFrame_all*>(currentFrame());
    exportList(*frame->DBGrid1, m_ui, m_dm.IniDateiPfad, QStringLiteral("Liste"), this);
}

// ---- backup ----

QString TfrmMain::backupFolder() const {
    // The folder name is joined as it is, with no check that it exists; callers create it through
    // makePrivatePath.
    return m_dm.IniDateiPfad + QStringLiteral("/Backup");
}

void TfrmMain::BackupProgress(qint64 total, qint64 value) {
    // Byte counts can exceed what the bar holds: shown in thousandths.
    ProgressBar1->setMaximum(1000);
    // Example: with total 5,000,000,000 and value 2,500,000,000 the bar shows 500 of 1000. A total
    // of 0 shows 0 instead of dividing by zero.
    ProgressBar1->setValue(total > 0 ? int(value * 1000 / total) : 0);
}

void TfrmMain::Datensicherung1Click() {
    if (m_dm.DB_is_ClientServer) {
        m_ui.showMessage(tr("Datensicherung kann nur am Server durchgeführt werden."));
        return;
    }
    ClearOldFrame();
    // The guard hides the bar on every exit. A cancelled dialog also returns false and gets the
    // "could not be completed" message.
    const auto hide = qScopeGuard([this] { ProgressBar1->setVisible(false); });
    if (ErstelleDatensicherung())
        m_ui.showMessage(tr("Datensicherung erfolgreich abgeschlossen!"));
    else
        m_ui.showMessage(tr("Datensicherung konnte nicht abgeschlossen werden!"));
}

void TfrmMain::reopenAfterBackup() {
    QString error;
    releaseTables();
    // The tables are opened even if the main reopen failed, and the DVX reopen is still tried.
    // Errors are reported one by one.
    if (!attempt([this] { m_dm.OpenMX9_Database(false); }, &error) && !error.isEmpty())
        m_ui.showMessage(dmText("Fehler: ") + QStringLiteral(" ") + CrLf + error);
    OeffneTabellen();
    if (m_dvx && !attempt([this] { m_dvx->OpenDBConnection(); }, &error) && !error.isEmpty())
        m_ui.showMessage(dmText("Fehler: ") + QStringLiteral(" ") + CrLf + error);
}

bool TfrmMain::ErstelleDatensicherung() {
    const QString folder = backupFolder();
    // A folder that cannot be made is only reported; the dialog still opens with the proposed
    // name.
    if (!AppFolders::makePrivatePath(folder))
        m_ui.showMessage(dmText("Ordner konnte nicht erstellt werden: ") + CrLf + folder);
    const QString target = m_ui.getSaveFileName(
        this, Datensicherung1->text(), folder + u'/' + BackupArchive::proposedFileName(now()),
        QStringLiteral("MX9 Backup (.zdvx) (*.zdvx)"), QStringLiteral("zdvx"));
    if (target.isEmpty())
        return false;
    if (QFileInfo::exists(target) &&
        !m_ui.askYesNo(dmText("Die Datei ist bereits vorhanden. Soll sie ersetzt werden?") + CrLf + target))
        return false;

    // The progress shows once there is something to show, from nothing.
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    // Both files are closed while they are read, and opened again on every path.
    const QString mainFile = m_dm.DatabaseFileName;
    // Without a DVX module the twin path is derived from the main file, so the archive still holds
    // both entries.
    const QString dvxFile = m_dvx ? m_dvx->DatabaseName() : TFrmDVX_Datenmodul::DvxDatabasePathFor(mainFile);
    releaseTables();
    m_dm.CloseMX9_Database();
    if (m_dvx)
        m_dvx->CloseDBConnection();
    // The guard is armed only after both files are closed. It reopens them when the function
    // returns, after any error message, and also when write throws.
    const auto reopen = qScopeGuard([this] { reopenAfterBackup(); });

    QString error;
    const bool ok = BackupArchive::write(
        target, {{BackupArchive::DvxEntry, dvxFile}, {BackupArchive::MainEntry, mainFile}},
        [this](qint64 done, qint64 total) {
            BackupProgress(total, done);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        },
        &error);
    if (!ok)
        m_ui.showMessage(dmText("Fehler: ") + QStringLiteral(" ") + CrLf + error);
    return ok;
}

// ---- restore ----

void TfrmMain::Wiederherstellung1Click() {
    if (m_dm.DB_is_ClientServer) {
        m_ui.showMessage(tr("Wiederherstellung kann nur am Server durchgeführt werden."));
        return;
    }
    ClearOldFrame();
    // After a successful restore the window closes, because the program has to be started again.
    if (StelleDatensicherungWiederHer()) {
        m_ui.showMessage(tr("Bitte Programm neu starten."));
        close();
    }
}

bool TfrmMain::StelleDatensicherungWiederHer() {
    const QString folder = backupFolder();
    // The folder result is ignored here; the dialog opens even when the folder cannot be made.
    AppFolders::makePrivatePath(folder);
    const QString fileName = m_ui.getOpenFileName(
        this, Wiederherstellung1->text(), folder,
        tr("Alle (.mxk .MX9 .zdvx) (*.mxk *MX9 *.zdvx);;MX9 backup (.mxk) (*.mxk);;"
           "MX9 Backup Old (.MX9) (*MX9);;MX9 Backup New (.zdvx) (*.zdvx)"));
    if (fileName.isEmpty())
        return false;
    // On success the tables stay released, since the window is about to close.
    const auto restoreCopy = [this, &fileName](bool legacy) {
        releaseTables();
        DatabaseFiles files(m_dm, *m_opUi);
        const bool restored = legacy ? files.RestoreMX9(fileName) : files.RestoreMXK(fileName);
        // Declined or failed: the database is open again, and so are its tables.
        if (!restored)
            OeffneTabellen();
        return restored;
    };
    // The file's kind decides the restore path; any other file ends up at the message below.
    switch (BackupArchive::kindOf(fileName)) {
    case BackupArchive::Kind::LegacyMX9:
        return restoreCopy(true);
    case BackupArchive::Kind::CopyMXK:
        return restoreCopy(false);
    case BackupArchive::Kind::Archive:
        return StelleZipSicherungWiederHer(fileName);
    case BackupArchive::Kind::Other:
        break;
    }
    m_ui.showMessage(tr("Die ausgewählte Datei ist keine Datensicherung der MX9!"));
    return false;
}

bool TfrmMain::StelleZipSicherungWiederHer(const QString& fileName) {
    const QString mainFile = m_dm.DatabaseFileName;
    // The same derivation as in the backup, so the twin target matches what a backup of this pair
    // would contain.
    const QString dvxFile = m_dvx ? m_dvx->DatabaseName() : TFrmDVX_Datenmodul::DvxDatabasePathFor(mainFile);
    const QString notABackup = tr("Die ausgewählte Datei ist keine Datensicherung der MX9!");

    // Both entries are taken out beside their targets and checked before anything is replaced; the restore is
    // marked from here on, so that a crash leaves nothing behind that the next start does not finish or
    // remove.
    const QString settings = m_dm.IniDateiPfad;
    const QStringList targets{mainFile, dvxFile};
    QString problem;
    // If beginning the journal fails, nothing has been created or replaced yet.
    if (!RestoreJournal::begin(settings, targets, &problem)) {
        m_ui.showMessage(dmText("Fehler: ") + QStringLiteral(" ") + CrLf + problem);
        return false;
    }
    // Each early return below abandons the journal for these targets.
    auto abandon = qScopeGuard([&] { RestoreJournal::abandon(settings, targets); });
    // Evaluation stops early, so no DVX part is created when the main part fails.
    if (!RestoreJournal::createPart(mainFile, &problem) || !RestoreJournal::createPart(dvxFile, &problem)) {
        m_ui.showMessage(dmText("Fehler: ") + QStringLiteral(" ") + CrLf + problem);
        return false;
    }
    const QString mainPart = RestoreJournal::partName(mainFile);
    const QString dvxPart = RestoreJournal::partName(dvxFile);
    // Entries are extracted into the part files, never over the live databases.
    if (!BackupArchive::extract(
            fileName, {{BackupArchive::DvxEntry, dvxPart}, {BackupArchive::MainEntry, mainPart}}, &problem)) {
        m_ui.showMessage(notABackup + CrLf + CrLf + problem);
        return false;
    }
    // The DVX part is checked only when the main part passes, so the first problem found is the
    // one shown.
    problem = DatabaseFiles::checkDatabaseFile(mainPart);
    if (problem.isEmpty())
        problem = DatabaseFiles::checkDvxDatabaseFile(dvxPart);
    if (!problem.isEmpty()) {
        m_ui.showMessage(notABackup + CrLf + CrLf + problem);
        return false;
    }
    QDateTime date = QFileInfo(fileName).lastModified();
    // An invalid modification time is replaced by the current time, so the warning always names a
    // date.
    if (!date.isValid())
        date = QDateTime::currentDateTime();
    if (!m_ui.askYesNo(tr("Warnung! Alle bestehenden Daten werden mit der Sicherung vom ") +
                       QStringLiteral(" ") + DatabaseFiles::dateTimeText(date) + tr(" überschrieben!")))
        return false;

    // Both connections closed; the old files are kept beside themselves, then both are replaced. A failure
    // puts the old pair back and opens it again.
    releaseTables();
    // Both connections must be closed before the files are replaced. DBConnection_ok is cleared so
    // that the main connection counts as not open.
    m_dm.CloseMX9_Database();
    m_dm.DBConnection_ok = false;
    if (m_dvx)
        m_dvx->CloseDBConnection();
    // The guard is dismissed here so that it cannot abandon a restore the commit has already
    // handled.
    abandon.dismiss(); // the commit finishes or undoes the restore on every path
    if (RestoreJournal::commit(settings, targets, &problem))
        return true;
    m_ui.showMessage(dmText("Fehler: ") + QStringLiteral(" ") + CrLf + problem);
    // After a failed commit the files in place are opened again, along with their tables.
    reopenAfterBackup();
    return false;
}
