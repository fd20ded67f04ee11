// The main window's update, help, news and settings menus.
#include "TfrmMain.h"

#include "AppFolders.h"
#include "DatabaseError.h"
#include "FrameRules.h"
#include "ProgramUpdate.h"
#include "TFrmDVX_Datenmodul.h"
#include "TfrmDatenModul.h"
#include "TfrmFirmendaten.h"
#include "TfrmInfo.h"
#include "TfrmProgrammeinstellungen.h"
#include "UpdateChecker.h"
#include "WindowUi.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTimer>

// Builds the settings, design and help menus and the single-shot timer behind the network update.
// The settings menu is inserted in front of m_extrasMenu, so that menu must already exist. Every
// text is left empty here and filled in by retranslateHelpMenus.
void TfrmMain::buildHelpMenus() {
    ProgramFolder = AppFolders::programFolder();
    // openUrl and startProgram are held as callables. openBrowserAddress, NWUTimerTimer and
    // Onlinehilfe1Click check them for emptiness first, so an empty one makes those paths report
    // failure instead of acting.
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    startProgram = [](const QString& program) { return QProcess::startDetached(program, {}); };

    NWUTimer = new QTimer(this);
    NWUTimer->setObjectName(QStringLiteral("NWUTimer"));
    NWUTimer->setSingleShot(true);
    // Single-shot with 2000 ms: each start, from the menu or after PruefeNetzwerkupdate's
    // question, runs NWUTimerTimer once about two seconds later, outside the slot that started it.
    NWUTimer->setInterval(2000);
    connect(NWUTimer, &QTimer::timeout, this, &TfrmMain::NWUTimerTimer);

    m_settingsMenu = new QMenu(this);
    menuBar()->insertMenu(m_extrasMenu->menuAction(), m_settingsMenu);
    // The settings and design actions run through guarded, while the help actions below are
    // connected directly.
    F = m_settingsMenu->addAction(QString(), this, [this] { guarded([this] { FClick(); }); });
    F->setObjectName(QStringLiteral("F"));

    m_designMenu = menuBar()->addMenu(QString());
    RestTables1 =
        m_designMenu->addAction(QString(), this, [this] { guarded([this] { RestTables1Click(); }); });
    RestTables1->setObjectName(QStringLiteral("RestTables1"));
    Firmendaten1 =
        m_designMenu->addAction(QString(), this, [this] { guarded([this] { Firmendaten1Click(); }); });
    Firmendaten1->setObjectName(QStringLiteral("Firmendaten1"));

    m_helpMenu = menuBar()->addMenu(QString());
    Hilfe2 = m_helpMenu->addAction(QString(), this, &TfrmMain::Hilfe2Click);
    Hilfe2->setObjectName(QStringLiteral("Hilfe2"));
    Onlinehilfe1 = m_helpMenu->addAction(QString(), this, [this] {
        // The Shift state is read when the action fires, so holding Shift while choosing the entry
        // selects the other remote-support program in Onlinehilfe1Click.
        Onlinehilfe1Click(QApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
    });
    Onlinehilfe1->setObjectName(QStringLiteral("Onlinehilfe1"));
    m_helpMenu->addSeparator();
    // This entry starts the timer directly, without the question that PruefeNetzwerkupdate asks.
    Netzwerkupdate1 = m_helpMenu->addAction(QString(), NWUTimer, qOverload<>(&QTimer::start));
    Netzwerkupdate1->setObjectName(QStringLiteral("Netzwerkupdate1"));
    // Hidden until PruefeNetzwerkupdate finds a configured network update folder.
    Netzwerkupdate1->setVisible(false);
    News1 = m_helpMenu->addAction(QString(), this, &TfrmMain::News1Click);
    News1->setObjectName(QStringLiteral("News1"));
    m_helpMenu->addSeparator();
    Info1 = m_helpMenu->addAction(QString(), this, &TfrmMain::Info1Click);
    Info1->setObjectName(QStringLiteral("Info1"));
}

void TfrmMain::retranslateHelpMenus() {
    m_settingsMenu->setTitle(tr("Einstellungen"));
    F->setText(tr("Programm"));
    m_designMenu->setTitle(tr("Entwurf"));
    Firmendaten1->setText(tr("Firmendaten"));
    RestTables1->setText(tr("Tabellen"));
    m_helpMenu->setTitle(tr("Hilfe"));
    Hilfe2->setText(tr("Hilfe"));
    Onlinehilfe1->setText(tr("Onlinehilfe"));
    Netzwerkupdate1->setText(tr("Netzwerkupdate"));
    News1->setText(tr("News (Internet)"));
    Info1->setText(tr("Info"));
}

void TfrmMain::PruefeNetzwerkupdate() {
    const ProgramUpdate::NetworkUpdate update = ProgramUpdate::readNetworkUpdate(ProgramFolder);
    // The folder is kept only when it is configured. An empty NetzwerkUpdateVerzeichnis is what
    // startOnlineCheck later reads as no network update.
    NetzwerkUpdateVerzeichnis = update.configured ? update.folder : QString();
    Netzwerkupdate1->setVisible(update.configured);
    // The question comes only when networkUpdateOffered agrees, given the state just read and
    // CheckLanInternetUpdate. Answering no starts nothing.
    if (ProgramUpdate::networkUpdateOffered(update, CheckLanInternetUpdate) &&
        m_ui.askYesNo(
            tr("Es wurden neue Komponenten gefunden. Möchten Sie die neuen Komponenten installieren?"))) {
        // The timer runs NWUTimerTimer only after the question box has closed and this method has
        // returned.
        shownews = false;
        NWUTimer->start();
    }
}

void TfrmMain::NWUTimerTimer() {
    NWUTimer->stop();
    // Copies the update program from the network folder into the local update folder.
    // prepared.program is the path used both for the start and for the messages, and refusal tells
    // why nothing usable was prepared.
    const ProgramUpdate::PreparedUpdate prepared = ProgramUpdate::copyNetworkUpdateProgram(
        NetzwerkUpdateVerzeichnis, ProgramUpdate::localUpdateFolder());
    if (prepared.refusal != ProgramUpdate::UpdateRefusal::None) {
        m_ui.showMessage(tr("Kann \"NWUpdate.exe\" nicht kopieren") + u'\n' + updateRefusalText(prepared));
        return;
    }
    // The update program runs on its own, without parameters; this program ends for it.
    if (!startProgram || !startProgram(prepared.program)) {
        m_ui.showMessage(
            tr("Kann \"NWUpdate.exe\" nicht kopieren") + u'\n' +
            tr("%1 konnte nicht gestartet werden.").arg(QDir::toNativeSeparators(prepared.program)));
        return;
    }
    // The main window closes only after the update program has started; on either failure above it
    // stays open.
    close();
}

// Turns a refusal into one message line that names the affected path with native separators. None
// gives empty text, to which only the detail can be added.
QString TfrmMain::updateRefusalText(const ProgramUpdate::PreparedUpdate& prepared) const {
    using ProgramUpdate::UpdateRefusal;
    const QString path = QDir::toNativeSeparators(prepared.program);
    QString text;
    switch (prepared.refusal) {
    case UpdateRefusal::None:
        break;
    case UpdateRefusal::NoFolder:
        text = tr("In MX9NWU.INI ist kein Netzwerk-Update-Ordner eingetragen ([UPDATE] PATH).");
        break;
    case UpdateRefusal::FolderMissing:
        text = tr("Der Netzwerk-Update-Ordner %1 ist nicht erreichbar.").arg(path);
        break;
    case UpdateRefusal::FolderWritable:
        text = tr("Der Netzwerk-Update-Ordner %1 kann von anderen Benutzern als seinem Eigentümer geändert "
                  "werden.")
                   .arg(path);
        break;
    case UpdateRefusal::Missing:
        text = tr("%1 fehlt.").arg(path);
        break;
    case UpdateRefusal::NotExecutable:
        text = tr("%1 ist keine ausführbare Datei.").arg(path);
        break;
    case UpdateRefusal::FileWritable:
        text = tr("%1 kann von anderen Benutzern als seinem Eigentümer geändert werden.").arg(path);
        break;
    case UpdateRefusal::TooLarge:
        // The byte limit is shown in whole megabytes by shifting right by 20, which rounds down:
        // 10485760 bytes shows as 10, and 10485761 bytes also shows as 10.
        text =
            tr("%1 ist größer als %2 MB.").arg(path, QString::number(ProgramUpdate::maxProgramBytes >> 20));
        break;
    case UpdateRefusal::CopyFailed:
        text = tr("Die Kopie nach %1 ist misslungen.").arg(path);
        break;
    }
    // Any detail from the preparation follows after a single space.
    if (!prepared.detail.isEmpty())
        text += u' ' + prepared.detail;
    return text;
}

// Drops every connection from the previous checker to this window, including the certificate
// lambda, so only the newest checker's signals arrive. A null checker just detaches.
void TfrmMain::setUpdateChecker(UpdateChecker* checker) {
    if (m_updateChecker)
        disconnect(m_updateChecker, nullptr, this, nullptr);
    m_updateChecker = checker;
    if (!checker)
        return;
    connect(checker, &UpdateChecker::newUpdateAvailable, this, &TfrmMain::UpdateChecker1NewUpdateAvailable);
    connect(checker, &UpdateChecker::certificateRefused, this, [this](const QString& text) {
        m_ui.showMessage(
            tr("Die Update-Prüfung wurde abgebrochen: das Zertifikat des Update-Servers ist nicht "
               "vertrauenswürdig.") +
            u'\n' + text);
    });
}

void TfrmMain::startOnlineCheck() {
    if (!m_updateChecker)
        return;
    // The update state is rebuilt from the stored folder alone, so onlineCheckWanted sees
    // configured exactly when PruefeNetzwerkupdate kept a folder. Before that call the folder is
    // empty.
    const ProgramUpdate::NetworkUpdate update{!NetzwerkUpdateVerzeichnis.isEmpty(), NetzwerkUpdateVerzeichnis,
                                              0};
    if (ProgramUpdate::onlineCheckWanted(update, CheckLanInternetUpdate))
        m_updateChecker->checkForUpdate();
}

bool TfrmMain::openBrowserAddress(const QUrl& url) {
    // Every address opened from this window passes through here. One that isBrowserAddress refuses
    // is shown to the user and not opened.
    if (!ProgramUpdate::isBrowserAddress(url)) {
        m_ui.showMessage(tr("Nur https-Adressen werden geöffnet: ") + url.toDisplayString());
        return false;
    }
    // False when no opener is set or when the opener reports failure.
    return openUrl && openUrl(url);
}

void TfrmMain::UpdateChecker1NewUpdateAvailable(const ProgramUpdate::UpdateOffer& offer) {
    // The offered file address is parsed strictly and must then still pass the check in
    // openBrowserAddress.
    if (m_ui.askYesNo(tr("Eine neuere Version der Software ist verfügbar!") + QStringLiteral("\r\n") +
                      tr("Möchten Sie die neue Version herunterladen?")))
        openBrowserAddress(QUrl(offer.file, QUrl::StrictMode));
}

void TfrmMain::Hilfe2Click() {
    // A missing help file or no program for it: the desktop's own handling, nothing shown here.
    m_ui.openWithDesktop(QDir(ProgramFolder).filePath(QStringLiteral("MX9.pdf")));
}

void TfrmMain::Onlinehilfe1Click(bool shiftHeld) {
    // Shift chooses fvgast.exe and otherwise dsgast.exe, and both are looked for only in the
    // program folder.
    const QString program =
        QDir(ProgramFolder).filePath(shiftHeld ? QStringLiteral("fvgast.exe") : QStringLiteral("dsgast.exe"));
    // The remote-support programs are Windows programs: where none is beside the program, or it does not
    // start, the user is told instead of being left with nothing.
    if (!QFileInfo(program).isFile() || !startProgram || !startProgram(program))
        m_ui.showMessage(tr("Die Onlinehilfe ist auf diesem System nicht verfügbar."));
}

void TfrmMain::News1Click() {
    openBrowserAddress(UpdateChecker::newsUrl());
}

void TfrmMain::Info1Click() {
    // Modal: the dialog lives on the stack until exec returns.
    TfrmInfo info(this);
    info.exec();
}

void TfrmMain::FClick() {
    // The settings dialog reads and writes the file named by IniDateiFileName itself.
    TfrmProgrammeinstellungen dialog(m_dm.IniDateiFileName, m_ui, this);
    dialog.exec();
    // The work area goes empty: no family button stays pressed for it.
    ClearOldFrame();
    releaseDeviceBar();
    // Whatever the dialog's result, the label is refreshed from the current database file name
    // without its ending.
    Label2->setText(FrameRules::DateinameOhneEndung(m_dm.DatabaseFileName));
}

void TfrmMain::Firmendaten1Click() {
    // Only read here: the pointer is dereferenced after the connection check, and only when it is
    // non-null.
    const TVkxDeviceType* current = m_dm.Geraet->AktGeraeteTyp;
    // Without a database connection the entry does nothing and shows no message.
    if (!m_dm.DBConnection_ok)
        return;
    QString type;
    QString caption;
    // A general device type wins over a DVX device. A set type of dtUnknown counts as no choice
    // and falls through.
    if (current && current->DeviceType() != TVkxDeviceType_general::dtUnknown) {
        type = current->Name_internal();
        caption = current->Name_public();
    } else if (m_dvx && m_dvx->CurrentDeviceType() >= 1) {
        // The DVX devices keep their company data under the model name; the caption stays empty.
        type = m_dvx->CurrentDeviceName();
    } else {
        m_ui.showMessage(tr("Kein Gerät gewählt!"));
        return;
    }
    // The type name decides which company row the dialog opens.
    const qint64 id = TfrmFirmendaten::companyRowFor(m_dm, type);
    TfrmFirmendaten dialog(m_dm, m_ui, id, this);
    // An empty caption, as in the DVX case, leaves the dialog untitled.
    dialog.setWindowTitle(caption);
    dialog.exec();
}
