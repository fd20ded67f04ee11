/*
 * Builds the main window's measurement frame: a wrapping toolbar of navigator, device and template
 * buttons above a tab widget with list, details, additional data, user-defined fields and
 * documents pages. The list grid and the detail editors share the main window's Daten model. A
 * QDataWidgetMapper binds the editors to the grid's current row, and syncCurrentRow keeps the
 * mapper, the result list and the documents filter in step after each row change or model reset.
 * Any action that moves, re-reads, filters or deletes rows first writes pending edits through
 * commitEdits. AdjustSurface must run after each device-family change so the family's table can
 * show or hide parts by object name and rebuild the menus and the read-out button.
 */
#include "TFrame_all.h"

#include "PreparedSaves.h"

#include "DeviceTexts.h"

#include "AppFolders.h"
#include "DataGrid.h"
#include "DatabaseError.h"
#include "DocumentStore.h"
#include "FieldEditors.h"
#include "FlowLayout.h"
#include "FrameRules.h"
#include "GridLayout.h"
#include "GridSetupDialog.h"
#include "PagedSqlModel.h"
#include "Pictures.h"
#include "ReadoutRegistry.h"
#include "RecordCopy.h"
#include "ResultList.h"
#include "TFrame_Adressen.h"
#include "TReadoutWindow.h"
#include "TableFieldSource.h"
#include "TemplateMenus.h"
#include "TfrmAuswahlPanel.h"
#include "TfrmDatenModul.h"
#include "TfrmMain.h"
#include "TfrmOLE.h"
#include "TfrmResultNames.h"
#include "TfrmSpaltenbeschriftung.h"
#include "UnsureWrite.h"
#include "UserColumns.h"
#include "UserForm.h"
#include "WindowUi.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDataWidgetMapper>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSqlDriver>
#include <QSqlField>
#include <QTimer>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <typeinfo>

namespace {

// Detail fields with captions, in their order on the details page.
const char* const DetailFields[] = {"AddressNo", "FirstName", "Name",     "ExtraInfo", "Street", "HouseNo",
                                    "HouseNoSuffix", "Country", "PostCode", "City",     "District"};

} // namespace

// The mapper and the filter timer are created in the initialiser list because buildPages wires
// both of them. buildToolbar can run before buildPages because its lambdas touch DBGrid1 and
// PageControl1 only when clicked, after both exist. retranslate comes last because it sets texts
// on widgets from both builders.
TFrame_all::TFrame_all(TfrmMain& main, QWidget* parent)
    : QWidget(parent), m_main(main), m_mapper(newFieldMapper(this)), m_filterTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("Frame_all"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildToolbar();
    layout->addWidget(Panel1);
    buildPages();
    layout->addWidget(PageControl1, 1);
    retranslate();
}

void TFrame_all::retranslate() {
    // Each tooltip is looked up by the button's position cast to NavButton, so SMDBNavigator1 must
    // hold the buttons in the enum's order, which is the order buildToolbar appends them in.
    for (int i = 0; i < SMDBNavigator1.size(); ++i)
        SMDBNavigator1.at(i)->setToolTip(DbNavigator::caption(static_cast<NavButton>(i)));
    Bt_BenutzerdefinierteFelder_Menu->setText(tr("Felder bearbeiten …"));
    Bt_BenutzerdefinierteFelder_Menu->setToolTip(tr("Benutzerdefinierte Felder"));
    abellenEinstellungen1->setText(tr("Tabelleneinstellungen ändern / speichern"));
    Feldbeschriftungndern1->setText(tr("Feldbeschriftung ändern"));
    MenuItem3->setText(tr("Feldbeschriftung ändern"));
    BerichtDruckenButton->setText(tr("Drucken"));
    GrafikButton->setText(tr("Grafik"));
    ExportButton->setText(tr("Export"));
    SpeedButton3->setText(tr("PDF"));
    SpeedButton3->setToolTip(tr("Markierte Messungen als PDF speichern"));
    Messungenzusammenfhren1->setText(tr("Messungen zusammenführen"));
    TntBitBtn3->setText(tr("GPS"));
    SpeedButton1->setText(tr("Daten von Stick lesen"));
    TntBitBtn3->setToolTip(tr("GPS-Track anzeigen"));
    // The tab indexes 0 to 4 follow the order of addTab in buildPages: list, details, additional
    // data, user-defined fields, documents.
    PageControl1->setTabText(0, tr("Liste"));
    PageControl1->setTabText(1, tr("Details"));
    PageControl1->setTabText(2, tr("Zusatzdaten"));
    PageControl1->setTabText(3, tr("Benutzerdefinierte Felder"));
    PageControl1->setTabText(4, tr("Dokumente"));
    ValueListEditor1->setHorizontalHeaderLabels({tr("Bezeichnung"), tr("Wert")});
    DokumentNeu->setToolTip(DbNavigator::caption(NavInsert));
    DokumentLoeschen->setToolTip(DbNavigator::caption(NavDelete));
    DokumentBearbeiten->setToolTip(DbNavigator::caption(NavEdit));
    SpeedButton4->setText(tr("Einstellungen"));
    Button3->setText(tr("Anzeigen"));
    retranslateDeviceMenu();
}

void TFrame_all::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // The read-out button's hint depends on the language too.
        updateReadoutButton();
        // The details page shows the captions and result names of the language at once, not only when the
        // frame is entered again (the main window has loaded the captions before the event arrives).
        if (PagedSqlModel* daten = m_main.Daten())
            for (QLabel* caption : PageControl1->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^Label")))) {
                // Captions are named "Label" plus their field by addEdit, so dropping the first
                // five characters gives the field: "LabelPostCode" gives "PostCode". A label whose
                // field is not in the model keeps its text.
                const QString field = caption->objectName().mid(5);
                if (daten->fieldIndex(field) >= 0)
                    caption->setText(daten->displayLabel(field));
            }
        const int row = DBGrid1->currentSourceRow();
        if (row >= 0)
            MenuNameLabel->setText(
                shownResultName(m_main.Daten()->record(row).value(QStringLiteral("MenuName")).toString()));
        // This also runs with row -1, where rebuildResultList only empties the list.
        rebuildResultList(row);
    }
    QWidget::changeEvent(event);
}

