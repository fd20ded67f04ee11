/*
 * Edits the address table in three tabs: a filterable grid, a form of detail editors, and
 * user-defined fields that createUserFields adds later. All three views share one SQL table model
 * on manual submit, and the detail editors follow it through a widget mapper. The navigator
 * buttons move, insert, copy and delete addresses, and post() writes all pending changes at once.
 * post() retries with fresh keys when another program has taken a key, and writes once more after
 * a reconnect. Any action that reads the table again first writes what is pending through
 * commitPending(). After every reset of the model, the address that was current is found again by
 * its ID.
 */
#include "TFrame_Adressen.h"

#include "AddressImportDialog.h"
#include "AddressTable.h"
#include "DataGrid.h"
#include "DatabaseError.h"
#include "ExportWizard.h"
#include "FieldEditors.h"
#include "GridFilterBar.h"
#include "GridSetupDialog.h"
#include "RepeatSafeGridModel.h"
#include "TDBLabel.h"
#include "TableFieldSource.h"
#include "TfrmDatenModul.h"
#include "TfrmSpaltenbeschriftung.h"
#include "UnsureWrite.h"
#include "UserColumns.h"
#include "UserForm.h"
#include "WindowUi.h"

#include <QDataWidgetMapper>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlRecord>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

// Fields of the detail page in their order; Memo gets a multi-line editor.
const std::array<const char*, 12> DetailFields = {"AddressNo", "FirstName", "Name",          "ExtraInfo",
                                                  "Street",    "HouseNo",   "HouseNoSuffix", "Country",
                                                  "PostCode",  "City",      "District",      "Memo"};

// Joined to the data module's grid folder in gridLayoutFile(). loadGridLayout() reads the layout
// from it, and the grid setup menu entry saves it there.
const QString GridFileName = QStringLiteral("Adressen.grid");

} // namespace

