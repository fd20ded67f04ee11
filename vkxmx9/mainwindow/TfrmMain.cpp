/*
 * The main window: a device bar of three toolbox pages (devices, master data, favourites) with a
 * slider that scrolls it, a work area Panel2 that hosts at most one frame at a time, and a status
 * panel. A device button goes through databaseReachable, ClearOldFrame and SetzeGeraetetyp, which
 * points the shared type m_dm.Geraet->AktGeraeteTyp at the family and filters the shared Daten
 * model, and then builds a TFrame_all for it. Errors from actions are turned into messages by
 * guarded, guardedRead and reportDatabaseError, and markShownFamily puts the bar's pressed button
 * back after a failure. The constructor only builds widgets; FormCreate opens the tables and reads
 * settings, and setDvxDataModule must come before it for the DVX database to be opened.
 */
#include "TfrmMain.h"

#include "PreparedSaves.h"
#include "ResultList.h"
#include "ServerWaitNotice.h"

#include <DocumentStore.h>
#include <ScreenFit.h>
#include <TfrmResultNames.h>

#include <algorithm>
#include <climits>

#include "AtomicFile.h"
#include "DeviceTexts.h"

#include "MainOperationUi.h"

#include "AppFolders.h"
#include "DataGrid.h"
#include "DatabaseError.h"
#include "DatabaseHealth.h"
#include "DiagnosticLog.h"
#include "FavouritesDialog.h"
#include "FieldCaptions.h"
#include "FrameRules.h"
#include "IniFile.h"
#include "InstrumentDispatch.h"
#include "MemTable.h"
#include "PagedSqlModel.h"
#include "Pictures.h"
#include "ProgramVersion.h"
#include "ReadoutRegistry.h"
#include "RecordCopy.h"
#include "ShownLanguage.h"
#include "TFrame_Adressen.h"
#include "TFrame_all.h"
#include "TFrmDVX_Datenmodul.h"
#include "TFrm_BasePageControl.h"
#include "TfrmAuswahlPanel.h"
#include "TfrmDatenModul.h"
#include "TfrmRestTables.h"
#include "TfrmTest.h"
#include "TfrmTestDVX.h"
#include "WindowUi.h"
#include "WindowsText.h"

#include "link.h"

#include <libDVX.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QSqlError>
#include <QSqlRecord>
#include <QStringEncoder>
#include <QTimer>
#include <QToolBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>
#include <typeinfo>

namespace {

using G = TVkxDeviceType_general;

// Device page of the device bar: caption (empty: the registry's public name), Tag, family and tile colour.
struct DeviceButton {
    const char* caption;
    // Stored as the button's Tag property and matched by familyOfTag, buttonOf, markShownFamily
    // and the favourites; the values differ from DvxTag and are not negative, since addBarButton
    // only connects buttons with a tag of 0 or more.
    int tag;
    G family;
    // Short text drawn on the button's icon tile.
    const char* label;
    QRgb colour;
};
// The order is the order of the device page; setDvxDataModule later inserts the DVX button at
// position 3, after the first three entries.
const std::array<DeviceButton, 9> DeviceButtons = {{
    {"KLV", 0, G::dtKLV, "KLV", 0x1565c0},
    {"Lentaro Quenda", 1, G::dtQUENDA, "QUE", 0x00838f},
    {"Nurevan Tollex/GT", 2, G::dtTOLLEX, "TOL", 0x2e7d32},
    {"Lentaro Sorik", 3, G::dtSORIK, "SOR", 0x6d4c41},
    {QT_TRANSLATE_NOOP("TfrmMain", "Drucklogger"), 4, G::dtDRUCKLOGGER, "QV", 0x455a64},
    // Named as its frame, window titles and messages name the device.
    {nullptr, 5, G::dtMIRVA_ETHAN_TEST, "MIR", 0xad1457},
    {"Vortan", 6, G::dtVORTAN, "VOR", 0x558b2f},
    {"Pelkin", 10, G::dtPELKIN, "PEL", 0x6a1b9a},
    {nullptr, 7, G::dtZIMBA_handy, "ZIM", 0xef6c00},
}};

// The languages of the language menu, in their numbering (1..10); each name stays German or in its own
// language, as the menu has always shown them.
const std::array<const char*, 10> LanguageNames = {"Deutsch",  "Dutch",  "English", "Cesky",   "中文",
                                                   "Italiano", "Polski", "türkce",  "Spanish", "Österreich"};

// Name of the dynamic property holding each bar button's tag; it is converted to Latin-1 wherever
// it is used as a property name.
const QString TagProperty = QStringLiteral("Tag");
// Tag of the DVX button.
constexpr int DvxTag = 12;

// Translates in the data module's context, so these texts share its translations.
QString dmText(const char* text) {
    return QCoreApplication::translate("TfrmDatenModul", text);
}

// Looks the tag up in DeviceButtons; DvxTag or any other tag not in the table gives dtUnknown,
// which the button click treats as nothing to show.
G familyOfTag(int tag) {
    for (const DeviceButton& b : DeviceButtons)
        if (b.tag == tag)
            return b.family;
    return G::dtUnknown;
}

} // namespace

// An empty linkVersion falls back to the link library's link_get_version, so callers can supply
// their own version source.
TfrmMain::TfrmMain(TfrmDatenModul& dm, const ReadoutRegistry& readouts, WindowUi& ui, QStringList arguments,
                   std::function<int()> linkVersion, QWidget* parent)
    : QMainWindow(parent), m_dm(dm), m_readouts(readouts), m_ui(ui), m_arguments(std::move(arguments)),
      m_linkVersion(linkVersion ? std::move(linkVersion)
                                : std::function<int()>([] { return link_get_version(); })),
      m_opUi(std::make_unique<MainOperationUi>(*this, ui)) {
    setObjectName(QStringLiteral("frmMain"));
    keepMessageBoxTitlesWhole();
    // Every window of the program shows when it waits for the database server.
    new ServerWaitNotice(this);
    now = [] { return QDateTime::currentDateTime(); };
    Pfusch_Timer = new QTimer(this);
    Pfusch_Timer->setObjectName(QStringLiteral("Pfusch_Timer"));
    // Single shot after 80 ms: each start runs Pfusch_TimerTimer once, after the event that
    // started it has returned.
    Pfusch_Timer->setSingleShot(true);
    Pfusch_Timer->setInterval(80);
    connect(Pfusch_Timer, &QTimer::timeout, this, &TfrmMain::Pfusch_TimerTimer);
    // Drops are screened in dragEnterEvent and handled in dropEvent.
    setAcceptDrops(true);
    // The menus and pages are created with empty texts; retranslate fills them, so it has to run
    // after both builders.
    buildLayout();
    buildMenu();
    buildHelpMenus();
    retranslate();
}

