/*
 * Builds the column set-up of a data grid. TVKXSetDBGridDialog::Execute turns the grid's columns
 * into set-up entries, loads them into a TfrmVKXGridSetup form, runs the form modally and, when
 * the user confirms, writes the edited entries back as the grid's columns. The form keeps the
 * entries in m_entries by id, and each list row carries only that id, so row order and ticks live
 * in the list while every other setting lives in m_entries. Selecting a row loads the editors
 * through clbFieldsClick. Each editor writes its value back through PropertyExit when it loses
 * focus, and the font buttons write back right after a font is chosen.
 */
#include "GridSetupDialog.h"

#include "WindowUi.h"

#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <array>
#include <optional>

namespace {

// Item data role that holds the index into m_entries of the entry a list row shows; the index
// moves with the row when the row is dragged.
constexpr int EntryIdRole = Qt::UserRole + 1;
// Dynamic property that holds the Tag an editor widget commits through PropertyExit; eventFilter
// ignores widgets without it.
const char* const TagProperty = "setupTag";

} // namespace

// Takes the current row out and reinserts it at targetRow, so it ends up exactly there. With rows
// A B C D, moving B (row 1) onto D (row 3) gives A C D B, and moving D onto B gives A D B C.
// Out-of-range rows, no current row and a drop onto itself do nothing.
void GridSetupFieldList::dropOnto(int targetRow) {
    const int from = currentRow();
    if (from < 0 || targetRow < 0 || targetRow >= count() || from == targetRow)
        return;
    QListWidgetItem* item = takeItem(from);
    insertItem(targetRow, item);
    setCurrentRow(targetRow);
}

// Only drags that started in this list are accepted, so items dragged from elsewhere cannot be
// dropped in.
void GridSetupFieldList::dragEnterEvent(QDragEnterEvent* event) {
    if (event->source() == this)
        event->accept();
    else
        event->ignore();
}

void GridSetupFieldList::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() == this)
        event->accept();
    else
        event->ignore();
}