void TFrame_all::buildToolbar() {
    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // Wraps into a second row where the window is too narrow for every button (the Vortan's set-up button,
    // German captions) rather than widening the main window past the screen.
    auto* bar = new FlowLayout(Panel1);
    bar->setContentsMargins(4, 4, 4, 4);
    // An entry with an empty action would give a disabled button. Previous from no current row
    // (-1) gives qMax(0, -2) = 0, and next from -1 gives 0, so both land on the first row. Next
    // past the last row and last on an empty list (rowCount - 1 = -1) are ignored by goToRow's
    // range check.
    struct Nav {
        QString symbol;
        std::function<void()> action;
    };
    // The navigator's buttons in their order (hints: their captions). Export and import are those of the
    // main window's menu: the list export and the exchange file of measurements.
    const std::array<Nav, NavButtonCount> navs = {{
        {QStringLiteral("|\u25c0"), [this] { goToRow(0); }},
        {QStringLiteral("\u25c0"), [this] { goToRow(qMax(0, DBGrid1->currentSourceRow() - 1)); }},
        {QStringLiteral("\u25b6"), [this] { goToRow(DBGrid1->currentSourceRow() + 1); }},
        {QStringLiteral("\u25b6|"), [this] { goToRow(DBGrid1->model()->rowCount() - 1); }},
        {QStringLiteral("+"), [this] { appendRecord(); }},
        {QStringLiteral("\u2750"), [this] { copyRecord(); }},
        {QStringLiteral("\u2212"), [this] { deleteMarkedRows(); }},
        {QStringLiteral("\u270e"), [this] { PageControl1->setCurrentWidget(TabSheet2); }},
        {QStringLiteral("\u25bd"), [this] { filterByDialog(); }},
        {QStringLiteral("\u2315"), [this] { findInList(); }},
        {QStringLiteral("\u25a4"), [this] { DBGrid1->printList(m_main.windowTitle()); }},
        {QStringLiteral("\u21e5"), [this] { m_main.Listeexportieren1->trigger(); }},
        {QStringLiteral("\u21e4"), [this] { m_main.Datenaustauschdateieinlesen1->trigger(); }},
        {QStringLiteral("\u2713"), [this] { post(); }},
        {QStringLiteral("\u2717"), [this] { cancel(); }},
        {QStringLiteral("\u21bb"), [this] { refreshList(); }},
        {QStringLiteral("\u25a3"), [this] { DBGrid1->selectAll(); }},
        {QStringLiteral("\u25a1"), [this] { DBGrid1->clearSelection(); }},
    }};
    // Every button is appended to SMDBNavigator1 in array order, and the array's size is
    // NavButtonCount, so the navigator has exactly one button per NavButton value.
    for (const Nav& n : navs) {
        auto* b = new QToolButton(Panel1);
        b->setText(n.symbol);
        b->setAutoRaise(true);
        if (n.action)
            connect(b, &QToolButton::clicked, this, n.action);
        else
            b->setEnabled(false);
        bar->addWidget(b);
        SMDBNavigator1 << b;
    }
    bar->addSpacing(16);
    TntBitBtn3 = new QToolButton(Panel1);
    // The object names matter: AdjustSurface looks widgets up by name in the family's surface
    // table. This button and the next one start hidden until that table shows them.
    TntBitBtn3->setObjectName(QStringLiteral("TntBitBtn3"));
    TntBitBtn3->setVisible(false);
    connect(TntBitBtn3, &QToolButton::clicked, this, [this] { m_main.guarded([this] { TntBitBtn3Click(); }); });
    bar->addWidget(TntBitBtn3);
    SpeedButton1 = new QToolButton(Panel1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setVisible(false);
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { m_main.guarded([this] { SpeedButton1Click(); }); });
    bar->addWidget(SpeedButton1);
    SpeedButton2 = new QToolButton(Panel1);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setIconSize(QSize(32, 32));
    SpeedButton2->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Connected directly, without the main window's guard: showReadoutWindow catches its own
    // database and standard exceptions.
    connect(SpeedButton2, &QToolButton::clicked, this, &TFrame_all::SpeedButton2Click);
    bar->addWidget(SpeedButton2);
    // The data loggers' read-out button opens this menu of read-outs and programming windows instead.
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    // The device menu is attached to no control: this button is its only way in.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    SpeedButton4 = new QToolButton(Panel1);
    SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
    connect(SpeedButton4, &QToolButton::clicked, this,
            [this] { SpeedButton4Click(QGuiApplication::queryKeyboardModifiers()); });
    bar->addWidget(SpeedButton4);
    Button2 = new QToolButton(Panel1);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setText(QStringLiteral("Button2"));
    Button2->setVisible(false);
    connect(Button2, &QToolButton::clicked, this, [this] { m_main.guarded([this] { Button2Click(); }); });
    bar->addWidget(Button2);
    Button3 = new QToolButton(Panel1);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setVisible(false);
    connect(Button3, &QToolButton::clicked, this, &TFrame_all::Button3Click);
    bar->addWidget(Button3);
    buildTemplateButtons(bar);
}

void TFrame_all::buildTemplateButtons(FlowLayout* bar) {
    TemplateMenus::Frame frame;
    // Keys of the marked rows only. Rows not yet written have a null IntIncNo and are left out, so
    // the list can be shorter than the marking.
    frame.selectedKeys = [this] {
        QList<qint64> keys;
        for (int row : DBGrid1->markedSourceRows()) {
            const QVariant key = m_main.Daten()->record(row).value(QStringLiteral("IntIncNo"));
            if (!key.isNull())
                keys << key.toLongLong();
        }
        return keys;
    };
    frame.currentKey = [this] {
        const QVariant key = frame_currentValue(QStringLiteral("IntIncNo"));
        // -1 stands for no current row and for a current row that is not yet saved.
        return key.isNull() ? qint64(-1) : key.toLongLong();
    };
    frame.currentValue = [this](const QString& column) { return frame_currentValue(column); };
    Templates = new TemplateMenus(m_main.dataModule(), m_main.ui(), frame, this);
    // Creates a tool button with the given object name and menu and appends it to the toolbar. The
    // names are what the surface table shows or hides.
    const auto button = [this, bar](const char* name, QMenu* menu, QToolButton::ToolButtonPopupMode mode) {
        auto* b = new QToolButton(Panel1);
        b->setObjectName(QLatin1String(name));
        b->setMenu(menu);
        b->setPopupMode(mode);
        bar->addWidget(b);
        return b;
    };
    // Chart, print, export in this order: a family without the chart button has its print button in the
    // chart button's place.
    GrafikButton = button("JvArrowButton2", Templates->Grafik, QToolButton::MenuButtonPopup);
    BerichtDruckenButton = button("JvArrowButton1", Templates->BerichtDrucken, QToolButton::MenuButtonPopup);
    ExportButton = button("JvArrowButton3", Templates->PopupMenuExport, QToolButton::MenuButtonPopup);
    // The print button itself prints the current measurement through its kind's standard report; its arrow
    // opens the report menu.
    connect(BerichtDruckenButton, &QToolButton::clicked, this,
            [this] { runGuarded([this] { Templates->printDefault(); }); });
    // Tollex: the marked measurements as PDF documents through the standard report.
    SpeedButton3 = new QToolButton(Panel1);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    SpeedButton3->setVisible(false);
    connect(SpeedButton3, &QToolButton::clicked, this,
            [this] { runGuarded([this] { Templates->exportDefaultPdf(); }); });
    bar->addWidget(SpeedButton3);
    // The chart button itself opens the default chart; its arrow opens the chart menu.
    connect(GrafikButton, &QToolButton::clicked, this,
            [this] { runGuarded([this] { Templates->LadeDiagramm({}); }); });
    // The export button itself runs the default export of the current row's menu number; its arrow opens the
    // export menu.
    connect(ExportButton, &QToolButton::clicked, this,
            [this] { runGuarded([this] { Templates->runDefaultExport(); }); });
}

// Gives a null QVariant when the grid has no current row. Callers read a null value as "no
// measurement".
QVariant TFrame_all::frame_currentValue(const QString& column) const {
    const int row = DBGrid1->currentSourceRow();
    return row < 0 ? QVariant() : m_main.Daten()->record(row).value(column);
}

// Only DatabaseError is caught and reported; any other exception leaves this call.
void TFrame_all::runGuarded(const std::function<void()>& work) {
    try {
        work();
    } catch (const DatabaseError& e) {
        m_main.reportDatabaseError(e);
    }
}