TfrmMain::~TfrmMain() {
    // Frames use the tables: they go first.
    if (Panel2)
        qDeleteAll(Panel2->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

// Column 0 holds the 150-pixel device bar across both rows; column 1 has the stretching work area
// Panel2 above the 50-pixel status panel Panel1.
void TfrmMain::buildLayout() {
    auto* central = new QWidget(this);
    auto* grid = new QGridLayout(central);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    auto* bar = new QWidget(central);
    bar->setFixedWidth(150);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->setSpacing(0);
    JvOutlookBar1 = new QToolBox(bar);
    JvOutlookBar1->setObjectName(QStringLiteral("JvOutlookBar1"));
    TrackBar1 = new QSlider(Qt::Vertical, bar);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    // Inverted, the slider's minimum sits at the top, matching button 0 at the top of a page.
    TrackBar1->setInvertedAppearance(true);
    barLayout->addWidget(JvOutlookBar1, 1);
    barLayout->addWidget(TrackBar1);
    grid->addWidget(bar, 0, 0, 2, 1);

    // Each toolbox page is a scroll area without scroll bars, which scrollDeviceBar moves from the
    // slider. It returns the inner widget that takes the buttons; page indices 0, 1 and 2 are
    // relied on by retranslate and LadeFavoriten.
    const auto makePage = [this](const QString& name) {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(name);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* content = new QWidget;
        auto* layout = new QVBoxLayout(content);
        layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        scroll->setWidget(content);
        JvOutlookBar1->addItem(scroll, QString());
        return content;
    };
    m_devicePage = makePage(QStringLiteral("Pages0"));
    m_masterPage = makePage(QStringLiteral("Pages1"));
    m_favouritesPage = makePage(QStringLiteral("Pages2"));

    for (const DeviceButton& b : DeviceButtons) {
        const QString caption =
            b.caption ? QString::fromUtf8(b.caption) : m_dm.Geraet->entry(b.family).Name_public();
        QToolButton* button = addBarButton(m_devicePage, caption, b.tag, true);
        button->setIcon(Pictures::tile(QString::fromLatin1(b.label), QColor(b.colour)));
        m_deviceButtons << button;
    }
    // Tag -1 keeps the address button off the device click handler, so it is wired to
    // ZeigeAdressen instead. Being auto-exclusive, it only excludes buttons with the same parent,
    // i.e. on the master page.
    m_addressButton = addBarButton(m_masterPage, QString(), -1, true);
    m_addressButton->setObjectName(QStringLiteral("AdressenButton"));
    m_addressButton->setIcon(Pictures::tile(QStringLiteral("ADR"), QColor(0x37474f)));
    connect(m_addressButton, &QToolButton::clicked, this, &TfrmMain::ZeigeAdressen);

    JvOutlookBar1->setContextMenuPolicy(Qt::CustomContextMenu);
    m_barMenu = new QMenu(this);
    m_editFavourites = m_barMenu->addAction(QString(), this, &TfrmMain::FavoritenBearbeiten);
    connect(JvOutlookBar1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_barMenu->popup(JvOutlookBar1->mapToGlobal(pos)); });
    // Changing the page sets the slider's range to that page's buttons.
    connect(JvOutlookBar1, &QToolBox::currentChanged, this, &TfrmMain::updateTrackBar);
    connect(TrackBar1, &QSlider::valueChanged, this, &TfrmMain::scrollDeviceBar);

    Panel2 = new QWidget(central);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* workLayout = new QVBoxLayout(Panel2);
    workLayout->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(Panel2, 0, 1);

    Panel1 = new QWidget(central);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(50);
    auto* status = new QHBoxLayout(Panel1);
    // Hidden until PruefeLinkVersion finds an unexpected link library version.
    LbLinkVers = new QLabel(QStringLiteral(" LINK-Version "), Panel1);
    LbLinkVers->setObjectName(QStringLiteral("LbLinkVers"));
    LbLinkVers->setVisible(false);
    ProgressBar1 = new QProgressBar(Panel1);
    ProgressBar1->setVisible(false);
    Label2 = new QLabel(QStringLiteral("--"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont bold = Label2->font();
    bold.setBold(true);
    Label2->setFont(bold);
    Label2->setTextFormat(Qt::PlainText);
    status->addWidget(LbLinkVers);
    status->addWidget(ProgressBar1);
    status->addWidget(Label2, 1);
    // The filter catches Shift+double-click on the status panel, which opens EditiereDaten.
    Panel1->installEventFilter(this);
    grid->addWidget(Panel1, 1, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(0, 1);
    setCentralWidget(central);
}

// Creates a bar button on the given page, with its tag kept as a property. A toggle button is
// checkable and auto-exclusive with the other buttons of its page; favourite copies are made
// without toggle and so are never checked.
QToolButton* TfrmMain::addBarButton(QWidget* page, const QString& caption, int tag, bool toggle) {
    auto* button = new QToolButton(page);
    button->setText(caption);
    // setProperty takes a const char* name, hence the Latin-1 conversion.
    button->setProperty(TagProperty.toLatin1().constData(), tag);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(70, 70));
    button->setAutoRaise(true);
    button->setCheckable(toggle);
    button->setAutoExclusive(toggle);
    button->setMinimumWidth(110);
    page->layout()->addWidget(button);
    if (tag >= 0)
        connect(button, &QToolButton::clicked, this,
                [this, button] { JvOutlookBar1Pages0ButtonsClick(button); });
    return button;
}

void TfrmMain::buildMenu() {
    m_fileMenu = menuBar()->addMenu(QString());
    Beenden1 = m_fileMenu->addAction(QString(), this, &QWidget::close);
    Beenden1->setObjectName(QStringLiteral("Beenden1"));
    m_extrasMenu = menuBar()->addMenu(QString());
    m_exportMenu = m_extrasMenu->addMenu(QString());
    m_importMenu = m_extrasMenu->addMenu(QString());
    Sprache1 = m_extrasMenu->addMenu(QString());
    Sprache1->setObjectName(QStringLiteral("Sprache1"));
    buildDatabaseMenus();
    // Runs through guarded, so an exception from the import becomes a message instead of leaving
    // the slot.
    Handydateieinlesen1 =
        m_importMenu->addAction(QString(), this, [this] { guarded([this] { Handydateieinlesen1Click(); }); });
    Handydateieinlesen1->setObjectName(QStringLiteral("Handydateieinlesen1"));
}

// Runs at construction and on every LanguageChange event, setting every menu, page and button
// text.
void TfrmMain::retranslate() {
    m_fileMenu->setTitle(tr("Datei"));
    Beenden1->setText(tr("Beenden"));
    m_extrasMenu->setTitle(tr("Extras"));
    Sprache1->setTitle(tr("Sprache"));
    m_importMenu->setTitle(tr("Datenimport"));
    Handydateieinlesen1->setText(tr("Handydatei einlesen"));
    retranslateDatabaseMenus();
    JvOutlookBar1->setItemText(0, tr("Geräte"));
    JvOutlookBar1->setItemText(1, tr("Stammdaten"));
    JvOutlookBar1->setItemText(2, tr("Favoriten"));
    m_addressButton->setText(tr("Adressen"));
    // Only buttons with a fixed caption are translated again; buttons named by the registry, and
    // the DVX button whose tag is in no entry, keep their text. tr here uses the same TfrmMain
    // context as the QT_TRANSLATE_NOOP in the table.
    for (QToolButton* button : std::as_const(m_deviceButtons))
        for (const DeviceButton& b : DeviceButtons)
            if (b.caption && button->property(qPrintable(TagProperty)).toInt() == b.tag)
                button->setText(tr(b.caption));
    m_editFavourites->setText(tr("Favoriten bearbeiten"));
    retranslateHelpMenus();
}

void TfrmMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QMainWindow::changeEvent(event);
}

// A refused lock, recognised from the message text, is shown as the data module's locked text; any
// other error shows as "class : message".
void TfrmMain::showException(const QString& className, const QString& message) const {
    if (PreparedSaves::isLockRefusal(message))
        return m_ui.showMessage(PreparedSaves::lockedText(m_dm.UniConnection1()));
    m_ui.showMessage(className + QStringLiteral(" : ") + message);
}

// DatabaseError is caught ahead of std::exception so that it gets the server check of
// reportDatabaseError; other exceptions show their typeid name. Exceptions of other types pass
// through.
void TfrmMain::guarded(const std::function<void()>& action) const {
    try {
        action();
    } catch (const DatabaseError& e) {
        reportDatabaseError(e);
    } catch (const std::exception& e) {
        showException(QString::fromLatin1(typeid(e).name()), deviceText(e.what()));
    }
}

// The action may run twice, so it must be repeatable. Only when checkServer reports Reconnected is
// it run again, and then through guarded, so a second failure is shown and not retried.
void TfrmMain::guardedRead(const std::function<void()>& action) const {
    try {
        action();
        return;
    } catch (const DatabaseError& e) {
        // A read that met a lost server connection is repeated once the connection is made again.
        const TfrmDatenModul::ServerState state = m_dm.checkServer();
        if (state != TfrmDatenModul::ServerState::Reconnected) {
            sayDatabaseError(e, state);
            return;
        }
    } catch (const std::exception& e) {
        showException(QString::fromLatin1(typeid(e).name()), deviceText(e.what()));
        return;
    }
    guarded(action);
}

// Checks the server before reporting, so the message fits the connection's state; the state is
// returned to the caller.
TfrmDatenModul::ServerState TfrmMain::reportDatabaseError(const DatabaseError& e) const {
    const TfrmDatenModul::ServerState state = m_dm.checkServer();
    sayDatabaseError(e, state);
    return state;
}

// With the server connected the error belongs to the statement and shows as is; otherwise the
// unreachable text leads, with the error as detail.
void TfrmMain::sayDatabaseError(const DatabaseError& e, TfrmDatenModul::ServerState state) const {
    if (state == TfrmDatenModul::ServerState::Connected)
        showException(e.className(), e.message());
    else
        m_ui.showProblem(TfrmDatenModul::serverUnreachableText(), exceptionText(e));
}

// Two checks: the connection made at start-up, whose message depends on server or file database,
// then a live check of the server. Only the Away state fails the second one.
bool TfrmMain::databaseReachable() const {
    if (!m_dm.DBConnection_ok) {
        if (m_dm.DB_is_ClientServer)
            m_ui.showMessage(TfrmDatenModul::serverConnectionFailedText());
        else
            m_ui.showMessage(dmText("Datenbank existiert nicht: ") + m_dm.DatabaseFileName);
        return false;
    }
    if (m_dm.checkServer() == TfrmDatenModul::ServerState::Away) {
        m_ui.showProblem(TfrmDatenModul::serverUnreachableText(), {});
        return false;
    }
    return true;
}

// Both models are made anew on each call so they read the tables' columns again; the old ones are
// deleted first. Without a connection they still exist, so callers can use them, but they have no
// table.
void TfrmMain::openTables() {
    delete m_daten;
    delete m_dokumente;
    m_daten = nullptr;
    m_dokumente = nullptr;
    const QSqlDatabase db = m_dm.UniConnection1();
    m_daten = new PagedSqlModel(this, db);
    m_dokumente = new SqlGridModel(this, db);
    m_dokumente->setEditStrategy(QSqlTableModel::OnManualSubmit);
    if (!m_dm.DBConnection_ok)
        return;
    m_daten->setTable(TfrmDatenModul::tableOfComponent(QStringLiteral("Daten")));
    m_dokumente->setTable(TfrmDatenModul::tableOfComponent(QStringLiteral("Dokumente")));
    // A stored document shows as its file and size, as its window shows it, not as the blob's bytes.
    // Result and program names stored in the language of their read show in the language of the moment.
    const auto resultName = [](const QVariant& stored) { return shownResultName(stored.toString()); };
    m_daten->setCellText(QStringLiteral("MenuName"), resultName);
    // One column of result names for each of ResultName1 to ResultName{kResults}.
    for (int n = 1; n <= ResultList::kResults; ++n)
        m_daten->setCellText(QStringLiteral("ResultName%1").arg(n), resultName);
    m_dokumente->setCellText(QStringLiteral("Document"), [](const QVariant& stored) {
        qsizetype size = 0;
        const StoredDocument doc = StoredDocument::describe(stored.toByteArray(), &size);
        // The size is capped at INT_MAX because the %n plural form takes an int.
        const QString bytes = tr("%n Byte(s)", nullptr, static_cast<int>(std::min<qsizetype>(size, INT_MAX)));
        return doc.kind == StoredDocument::Kind::File ? doc.fileName + QStringLiteral(" (") + bytes + u')' : bytes;
    });
    // Field types are read inside guarded: a failure is shown and the models keep working without
    // them.
    guarded([this] {
        m_daten->setFieldTypes(m_dm.tableFields(m_daten->tableName()));
        m_dokumente->setFieldTypes(m_dm.tableFields(m_dokumente->tableName()));
    });
    // Until a device type is chosen no measurement is listed.
    m_daten->setFilter(QStringLiteral("1=0"));
    m_dokumente->setFilter(QStringLiteral("1=0"));
}

// openTables and connectDvxDatabase run outside the try and do not stop the other steps. Inside
// it, one exception ends the remaining steps; updateTrackBar always runs. Page 0 is selected
// before LadeFavoriten, which switches to the favourites page when there are saved favourites.
void TfrmMain::FormCreate() {
    openTables();
    connectDvxDatabase();
    try {
        PruefeLinkVersion();
        PruefeDebugParameter();
        JvOutlookBar1->setCurrentIndex(0);
        ErstelleSprachmenue();
        setWindowTitle(ProgramVersion::applicationTitle());
        LeseProgrammeinstellungen();
        PruefeNetzwerkupdate();
        Label2->setText(FrameRules::DateinameOhneEndung(m_dm.DatabaseFileName));
        updateDatabaseMenus();
        LadeFavoriten();
    } catch (const DatabaseError& e) {
        reportDatabaseError(e);
    } catch (const std::exception& e) {
        showException(QString::fromLatin1(typeid(e).name()), deviceText(e.what()));
    }
    updateTrackBar();
}

void TfrmMain::PruefeLinkVersion() {
    const int version = m_linkVersion();
    // Any version other than 13 shows the warning label with the number found; the start goes on.
    if (version != 13) {
        LbLinkVers->setText(QStringLiteral("LINK DLL WRONG VERSION:") + QString::number(version));
        LbLinkVers->setVisible(true);
    }
}

// A log is only written when the program arguments request it.
void TfrmMain::PruefeDebugParameter() {
    if (!DiagnosticLog::isRequested(m_arguments)) {
        // Without the diagnostic log the device library keeps its protocol trace to itself: only its warnings
        // and errors reach the standard error output.
        dvx_log_level("WARNING");
        return;
    }
    // The log goes beside the program; an installed program folder is not writable, then the settings
    // folder takes it.
    if (!DiagnosticLog::start(AppFolders::programFolder()))
        DiagnosticLog::start(m_dm.IniDateiPfad);
    qInfo().noquote() << "VKXMX9 diagnostic log started";
}

// Rebuilds the menu from scratch; each action's data is its language number, its index plus one,
// and the action matching programLanguage is checked. The old group is deleted before a new one is
// made.
void TfrmMain::ErstelleSprachmenue() {
    Sprache1->clear();
    delete m_languageGroup;
    m_languageGroup = new QActionGroup(this);
    m_languageGroup->setExclusive(true);
    for (int i = 0; i < static_cast<int>(LanguageNames.size()); ++i) {
        QAction* a = Sprache1->addAction(QString::fromUtf8(LanguageNames[static_cast<std::size_t>(i)]));
        a->setData(i + 1);
        a->setCheckable(true);
        a->setActionGroup(m_languageGroup);
        a->setChecked(i + 1 == m_dm.programLanguage());
        connect(a, &QAction::triggered, this, [this, i] { ChangeLanguage(i + 1); });
    }
}

// Stores the language in the data module, in the DVX module if present, and as the default locale,
// then saves it in the INI file's Language section under LangID. Captions are reloaded only with
// an open database and a chosen device type.
void TfrmMain::ChangeLanguage(int languageNumber) {
    m_dm.SetProgrammlanguage(languageNumber);
    if (m_dvx)
        m_dvx->SetProgrammlanguage(languageNumber);
    QLocale::setDefault(shownLocale());
    // Captions the user has not changed follow the language at once.
    if (m_dm.DBConnection_ok && m_dm.Geraet->AktGeraeteTyp->DeviceType() != TVkxDeviceType_general::dtUnknown)
        guarded([this] {
            LadeFeldbeschriftungen(QStringLiteral("Daten"));
            LadeFeldbeschriftungen(QStringLiteral("Dokumente"));
        });
    IniFile(m_dm.IniDateiFileName)
        .writeInteger(QStringLiteral("Language"), QStringLiteral("LangID"), languageNumber);
}

void TfrmMain::LeseProgrammeinstellungen() {
    const IniFile ini(m_dm.IniDateiFileName);
    // Both settings default to true when the INI file has no value.
    shownews = ini.readBool(QStringLiteral("NEWS"), QStringLiteral("SHOWNEWS"), true);
    CheckLanInternetUpdate =
        ini.readBool(QStringLiteral("UPDATE"), QStringLiteral("CHECK_FOR_LANUPDATE"), true);
}

// The first direct child widget of Panel2; ClearOldFrame keeps it to at most one.
QWidget* TfrmMain::currentFrame() const {
    const auto frames = Panel2->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return frames.isEmpty() ? nullptr : frames.first();
}

// dtUnknown is in no entry, so it gives nullptr; Pfusch_TimerTimer relies on this when no page is
// to be reopened.
QToolButton* TfrmMain::buttonOf(TVkxDeviceType_general family) const {
    // Found by its tag: the DVX button stands among the device buttons and moves those after it.
    for (const DeviceButton& b : DeviceButtons)
        if (b.family == family)
            for (QToolButton* button : m_deviceButtons)
                if (button->property(TagProperty.toLatin1().constData()).toInt() == b.tag)
                    return button;
    return nullptr;
}

QList<QToolButton*> TfrmMain::favouriteButtons() const {
    return m_favouritesPage->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
}

// Gives the DVX module this window's operation UI if it has none. The DVX button is made only
// once; it goes to index 3 of the layout and of m_deviceButtons alike, so the list keeps the
// page's order. A null module clears m_dvx but leaves an existing button.
void TfrmMain::setDvxDataModule(TFrmDVX_Datenmodul* dvx) {
    m_dvx = dvx;
    if (m_dvx && !m_dvx->ui())
        m_dvx->setUi(m_opUi.get());
    if (!dvx || m_dvxButton)
        return;
    m_dvxButton = addBarButton(m_devicePage, TFrmDVX_Datenmodul::GetDeviceName(100), DvxTag, true);
    m_dvxButton->setIcon(Pictures::tile(QStringLiteral("DVX"), QColor(0xef6c00)));
    auto* layout = qobject_cast<QBoxLayout*>(m_devicePage->layout());
    layout->removeWidget(m_dvxButton);
    layout->insertWidget(3, m_dvxButton);
    m_deviceButtons.insert(3, m_dvxButton);
}

// Does nothing without a DVX module; a failure disables the DVX button.
void TfrmMain::connectDvxDatabase() {
    if (!m_dvx)
        return;
    // A DVX database that cannot be opened costs the DVX page only, not the other start-up steps.
    try {
        // Beside the main database file; with a server database in the settings folder.
        m_dvx->SetDatabaseFile(m_dm.DB_is_ClientServer
                                   ? m_dm.IniDateiPfad + QStringLiteral("/MX9.DVX")
                                   : TFrmDVX_Datenmodul::DvxDatabasePathFor(m_dm.DatabaseFileName));
        m_dvx->OpenDBConnection();
        m_dvx->LoadNewSystemReports();
        m_dvx->LoadNewSystemCharts();
    } catch (const DatabaseDamaged&) {
        m_dvxButton->setEnabled(false); // reported with its way out already
    } catch (const DatabaseError& e) {
        m_dvxButton->setEnabled(false);
        showException(e.className(), e.message());
    }
}

bool TfrmMain::IstDVXSeiteAktiv() const {
    return !Panel2->findChildren<TFrm_BasePageControl*>(QString(), Qt::FindDirectChildrenOnly).isEmpty();
}

// Selects device type 100, the number the DVX button is named by, and hosts the DVX page in the
// work area. Its address picker returns nothing when the dialog is cancelled, no address is
// current (ID 0), or the row cannot be loaded; otherwise the Adressen row's fields fill
// PickedAddress in order.
void TfrmMain::ZeigeDVXGeraete() {
    m_dvx->SetCurrentDeviceType(100);
    auto* page = new TFrm_BasePageControl(*m_dvx, Panel2);
    page->pickAddress = [this]() -> std::optional<TFrm_DVXAnalysisDetails::PickedAddress> {
        TfrmAuswahlPanel picker(this);
        auto* addresses = new TFrame_Adressen(m_dm, &m_ui, &picker);
        picker.hostAddressFrame(m_dm, addresses);
        picker.ShowMessage = [this](const QString& text) { m_ui.showMessage(text); };
        if (picker.exec() != QDialog::Accepted || addresses->currentAddressId() == 0)
            return std::nullopt;
        SqlRow a(m_dm, TfrmDatenModul::tableOfComponent(QStringLiteral("Adressen")));
        if (!a.load(QStringLiteral("ID"), addresses->currentAddressId()))
            return std::nullopt;
        const auto text = [&a](const char* field) { return a.value(QString::fromLatin1(field)).toString(); };
        return TFrm_DVXAnalysisDetails::PickedAddress{
            text("Name"),    text("FirstName"), text("Street"),   text("HouseNo"), text("HouseNoSuffix"),
            text("Country"), text("ExtraInfo"), text("PostCode"), text("City"),    text("District")};
    };
    Panel2->layout()->addWidget(page);
    page->setVisible(true);
    Label2->setText(FrameRules::DateinameOhneEndung(page->GetDataBaseName()));
    setWindowTitle(ProgramVersion::applicationTitle() + QStringLiteral(" - ") +
                   m_dvx->CurrentDeviceName());
    // The measurement list is filtered to the DVX device name and read again.
    m_daten->setFilter(FrameRules::typeFilter(m_dvx->CurrentDeviceName()));
    m_daten->select();
}

// Shows the frame for the clicked device button. On any failure markShownFamily puts the pressed
// button back to what Panel2 really shows, for example the family of the frame the click had meant
// to replace.
void TfrmMain::JvOutlookBar1Pages0ButtonsClick(QToolButton* button) {
    TrackBar1->setFocus();
    Label2->setText(FrameRules::DateinameOhneEndung(m_dm.DatabaseFileName));
    if (!databaseReachable()) {
        markShownFamily();
        return;
    }
    try {
        ClearOldFrame();
        // The DVX module's type is reset to 0 before anything is shown; only the DVX button sets
        // it again.
        if (m_dvx)
            m_dvx->SetCurrentDeviceType(0);
        const int tag = button->property(TagProperty.toLatin1().constData()).toInt();
        if (tag == DvxTag && m_dvx) {
            ZeigeDVXGeraete();
            return;
        }
        const G family = familyOfTag(tag);
        const TVkxDeviceType& typ = m_dm.Geraet->entry(family);
        // The entry is looked up before this check; for dtUnknown nothing is built, and the work
        // area stays empty after ClearOldFrame.
        if (family == G::dtUnknown) {
            markShownFamily();
            return;
        }
        SetzeGeraetetyp(typ);
        auto* frame = new TFrame_all(*this);
        frame->AdjustSurface();
        // The Dutch charts have no programmed measurements of the Tollex.
        if (family == G::dtTOLLEX && FrameRules::chartLanguage(m_dm.programLanguage()) == 6)
            if (auto* entry = frame->findChild<QAction*>(QStringLiteral("programmierteMessungen1")))
                entry->setVisible(false);
        frame->setParent(Panel2);
        Panel2->layout()->addWidget(frame);
        frame->setVisible(true);
        setWindowTitle(ProgramVersion::applicationTitle() + QStringLiteral(" - ") + tr(qPrintable(typ.Name_public())));
        // A saved grid layout per internal type name; a missing or unreadable file gives the
        // default list fields for the family.
        const QString layoutFile = m_dm.IniGridPfad + u'/' + typ.Name_internal() + QStringLiteral(".grid");
        if (!QFileInfo::exists(layoutFile) || !frame->DBGrid1->loadLayout(layoutFile)) {
            QStringList fields;
            for (const GridField& f : frame->DBGrid1->fields())
                fields << f.name;
            frame->DBGrid1->showFields(FrameRules::defaultListFields(family, fields, typ.Name_internal()));
        }
        frame->layoutFilterBar();
        // The dtZIMBA_handy family gets no user fields.
        if (family != G::dtZIMBA_handy)
            frame->createUserFields();
        // With rows present, the last row of the grid is selected.
        if (m_daten->rowCount() > 0)
            frame->DBGrid1->selectRow(frame->DBGrid1->model()->rowCount() - 1);
        // Set by Pfusch_TimerTimer, so that a frame rebuilt after editing the tables opens on
        // TabSheet3; cleared once used.
        if (fFlagBenutzerdefiniertesFeld) {
            frame->PageControl1->setCurrentWidget(frame->TabSheet3);
            fFlagBenutzerdefiniertesFeld = false;
        }
    } catch (const ServerAwaySaid&) {
        markShownFamily();
    } catch (const DatabaseError& e) {
        markShownFamily();
        reportDatabaseError(e);
    } catch (const std::exception& e) {
        markShownFamily();
        showException(QString::fromLatin1(typeid(e).name()), deviceText(e.what()));
    }
}

// Works out the tag of what Panel2 shows: DvxTag for the DVX page, the current family's tag for a
// device frame, none otherwise. Example: the tag-3 frame is shown and a click on tag 6 failed. The
// checked tag-6 button is unchecked, and since the click had unchecked tag 3 too, the final loop
// checks it again.
void TfrmMain::markShownFamily() {
    int shown = -1;
    if (IstDVXSeiteAktiv()) {
        shown = DvxTag;
    } else if (qobject_cast<TFrame_all*>(currentFrame())) {
        for (const DeviceButton& b : DeviceButtons)
            if (b.family == m_dm.Geraet->AktGeraeteTyp->DeviceType())
                shown = b.tag;
    }
    const QByteArray tag = TagProperty.toLatin1();
    bool marked = false;
    for (QToolButton* b : m_deviceButtons + favouriteButtons()) {
        if (!b->isChecked())
            continue;
        if (shown >= 0 && b->property(tag.constData()).toInt() == shown) {
            marked = true;
            continue;
        }
        // Auto-exclusive buttons cannot be unchecked directly: released from their group for a moment.
        const bool exclusive = b->autoExclusive();
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(exclusive);
    }
    // Only checkable buttons, those of the device page, are checked again.
    if (!marked && shown >= 0)
        for (QToolButton* b : std::as_const(m_deviceButtons))
            if (b->isCheckable() && b->property(tag.constData()).toInt() == shown) {
                b->setChecked(true);
                break;
            }
}

// A device frame commits its own edits; otherwise pending Daten changes are submitted. Address
// frames post their record too.
void TfrmMain::postPendingEdits() {
    if (auto* frame = qobject_cast<TFrame_all*>(currentFrame()))
        frame->commitEdits();
    else if (m_daten && m_daten->isDirty())
        m_daten->submitAll();
    for (TFrame_Adressen* adressen :
         Panel2->findChildren<TFrame_Adressen*>(QString(), Qt::FindDirectChildrenOnly))
        adressen->post();
}

// Edits are saved before the frames are deleted, so they are not lost. The type goes back to
// Vkx_Unknown and the column filter is dropped, so the next SetzeGeraetetyp filters by type only.
void TfrmMain::ClearOldFrame() {
    postPendingEdits();
    const auto frames = Panel2->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* frame : frames)
        delete frame;
    m_dm.Geraet->AktGeraeteTyp = &m_dm.Geraet->Vkx_Unknown;
    m_columnFilter.clear();
    m_columnFilterValues.clear();
    setWindowTitle(ProgramVersion::applicationTitle());
}

// Unchecks every pressed device and favourite button when the work area is left empty.
void TfrmMain::releaseDeviceBar() {
    // Auto-exclusive buttons cannot be unchecked directly: each is released from its group for a moment.
    const QList<QToolButton*> favourites = favouriteButtons();
    for (QToolButton* b : m_deviceButtons + favourites) {
        if (!b->isChecked())
            continue;
        const bool exclusive = b->autoExclusive();
        b->setAutoExclusive(false);
        b->setChecked(false);
        b->setAutoExclusive(exclusive);
    }
}

// Points the shared type at typ and filters Daten to it, with any column filter joined by AND and
// its values bound. A failed select throws DatabaseError with the model's trimmed error text, so
// callers show it. The captions of both tables are then reloaded.
void TfrmMain::SetzeGeraetetyp(const TVkxDeviceType& typ) {
    m_dm.Geraet->AktGeraeteTyp = &typ;
    QString filter = FrameRules::typeFilter(typ.Name_internal());
    if (!m_columnFilter.isEmpty())
        filter += QStringLiteral(" AND ") + m_columnFilter;
    m_daten->setFilter(filter, m_columnFilterValues);
    if (!m_daten->select())
        throw DatabaseError(m_daten->lastError().text().trimmed());
    LadeFeldbeschriftungen(QStringLiteral("Daten"));
    LadeFeldbeschriftungen(QStringLiteral("Dokumente"));
    // The read-out table shows its fields with the captions of the same Data fields.
    MemTable& messungen = m_dm.Readout.Messungen;
    for (int i = 0; i < messungen.fields().size(); ++i) {
        const QString name = messungen.fields().at(i).name;
        // Only read-out fields that also exist in Daten take its caption.
        if (m_daten->fieldIndex(name) >= 0)
            messungen.setDisplayLabel(i, m_daten->displayLabel(name));
    }
}

// Reads the captions kept under the type's internal name plus _FIELDS, or _FIELDS_DOK for
// Dokumente; other table names are ignored. With no stored lines every field keeps its default
// label.
void TfrmMain::LadeFeldbeschriftungen(const QString& tabelle) {
    const QString internal = m_dm.Geraet->AktGeraeteTyp->Name_internal();
    const bool documents = tabelle == QLatin1String("Dokumente");
    if (!documents && tabelle != QLatin1String("Daten"))
        return;
    const QString key = internal + (documents ? QStringLiteral("_FIELDS_DOK") : QStringLiteral("_FIELDS"));
    QStringList fields;
    const QSqlRecord record = documents ? m_dokumente->record() : m_daten->record();
    for (int i = 0; i < record.count(); ++i)
        fields << record.fieldName(i);
    const std::optional<QList<FieldCaptions::Entry>> lines =
        FieldCaptions::readLines(m_dm.UniConnection1(), key);
    QHash<QString, QString> labels = FieldCaptions::displayLabels(
        FieldCaptions::shownInLanguage(key, lines.value_or(QList<FieldCaptions::Entry>())), fields);
    if (documents) {
        // The documents' fields without a caption of the user's are titled by the program.
        const std::pair<const char*, QString> titles[] = {
            {"Description", tr("Beschreibung")}, {"Info", tr("Info")}, {"Document", tr("Dokument")}};
        for (const auto& [field, title] : titles)
            if (labels.value(QLatin1String(field)) == QLatin1String(field))
                labels[QLatin1String(field)] = title;
        m_dokumente->setDisplayLabels(labels);
    } else {
        m_daten->setDisplayLabels(labels);
    }
}

// Pending edits are submitted first, since the new select would drop them; SetzeGeraetetyp then
// re-applies type and column filter.
void TfrmMain::setColumnFilter(const QString& conditions, const QVariantList& values) {
    m_daten->submitAll();
    m_columnFilter = conditions;
    m_columnFilterValues = values;
    SetzeGeraetetyp(*m_dm.Geraet->AktGeraeteTyp);
}

// An unknown field name is ignored; the sort is always ascending and takes effect with the new
// select.
void TfrmMain::SetzeIndexDaten(const QString& fieldName) {
    const int column = m_daten->fieldIndex(fieldName);
    if (column < 0)
        return;
    m_daten->submitAll();
    m_daten->setSort(column, Qt::AscendingOrder);
    SetzeGeraetetyp(*m_dm.Geraet->AktGeraeteTyp);
}

// Shows the address frame in the work area after the same reachability check and clearing as a
// device button.
void TfrmMain::ZeigeAdressen() {
    if (!databaseReachable()) {
        markShownFamily();
        return;
    }
    try {
        ClearOldFrame();
        auto* frame = new TFrame_Adressen(m_dm, &m_ui, Panel2);
        Panel2->layout()->addWidget(frame);
        frame->setVisible(true);
        // The frame's refresh reselects the measurement list with whatever type is current at that
        // moment.
        connect(frame, &TFrame_Adressen::refreshRequested, this,
                [this] { guarded([this] { SetzeGeraetetyp(*m_dm.Geraet->AktGeraeteTyp); }); });
        setWindowTitle(ProgramVersion::applicationTitle() + QStringLiteral(" - ") + tr("Adressen"));
        frame->loadGridLayout();
        frame->createUserFields();
    } catch (const DatabaseError& e) {
        reportDatabaseError(e);
    } catch (const std::exception& e) {
        showException(QString::fromLatin1(typeid(e).name()), deviceText(e.what()));
    }
}

// Only variant 1 does anything; the variant goes back to 0 in every case. The current type is
// taken before ClearOldFrame resets it to Vkx_Unknown. The editor lives only in this scope, so the
// lambdas capturing changed and reopen by reference end with it.
void TfrmMain::Pfusch_TimerTimer() {
    Pfusch_Timer->stop();
    if (PfuschVariante == 1) {
        guarded([this] {
            const TVkxDeviceType& kind = *m_dm.Geraet->AktGeraeteTyp;
            fFlagBenutzerdefiniertesFeld = true;
            ClearOldFrame();
            TfrmRestTables editor(m_dm, &m_ui, this);
            editor.openFor(kind);
            // Views of the measurement table read its columns again before the frame is built anew.
            bool changed = false;
            connect(&editor, &TfrmRestTables::columnsChanged, this, [&changed] { changed = true; });
            TVkxDeviceType_general reopen = TVkxDeviceType_general::dtUnknown;
            connect(&editor, &TfrmRestTables::reopenDevicePage, this,
                    [&reopen](TVkxDeviceType_general k) { reopen = k; });
            editor.exec();
            // New columns need new models before a frame is built on them.
            if (changed)
                openTables();
            // The kind's own button, found by its kind.
            if (QToolButton* button = buttonOf(reopen)) {
                button->setChecked(true);
                JvOutlookBar1Pages0ButtonsClick(button);
            }
            fFlagBenutzerdefiniertesFeld = false;
        });
    }
    PfuschVariante = 0;
}

// Opens the table editor with an empty work area and no pressed bar button.
void TfrmMain::RestTables1Click() {
    // The work area goes empty: no family button stays pressed for it.
    ClearOldFrame();
    releaseDeviceBar();
    TfrmRestTables editor(m_dm, &m_ui, this);
    bool changed = false;
    connect(&editor, &TfrmRestTables::columnsChanged, this, [&changed] { changed = true; });
    editor.exec();
    // Views of the tables read their columns again; no frame is rebuilt.
    if (changed)
        openTables();
}

// Replaces all favourites with copies of the device buttons whose caption matches, in the given
// order; unknown captions are skipped. A copy keeps its source's tag and icon, so its click goes
// to the same handler, but it is not checkable.
void TfrmMain::LadeFavoritenliste(const QStringList& captions) {
    qDeleteAll(favouriteButtons());
    for (const QString& caption : captions) {
        for (QToolButton* source : m_deviceButtons) {
            if (source->text() != caption)
                continue;
            QToolButton* copy =
                addBarButton(m_favouritesPage, caption,
                             source->property(TagProperty.toLatin1().constData()).toInt(), false);
            copy->setIcon(source->icon());
        }
    }
    updateTrackBar();
}

// Without saved favourites the favourites page stays empty and the device page stays current.
void TfrmMain::LadeFavoriten() {
    const QStringList lines = FrameRules::readFavourites(FrameRules::favouritesFile(m_dm.IniDateiPfad));
    if (lines.isEmpty())
        return;
    LadeFavoritenliste(lines);
    JvOutlookBar1->setCurrentIndex(2);
}

// The dialog offers the device buttons not yet among the favourites; on OK the bar is rebuilt and
// the file written.
void TfrmMain::FavoritenBearbeiten() {
    QStringList favourites;
    for (QToolButton* b : favouriteButtons())
        favourites << b->text();
    QStringList modules;
    for (QToolButton* b : m_deviceButtons)
        if (!favourites.contains(b->text()))
            modules << b->text();
    FavouritesDialog dialog(modules, favourites, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    favourites = dialog.favourites();
    LadeFavoritenliste(favourites);
    // The file keeps the captions in the system's 8-bit code page, one per line.
    const QString file = FrameRules::favouritesFile(m_dm.IniDateiPfad);
    QStringEncoder encoder("windows-1252");
    QByteArray bytes;
    for (const QString& caption : favourites)
        bytes += (encoder.isValid() ? QByteArray(encoder.encode(caption)) : caption.toLatin1()) + "\r\n";
    if (!AtomicFile::write(file, bytes))
        m_ui.showMessage(tr("Die Favoriten konnten nicht gespeichert werden: ") + file);
}

// The range runs from 0 to the last button of the current page; ten buttons give 0..9, an empty
// page gives 0..0.
void TfrmMain::updateTrackBar() {
    auto* scroll = qobject_cast<QScrollArea*>(JvOutlookBar1->currentWidget());
    const int count =
        scroll ? scroll->widget()->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly).size()
               : 0;
    TrackBar1->setRange(0, qMax(0, count - 1));
}

// Scrolls so that the button at the slider's position is at the top of the page; positions out of
// range are ignored.
void TfrmMain::scrollDeviceBar(int position) {
    auto* scroll = qobject_cast<QScrollArea*>(JvOutlookBar1->currentWidget());
    if (!scroll)
        return;
    const auto buttons = scroll->widget()->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    if (position >= 0 && position < buttons.size())
        scroll->verticalScrollBar()->setValue(buttons.at(position)->y());
}

// Shift+double-click on the status panel is consumed and opens the table view; everything else
// goes to the base class.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel1 && event->type() == QEvent::MouseButtonDblClick &&
        (static_cast<QMouseEvent*>(event)->modifiers() & Qt::ShiftModifier)) {
        EditiereDaten();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// On the DVX page the DVX view opens; otherwise, with an open database, the table view opens on
// Daten. The selected grid row's IntIncNo is passed when a row is selected.
void TfrmMain::EditiereDaten() {
    if (m_dvx && IstDVXSeiteAktiv()) {
        // The window frees itself when it closes.
        auto* view = new TfrmTestDVX(*m_dvx, &m_ui, this);
        view->exec();
        return;
    }
    if (!m_dm.DBConnection_ok)
        return;
    TfrmTest view(m_dm, &m_ui, this);
    // The read-out's tables Messdaten0..4 are offered beside the database tables.
    view.setReadoutTables(m_dm.Readout);
    view.LoadMessTable = [this](qlonglong intIncNo) {
        guarded([this, intIncNo] { m_dm.Readout.LoadMessTable(m_dm, intIncNo); });
    };
    if (auto* frame = qobject_cast<TFrame_all*>(currentFrame())) {
        const int row = frame->DBGrid1->currentSourceRow();
        if (row >= 0)
            view.CurrentDataRow = m_daten->record(row).value(QStringLiteral("IntIncNo")).toLongLong();
    }
    view.setTable(QStringLiteral("Daten"));
    view.exec();
}

// The online check starts once, on the first show; later shows only reset the slider and focus.
void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    updateTrackBar();
    TrackBar1->setFocus();
    if (!m_shownOnce) {
        m_shownOnce = true;
        startOnlineCheck();
    }
}