TFrame_Adressen::TFrame_Adressen(TfrmDatenModul& dm, WindowUi* ui, QWidget* parent)
    : QWidget(parent), m_dm(dm), m_ui(ui) {
    setObjectName(QStringLiteral("Frame_Adressen"));
    // The one model behind the grid, the detail mapper and the user fields. All of them see the
    // same unsaved rows.
    Adressen = new RepeatSafeGridModel(this, m_dm.UniConnection1());
    Adressen->setObjectName(QStringLiteral("Adressen"));
    Adressen->setTable(QStringLiteral("Addresses"));
    // Typed values, new rows and copies collect in the model. post() writes them all with
    // submitAll(), and cancel() drops them with revertAll().
    Adressen->setEditStrategy(QSqlTableModel::OnManualSubmit);
    // The declared types are read before the first select(). A failure is ignored, so values then
    // show as they are stored.
    readFieldTypes();
    AdressenFields = new TableFieldSource(m_dm, QStringLiteral("Addresses"), this);
    // The grid's titles follow the fields' display labels.
    connect(AdressenFields, &FieldSource::fieldsChanged, this, [this] {
        // Rebuilt whole from the field list on each change, keyed by field name, so a field that
        // lost its label no longer keeps an old title.
        QHash<QString, QString> labels;
        for (const FieldDef& f : AdressenFields->fields())
            labels.insert(f.name, f.displayName());
        Adressen->setDisplayLabels(labels);
    });

    Panel1 = new QWidget(this);
    auto* navLayout = new QHBoxLayout(Panel1);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(1);
    // The buttons are made in the order of their index, so SMDBNavigator1[i] is the button for
    // NavButton value i. retranslate() and the connections below rely on that.
    for (int i = 0; i < NavButtonCount; ++i) {
        auto* b = new QToolButton(Panel1);
        navLayout->addWidget(b);
        SMDBNavigator1 << b;
    }
    navLayout->addStretch();
    // The captioned buttons are wider than a small screen: the row scrolls instead of widening its window.
    auto* navScroll = new QScrollArea(this);
    navScroll->setObjectName(QStringLiteral("NavigatorScroll"));
    navScroll->setFrameShape(QFrame::NoFrame);
    navScroll->setWidgetResizable(true);
    navScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    navScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    navScroll->setWidget(Panel1);
    // The row's own height plus the height of a horizontal scroll bar. When the bar appears it
    // takes the added room and covers no button, and no vertical bar is ever needed.
    navScroll->setFixedHeight(Panel1->sizeHint().height() +
                              navScroll->horizontalScrollBar()->sizeHint().height());

    PageControl1 = new QTabWidget(this);
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    TabSheet3 = new QWidget;
    // The tabs are added without text; retranslate() names them by index 0, 1 and 2 in this order.
    PageControl1->addTab(TabSheet1, QString());
    PageControl1->addTab(TabSheet2, QString());
    PageControl1->addTab(TabSheet3, QString());

    DBGrid1 = new DataGrid(TabSheet1);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    FilterBar = new GridFilterBar(DBGrid1, TabSheet1);
    auto* listLayout = new QVBoxLayout(TabSheet1);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    listLayout->addWidget(FilterBar);
    listLayout->addWidget(DBGrid1);

    // The mappings are added only after the first select(), because column numbers come from the
    // model's record.
    m_mapper = newFieldMapper(this);
    m_mapper->setModel(Adressen);
    auto* details = new QFormLayout(TabSheet2);
    for (const char* name : DetailFields) {
        const QString field = QLatin1String(name);
        // Each caption is bound to the table's field source, so it shows the field's current
        // display label instead of a fixed text.
        auto* label = new TDBLabel(TabSheet2);
        label->setDataSource(AdressenFields);
        label->setDataField(field);
        QWidget* editor = nullptr;
        // The memo keeps its line breaks unwrapped, and both scroll bars always show, so long
        // lines scroll sideways.
        if (field == QLatin1String("Memo")) {
            auto* memo = new QPlainTextEdit(TabSheet2);
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            memo->setLineWrapMode(QPlainTextEdit::NoWrap);
            editor = memo;
        } else {
            editor = new QLineEdit(TabSheet2);
        }
        // The object name equals the field name; the mapping loop after select() finds the editor
        // again by that name.
        editor->setObjectName(field);
        details->addRow(label, editor);
        detailLabels.insert(field, label);
    }

    ScrollBox1 = new QScrollArea(TabSheet3);
    ScrollBox1->setWidgetResizable(true);
    // An empty widget until createUserFields() puts the form of user-defined fields in its place.
    ScrollBox1->setWidget(new QWidget);
    auto* userLayout = new QVBoxLayout(TabSheet3);
    userLayout->setContentsMargins(0, 0, 0, 0);
    userLayout->addWidget(ScrollBox1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(navScroll);
    layout->addWidget(PageControl1);

    PopUpGrid = new QMenu(this);
    QAction* settings = PopUpGrid->addAction(QString());
    settings->setObjectName(QStringLiteral("abellenEinstellungen1"));
    PopUpGrid->addSeparator();
    QAction* captions = PopUpGrid->addAction(QString());
    captions->setObjectName(QStringLiteral("Feldbeschriftungndern1"));
    connect(settings, &QAction::triggered, this, [this] { abellenEinstellungen1Click(); });
    connect(captions, &QAction::triggered, this, [this] { Feldbeschriftungndern1Click(); });
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopUpGrid->popup(DBGrid1->viewport()->mapToGlobal(pos)); });

    VKXSetDBGridDialog1 = new TVKXSetDBGridDialog(this, m_ui);
    VKXSetDBGridDialog1->DBGrid = DBGrid1;
    VKXSetDBGridDialog1->Caption = QStringLiteral("Grid setup");
    // Grid titles are not edited in this dialog; they come from the field labels (see the
    // fieldsChanged connection).
    VKXSetDBGridDialog1->AllowEditTitles = false;
    // Runs only once the menu actions and the dialog exist, because it looks the actions up by
    // object name and writes into the dialog.
    retranslate();

    // Selected before the grid gets the model, so the display labels are already set when the grid
    // first shows its titles.
    Adressen->select();
    applyDisplayLabels();
    DBGrid1->setSourceModel(Adressen);
    const QSqlRecord rec = Adressen->record();
    for (const char* name : DetailFields) {
        const int col = rec.indexOf(QLatin1String(name));
        QWidget* editor = TabSheet2->findChild<QWidget*>(QLatin1String(name));
        // A detail field missing from the table, or an editor not found, leaves that editor
        // unmapped instead of failing.
        if (col < 0 || !editor)
            continue;
        // The plain text editor is mapped through its plainText property by name; every other
        // editor uses the mapper's default property.
        if (auto* memo = qobject_cast<QPlainTextEdit*>(editor))
            m_mapper->addMapping(memo, col, "plainText");
        else
            m_mapper->addMapping(editor, col);
    }
    // Every re-read of the list (sort, filter, refresh, save) keeps the current address current, or makes the
    // first row current when it is gone; the details never show an address the list does not.
    // While the list is empty (a table being reopened, a filter that hides all) the last address is kept.
    connect(Adressen, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // An empty list does not overwrite the kept ID. Example: a filter that hides all rows
        // resets to 0 rows, the earlier address stays kept, and clearing the filter makes it
        // current again.
        if (Adressen->rowCount() > 0)
            m_keptAddress = currentAddressId();
    });
    connect(Adressen, &QAbstractItemModel::modelReset, this, [this] { restoreCurrentAddress(); });
    // These signals are connected after the first select(), so the first current row is set by
    // this call.
    restoreCurrentAddress();

    connect(FilterBar, &GridFilterBar::filterChanged, this, [this](const QHash<QString, QString>& filters) {
        // When pending edits cannot be written, the model is not filtered again and keeps its
        // unsaved rows.
        if (commitPending())
            Adressen->setColumnFilters(filters);
    });
    connect(DBGrid1, &DataGrid::titleClicked, this, [this](const QString& f) { DBGrid1TitleClick(f); });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (!current.isValid())
                    return;
                // Without this, text typed into the details would go into the newly current row.
                m_mapper->submit(); // into the row it was typed for
                m_mapper->setCurrentIndex(current.row());
            });
    connect(SMDBNavigator1[NavFirst], &QToolButton::clicked, this, [this] { setCurrentRow(0); });
    connect(SMDBNavigator1[NavPrior], &QToolButton::clicked, this, [this] { move(-1); });
    connect(SMDBNavigator1[NavNext], &QToolButton::clicked, this, [this] { move(1); });
    connect(SMDBNavigator1[NavLast], &QToolButton::clicked, this,
            [this] { setCurrentRow(Adressen->rowCount() - 1); });
    connect(SMDBNavigator1[NavInsert], &QToolButton::clicked, this, [this] { SMDBNavigator1AppendRecord(); });
    connect(SMDBNavigator1[NavCopy], &QToolButton::clicked, this, [this] { copyRecord(); });
    connect(SMDBNavigator1[NavDelete], &QToolButton::clicked, this, [this] { SMDBNavigator1DeleteRecord(); });
    connect(SMDBNavigator1[NavEdit], &QToolButton::clicked, this,
            [this] { PageControl1->setCurrentWidget(TabSheet2); });
    connect(SMDBNavigator1[NavFilter], &QToolButton::clicked, this, [this] { filterByDialog(); });
    connect(SMDBNavigator1[NavFind], &QToolButton::clicked, this, [this] {
        const int row = DBGrid1->askAndFind(this->ui());
        // A negative row means nothing was found or the search was cancelled.
        if (row >= 0)
            setCurrentRow(row);
    });
    connect(SMDBNavigator1[NavPrint], &QToolButton::clicked, this, [this] { DBGrid1->printList(tr("Adressen")); });
    connect(SMDBNavigator1[NavExport], &QToolButton::clicked, this, [this] {
        if (!commitPending())
            return;
        exportList(*DBGrid1, this->ui(), m_dm.IniDateiPfad, QStringLiteral("Adressen"), this);
    });
    connect(SMDBNavigator1[NavImport], &QToolButton::clicked, this, [this] {
        if (!commitPending())
            return;
        AddressImportDialog dialog(m_dm, this->ui(), this);
        dialog.exec();
        // Read again whatever the dialog returned, so that imported rows show.
        Adressen->select();
    });
    connect(SMDBNavigator1[NavPost], &QToolButton::clicked, this, [this] { post(); });
    connect(SMDBNavigator1[NavCancel], &QToolButton::clicked, this, [this] { cancel(); });
    connect(SMDBNavigator1[NavRefresh], &QToolButton::clicked, this, [this] { SMDBNavigator1RefreshData(); });
    connect(SMDBNavigator1[NavSelect], &QToolButton::clicked, DBGrid1, &QAbstractItemView::selectAll);
    connect(SMDBNavigator1[NavClearSelection], &QToolButton::clicked, DBGrid1,
            &QAbstractItemView::clearSelection);
}