void TFrame_all::buildPages() {
    PagedSqlModel* daten = m_main.Daten();
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // List.
    TabSheet1 = new QWidget;
    auto* listLayout = new QVBoxLayout(TabSheet1);
    DBGrid1 = new DataGrid(TabSheet1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSourceModel(daten);
    // Sets the height of each list row to 17 pixels.
    DBGrid1->verticalHeader()->setDefaultSectionSize(17);
    FilterBar = new QWidget(TabSheet1);
    FilterBar->setObjectName(QStringLiteral("FilterBar"));
    // A temporary default QLineEdit gives the height that the filter edits need, so the bar is
    // exactly one edit high.
    FilterBar->setFixedHeight(QLineEdit().sizeHint().height());
    // With no spacing the filter bar sits right on top of the grid's header, which layoutFilterBar
    // assumes when it copies the header's x positions.
    listLayout->setSpacing(0);
    listLayout->addWidget(FilterBar);
    listLayout->addWidget(DBGrid1);
    // Filter texts apply on their own shortly after typing stops.
    m_filterTimer->setSingleShot(true);
    // Each keystroke restarts this single-shot timer, so the filter is applied 300 ms after the
    // last change, not on every character.
    m_filterTimer->setInterval(300);
    connect(m_filterTimer, &QTimer::timeout, this, &TFrame_all::applyFilterBar);
    QHeaderView* header = DBGrid1->horizontalHeader();
    // Resizing, moving, hiding or scrolling columns, a changed vertical header width, new header
    // texts and a model reset all re-lay the bar, so each edit stays over its column.
    connect(header, &QHeaderView::sectionResized, this, &TFrame_all::layoutFilterBar);
    connect(header, &QHeaderView::sectionMoved, this, &TFrame_all::layoutFilterBar);
    connect(header, &QHeaderView::geometriesChanged, this, &TFrame_all::layoutFilterBar);
    connect(DBGrid1->verticalHeader(), &QHeaderView::geometriesChanged, this, &TFrame_all::layoutFilterBar);
    connect(DBGrid1->horizontalScrollBar(), &QScrollBar::valueChanged, this, &TFrame_all::layoutFilterBar);
    connect(DBGrid1->model(), &QAbstractItemModel::headerDataChanged, this, &TFrame_all::layoutFilterBar);
    connect(DBGrid1->model(), &QAbstractItemModel::modelReset, this, &TFrame_all::layoutFilterBar);
    // A click on a column title re-sorts the list through DBGrid1TitleClick.
    connect(DBGrid1, &DataGrid::titleClicked, this, &TFrame_all::DBGrid1TitleClick);
    PopUpGrid = new QMenu(this);
    // Menu texts stay empty here; retranslate sets them.
    abellenEinstellungen1 = PopUpGrid->addAction(QString(), this, &TFrame_all::abellenEinstellungen1Click);
    PopUpGrid->addSeparator();
    Feldbeschriftungndern1 = PopUpGrid->addAction(QString(), this, [this] { editCaptions(QStringLiteral("Daten")); });
    N5 = PopUpGrid->addSeparator();
    // Named so the surface table can hide the separator together with the merge entry below it.
    N5->setObjectName(QStringLiteral("N5"));
    Messungenzusammenfhren1 = PopUpGrid->addAction(
        QString(), this, [this] { m_main.guarded([this] { Messungenzusammenfhren1Click(); }); });
    Messungenzusammenfhren1->setObjectName(QStringLiteral("Messungenzusammenfhren1"));
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopUpGrid->popup(DBGrid1->viewport()->mapToGlobal(pos)); });
    PageControl1->addTab(TabSheet1, QString());

    // Details.
    TabSheet2 = new QWidget;
    auto* detailsLayout = new QHBoxLayout(TabSheet2);
    auto* form = new QFormLayout;
    MenuNameLabel = new QLabel(TabSheet2);
    QFont headingFont(QStringLiteral("Arial"));
    headingFont.setPixelSize(16);
    headingFont.setBold(true);
    MenuNameLabel->setFont(headingFont);
    form->addRow(MenuNameLabel);
    m_mapper->setModel(daten);
    // AutoSubmit writes an editor's value into the model when the editor loses focus. The explicit
    // submit calls before moves and commits cover an editor that still has the focus.
    m_mapper->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);
    // Each editor gets a caption named "Label" plus the field, which changeEvent relies on. An
    // editor that has no name yet is named after its field. A field missing from the model
    // (fieldIndex -1) still gets its editor and caption, but no mapping, so that editor stays
    // unbound.
    auto addEdit = [&](QFormLayout* f, const QString& field, QWidget* editor, QLabel** captionOut = nullptr) {
        const int column = daten->fieldIndex(field);
        auto* caption = new QLabel(daten->displayLabel(field), editor->parentWidget());
        caption->setObjectName(QStringLiteral("Label") + field);
        if (editor->objectName().isEmpty())
            editor->setObjectName(field);
        f->addRow(caption, editor);
        if (column >= 0)
            m_mapper->addMapping(editor, column);
        if (captionOut)
            *captionOut = caption;
    };
    // The editors follow DetailFields in order, all as line edits.
    for (const char* field : DetailFields)
        addEdit(form, QLatin1String(field), new QLineEdit(TabSheet2));
    auto* memo = new QPlainTextEdit(TabSheet2);
    memo->setMaximumHeight(80);
    addEdit(form, QStringLiteral("Memo"), memo);
    // The barcode editors are named before addEdit, which then keeps these names.
    BarcodePC1 = new QLineEdit(TabSheet2);
    BarcodePC1->setObjectName(QStringLiteral("BarcodePC1"));
    BarcodePC2 = new QLineEdit(TabSheet2);
    BarcodePC2->setObjectName(QStringLiteral("BarcodePC2"));
    addEdit(form, QStringLiteral("BarcodePC1"), BarcodePC1);
    addEdit(form, QStringLiteral("BarcodePC2"), BarcodePC2);
    // The barcodes are hidden unless the family shows them.
    for (QWidget* w : {static_cast<QWidget*>(BarcodePC1), static_cast<QWidget*>(BarcodePC2)}) {
        w->setVisible(false);
        if (QWidget* caption = form->labelForField(w))
            caption->setVisible(false);
    }
    Button1 = new QPushButton(QStringLiteral("..."), TabSheet2);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setFixedWidth(30);
    form->addRow(QString(), Button1);
    connect(Button1, &QPushButton::clicked, this, &TFrame_all::Button1Click);
    // A hidden, read-only editor mapped to the measurement's key.
    DBEdit12 = new QLineEdit(TabSheet2);
    DBEdit12->setObjectName(QStringLiteral("DBEdit12"));
    DBEdit12->setReadOnly(true);
    DBEdit12->setVisible(false);
    if (daten->fieldIndex(QStringLiteral("IntIncNo")) >= 0)
        m_mapper->addMapping(DBEdit12, daten->fieldIndex(QStringLiteral("IntIncNo")));
    auto* formColumn = new QVBoxLayout;
    formColumn->addLayout(form);
    formColumn->addStretch(1);
    detailsLayout->addLayout(formColumn, 1);
    // Two columns, name and value, filled by rebuildResultList. The list is hidden until the
    // family's surface shows it.
    ValueListEditor1 = new QTableWidget(0, 2, TabSheet2);
    ValueListEditor1->setObjectName(QStringLiteral("ValueListEditor1"));
    ValueListEditor1->setColumnWidth(0, 252);
    ValueListEditor1->setColumnWidth(1, 144);
    ValueListEditor1->setVisible(false);
    detailsLayout->addWidget(ValueListEditor1, 1);
    PageControl1->addTab(TabSheet2, QString());

    // Additional data.
    TabSheet5 = new QWidget;
    auto* extraForm = new QFormLayout(TabSheet5);
    // The additional-data page holds six free-text editors, three remark editors, two date editors
    // and five check boxes, each bound to its field by addEdit.
    for (int n = 1; n <= 6; ++n)
        addEdit(extraForm, QStringLiteral("FreeText%1").arg(n), new QLineEdit(TabSheet5));
    for (int n = 1; n <= 3; ++n) {
        auto* remark = new QPlainTextEdit(TabSheet5);
        remark->setMaximumHeight(60);
        addEdit(extraForm, QStringLiteral("Remark%1").arg(n), remark);
    }
    for (int n = 1; n <= 2; ++n) {
        auto* date = new DateFieldEdit(TabSheet5);
        // The date editor is named first so the same text serves as both its object name and its
        // field.
        date->setObjectName(QStringLiteral("FDate%1").arg(n));
        addEdit(extraForm, date->objectName(), date);
    }
    for (int n = 1; n <= 5; ++n)
        addEdit(extraForm, QStringLiteral("CB%1").arg(n), new QCheckBox(TabSheet5));
    PageControl1->addTab(TabSheet5, QString());

    // User-defined fields: the host puts their editors into the scroll box.
    TabSheet3 = new QWidget;
    auto* userLayout = new QVBoxLayout(TabSheet3);
    ScrollBox1 = new QScrollArea(TabSheet3);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setWidgetResizable(true);
    Bt_BenutzerdefinierteFelder_Menu = new QPushButton(TabSheet3);
    Bt_BenutzerdefinierteFelder_Menu->setObjectName(QStringLiteral("Bt_BenutzerdefinierteFelder_Menu"));
    connect(Bt_BenutzerdefinierteFelder_Menu, &QPushButton::clicked, this,
            &TFrame_all::Bt_BenutzerdefinierteFelder_MenuClick);
    userLayout->addWidget(Bt_BenutzerdefinierteFelder_Menu, 0, Qt::AlignRight);
    userLayout->addWidget(ScrollBox1);
    PageControl1->addTab(TabSheet3, QString());

    // Documents of the current measurement.
    TabSheet4 = new QWidget;
    auto* docLayout = new QVBoxLayout(TabSheet4);
    // The documents' navigator: add a document from a file, delete one, edit its remark.
    DBNavigator1 = new QWidget(TabSheet4);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    auto* docBar = new QHBoxLayout(DBNavigator1);
    docBar->setContentsMargins(0, 0, 0, 0);
    // Each button calls the given member function through the main window's guard when clicked.
    const auto docButton = [this, docBar](const QString& symbol, void (TFrame_all::*action)()) {
        auto* b = new QToolButton(DBNavigator1);
        b->setText(symbol);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, action] { m_main.guarded([this, action] { (this->*action)(); }); });
        docBar->addWidget(b);
        return b;
    };
    DokumentNeu = docButton(QStringLiteral("+"), &TFrame_all::addDocument);
    DokumentLoeschen = docButton(QStringLiteral("\u2212"), &TFrame_all::deleteDocument);
    DokumentBearbeiten = docButton(QStringLiteral("\u270e"), &TFrame_all::editDocumentRemark);
    docBar->addStretch(1);
    docLayout->addWidget(DBNavigator1);
    DBGrid2 = new DataGrid(TabSheet4);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setSourceModel(m_main.Dokumente());
    // The row's own and its measurement's keys are no columns for the user.
    DBGrid2->showFields({QStringLiteral("Description"), QStringLiteral("Info"), QStringLiteral("Document")});
    docLayout->addWidget(DBGrid2);
    // A double click opens the document, and the list is then re-read.
    connect(DBGrid2, &QAbstractItemView::doubleClicked, this, &TFrame_all::DBGrid2DblClick);
    PopUpDoku = new QMenu(this);
    MenuItem3 = PopUpDoku->addAction(QString(), this, [this] { editCaptions(QStringLiteral("Dokumente")); });
    DBGrid2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid2, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopUpDoku->popup(DBGrid2->viewport()->mapToGlobal(pos)); });
    PageControl1->addTab(TabSheet4, QString());

    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        m_mapper->submit(); // what was typed stays with the row it was typed for
        // The mapper is moved to the new row only after the submit, so the old row's values are
        // written before the editors change.
        syncCurrentRow();
    });
    // A re-read of the list keeps the current measurement current (a new one just saved: the newest), else
    // the first row; while the list is empty the last one is kept.
    connect(daten, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // The key must be read here, before the reset, because afterwards the old row numbers may
        // point at other records. Without a current row, m_keptKey stays as it was.
        const int row = DBGrid1->currentSourceRow();
        if (row < 0)
            return;
        const QVariant key = m_main.Daten()->record(row).value(QStringLiteral("IntIncNo"));
        m_keptKey = key.isNull() ? NewestRow : key.toLongLong();
    });
    connect(daten, &QAbstractItemModel::modelReset, this, &TFrame_all::restoreCurrentRow);
}