void GridSetupFieldList::dropEvent(QDropEvent* event) {
    QListWidgetItem* target = itemAt(event->position().toPoint());
    // A drop on the empty space below the last entry finds no target item and is refused, just
    // like a drag from outside.
    if (event->source() != this || !target) {
        event->ignore();
        return;
    }
    dropOnto(row(target));
    // The move is done here; a copy action keeps the view from removing the dragged entry afterwards.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

TfrmVKXGridSetup::TfrmVKXGridSetup(WindowUi& ui, QWidget* parent) : QDialog(parent), m_ui(ui) {
    setObjectName(QStringLiteral("frmVKXGridSetup"));
    setSizeGripEnabled(false);

    // Drag and drop serves only to reorder entries, and the list's own drop handlers make the
    // move.
    clbFields = new GridSetupFieldList(this);
    clbFields->setDragEnabled(true);
    clbFields->setAcceptDrops(true);
    clbFields->setDropIndicatorShown(true);
    clbFields->setDragDropMode(QAbstractItemView::DragDrop);
    clbFields->setDefaultDropAction(Qt::CopyAction);
    clbFields->setContextMenuPolicy(Qt::CustomContextMenu);

    gbTitle = new QGroupBox(this);
    lblTitleCaption = new QLabel(gbTitle);
    edTitleCaption = new QLineEdit(gbTitle);
    lblTitleAlignment = new QLabel(gbTitle);
    cbTitleAlignment = new QComboBox(gbTitle);
    lblTitleColor = new QLabel(gbTitle);
    SMColorsCBTitle = new QComboBox(gbTitle);
    lblTitleFont = new QLabel(gbTitle);
    edTitleFont = new QLineEdit(gbTitle);
    edTitleFont->setReadOnly(true);
    btnTitleFont = new QPushButton(QStringLiteral("..."), gbTitle);

    gbData = new QGroupBox(this);
    lblDataAlignment = new QLabel(gbData);
    cbDataAlignment = new QComboBox(gbData);
    lblDataColor = new QLabel(gbData);
    SMColorsCBData = new QComboBox(gbData);
    lblDataFont = new QLabel(gbData);
    edDataFont = new QLineEdit(gbData);
    edDataFont->setReadOnly(true);
    btnDataFont = new QPushButton(QStringLiteral("..."), gbData);

    lblWidth = new QLabel(this);
    // The width edit shows 10 until an entry is loaded.
    edWidth = new QLineEdit(QStringLiteral("10"), this);
    lblWidthFix = new QLabel(this);
    btnApplyAll = new QPushButton(this);
    btnOk = new QPushButton(this);
    btnCancel = new QPushButton(this);
    btnOk->setDefault(true);

    pmColumns = new QMenu(this);
    // The menu tags 0, 1 and 2 make miSelectAllClick tick, clear or invert every row.
    const std::array<std::pair<const char*, int>, 3> menu = {
        {{"Select &All", 0}, {"&Unselect all", 1}, {"Invert selection", 2}}};
    for (const auto& [text, tag] : menu) {
        QAction* a = pmColumns->addAction(QString::fromLatin1(text));
        // The tag is copied into a local because a lambda cannot capture a structured binding
        // before C++20.
        const int t = tag;
        connect(a, &QAction::triggered, this, [this, t] { miSelectAllClick(t); });
    }
    // A scroll area reports the request position in viewport coordinates, so the position is
    // mapped from the viewport to open the popup under the mouse.
    connect(clbFields, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmColumns->popup(clbFields->viewport()->mapToGlobal(pos)); });

    // Each colour box gets one item without text per colour; refreshColorIcons then paints each
    // item's icon, which is all the box shows.
    for (int i = 0; i < GridColors::BoxItems; ++i) {
        SMColorsCBTitle->addItem(QString());
        SMColorsCBData->addItem(QString());
    }
    SMColorsCBTitle->setIconSize(QSize(40, 14));
    SMColorsCBData->setIconSize(QSize(40, 14));
    refreshColorIcons();

    auto* titleLayout = new QGridLayout(gbTitle);
    titleLayout->addWidget(lblTitleCaption, 0, 0);
    titleLayout->addWidget(edTitleCaption, 0, 1, 1, 2);
    titleLayout->addWidget(lblTitleAlignment, 1, 0);
    titleLayout->addWidget(cbTitleAlignment, 1, 1, 1, 2);
    titleLayout->addWidget(lblTitleColor, 2, 0);
    titleLayout->addWidget(SMColorsCBTitle, 2, 1, 1, 2);
    titleLayout->addWidget(lblTitleFont, 3, 0);
    titleLayout->addWidget(edTitleFont, 3, 1);
    titleLayout->addWidget(btnTitleFont, 3, 2);
    auto* dataLayout = new QGridLayout(gbData);
    dataLayout->addWidget(lblDataAlignment, 0, 0);
    dataLayout->addWidget(cbDataAlignment, 0, 1, 1, 2);
    dataLayout->addWidget(lblDataColor, 1, 0);
    dataLayout->addWidget(SMColorsCBData, 1, 1, 1, 2);
    dataLayout->addWidget(lblDataFont, 2, 0);
    dataLayout->addWidget(edDataFont, 2, 1);
    dataLayout->addWidget(btnDataFont, 2, 2);
    auto* widthLayout = new QHBoxLayout;
    widthLayout->addWidget(lblWidth);
    widthLayout->addWidget(edWidth);
    widthLayout->addWidget(lblWidthFix);
    auto* right = new QVBoxLayout;
    right->addWidget(gbTitle);
    right->addWidget(gbData);
    right->addLayout(widthLayout);
    right->addWidget(btnApplyAll);
    right->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(clbFields, 1);
    top->addLayout(right);
    auto* bvlButton = new QFrame(this);
    bvlButton->setFrameShape(QFrame::HLine);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(bvlButton);
    main->addLayout(buttons);

    // Each editor gets its tag and this dialog as its event filter, so leaving the editor commits
    // its value to the selected entry.
    const std::array<std::pair<QWidget*, int>, 8> editors = {{{edTitleCaption, TagTitleCaption},
                                                              {cbTitleAlignment, TagTitleAlignment},
                                                              {SMColorsCBTitle, TagTitleColor},
                                                              {edTitleFont, TagTitleFont},
                                                              {cbDataAlignment, TagDataAlignment},
                                                              {SMColorsCBData, TagDataColor},
                                                              {edDataFont, TagDataFont},
                                                              {edWidth, TagWidth}}};
    for (const auto& [w, tag] : editors) {
        w->setProperty(TagProperty, tag);
        w->installEventFilter(this);
    }

    // currentRowChanged also fires on keyboard moves and on programmatic changes, so any change of
    // the current row reloads the editors.
    connect(clbFields, &QListWidget::currentRowChanged, this, [this] { clbFieldsClick(); });
    connect(btnTitleFont, &QPushButton::clicked, this, [this] { edTitleFontButtonClick(TagTitleFont); });
    connect(btnDataFont, &QPushButton::clicked, this, [this] { edTitleFontButtonClick(TagDataFont); });
    // activated fires only when the user chooses an item, even the same one again, so picking the
    // custom item again reopens the colour chooser. currentIndexChanged also fires when
    // clbFieldsClick sets the index, which keeps the font edits' backgrounds in step.
    connect(SMColorsCBTitle, &QComboBox::activated, this, [this](int i) { SMColorsCBTitleClick(false, i); });
    connect(SMColorsCBData, &QComboBox::activated, this, [this](int i) { SMColorsCBTitleClick(true, i); });
    connect(SMColorsCBTitle, &QComboBox::currentIndexChanged, this, [this] { SMColorsCBTitleChange(); });
    connect(SMColorsCBData, &QComboBox::currentIndexChanged, this, [this] { SMColorsCBTitleChange(); });
    connect(btnApplyAll, &QPushButton::clicked, this, [this] { btnApplyAllClick(); });
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmVKXGridSetup::eventFilter(QObject* watched, QEvent* event) {
    // Opening a colour or alignment box's list is no leaving of the box.
    if (event->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        const QVariant tag = watched->property(TagProperty);
        if (tag.isValid())
            PropertyExit(tag.toInt());
    }
    // The event is passed on in every case, so the editor still handles its own focus change.
    return QDialog::eventFilter(watched, event);
}

// Copies the entries and adds one row per entry, in the given order, that can be ticked, selected
// and dragged but not edited. Each row is tagged with its entry's index. Dragging changes the row
// order but never the ids, so m_entries keeps its original order.
void TfrmVKXGridSetup::setEntries(const QList<GridSetupItem>& items) {
    m_entries.assign(items.begin(), items.end());
    clbFields->clear();
    for (std::size_t id = 0; id < m_entries.size(); ++id) {
        auto* item = new QListWidgetItem(m_entries[id].listText(), clbFields);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                       Qt::ItemIsDragEnabled);
        item->setCheckState(m_entries[id].checked ? Qt::Checked : Qt::Unchecked);
        item->setData(EntryIdRole, static_cast<int>(id));
    }
}