void TFrame_Adressen::readFieldTypes() {
    try {
        Adressen->setFieldTypes(m_dm.tableFields(QStringLiteral("Addresses")));
    } catch (const DatabaseError&) {
        // without the declared types values show as they are stored
    }
}

WindowUi& TFrame_Adressen::ui() const {
    // Without a WindowUi of its own, the frame uses the program-wide QtWindowUi instance.
    return m_ui ? *m_ui : static_cast<WindowUi&>(QtWindowUi::instance());
}

void TFrame_Adressen::applyDisplayLabels() {
    try {
        AdressenFields->reload();
        AdressenFields->AdressenAfterOpen();
    } catch (const DatabaseError& e) {
        // A failure here is shown, and the frame keeps running with the labels it had.
        ui().showException(e.className(), e.message());
    }
}

void TFrame_Adressen::retranslate() {
    for (int i = 0; i < SMDBNavigator1.size(); ++i)
        SMDBNavigator1[i]->setText(DbNavigator::caption(static_cast<NavButton>(i)));
    PageControl1->setTabText(0, tr("Liste"));
    PageControl1->setTabText(1, tr("Details"));
    PageControl1->setTabText(2, tr("Benutzerdefinierte Felder"));
    PopUpGrid->findChild<QAction*>(QStringLiteral("abellenEinstellungen1"))
        ->setText(tr("Tabelleneinstellungen ändern / speichern"));
    PopUpGrid->findChild<QAction*>(QStringLiteral("Feldbeschriftungndern1"))
        ->setText(tr("Feldbeschriftung ändern"));
    VKXSetDBGridDialog1->CaptionSgbTitle = tr(" Titel ");
    VKXSetDBGridDialog1->CaptionSgbData = tr(" Daten ");
    VKXSetDBGridDialog1->CaptionSTitleCaption = tr("Beschriftung:");
    VKXSetDBGridDialog1->CaptionSTitleAlignment = tr("Ausrichtung:");
    VKXSetDBGridDialog1->CaptionSTitleColor = tr("Farbe:");
    VKXSetDBGridDialog1->CaptionSTitleFont = tr("Schrift:");
    VKXSetDBGridDialog1->CaptionSWidth = tr("Breite:");
    VKXSetDBGridDialog1->CaptionSWidthFix = tr("Zeichen");
    VKXSetDBGridDialog1->CaptionSAlignLeft = tr("links");
    VKXSetDBGridDialog1->CaptionSAlignRight = tr("rechts");
    VKXSetDBGridDialog1->CaptionSAlignCenter = tr("zentriert");
    VKXSetDBGridDialog1->CaptionSApplyAll = tr("Auf alle anwenden");
    VKXSetDBGridDialog1->CaptionSBtnOk = tr("&OK");
    VKXSetDBGridDialog1->CaptionSBtnCancel = tr("&Abbrechen");
}