// Chooses the row from the key kept before the reset. The NewestRow marker selects the newest key.
// A key of 0 and a key no longer present (rowOfKey -1, so qMax gives 0) both select the first row:
// if 4711 was deleted elsewhere, row 0 becomes current. An empty list or a table without IntIncNo
// only syncs, with no row selected.
void TFrame_all::restoreCurrentRow() {
    PagedSqlModel* daten = m_main.Daten();
    if (daten->rowCount() == 0 || daten->fieldIndex(QStringLiteral("IntIncNo")) < 0) {
        syncCurrentRow();
        return;
    }
    int row = 0;
    if (m_keptKey == NewestRow)
        row = daten->rowOfNewestKey();
    else if (m_keptKey != 0)
        row = qMax(0, daten->rowOfKey(m_keptKey));
    goToRow(row);
    // Runs directly, so the mapper, result list and documents match the restored row whether or
    // not the selection reported a change.
    syncCurrentRow();
}

void TFrame_all::goToRow(int row) {
    // Rows out of range are ignored, for example next on the last row or last on an empty list.
    if (row < 0 || row >= DBGrid1->model()->rowCount())
        return;
    // The editors are written into the row they show before the selection moves away from it.
    m_mapper->submit();
    DBGrid1->selectRow(row);
}

// Returns true when nothing was pending or everything was written. On false the model keeps its
// unwritten changes, and every caller stops its action, so a re-read never drops typed values.
bool TFrame_all::commitEdits() {
    // The mapper is submitted first so a value still in a focused editor is counted as a pending
    // change.
    m_mapper->submit();
    PagedSqlModel* daten = m_main.Daten();
    if (!daten->isDirty())
        return true;
    if (daten->submitAll())
        return true;
    // A measurement another program deleted meanwhile: said as it is, the form keeps what was typed.
    if (UnsureWrite::isRowNotFound(daten->lastError())) {
        m_main.ui().showMessage(daten->lastError().text());
        return false;
    }
    // Other write errors name the table and show the driver's text.
    m_main.ui().showMessage(TfrmDatenModul::writeFailedMessage(
        daten->tableName(), QStringLiteral("DatabaseError"), daten->lastError().text().trimmed()));
    return false;
}

bool TFrame_all::post() {
    return commitEdits();
}