// Reads the list from top to bottom and resolves each row's id to its entry. The tick is taken
// from the row, because ticks are kept up to date only in the list.
QList<GridSetupItem> TfrmVKXGridSetup::entries() const {
    QList<GridSetupItem> list;
    for (int r = 0; r < clbFields->count(); ++r) {
        const QListWidgetItem* item = clbFields->item(r);
        GridSetupItem e = m_entries[static_cast<std::size_t>(item->data(EntryIdRole).toInt())];
        e.checked = item->checkState() == Qt::Checked;
        list << e;
    }
    return list;
}

GridWidthMetrics TfrmVKXGridSetup::widthMetrics() const {
    GridWidthMetrics m;
    // Width of the digit 0 in the dialog's font. Execute passes these metrics both to build and to
    // columns, so widths are converted the same way in both directions.
    m.zeroWidth = QFontMetrics(font()).horizontalAdvance(QLatin1Char('0'));
    m.overhang = 0;
    return m;
}

// Returns a pointer into m_entries, which stays valid until setEntries replaces the vector;
// returns nullptr when no row is current.
GridSetupItem* TfrmVKXGridSetup::selectedEntry() {
    const QListWidgetItem* item = clbFields->currentItem();
    if (!item)
        return nullptr;
    return &m_entries[static_cast<std::size_t>(item->data(EntryIdRole).toInt())];
}