void TFrame_Adressen::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    retranslate();
    // Field labels are read again only while the database connection is up; otherwise only the
    // fixed texts change language.
    if (!m_dm.DBConnection_ok)
        return;
    try {
        AdressenFields->AdressenAfterOpen();
    } catch (const DatabaseError& e) {
        ui().showException(e.className(), e.message());
    }
}

QString TFrame_Adressen::gridLayoutFile() const {
    return m_dm.IniGridPfad + u'/' + GridFileName;
}

void TFrame_Adressen::loadGridLayout() {
    DBGrid1->loadLayout(gridLayoutFile());
}

void TFrame_Adressen::createUserFields() {
    // QScrollArea::setWidget deletes the widget it held before, so each call replaces the whole
    // form.
    auto* container = new QWidget;
    // Address columns belong to every device ("_all_").
    CreateUserForm(container, *AdressenFields, m_mapper, QString(), UserColumns(m_dm).dropListTexts());
    const QRect used = container->childrenRect();
    // The minimum size makes the scroll area scroll to the last field. QRect::right() is left +
    // width - 1, so a field ending at x 399 gives a width of 404.
    container->setMinimumSize(used.right() + 5, used.bottom() + 5);
    ScrollBox1->setWidget(container);
    // The new editors are mapped but empty until the mapper is set to the current row again.
    const int row = DBGrid1->currentSourceRow();
    if (row >= 0)
        m_mapper->setCurrentIndex(row);
}