void TFrame_all::cancel() {
    // The row is remembered before revertAll, because reverting can remove an unsaved new row and
    // leave no current row.
    const int row = DBGrid1->currentSourceRow();
    m_main.Daten()->revertAll();
    m_mapper->revert();
    // A dropped new row leaves its neighbour current.
    if (DBGrid1->currentSourceRow() < 0)
        goToRow(qMin(row, DBGrid1->model()->rowCount() - 1));
    syncCurrentRow();
}

void TFrame_all::appendRecord() {
    // Pending edits are written first so the new row is not held back by another row's write
    // error.
    if (!commitEdits())
        return;
    PagedSqlModel* daten = m_main.Daten();
    const int row = daten->rowCount();
    // The row is appended at the end, and nothing happens if the model refuses it. Its IntIncNo
    // stays null until it is written, which is how the rest of this frame recognises unsaved rows.
    if (!daten->insertRow(row))
        return;
    // A new measurement belongs to the current device kind; the database gives it its key.
    daten->setData(daten->index(row, daten->fieldIndex(QStringLiteral("Type"))),
                   m_main.dataModule().Geraet->AktGeraeteTyp->Name_internal());
    // Opens the details page, then moves the selection to the new row so the mapper shows it.
    PageControl1->setCurrentWidget(TabSheet2);
    goToRow(row);
}

void TFrame_all::copyRecord() {
    const int from = DBGrid1->currentSourceRow();
    if (from < 0 || !commitEdits())
        return;
    PagedSqlModel* daten = m_main.Daten();
    const QSqlRecord source = daten->record(from);
    const int row = daten->rowCount();
    if (!daten->insertRow(row))
        return;
    // The model's record has the model's columns in order, so column c of the source fills column
    // c of the copy. Only IntIncNo is skipped, leaving the copy unsaved until the next commit.
    for (int c = 0; c < source.count(); ++c)
        if (source.fieldName(c) != QLatin1String("IntIncNo"))
            daten->setData(daten->index(row, c), source.value(c));
    PageControl1->setCurrentWidget(TabSheet2);
    goToRow(row);
}

void TFrame_all::Bt_BenutzerdefinierteFelder_MenuClick() {
    // The main window replaces this frame by the editor outside this click.
    m_main.PfuschVariante = 1;
    // Sets variant 1 and starts the main window's timer, so the main window acts after this click
    // handler has returned.
    m_main.Pfusch_Timer->start();
}

void TFrame_all::AdjustSurface() {
    TfrmDatenModul& dm = m_main.dataModule();
    const TVkxDeviceType& typ = *dm.Geraet->AktGeraeteTyp;
    // The frame returns to the list page, and the filter bar is laid out for the columns.
    PageControl1->setCurrentIndex(0);
    layoutFilterBar();
    const FrameRules::Surface surface = FrameRules::surfaceFor(typ.DeviceType());
    // The menus are built before the table is applied so that named entries in them exist when the
    // lookup below runs. findChild searches recursively, and menu actions are reached through
    // their menus, which are children of this frame.
    buildDeviceMenu();
    buildLoggerMenu();
    // Parts of the frame that exist follow the family's table by their component names.
    for (auto it = surface.visible.cbegin(); it != surface.visible.cend(); ++it) {
        // A name is tried as a widget first and then as an action. Names that match neither are
        // skipped.
        if (QWidget* w = findChild<QWidget*>(it.key()))
            w->setVisible(it.value());
        else if (QAction* a = findChild<QAction*>(it.key()))
            a->setVisible(it.value());
    }
    // With no picture given, the button keeps the icon it had.
    if (!surface.readoutPicture.isEmpty())
        SpeedButton2->setIcon(Pictures::readoutPicture(surface.readoutPicture));
    // Must follow buildLoggerMenu, because the button's state depends on whether PopupMenu2 has
    // entries.
    updateReadoutButton();
    // A failure of the template menus is said and the frame is shown without them; a server that went away
    // meanwhile ends the family change after saying so once.
    try {
        Templates->LadeMenuDruckenUndExport();
    } catch (const DatabaseError& e) {
        if (m_main.reportDatabaseError(e) != TfrmDatenModul::ServerState::Connected)
            throw TfrmMain::ServerAwaySaid{};
    }
}

void TFrame_all::updateReadoutButton() {
    TfrmDatenModul& dm = m_main.dataModule();
    const TVkxDeviceType& typ = *dm.Geraet->AktGeraeteTyp;
    SpeedButton2->setText(tr("Auslesen"));
    // The pressure-logger family can read out through its menu even without a registered read-out,
    // but only while that menu has entries.
    const bool loggerMenu = typ.DeviceType() == TVkxDeviceType_general::dtDRUCKLOGGER && !PopupMenu2->isEmpty();
    if (m_main.readouts().find(typ.DeviceType()) || loggerMenu) {
        SpeedButton2->setEnabled(true);
        SpeedButton2->setToolTip(FrameRules::readoutHint(dm.programLanguage(), typ.Name_public(), tr("Auslesen")));
    } else {
        SpeedButton2->setEnabled(false);
        // showReadoutWindow shows this tooltip as its message when no read-out is registered, so
        // the text must remain a full sentence.
        SpeedButton2->setToolTip(tr("Das Auslesen dieser Geräteart ist in dieser Programmversion noch nicht "
                                    "verfügbar."));
    }
}

void TFrame_all::createUserFields() {
    TfrmDatenModul& dm = m_main.dataModule();
    PagedSqlModel* daten = m_main.Daten();
    TableFieldSource fields(dm, daten->tableName());
    for (const FieldDef& f : fields.fields())
        fields.setDisplayLabel(f.name, daten->displayLabel(f.name));
    auto* container = new QWidget;
    CreateUserForm(container, fields, m_mapper, dm.Geraet->AktGeraeteTyp->Name_internal(),
                   UserColumns(dm).dropListTexts());
    const QRect used = container->childrenRect();
    // The container is sized to its children's bounding rectangle plus 5 pixels. Because the
    // scroll area resizes its widget, this minimum makes it scroll rather than squeeze the
    // editors.
    container->setMinimumSize(used.right() + 5, used.bottom() + 5);
    // The scroll area takes ownership of the new container and destroys the previous one.
    ScrollBox1->setWidget(container);
    // The new editors are mapped to the current row right away.
    syncCurrentRow();
}

void TFrame_all::Button1Click() {
    PagedSqlModel* daten = m_main.Daten();
    const int row = DBGrid1->currentSourceRow();
    if (row < 0)
        return;
    TfrmDatenModul& dm = m_main.dataModule();
    TfrmAuswahlPanel picker(this);
    auto* addresses = new TFrame_Adressen(dm, &m_main.ui(), &picker);
    picker.hostAddressFrame(dm, addresses);
    picker.ShowMessage = [this](const QString& text) { m_main.ui().showMessage(text); };
    // The chosen address comes from the address frame hosted in the picker. An address ID of 0
    // means none was chosen, and nothing is written.
    if (picker.exec() != QDialog::Accepted)
        return;
    const qlonglong addressId = addresses->currentAddressId();
    if (addressId == 0)
        return;
    // Pending form edits are written before the database row is changed directly, since the select
    // below re-reads the model and would drop them.
    if (!commitEdits())
        return;
    const QVariant key = daten->record(DBGrid1->currentSourceRow()).value(QStringLiteral("IntIncNo"));
    try {
        SqlRow address(dm, TfrmDatenModul::tableOfComponent(QStringLiteral("Adressen")));
        SqlRow measurement(dm, daten->tableName());
        // If either row cannot be loaded, nothing is copied and the list is not re-read.
        if (!address.load(QStringLiteral("ID"), addressId) || !measurement.load(QStringLiteral("IntIncNo"), key))
            return;
        // All fields of equal name, the measurement's own key excepted.
        CopyFieldValues(address, measurement);
        measurement.update(QStringLiteral("IntIncNo"), key);
    } catch (const DatabaseError& e) {
        m_main.reportDatabaseError(e);
    }
    // After a write or a reported error, the list is re-read. The changed measurement is found
    // again by its key because the re-read can move rows.
    daten->select();
    const int changed = daten->rowOfKey(key.toLongLong());
    if (changed >= 0)
        DBGrid1->selectRow(changed);
}