void TfrmVKXGridSetup::refreshItemText(QListWidgetItem* item) {
    if (item)
        item->setText(m_entries[static_cast<std::size_t>(item->data(EntryIdRole).toInt())].listText());
}

// An empty description shows the dialog's own font. A font set in pixels reports a point size of
// -1, so the pixel size is shown instead; a 10-point Arial reads "Arial, 10". PropertyExit reads
// the font back from the edit, not from its text.
void TfrmVKXGridSetup::showFont(QLineEdit* edit, const QString& description) {
    QFont f = font();
    if (!description.isEmpty())
        f.fromString(description);
    edit->setFont(f);
    const int size = f.pointSize() > 0 ? f.pointSize() : f.pixelSize();
    edit->setText(f.family() + QStringLiteral(", ") + QString::number(size));
}

void TfrmVKXGridSetup::refreshColorIcons() {
    // Each item: the box background, a frame inset by 2 pixels in the window-text colour and, inside it, the
    // item's colour.
    auto paint = [](QComboBox* box, bool dataBox) {
        const QSize size = box->iconSize();
        for (int i = 0; i < GridColors::BoxItems; ++i) {
            QPixmap pm(size);
            pm.fill(box->palette().color(QPalette::Base));
            QPainter p(&pm);
            // With the 40x14 icon size set in the constructor, the frame is 36x10 at (2,2) and the
            // colour fills the 34x8 area inside it.
            const QRect frame = QRect(QPoint(0, 0), size).adjusted(2, 2, -2, -2);
            p.fillRect(frame, gridQColor(gridSystemColor(GridSysColor::WindowText)));
            p.fillRect(frame.adjusted(1, 1, -1, -1), gridQColor(GridColors::ofBoxItem(i, dataBox)));
            p.end();
            box->setItemIcon(i, QIcon(pm));
        }
    };
    paint(SMColorsCBTitle, false);
    paint(SMColorsCBData, true);
}

// Loads every editor from the selected entry; when no row is current, nothing changes.
void TfrmVKXGridSetup::clbFieldsClick() {
    GridSetupItem* e = selectedEntry();
    if (!e)
        return;
    const GridSetupItem entry = *e; // the editors' own signals must not see a half-loaded entry
    edTitleCaption->setText(entry.titleCaption);
    cbTitleAlignment->setCurrentIndex(entry.titleAlignment);
    SMColorsCBTitle->setCurrentIndex(GridColors::indexOf(entry.titleColor));
    showFont(edTitleFont, entry.titleFont);
    cbDataAlignment->setCurrentIndex(entry.dataAlignment);
    SMColorsCBData->setCurrentIndex(GridColors::indexOf(entry.dataColor));
    showFont(edDataFont, entry.dataFont);
    edWidth->setText(QString::number(entry.width));
    // The custom colour slots take this entry's colours and the icons are repainted, so the custom
    // items show this entry's colours rather than those of the entry shown before.
    GridColors::setCustom(GridColors::CustomTitle, entry.titleColor);
    GridColors::setCustom(GridColors::CustomData, entry.dataColor);
    refreshColorIcons();
    // Called directly because setCurrentIndex emits nothing when the index stays the same, yet the
    // custom colours may have changed.
    SMColorsCBTitleChange();
}

// Copies one editor's value, chosen by tag, into the selected entry. An unknown tag or no selected
// entry changes nothing. Only a caption change updates the row's text in the list.
void TfrmVKXGridSetup::PropertyExit(int tag) {
    GridSetupItem* e = selectedEntry();
    if (!e)
        return;
    switch (tag) {
    case TagTitleCaption:
        e->titleCaption = edTitleCaption->text();
        refreshItemText(clbFields->currentItem());
        break;
    case TagTitleAlignment:
        e->titleAlignment = cbTitleAlignment->currentIndex();
        break;
    case TagTitleColor:
        e->titleColor = GridColors::entry(SMColorsCBTitle->currentIndex());
        break;
    case TagTitleFont:
        e->titleFont = edTitleFont->font().toString();
        break;
    case TagDataAlignment:
        e->dataAlignment = cbDataAlignment->currentIndex();
        break;
    case TagDataColor:
        e->dataColor = GridColors::ofBoxItem(SMColorsCBData->currentIndex(), true);
        break;
    case TagDataFont:
        e->dataFont = edDataFont->font().toString();
        break;
    // A width that is not a whole number after trimming is stored as 0: " 12 " gives 12, while
    // "12a" or an empty edit gives 0.
    case TagWidth: {
        bool ok = false;
        const int w = edWidth->text().trimmed().toInt(&ok);
        e->width = ok ? w : 0;
        break;
    }
    default:
        break;
    }
}