qlonglong TFrame_Adressen::currentAddressId() const {
    const int row = DBGrid1->currentSourceRow();
    // 0 means no current address. m_keptAddress and post() use the same value as "none".
    return row < 0 ? 0 : Adressen->record(row).value(QStringLiteral("ID")).toLongLong();
}

void TFrame_Adressen::setCurrentRow(int row) {
    // Out-of-range rows are ignored. Example: Prior on row 0 asks for -1, and Next on the last row
    // asks for rowCount(); neither moves.
    if (row < 0 || row >= Adressen->rowCount())
        return;
    // Text typed into a detail field stays with the row it was typed for.
    m_mapper->submit();
    // The current address is shown marked, as a click on it would.
    const QModelIndex index = DBGrid1->model()->index(row, 0);
    DBGrid1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                          QItemSelectionModel::Rows);
    m_mapper->setCurrentIndex(row);
}

void TFrame_Adressen::move(int step) {
    const int row = DBGrid1->currentSourceRow();
    // With no current row, Prior and Next both start at the first row.
    setCurrentRow(row < 0 ? 0 : row + step);
}

void TFrame_Adressen::restoreCurrentAddress() {
    if (Adressen->rowCount() > 0) {
        // A kept ID of 0 or one the list no longer has falls back to the first row.
        if (m_keptAddress == 0 || !setCurrentAddress(m_keptAddress))
            setCurrentRow(0);
        return;
    }
    // No address listed: the details show none.
    clearFieldEditors(TabSheet2);
}

bool TFrame_Adressen::commitPending() {
    m_mapper->submit();
    // True when nothing is dirty or post() succeeded. Callers abandon their action on false, so
    // unsaved rows are never lost to a re-read.
    return !Adressen->isDirty() || post();
}

void TFrame_Adressen::DBGrid1TitleClick(const QString& fieldName) {
    const int col = Adressen->record().indexOf(fieldName);
    // An unknown field name, or pending edits that fail to be written, leaves the sort as it was.
    if (col < 0 || !commitPending())
        return;
    // The sort is remembered by name, so SMDBNavigator1RefreshData() can set it again after the
    // columns are read anew.
    m_sortField = fieldName;
    Adressen->setSort(col, Qt::AscendingOrder);
    Adressen->select();
}