void TFrame_all::abellenEinstellungen1Click() {
    TfrmDatenModul& dm = m_main.dataModule();
    TVKXSetDBGridDialog dialog(this, &m_main.ui());
    dialog.DBGrid = DBGrid1;
    if (!dialog.Execute())
        return;
    // Each device kind has its own layout file in the grid folder, named by the kind's internal
    // name plus ".grid".
    const QString file = dm.IniGridPfad + u'/' + dm.Geraet->AktGeraeteTyp->Name_internal() + QStringLiteral(".grid");
    QString error;
    if (!AppFolders::makePrivatePath(dm.IniGridPfad) || !DBGrid1->saveLayout(file, &error))
        m_main.ui().showMessage(file + QStringLiteral("\r\n") + error);
    // The dialog can change, hide or reorder columns, so the filter edits are re-matched to them.
    layoutFilterBar();
}

void TFrame_all::editCaptions(const QString& tabelle) {
    TfrmSpaltenbeschriftung dialog(m_main.dataModule(), &m_main.ui(), this);
    dialog.Tabelle = tabelle;
    dialog.exec();
    // The captions are reloaded whatever the dialog returned.
    m_main.guarded([&] { m_main.LadeFeldbeschriftungen(tabelle); });
}

void TFrame_all::DBGrid2DblClick() {
    const int row = DBGrid2->currentSourceRow();
    if (row < 0)
        return;
    SqlGridModel* docs = m_main.Dokumente();
    LoadOLE(m_main.dataModule(), docs->record(row).value(QStringLiteral("ID")).toLongLong(), &m_main.ui(), this);
    // The documents are re-read so changes made by LoadOLE show in the list.
    docs->select();
}

void TFrame_all::filterByDialog() {
    const QList<GridColumn> columns = DBGrid1->columns();
    if (columns.isEmpty())
        return;
    // With no current cell the column is -1, which qBound turns into 0. Larger indexes are clamped
    // to the last column.
    const int column = qBound(0, DBGrid1->currentIndex().column(), int(columns.size()) - 1);
    // Lays the bar out first so filterEdits has one edit per column and .at(column) is valid.
    layoutFilterBar();
    QLineEdit* edit = filterEdits.at(column);
    const QString title = DBGrid1->model()->headerData(column, Qt::Horizontal).toString();
    const std::optional<QString> text = m_main.ui().askText(
        this, tr("Filtern"), tr("Filter für die Spalte \"%1\" (von--bis für Bereiche):").arg(title), edit->text());
    if (!text)
        return;
    // The text stands in the filter bar, where the user sees and changes it.
    edit->setText(*text);
    // The edit's textChanged already started the timer. Stopping it and applying now avoids a
    // second application 300 ms later.
    m_filterTimer->stop();
    applyFilterBar();
}

void TFrame_all::findInList() {
    const int row = DBGrid1->askAndFind(m_main.ui());
    if (row >= 0)
        goToRow(row);
}

// 0 stands for no current document, and every document handler stops on it.
qlonglong TFrame_all::currentDocumentId() const {
    const int row = DBGrid2->currentSourceRow();
    return row < 0 ? 0 : m_main.Dokumente()->record(row).value(QStringLiteral("ID")).toLongLong();
}

// Re-reads the documents and makes the row with currentId current. With 0, or an ID that is gone,
// the current row is whatever select left.
void TFrame_all::showDocuments(qlonglong currentId) {
    SqlGridModel* docs = m_main.Dokumente();
    docs->select();
    for (int row = 0; row < docs->rowCount(); ++row)
        if (docs->record(row).value(QStringLiteral("ID")).toLongLong() == currentId)
            DBGrid2->setCurrentIndex(DBGrid2->model()->index(row, 0));
}

void TFrame_all::addDocument() {
    const QVariant key = frame_currentValue(QStringLiteral("IntIncNo"));
    // Documents attach only to a saved measurement. No current row and an unsaved new row both
    // give a null key.
    if (key.isNull())
        return;
    const QString path = m_main.ui().getOpenFileName(
        this, tr("Dokument hinzufügen"), QString(),
        tr("Dokumente (*.pdf *.png *.jpg *.jpeg *.gif *.bmp *.tif *.tiff *.txt *.csv *.rtf *.odt *.ods *.odp "
           "*.docx *.xlsx *.pptx *.doc *.xls *.ppt *.eml *.msg);;Alle Dateien (*)"));
    if (path.isEmpty())
        return;
    DocumentFiles::ReadRefusal refusal;
    QString detail;
    const StoredDocument doc = DocumentFiles::readFile(path, &refusal, &detail);
    // Only a file that was read completely continues. Each refusal gives its own message, and
    // nothing is stored.
    switch (refusal) {
    case DocumentFiles::ReadRefusal::None:
        break;
    case DocumentFiles::ReadRefusal::NotAFile:
        m_main.ui().showMessage(tr("Keine Datei: ") + path);
        return;
    case DocumentFiles::ReadRefusal::TooLarge:
        m_main.ui().showMessage(tr("Die Datei ist zu groß: ") + path);
        return;
    case DocumentFiles::ReadRefusal::Unreadable:
        m_main.ui().showException(QStringLiteral("EFOpenError"), path + QStringLiteral(": ") + detail);
        return;
    case DocumentFiles::ReadRefusal::NotOpenable:
        m_main.ui().showMessage(tr("Dokumente dieser Art werden aus Sicherheitsgründen nicht gespeichert: ") +
                                QFileInfo(path).fileName() + QStringLiteral(" (") + detail + u')');
        return;
    }
    DocumentRow row;
    // For example, a 60-character file name is stored with its first 50 characters as the
    // description.
    row.description = doc.fileName.left(50); // the field's size
    row.document = StoredDocument::toBlob(doc.fileName, doc.content);
    // insert returns the new document's ID, which becomes the current row after the re-read.
    showDocuments(row.insert(m_main.dataModule().UniConnection1(), key.toLongLong()));
}

void TFrame_all::deleteDocument() {
    const qlonglong id = currentDocumentId();
    if (id == 0 || !m_main.ui().askDelete(tr("Aktuelles Dokument löschen?")))
        return;
    DocumentRow::remove(m_main.dataModule().UniConnection1(), id);
    // Re-read with ID 0, so no particular document is made current.
    showDocuments(0);
}