// Opens the font chooser with the edit's current font. Cancelling changes nothing. Otherwise the
// font is shown and committed at once, because the read-only edit is never edited by hand.
void TfrmVKXGridSetup::edTitleFontButtonClick(int tag) {
    QLineEdit* edit = tag == TagTitleFont ? edTitleFont : edDataFont;
    const std::optional<QFont> f = m_ui.chooseFont(this, edit->font());
    if (!f)
        return;
    showFont(edit, f->toString());
    PropertyExit(tag);
}

// Reacts only when the activated item is the custom slot. The colour chooser starts from this
// box's current custom colour, and a chosen colour replaces it and repaints the icons and
// backgrounds. The entry itself takes the colour when the box loses focus.
void TfrmVKXGridSetup::SMColorsCBTitleClick(bool dataBox, int item) {
    if (item != GridColors::CustomTitle)
        return;
    const int custom = dataBox ? GridColors::CustomData : GridColors::CustomTitle;
    const std::optional<QColor> c = m_ui.chooseColor(this, gridQColor(GridColors::entry(custom)));
    if (!c)
        return;
    GridColors::setCustom(custom, gridColorOf(*c));
    refreshColorIcons();
    SMColorsCBTitleChange();
}

// Paints each font edit's background in the colour chosen in its box, so the font is previewed on
// that colour. An index of -1 (no current item) is treated as the first item.
void TfrmVKXGridSetup::SMColorsCBTitleChange() {
    auto setBackground = [](QLineEdit* edit, GridColor color) {
        QPalette p = edit->palette();
        p.setColor(QPalette::Base, gridQColor(color));
        edit->setPalette(p);
    };
    setBackground(edTitleFont, GridColors::entry(std::max(0, SMColorsCBTitle->currentIndex())));
    setBackground(edDataFont, GridColors::ofBoxItem(std::max(0, SMColorsCBData->currentIndex()), true));
}

// Tag 0 ticks every row, tag 1 clears every tick and any other tag inverts each tick.
void TfrmVKXGridSetup::miSelectAllClick(int tag) {
    for (int r = 0; r < clbFields->count(); ++r) {
        QListWidgetItem* item = clbFields->item(r);
        const bool checked = item->checkState() == Qt::Checked;
        const bool now = tag == 0 ? true : tag == 1 ? false : !checked;
        item->setCheckState(now ? Qt::Checked : Qt::Unchecked);
    }
    clbFields->viewport()->update();
}

// Works on a copy of the entries in list order, so item r of the copy matches list row r and the
// row index passed to applyToAll. The results go back into m_entries by each row's id and keep the
// entry's stored tick, since entries() reads ticks from the list anyway.
void TfrmVKXGridSetup::btnApplyAllClick() {
    const int current = clbFields->currentRow();
    if (current < 0)
        return;
    GridSetupList list;
    list.items() = entries();
    list.applyToAll(current);
    for (int r = 0; r < clbFields->count(); ++r) {
        const auto id = static_cast<std::size_t>(clbFields->item(r)->data(EntryIdRole).toInt());
        const bool checked = m_entries[id].checked;
        m_entries[id] = list.items()[r];
        m_entries[id].checked = checked;
    }
}