void TFrame_Adressen::filterByDialog() {
    const QList<GridColumn> columns = DBGrid1->columns();
    if (columns.isEmpty())
        return;
    // Clamped to the grid's columns. With no current cell the column is -1, which becomes 0.
    const int column = qBound(0, DBGrid1->currentIndex().column(), int(columns.size()) - 1);
    QLineEdit* edit = FilterBar->edit(columns.at(column).fieldName);
    if (!edit)
        return;
    const QString title = DBGrid1->model()->headerData(column, Qt::Horizontal).toString();
    // Opens with the filter bar's current text, so the user edits the existing filter instead of
    // starting over.
    const std::optional<QString> text =
        ui().askText(this, tr("Filtern"), tr("Filter für die Spalte \"%1\":").arg(title), edit->text());
    if (!text)
        return;
    // The text stands in the filter bar, where the user sees and changes it.
    edit->setText(*text);
    FilterBar->apply();
}

void TFrame_Adressen::Feldbeschriftungndern1Click() {
    TfrmSpaltenbeschriftung dlg(m_dm, m_ui, this);
    dlg.Tabelle = QStringLiteral("Adressen");
    dlg.exec();
}

void TFrame_Adressen::abellenEinstellungen1Click() {
    // A cancelled dialog saves nothing. The layout is saved only after the dialog has changed it.
    if (!VKXSetDBGridDialog1->Execute())
        return;
    QString error;
    if (!DBGrid1->saveLayout(gridLayoutFile(), &error))
        ui().showException(QStringLiteral("GridLayoutError"), error);
}

bool TFrame_Adressen::isDuplicateKey(const QSqlError& e) {
    // MySQL/MariaDB: ER_DUP_ENTRY; SQLite: a primary key or unique constraint.
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("1062") || code == QLatin1String("1555") || code == QLatin1String("2067");
}

qlonglong TFrame_Adressen::nextFreeKey() const {
    // The table's next key, raised past every row the model holds. Example: the table gives 101
    // and an unsaved new row holds 101, so the result is 102.
    qlonglong key = AddressTable::nextKey(m_dm.UniConnection1());
    // New rows not yet saved hold keys too.
    for (int r = 0; r < Adressen->rowCount(); ++r)
        key = std::max(key, Adressen->record(r).value(QStringLiteral("ID")).toLongLong() + 1);
    return key;
}

bool TFrame_Adressen::renumberNewRows(QList<std::pair<qlonglong, qlonglong>>* changes) {
    const int idColumn = Adressen->record().indexOf(QStringLiteral("ID"));
    bool renumbered = false;
    try {
        for (int r = 0; r < Adressen->rowCount(); ++r) {
            // Only rows added here have a key that was given, not read.
            if (!Adressen->isDirty(Adressen->index(r, idColumn)))
                continue;
            const qlonglong before = Adressen->record(r).value(QStringLiteral("ID")).toLongLong();
            // Asked per row after the previous row got its key, so the new rows get consecutive
            // keys. Example: the table gives 120 and rows hold 118 and 119; the first row becomes
            // 120 and the second 121.
            const qlonglong after = nextFreeKey();
            Adressen->setData(Adressen->index(r, idColumn), after);
            if (changes)
                changes->append({before, after});
            renumbered = true;
        }
    } catch (const DatabaseError&) {
        // A key that cannot be read makes the renumbering count as failed. post() then reports the
        // duplicate as an error and does not retry.
        return false;
    }
    // False when no row was new. A duplicate that no new row caused is then reported instead of
    // retried.
    return renumbered;
}

void TFrame_Adressen::reportError(const DatabaseError& e) {
    // The server state is checked here for callers that do not have it yet.
    reportError(e, m_dm.checkServer());
}

void TFrame_Adressen::reportError(const DatabaseError& e, TfrmDatenModul::ServerState state) {
    // A refused lock is said in the program's own words there.
    if (state == TfrmDatenModul::ServerState::Connected)
        ui().showException(e.className(), e.message());
    else
        ui().showProblem(TfrmDatenModul::serverUnreachableText(), exceptionText(e));
}