// The frame is cleared before the file dialog opens, even when the user then cancels it.
void TfrmMain::Handydateieinlesen1Click() {
    ClearOldFrame();
    const QString fileName = m_ui.getOpenFileName(this, tr("Handydatei einlesen"), QString(),
                                                  QStringLiteral("HandyFile (*.kavt)"));
    if (!fileName.isEmpty())
        HandyFileEinlesen(fileName);
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry URLs are accepted.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    dropFiles(event->mimeData()->urls());
}

// Exactly one local file ending in KAVT, in any case such as data.kavt, is read; anything else is
// ignored.
void TfrmMain::dropFiles(const QList<QUrl>& urls) {
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return;
    const QString fileName = urls.first().toLocalFile();
    if (fileName.right(4).toUpper() != QLatin1String("KAVT"))
        return;
    // The frame of another family goes first, as with the menu: the list below it is about to change family.
    guarded([this, &fileName] {
        ClearOldFrame();
        HandyFileEinlesen(fileName);
    });
}

// Handles the first argument that is an existing file with a known suffix, then stops; other
// arguments are skipped. A ZDVX restore is refused for a server database; after a successful
// restore the window closes.
void TfrmMain::OeffneDateiArgumente(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        const QFileInfo info(argument);
        if (!info.isFile())
            continue;
        const QString suffix = info.suffix().toUpper();
        const QString fileName = info.absoluteFilePath();
        if (suffix == QLatin1String("KAVT")) {
            dropFiles({QUrl::fromLocalFile(fileName)});
        } else if (suffix == QLatin1String("MXE")) {
            guarded([this, &fileName] { ImportiereAustauschdatei(fileName, 1); });
        } else if (suffix == QLatin1String("ZDVX")) {
            if (m_dm.DB_is_ClientServer) {
                m_ui.showMessage(tr("Wiederherstellung kann nur am Server durchgeführt werden."));
                return;
            }
            guarded([this, &fileName] {
                ClearOldFrame();
                if (StelleZipSicherungWiederHer(fileName)) {
                    m_ui.showMessage(tr("Bitte Programm neu starten."));
                    close();
                }
            });
        } else {
            continue;
        }
        return;
    }
}