void TFrame_all::editDocumentRemark() {
    const qlonglong id = currentDocumentId();
    if (id == 0)
        return;
    DocumentRow row = DocumentRow::load(m_main.dataModule().UniConnection1(), id);
    const std::optional<QString> remark =
        m_main.ui().askText(this, tr("Bemerkung"), tr("Bemerkung zum Dokument:"), row.info);
    // A cancelled dialog or an unchanged remark writes nothing.
    if (!remark || *remark == row.info)
        return;
    row.info = *remark;
    row.saveTexts(m_main.dataModule().UniConnection1());
    showDocuments(id);
}

void TFrame_all::layoutFilterBar() {
    const QList<GridColumn> columns = DBGrid1->columns();
    // One field per column, kept with its column's field name; texts survive a re-layout.
    while (filterEdits.size() < columns.size()) {
        auto* edit = new QLineEdit(FilterBar);
        connect(edit, &QLineEdit::textChanged, m_filterTimer, qOverload<>(&QTimer::start));
        filterEdits << edit;
    }
    while (filterEdits.size() > columns.size())
        delete filterEdits.takeLast();
    QHeaderView* header = DBGrid1->horizontalHeader();
    // The bar starts at the grid's left edge, so the row header's width and the frame are added to
    // the header's x positions.
    const int offset = DBGrid1->verticalHeader()->width() + DBGrid1->frameWidth();
    for (int i = 0; i < columns.size(); ++i) {
        QLineEdit* edit = filterEdits.at(i);
        // Each edit remembers its column's field. When a different field reaches that position,
        // for example after columns were moved or changed, the text is cleared so it never filters
        // the wrong field.
        if (edit->property("field").toString() != columns.at(i).fieldName) {
            edit->setProperty("field", columns.at(i).fieldName);
            edit->clear();
        }
        const int x = header->sectionViewportPosition(i);
        // A column that runs past the grid's right edge gets an edit up to that edge.
        const int width = std::min(header->sectionSize(i), DBGrid1->viewport()->width() - x);
        edit->setGeometry(offset + x, 0, std::max(width, 0), FilterBar->height());
        // Hidden columns, columns scrolled off to the left (right edge at or below 0) and columns
        // starting past the viewport have no visible edit.
        edit->setVisible(!header->isSectionHidden(i) && x + header->sectionSize(i) > 0 &&
                         x < DBGrid1->viewport()->width());
    }
}

void TFrame_all::applyFilterBar() {
    m_main.guarded([this] { applyFilterBarTexts(); });
}

void TFrame_all::applyFilterBarTexts() {
    // Pending edits are written first, since applying the filter re-reads the list.
    if (!commitEdits())
        return;
    TfrmDatenModul& dm = m_main.dataModule();
    PagedSqlModel* daten = m_main.Daten();
    QHash<QString, TFieldType> types;
    for (const TableField& f : dm.tableFields(daten->tableName()))
        types.insert(f.name, f.type);
    // The texts become bound values of the statement.
    const QSqlDriver* driver = dm.UniConnection1().driver();
    QVariantList values;
    // Each value is appended to values, and the placeholder "?" goes into the condition, so
    // placeholders and values stay in the same order across all conditions.
    const auto bound = [&values](const QVariant& value) {
        values << value;
        return QStringLiteral("?");
    };
    QStringList conditions;
    for (const QLineEdit* edit : std::as_const(filterEdits)) {
        const QString field = edit->property("field").toString();
        // Empty edits and fields the table does not have are skipped. Column types come from the
        // table, so each text is parsed by its column's type in the default locale.
        if (edit->text().isEmpty() || !types.contains(field))
            continue;
        // The field name is quoted by the driver as an identifier.
        conditions << FrameRules::filterCondition(driver->escapeIdentifier(field, QSqlDriver::FieldName),
                                                  types.value(field), edit->text(), QLocale(), bound);
    }
    // Conditions are joined with AND. With every edit empty, an empty condition is passed.
    m_main.setColumnFilter(conditions.join(QStringLiteral(" AND ")), values);
}

void TFrame_all::syncCurrentRow() {
    const int row = DBGrid1->currentSourceRow();
    PagedSqlModel* daten = m_main.Daten();
    if (row < 0) {
        // No measurement: the details show none.
        clearFieldEditors(PageControl1);
        MenuNameLabel->clear();
    } else {
        // The mapper's index is the model's row, the same number the grid reports as the source
        // row.
        m_mapper->setCurrentIndex(row);
        MenuNameLabel->setText(shownResultName(daten->record(row).value(QStringLiteral("MenuName")).toString()));
    }
    rebuildResultList(row);
    // Documents of the current measurement only (the key is a number read from the database).
    const qlonglong key = row < 0 ? -1 : daten->record(row).value(QStringLiteral("IntIncNo")).toLongLong();
    if (SqlGridModel* docs = m_main.Dokumente()) {
        // With no current row the key is -1.
        docs->setFilter(QStringLiteral("IncNo = %1").arg(key));
        docs->select();
    }
}

void TFrame_all::rebuildResultList(int row) {
    TfrmDatenModul& dm = m_main.dataModule();
    const TVkxDeviceType_general family = dm.Geraet->AktGeraeteTyp->DeviceType();
    // Families without the list (the Sorik, no family) leave it alone.
    if (!FrameRules::surfaceFor(family).isVisible(QStringLiteral("ValueListEditor1")))
        return;
    ValueListEditor1->setRowCount(0);
    if (row < 0)
        return;
    PagedSqlModel* daten = m_main.Daten();
    const QSqlRecord record = daten->record(row);
    const auto add = [this](const QString& name, const QString& value) {
        const int r = ValueListEditor1->rowCount();
        ValueListEditor1->insertRow(r);
        for (int c = 0; c < 2; ++c) {
            auto* item = new QTableWidgetItem(c == 0 ? name : value);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            ValueListEditor1->setItem(r, c, item);
        }
    };
    // Start date and time come first, as the model displays them. A column missing from the model
    // gives an empty value.
    for (const char* field : {"StartDateMeas", "StartTimeMeas"}) {
        const QString name = QLatin1String(field);
        const int column = daten->fieldIndex(name);
        add(daten->displayLabel(name), column < 0 ? QString() : daten->index(row, column).data().toString());
    }
    ResultList::Row values;
    values.family = family;
    values.serialNo = record.value(QStringLiteral("SerialNo")).toString();
    values.swVersion = record.value(QStringLiteral("SW_version")).toString();
    values.menuNumber = record.value(QStringLiteral("MenuNumber")).toInt();
    // Results 1 to kResults are read by numbered field names. A null value is marked as not
    // stored, with 0.0 as its number, so ResultList can tell "not done" from a real 0. For
    // example, a null Result3 sets stored[2] to false.
    for (int nr = 1; nr <= ResultList::kResults; ++nr) {
        values.names[static_cast<std::size_t>(nr - 1)] =
            shownResultName(record.value(QStringLiteral("ResultName%1").arg(nr)).toString());
        const QVariant value = record.value(QStringLiteral("Result%1").arg(nr));
        values.values[static_cast<std::size_t>(nr - 1)] = value.toDouble();
        values.stored[static_cast<std::size_t>(nr - 1)] = !value.isNull();
    }
    const TfrmResultNames holder;
    const ResultList::Texts texts{tr("Nicht durchgeführt"), tr("Ja"), tr("Nein"), tr("Ergebnis %1")};
    const auto lines =
        ResultList::rows(values, texts, [&holder](const QString& key) { return holder.RN(key); });
    for (const auto& [name, value] : lines)
        add(name, value);
}