// Gets the key first, so a failed key read leaves no empty row behind.
void TFrame_Adressen::SMDBNavigator1AppendRecord() {
    qlonglong key = 0;
    try {
        key = nextFreeKey();
    } catch (const DatabaseError& e) {
        reportError(e);
        return;
    }
    if (PageControl1->currentWidget() != TabSheet2)
        PageControl1->setCurrentWidget(TabSheet2);
    const int row = Adressen->rowCount();
    // The new row goes at the end of the model; if it cannot be inserted, nothing else changes.
    if (!Adressen->insertRow(row))
        return;
    Adressen->setData(Adressen->index(row, Adressen->record().indexOf(QStringLiteral("ID"))), key);
    // setCurrentRow() first writes typed text into the row that was current, then shows the new
    // row in the details.
    setCurrentRow(row);
}

void TFrame_Adressen::copyRecord() {
    const int from = DBGrid1->currentSourceRow();
    if (from < 0)
        return;
    // Taken before appending, because the append changes the current row.
    const QSqlRecord source = Adressen->record(from);
    SMDBNavigator1AppendRecord();
    const int row = Adressen->rowCount() - 1;
    // Every column except ID is copied, so the copy keeps the new key that the append gave it.
    for (int c = 0; c < source.count(); ++c)
        if (source.fieldName(c) != QLatin1String("ID"))
            Adressen->setData(Adressen->index(row, c), source.value(c));
    // The mapper is set again so the details show the copied values instead of the empty new row.
    m_mapper->setCurrentIndex(row);
}

void TFrame_Adressen::SMDBNavigator1DeleteRecord() {
    QList<qlonglong> ids;
    for (const int row : DBGrid1->markedSourceRows()) {
        const QVariant id = Adressen->record(row).value(QStringLiteral("ID"));
        // Marked rows without an ID are skipped; if none is left, nothing is deleted.
        if (!id.isNull())
            ids << id.toLongLong();
    }
    if (ids.isEmpty())
        return;
    // Navigator and grid are disabled while the delete runs, so no other action starts on the rows
    // being removed.
    Panel1->setEnabled(false);
    DBGrid1->setEnabled(false);
    try {
        // Addresses another program deleted meanwhile were still listed here: said, and the list shows what
        // is left.
        if (const int deleted = AddressTable::deleteRows(m_dm.UniConnection1(), ids); deleted < ids.size())
            ui().showMessage(
                tr("%n der Adressen wurde(n) inzwischen an anderer Stelle gelöscht. Die Liste wird "
                   "aktualisiert.",
                   nullptr, int(ids.size()) - deleted));
    } catch (const DatabaseError& e) {
        // Same split as reportError(), but with the delete's own message while the server is
        // reachable.
        if (m_dm.checkServer() == TfrmDatenModul::ServerState::Connected)
            ui().showMessage(AddressTable::deleteFailedMessage(e.className(), e.message()));
        else
            ui().showProblem(TfrmDatenModul::serverUnreachableText(), exceptionText(e));
    }
    // Read again in every case; the modelReset handler then restores the current address, or the
    // first row.
    Adressen->select();
    Panel1->setEnabled(true);
    DBGrid1->setEnabled(true);
}

void TFrame_Adressen::SMDBNavigator1RefreshData() {
    if (!commitPending())
        return;
    emit refreshRequested();
    // The user-defined columns may have changed: read the table's columns again, keeping order and filters.
    Adressen->setTable(QStringLiteral("Addresses"));
    readFieldTypes();
    const int sortColumn = Adressen->record().indexOf(m_sortField);
    // With no sort remembered, or its field gone, the list stays unsorted.
    if (sortColumn >= 0)
        Adressen->setSort(sortColumn, Qt::AscendingOrder);
    Adressen->setColumnFilters(FilterBar->filters());
    applyDisplayLabels();
}