// The file replaces HandyFile only after it has been read without error. The serial number and
// software version pick the instrument window; an unsupported device or a missing reader clears
// DatenVomHandy_KAVT and shows why.
void TfrmMain::HandyFileEinlesen(const QString& fileName) {
    TKAVTFile file;
    try {
        file = LeseKAVTDatei(fileName);
    } catch (const EVKXInstrument& e) {
        showException(QStringLiteral("EVKXInstrument"), deviceText(e.what()));
        return;
    }
    HandyFile = std::move(file);
    DatenVomHandy_KAVT = true;
    const QString& s = HandyFile.KAVT_Seriennummer;
    const QString& v = HandyFile.KAVT_SWVersion;
    const KavtDispatch dispatch = kavtDispatch(s, v);
    if (dispatch.window == InstrumentWindow::None) {
        DatenVomHandy_KAVT = false;
        m_ui.showMessage(tr("Gerät/Dateityp wird nicht unterstützt.") + QStringLiteral("\r\n") +
                         tr("Serien-Nr.: ") + u' ' + s + QStringLiteral("   ") + tr("  SWV: ") + u' ' + v);
        return;
    }
    const FileReadoutEntry* entry = m_readouts.findFileReader(dispatch.window);
    if (!entry) {
        DatenVomHandy_KAVT = false;
        m_ui.showMessage(
            tr("Das Auslesen dieser Geräteart ist in dieser Programmversion noch nicht verfügbar."));
        return;
    }
    guarded([&] {
        SetzeGeraetetyp(m_dm.Geraet->entry(dispatch.family));
        QWidget* window = entry->create(m_dm, this);
        window->setWindowFlag(Qt::Window, true);
        window->setAttribute(Qt::WA_DeleteOnClose, true);
        m_instrumentWindow = window;
        // The flag goes with the window that was started for the file, however it is closed.
        connect(window, &QObject::destroyed, this, [this, window] {
            if (m_instrumentWindow.isNull() || m_instrumentWindow.data() == window)
                DatenVomHandy_KAVT = false;
        });
        window->show();
        // The window stays open, but no data is read into it.
        if (dispatch.tollexUnsupported) {
            m_ui.showMessage(tr("Dieses Gerät wird noch nicht unterstützt!"));
            return;
        }
        entry->readInstrumentFile(*window, HandyFile, dispatch);
    });
}

// Pending edits are saved first; closing is always accepted.
void TfrmMain::closeEvent(QCloseEvent* event) {
    postPendingEdits();
    event->accept();
}