void TFrame_all::SpeedButton2Click() {
    // The pressure-logger family's button opens its menu of read-outs and programming windows
    // instead of a read-out.
    if (m_main.dataModule().Geraet->AktGeraeteTyp->DeviceType() == TVkxDeviceType_general::dtDRUCKLOGGER) {
        // Under the button's left edge.
        PopupMenu2->popup(SpeedButton2->mapToGlobal(QPoint(0, SpeedButton2->height())));
        return;
    }
    showReadoutWindow(true);
}

void TFrame_all::showReadoutWindow(bool startRead) {
    TfrmDatenModul& dm = m_main.dataModule();
    const TVkxDeviceType& typ = *dm.Geraet->AktGeraeteTyp;
    const ReadoutEntry* entry = m_main.readouts().find(typ.DeviceType());
    // Without a registered read-out, the button's tooltip is shown, which updateReadoutButton set
    // to the not-available text.
    if (!entry) {
        m_main.ui().showMessage(SpeedButton2->toolTip());
        return;
    }
    // One read-out per frame: a second click brings the open window to the front instead of starting a
    // second read on the same port.
    if (m_readoutWindow) {
        m_readoutWindow->show();
        m_readoutWindow->raise();
        m_readoutWindow->activateWindow();
        return;
    }
    try {
        QWidget* window = entry->create(dm, &m_main);
        if (!window)
            return;
        // Only when a read starts and the entry can hand over to another window is the device
        // asked which window reads it.
        if (startRead && entry->readElsewhere) {
            // The device's type, asked through the window's port, tells which window reads it.
            int answer = 0;
            try {
                // A failure while asking and an answer of 0 both delete the window and end here.
                answer = entry->deviceType(*window);
            } catch (const std::exception&) {
                delete window;
                m_main.ui().showMessage(tr("IR-Kommunikationsfehler!"));
                return;
            }
            if (answer == 0) {
                delete window;
                m_main.ui().showMessage(tr("Unbekanntes Gerät."));
                return;
            }
            if (entry->readElsewhere(answer)) {
                delete window; // closes the port for the window that reads instead
                // The other window can still fail to be created, and then nothing is shown.
                window = entry->createElsewhere(dm, &m_main);
                if (!window)
                    return;
            }
        }
        window->setWindowFlag(Qt::Window, true);
        // The window becomes top-level and deletes itself on close. Its destroyed signal re-reads
        // the list.
        window->setAttribute(Qt::WA_DeleteOnClose, true);
        m_readoutWindow = window;
        connect(window, &QObject::destroyed, this, &TFrame_all::readoutClosed);
        // What the window stores shows in the list at once.
        if (auto* readout = qobject_cast<TReadoutWindow*>(window))
            connect(readout, &TReadoutWindow::measurementsSaved, this, &TFrame_all::readoutClosed);
        window->show();
        if (startRead)
            entry->startRead(*window);
    } catch (const DatabaseError& e) {
        m_main.reportDatabaseError(e);
    } catch (const std::exception& e) {
        // Other exceptions are shown with their type name and the device's text for the message.
        showException(QString::fromLatin1(typeid(e).name()), deviceText(e.what()));
    }
}

void TFrame_all::GeraetIstKein() {
    TfrmDatenModul& dm = m_main.dataModule();
    m_main.ui().showMessage(FrameRules::notThisDevice(dm.programLanguage(), dm.Geraet->AktGeraeteTyp->Name_public(),
                                                      tr("Gerät ist kein"), tr("-")));
}

void TFrame_all::readoutClosed() {
    // The window may have stored measurements: show the list as the database now holds it, newest last.
    if (!commitEdits())
        return;
    // Edits were written first so the re-read cannot drop them. A failed select is raised as
    // DatabaseError inside guardedRead.
    m_main.guardedRead([this] {
        if (!m_main.Daten()->select())
            throw DatabaseError(m_main.Daten()->lastError().text().trimmed());
    });
    // The last row becomes current, because a read-out's new measurements appear last.
    DBGrid1->selectRow(DBGrid1->model()->rowCount() - 1);
}

void TFrame_all::refreshList() {
    // A server that cannot be reached is said once, and the list keeps what it shows.
    if (!commitEdits() || !m_main.databaseReachable())
        return;
    m_main.guardedRead([this] { m_main.SetzeGeraetetyp(*m_main.dataModule().Geraet->AktGeraeteTyp); });
}

void TFrame_all::DBGrid1TitleClick(const QString& fieldName) {
    // Sorting re-reads the list, so pending edits are written first and a failure cancels the
    // sort.
    if (!commitEdits())
        return;
    m_main.guarded([&] { m_main.SetzeIndexDaten(fieldName); });
}

void TFrame_all::deleteMarkedRows() {
    PagedSqlModel* daten = m_main.Daten();
    if (daten->rowCount() == 0)
        return;
    // The marked rows are deleted, or the current row when none are marked. An empty list and no
    // current row do nothing.
    QList<int> rows = DBGrid1->markedSourceRows();
    if (rows.isEmpty() && DBGrid1->currentSourceRow() >= 0)
        rows << DBGrid1->currentSourceRow();
    if (rows.isEmpty())
        return;
    if (!m_main.ui().askDelete(tr("Aktuelle Messung und zugehörige Dokumente löschen?")))
        return;
    QList<qint64> keys;
    QList<int> unsaved;
    for (int row : rows) {
        const QVariant key = daten->record(row).value(QStringLiteral("IntIncNo"));
        if (key.isNull())
            unsaved.prepend(row); // last first
        else
            keys << key.toLongLong();
    }
    // New rows not yet written are simply dropped.
    for (int row : std::as_const(unsaved))
        daten->revertRow(row);
    // After unsaved rows are dropped, other pending edits are written before the database delete,
    // and a failure cancels it.
    if (!commitEdits())
        return;
    int deleted = 0;
    try {
        // Rows and their documents go in one transaction: all of them or none.
        deleted = deleteMeasurementRows(m_main.dataModule(), keys);
    } catch (const DatabaseError& e) {
        // Whether the server still answers decides which message is shown: a write failure with
        // table and error, or the server-unreachable text.
        if (m_main.dataModule().checkServer() == TfrmDatenModul::ServerState::Connected)
            m_main.ui().showMessage(
                TfrmDatenModul::writeFailedMessage(daten->tableName(), e.className(), e.message()));
        else
            m_main.ui().showProblem(TfrmDatenModul::serverUnreachableText(), exceptionText(e));
        return;
    }
    // Rows another program deleted meanwhile were still listed here: said, and the list shows what is left.
    if (deleted < keys.size())
        m_main.ui().showMessage(
            tr("%n der Messungen wurde(n) inzwischen an anderer Stelle gelöscht. Die Liste wird aktualisiert.",
               nullptr, int(keys.size()) - deleted));
    // The list is re-read after every successful delete call, so it shows what the database now
    // holds.
    m_main.guardedRead([daten] {
        if (!daten->select())
            throw DatabaseError(daten->lastError().text().trimmed());
    });
}

void TFrame_all::showException(const QString& className, const QString& message) const {
    // A lock refusal is shown as the connection's locked text instead of the raw message. Other
    // errors appear as "class : message".
    if (PreparedSaves::isLockRefusal(message))
        return m_main.ui().showMessage(PreparedSaves::lockedText(m_main.dataModule().UniConnection1()));
    m_main.ui().showMessage(className + QStringLiteral(" : ") + message);
}