bool TFrame_Adressen::post() {
    m_mapper->submit();
    // Nothing to write: nothing is read again either (the picker posts on closing, also when the server has
    // just gone away).
    if (!Adressen->isDirty())
        return true;
    // Writing reads the list again; the address that was current stays current.
    const qlonglong current = currentAddressId();
    // Another program on the same server may have taken the key of a new row meanwhile: the new rows get
    // the next free keys and are written again. A connection that was lost and is made again writes once more
    // on the new connection (a row whose insert may have reached the server is looked for first).
    bool writtenAgain = false;
    // A new address whose earlier save was found not stored, and whose key another installation has taken
    // since: the user saw its number and is told the new one (the key it had first, the key it has now).
    QList<std::pair<qlonglong, qlonglong>> moved;
    // attempt counts the writes made so far. Duplicate keys are renumbered on attempts 1 to 4; a
    // duplicate on the fifth goes to the error path.
    for (int attempt = 1; !Adressen->submitAll(); ++attempt) {
        QList<std::pair<qlonglong, qlonglong>> changes;
        if (attempt < 5 && isDuplicateKey(Adressen->lastError()) && renumberNewRows(&changes)) {
            for (const auto& [before, after] : std::as_const(changes)) {
                bool followed = false;
                // One message per address from its first to its last key. Example: 50 moved to 51,
                // then 51 to 52, leaves the pair (50, 52).
                for (auto& m : moved)
                    if (m.second == before) {
                        m.second = after;
                        followed = true;
                    }
                // Only keys the model reports as found and not stored are told to the user. Other
                // renumbered rows were never saved, so the user saw no number to miss.
                if (!followed && Adressen->takeFoundNotStored(QString::number(before)))
                    moved.append({before, after});
            }
            continue;
        }
        // A row that is not found is shown in the model's own words, without checking the server.
        if (UnsureWrite::isRowNotFound(Adressen->lastError())) {
            ui().showMessage(Adressen->lastError().text());
            return false;
        }
        // Built before checkServer(), so the error reported is the one from the write.
        const DatabaseError e(Adressen->lastError().text().trimmed());
        const TfrmDatenModul::ServerState state = m_dm.checkServer();
        // A reconnect gets exactly one more write; a second failure is reported with the current
        // state.
        if (state == TfrmDatenModul::ServerState::Reconnected && !writtenAgain) {
            writtenAgain = true;
            continue;
        }
        reportError(e, state);
        return false;
    }
    // Told only after all rows are written, one message per moved address.
    for (const auto& [before, after] : std::as_const(moved))
        ui().showMessage(
            tr("Die Adresse Nr. %1 war nicht gespeichert, und ihre Nummer ist inzwischen vergeben. "
               "Sie ist jetzt als Adresse Nr. %2 gespeichert.")
                .arg(before)
                .arg(after));
    qlonglong shown = current;
    // The current address is followed through its renumbering, so it stays current under its new
    // key.
    for (const auto& [before, after] : std::as_const(moved))
        if (shown == before)
            shown = after;
    // 0 means no address was current before the write, so none is selected.
    if (shown != 0)
        setCurrentAddress(shown);
    return true;
}

bool TFrame_Adressen::setCurrentAddress(qlonglong id) {
    const int idColumn = Adressen->record().indexOf(QStringLiteral("ID"));
    if (idColumn < 0)
        return false;
    for (int row = 0;; ++row) {
        // The model loads rows in batches. More are fetched only while the search has passed the
        // loaded rows; an ID near the end can load the whole table.
        while (row >= Adressen->rowCount() && Adressen->canFetchMore())
            Adressen->fetchMore();
        if (row >= Adressen->rowCount())
            return false;
        // Compared on the edit value, which holds the stored ID instead of its display text.
        if (Adressen->index(row, idColumn).data(Qt::EditRole).toLongLong() == id) {
            setCurrentRow(row);
            return true;
        }
    }
}

void TFrame_Adressen::cancel() {
    // Drops every unsaved change, new rows included. The mapper is then reverted so the editors
    // show the model's values again.
    Adressen->revertAll();
    m_mapper->revert();
}