// Each caption is translated from its German text when the object is created; setting a field
// before Execute overrides it.
TVKXSetDBGridDialog::TVKXSetDBGridDialog(QObject* owner, WindowUi* ui)
    : QObject(owner), CaptionSgbTitle(tr(" Titel ")), CaptionSgbData(tr(" Daten ")),
      CaptionSTitleCaption(tr("Beschriftung:")), CaptionSTitleAlignment(tr("Ausrichtung:")),
      CaptionSTitleColor(tr("Farbe:")), CaptionSTitleFont(tr("Schrift:")), CaptionSWidth(tr("Breite:")),
      CaptionSWidthFix(tr("Zeichen")), CaptionSAlignLeft(tr("links")), CaptionSAlignRight(tr("rechts")),
      CaptionSAlignCenter(tr("zentriert")), CaptionSApplyAll(tr("Auf alle anwenden")),
      CaptionSBtnOk(tr("&OK")), CaptionSBtnCancel(tr("&Abbrechen")), m_ui(ui) {}

// OnBeforeExecute is emitted before the grid check, so a handler can still set DBGrid. Without a
// grid or a source model, nothing is shown and the result is false.
bool TVKXSetDBGridDialog::Execute() {
    emit OnBeforeExecute(this);
    if (!DBGrid || !DBGrid->sourceModel())
        return false;
    // Without a WindowUi given at construction, the program-wide instance is used.
    WindowUi& ui = m_ui ? *m_ui : static_cast<WindowUi&>(QtWindowUi::instance());
    TfrmVKXGridSetup form(ui, DBGrid->window());
    // The form lives on this stack frame; m_form exposes it to OnShow handlers only while Execute
    // runs and is cleared before OnAfterExecute.
    m_form = &form;
    form.setWindowTitle(Caption);
    form.btnApplyAll->setText(CaptionSApplyAll);
    form.btnOk->setText(CaptionSBtnOk);
    form.btnCancel->setText(CaptionSBtnCancel);
    form.gbTitle->setTitle(CaptionSgbTitle);
    form.lblTitleCaption->setText(CaptionSTitleCaption);
    form.lblTitleAlignment->setText(CaptionSTitleAlignment);
    form.lblTitleColor->setText(CaptionSTitleColor);
    form.lblTitleFont->setText(CaptionSTitleFont);
    form.gbData->setTitle(CaptionSgbData);
    // The data group reuses the label texts of the title group.
    form.lblDataAlignment->setText(CaptionSTitleAlignment);
    form.lblDataColor->setText(CaptionSTitleColor);
    form.lblDataFont->setText(CaptionSTitleFont);
    form.lblWidth->setText(CaptionSWidth);
    form.lblWidthFix->setText(CaptionSWidthFix);
    // The items left, right and centre give the alignment indices 0, 1 and 2.
    for (QComboBox* box : {form.cbTitleAlignment, form.cbDataAlignment})
        box->addItems({CaptionSAlignLeft, CaptionSAlignRight, CaptionSAlignCenter});
    form.edTitleCaption->setEnabled(AllowEditTitles);

    GridSetupList list;
    GridSetupList::Defaults defaults;
    defaults.fixedColor = DBGrid->fixedColor();
    defaults.formFont = form.font().toString();
    defaults.formColor = gridSystemColor(GridSysColor::ButtonFace);
    const GridWidthMetrics metrics = form.widthMetrics();
    // A column that leaves its width to the grid is offered with the width the grid shows it in.
    QList<GridColumn> columns = DBGrid->columns();
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].width <= 0)
            columns[i].width = DBGrid->columnWidth(i);
    list.build(columns, DBGrid->fields(), AllowedFields, defaults, metrics);
    form.setEntries(list.items());
    if (form.clbFields->count() > 0) {
        // Loaded once: a second load would find the first entry's colour as the custom colour.
        const QSignalBlocker block(form.clbFields);
        form.clbFields->setCurrentRow(0);
    }
    // This is the single load of the first entry; with an empty list it does nothing.
    form.clbFieldsClick();

    emit OnShow(this);
    const bool ok = form.exec() == QDialog::Accepted;
    // Only OK rebuilds the grid's columns from the form's entries, in list order and with their
    // ticks; Cancel leaves the grid untouched.
    if (ok) {
        list.items() = form.entries();
        DBGrid->setColumns(list.columns(metrics));
    }
    m_form = nullptr;
    emit OnAfterExecute(this);
    return ok;
}
