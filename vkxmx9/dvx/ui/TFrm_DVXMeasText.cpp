/*
 * Two frames over the device's measurement-text (MDE) configuration, both holding it as a
 * std::shared_ptr<DvxMdeModel>. TFrm_DVXMeasText reads the configuration from the active
 * connection in ReadMde, shows one group per menu with its entries in FillList, and deletes,
 * imports or exports through SaveMDECFG and GetMDEConf. TFrm_DVXAddMeasText takes a model and
 * either nothing, to create an entry, or a menu and entry id, to edit one; buOKClick writes the
 * form into the entry, sends the whole model to the device and goes back. Selected ids travel
 * between the two through GetSelectedMenuItem, GetMenuItemIds and SetMdeIds, and FillList
 * reselects the entry SetMdeIds named.
 */
#include "TFrm_DVXMeasText.h"

#include "AtomicFile.h"
#include "LanguageTexts.h"
#include "RegularFile.h"
#include "TFrmDVX_Datenmodul.h"
#include "TVKX_DVX_ENUM_Trans.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The context argument names the list class, so tr(ExchangeFailed) inside it finds the
// translation.
const char* const ExchangeFailed = QT_TRANSLATE_NOOP(
    "TFrm_DVXMeasText", "Datenasutauschdatei für mobile Datenerfassung konnte nicht gespeichert werden!");

// The yes and no marks of the flag columns, drawn.
QIcon mark(bool yes) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(
        QPen(yes ? QColor(0x2e, 0x7d, 0x32) : QColor(0xc6, 0x28, 0x28), 2.5, Qt::SolidLine, Qt::RoundCap));
    if (yes) {
        p.drawLine(QPointF(3, 8), QPointF(6.5, 12));
        p.drawLine(QPointF(6.5, 12), QPointF(13, 4));
    } else {
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    }
    return QIcon(pixmap);
}

void setFlag(QTreeWidgetItem* item, int column, bool yes) {
    item->setIcon(column, mark(yes));
    // The cells show only an icon, so the accessible text carries the value for screen readers.
    item->setData(column, Qt::AccessibleTextRole, yes ? QStringLiteral("yes") : QStringLiteral("no"));
}

// The definition as the device file holds it.
bool modelBytes(const TVKX_DVX_MDE_CONFIG& model, QByteArray& bytes) {
    // bytes is emptied first and the buffer writes into it; the result is the one SaveToStream
    // returns.
    bytes.clear();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return model.SaveToStream(buffer);
}

// A menu's name in the language shown.
QString menuName(quint32 menuId) {
    return TVKX_DVX_ENUM_Trans::GetEnumTrans(menuId, 100, LanguageTexts());
}

} // namespace

// Values that are empty or hold a space, a control character, a comma or a quote are quoted, with
// inner quotes doubled: a b, c, an empty value and x"y give "a b",c,"","x""y".
QString dvxCommaText(const QStringList& values) {
    QStringList parts;
    for (const QString& value : values) {
        bool quote = value.isEmpty();
        for (const QChar c : value)
            quote = quote || c <= u' ' || c == u',' || c == u'"';
        // QString(value) copies, since replace changes the string it is called on.
        parts << (quote ? u'"' + QString(value).replace(u'"', QLatin1String("\"\"")) + u'"' : value);
    }
    return parts.join(u',');
}

// ---- list
// --------------------------------------------------------------------------------------------------

TFrm_DVXMeasText::TFrm_DVXMeasText(TFrmDVX_Datenmodul& dm, QString caption, QWidget* parent)
    : TVKX_DVXBaseFrame(dm, std::move(caption), true, parent), LvMDE(new QTreeWidget),
      btImpMDE(new QToolButton), btExMDE(new QToolButton), Panel1(new QWidget), buAdd(new QPushButton),
      BuEdit(new QPushButton), buDelete(new QPushButton) {
    m_texts.add(buAdd, &QPushButton::setText, QT_TR_NOOP("Hinzufügen"));
    m_texts.add(BuEdit, &QPushButton::setText, QT_TR_NOOP("Bearbeiten"));
    m_texts.add(buDelete, &QPushButton::setText, QT_TR_NOOP("Löschen"));
    m_texts.add(btImpMDE, &QToolButton::setToolTip, QT_TR_NOOP("Mobile Datenerfassung importieren"));
    btImpMDE->setText(QStringLiteral("⤓"));
    btImpMDE->setFixedSize(26, 26);
    m_texts.add(btExMDE, &QToolButton::setToolTip, QT_TR_NOOP("Mobile Datenerfassung exportieren"));
    btExMDE->setText(QStringLiteral("⤒"));
    btExMDE->setFixedSize(26, 26);
    LvMDE->setColumnCount(5);
    LvMDE->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Entries are not edited in place; a double click emits OnTableDblClick instead.
    LvMDE->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont font = LvMDE->font();
    font.setPointSize(11);
    LvMDE->setFont(font);
    // Registered as a lambda since headers, column widths and group titles all depend on the
    // language.
    m_texts.add([this] {
        LvMDE->setHeaderLabels({tr("ID"), tr("Bezeichnung"), tr("In nachfolgende Messungen übernehmen"),
                                tr("Drucken"), tr("Drop-down-Einträge:")});
        // Each column at least as wide as its title in the list's font and the language shown.
        const int widths[] = {80, 250, 305, 100, 100};
        // A title whose size hint is 320 widens column 2 from 305 to 320; a shorter one keeps 305.
        for (int c = 0; c < 5; ++c)
            LvMDE->setColumnWidth(c, std::max(widths[c], LvMDE->header()->sectionSizeHint(c)));
        // The menus' names in the language shown.
        for (int g = 0; g < LvMDE->topLevelItemCount(); ++g) {
            // Group items keep their menu id in Qt::UserRole, set by FillList.
            QTreeWidgetItem* group = LvMDE->topLevelItem(g);
            group->setText(0, menuName(group->data(0, Qt::UserRole).toUInt()));
        }
    });

    auto* grid = new QGridLayout;
    auto* tools = new QHBoxLayout;
    tools->addWidget(btImpMDE);
    tools->addWidget(btExMDE);
    tools->addStretch(1);
    grid->addLayout(tools, 0, 0);
    grid->addWidget(LvMDE, 1, 0);
    Panel1->setAutoFillBackground(true);
    Panel1->setStyleSheet(QStringLiteral("background: white"));
    auto* buttons = new QVBoxLayout(Panel1);
    buttons->addWidget(buAdd);
    buttons->addWidget(BuEdit);
    buttons->addWidget(buDelete);
    buttons->addStretch(1);
    // The button panel spans both rows on the right; only the list column stretches.
    grid->addWidget(Panel1, 0, 1, 2, 1);
    grid->setColumnStretch(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 41, 0, 0);
    layout->addLayout(grid);

    connect(buDelete, &QPushButton::clicked, this, &TFrm_DVXMeasText::buDeleteClick);
    connect(btExMDE, &QToolButton::clicked, this, &TFrm_DVXMeasText::btExMDEClick);
    connect(btImpMDE, &QToolButton::clicked, this, &TFrm_DVXMeasText::btImpMDEClick);
    connect(LvMDE, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        // Group rows have no parent, so only entries emit the signal.
        if (item && item->parent())
            emit OnTableDblClick(this);
    });
}

void TFrm_DVXMeasText::showMessage(const QString& text) const {
    if (m_dm.ui())
        m_dm.ui()->showMessage(text);
}

void TFrm_DVXMeasText::EnableControls(bool enable) {
    TVKX_DVXBaseFrame::EnableControls(enable);
    Panel1->setVisible(enable);
}

void TFrm_DVXMeasText::InitFrame() {
    TVKX_DVXBaseFrame::InitFrame();
    // The list is loaded here only when VKX_COM_IR or VKX_COM_BT reports a state.
    if (m_dm.VKX_COM_IR->GetComState() || m_dm.VKX_COM_BT->GetComState())
        LoadFromDevice();
}

void TFrm_DVXMeasText::DeviceConnected(TVKX_DVX_COM* connection) {
    TVKX_DVXBaseFrame::DeviceConnected(connection);
    LoadFromDevice();
}

void TFrm_DVXMeasText::LoadFromDevice() {
    TVKX_DVX_COM* c = m_dm.VKX_Link->GetActiveCom();
    if (c && c->ConnectedWithDevice()) {
        // The button panel is shown before the read, so it is visible even if the read yields
        // nothing.
        EnableControls(true);
        ReadMde();
    } else if (m_dm.VKX_Link->Connected()) {
        // The connect message then reaches DeviceConnected.
        m_dm.VKX_Link->ConnectIR();
    }
}

void TFrm_DVXMeasText::ReadMde() {
    TVKX_DVX_COM* c = m_dm.VKX_Link->GetActiveCom();
    if (c == nullptr)
        return;
    // Each read starts a new model; a frame still holding the previous one through its shared_ptr
    // keeps that one alive. If GetMDEConf fails the list ends up empty.
    FMde = std::make_shared<DvxMdeModel>();
    QByteArray file;
    if (c->GetMDEConf(file)) {
        QBuffer buffer(&file);
        buffer.open(QIODevice::ReadOnly);
        try {
            FMde->config.LoadFromStream(buffer);
        } catch (const std::exception&) {
            // What was read before the fault is shown.
        }
    }
    FillList();
}

void TFrm_DVXMeasText::FillList() {
    LvMDE->clear();
    if (!FMde)
        return;
    for (const auto& [menuId, menu] : FMde->config.MdeItemDic) {
        // A menu without entries shows no group.
        if (menu->DicMdeEntry.empty())
            continue;
        // Group rows carry the menu id in UserRole, span all columns and are enabled but not
        // selectable.
        auto* group = new QTreeWidgetItem(LvMDE, {menuName(menuId)});
        group->setData(0, Qt::UserRole, menuId);
        group->setFirstColumnSpanned(true);
        group->setTextAlignment(0, Qt::AlignCenter);
        group->setFlags(Qt::ItemIsEnabled);
        // Entries in ascending order of their ids as numbers (the dictionary's order).
        for (const auto& [id, entry] : menu->DicMdeEntry) {
            // Column 0 holds the id as decimal text, which GetSelectedMenuItem parses and the
            // reselection below compares; columns 2 and 3 stay textless for the marks.
            auto* item = new QTreeWidgetItem(group, {QString::number(id), entry->PrintLabel, QString(),
                                                     QString(), dvxCommaText(entry->DropDownValues)});
            setFlag(item, 2, entry->DropAfterMeas);
            setFlag(item, 3, entry->PrintOut);
        }
        group->setExpanded(true);
    }
    // The entry asked for becomes the selected one.
    for (int g = 0; g < LvMDE->topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = LvMDE->topLevelItem(g);
        // FMdeMenuId and FMdeEntryId come from SetMdeIds; with no match no entry is made current.
        if (group->data(0, Qt::UserRole).toUInt() != FMdeMenuId)
            continue;
        for (int i = 0; i < group->childCount(); ++i)
            if (group->child(i)->text(0) == QString::number(FMdeEntryId))
                LvMDE->setCurrentItem(group->child(i));
    }
}

void TFrm_DVXMeasText::GetSelectedMenuItem(quint32& menuId, quint32& entryId) const {
    const QTreeWidgetItem* item = LvMDE->currentItem();
    // menuId and entryId are left untouched when no entry row is current and selected, so callers
    // set them to 0 first.
    if (item == nullptr || item->parent() == nullptr || !item->isSelected())
        return;
    menuId = item->parent()->data(0, Qt::UserRole).toUInt();
    entryId = item->text(0).toUInt();
}

void TFrm_DVXMeasText::SetMdeIds(quint32 menuId, quint32 entryId) {
    FMdeMenuId = menuId;
    FMdeEntryId = entryId;
}

void TFrm_DVXMeasText::buDeleteClick() {
    // Without a dialog host, or when the user answers no, nothing is deleted.
    if (!m_dm.ui() || !m_dm.ui()->askYesNo(tr("Wollen Sie diesen Eintrag wirklich vom Gerät löschen?")))
        return;
    quint32 menuId = 0;
    quint32 entryId = 0;
    GetSelectedMenuItem(menuId, entryId);
    // menuId still 0 means GetSelectedMenuItem found no entry.
    if (menuId == 0 || !FMde)
        return;
    const auto menu = FMde->config.MdeItemDic.find(menuId);
    if (menu != FMde->config.MdeItemDic.end())
        menu->second->DicMdeEntry.erase(entryId);
    // After a good save the local model is shown again; after a failed one the list is reloaded
    // from the device, replacing the local change.
    if (SaveMdeToDevice())
        FillList();
    else
        LoadFromDevice();
}

// Serializes the whole model and sends it; every outcome shows a message.
bool TFrm_DVXMeasText::SaveMdeToDevice() {
    TVKX_DVX_COM* c = m_dm.VKX_Link->GetActiveCom();
    if (c == nullptr || !c->ConnectedWithDevice()) {
        showMessage(tr("Datei konnte nicht übertragen werden! Es besteht keine Verbindung zum Gerät!"));
        return false;
    }
    QByteArray bytes;
    if (FMde && modelBytes(FMde->config, bytes) && c->SaveMDECFG(bytes)) {
        showMessage(tr("Vorgang abgeschlossen!"));
        return true;
    }
    showMessage(tr("Datei konnte nicht übertragen werden!"));
    return false;
}

void TFrm_DVXMeasText::btExMDEClick() {
    if (!m_dm.ui())
        return;
    const QString fileName =
        m_dm.ui()->saveFileName(tr("Datenaustauschdatei mobile Datenerfassung exportieren!"),
                                tr("Datenaustauschdatei (*.MDE)"), QStringLiteral("MDE"));
    if (fileName.isEmpty())
        return;
    TVKX_DVX_COM* c = m_dm.VKX_Link->GetActiveCom();
    QByteArray bytes;
    QString error;
    // The export takes a fresh copy from the device, not the list's model; a write error follows
    // on a new line.
    if (c == nullptr || !c->GetMDEConf(bytes))
        showMessage(tr(ExchangeFailed));
    else if (!AtomicFile::write(fileName, bytes, &error))
        showMessage(tr(ExchangeFailed) + QStringLiteral("\r\n") + error);
}

void TFrm_DVXMeasText::btImpMDEClick() {
    if (!m_dm.ui())
        return;
    const QString fileName = m_dm.ui()->openFileName(
        tr("Datenaustauschdatei mobile Datenerfassung importieren!"), tr("Datenaustauschdatei (*.MDE)"));
    if (fileName.isEmpty())
        return;
    // Only a regular file of a measurement-text file's size is read.
    QByteArray bytes = RegularFile::read(fileName, MaxImportSize).value_or(QByteArray());
    // Only a file the measurement-text model reads goes to the device; it goes there unchanged.
    bool readable = false;
    // Anything RegularFile::read refuses arrives here as an empty array and ends in the message
    // below.
    if (!bytes.isEmpty()) {
        DvxMdeModel probe;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        try {
            // The probe model is thrown away; LoadFromStream must both return true and not throw.
            readable = probe.config.LoadFromStream(buffer);
        } catch (const std::exception&) {
        }
    }
    if (!readable) {
        showMessage(tr("Die Datei ist keine Datenaustauschdatei der mobilen Datenerfassung!"));
        return;
    }
    TVKX_DVX_COM* c = m_dm.VKX_Link->GetActiveCom();
    QByteArray stream = bytes;
    if (c == nullptr || !c->SaveMDECFG(stream)) {
        showMessage(tr(ExchangeFailed));
        return;
    }
    // Reloads so the list shows the imported configuration as the device now reports it.
    LoadFromDevice();
}

// ---- add and edit
// ------------------------------------------------------------------------------------------

const QList<quint32> TFrm_DVXAddMeasText::OfferedMenus = {6,  7,  8,  9,  10, 11, 12, 16, 30,
                                                          31, 32, 33, 34, 45, 46, 48, 49};

// Creating mode: FMdeMenuItem stays null, and InitFrame makes the new entry.
TFrm_DVXAddMeasText::TFrm_DVXAddMeasText(TFrmDVX_Datenmodul& dm, std::shared_ptr<DvxMdeModel> mde,
                                         QString caption, QWidget* parent)
    : TVKX_DVXBaseFrame(dm, std::move(caption), true, parent), FMde(std::move(mde)) {
    build();
}

// An unknown menu id leaves the frame in creating mode. A known menu with an unknown entry id
// leaves FMdeEntry null, which buOKClick treats as nothing to save.
TFrm_DVXAddMeasText::TFrm_DVXAddMeasText(TFrmDVX_Datenmodul& dm, std::shared_ptr<DvxMdeModel> mde,
                                         quint32 menuId, quint32 entryId, QString caption, QWidget* parent)
    : TVKX_DVXBaseFrame(dm, std::move(caption), true, parent), FMde(std::move(mde)) {
    build();
    const auto menu = FMde->config.MdeItemDic.find(menuId);
    if (menu == FMde->config.MdeItemDic.end())
        return;
    FMdeMenuItem = menu->second.get();
    FEntryId = entryId;
    const auto entry = FMdeMenuItem->DicMdeEntry.find(entryId);
    if (entry != FMdeMenuItem->DicMdeEntry.end()) {
        FMdeEntry = entry->second.get();
        // Runs before InitFrame, so the type it stores in FValueTypEnum is the one InitFrame
        // selects in cobTypes.
        ShowEntry(*FMdeEntry);
    }
}

TFrm_DVXAddMeasText::~TFrm_DVXAddMeasText() = default;

void TFrm_DVXAddMeasText::showMessage(const QString& text) const {
    if (m_dm.ui())
        m_dm.ui()->showMessage(text);
}

void TFrm_DVXAddMeasText::build() {
    lbID = new QLabel;
    cobMenuItem = new QComboBox;
    m_texts.add([this] {
        for (int i = 0; i < cobMenuItem->count(); ++i)
            cobMenuItem->setItemText(i, menuName(cobMenuItem->itemData(i).toUInt()));
    });
    edName = new QLineEdit;
    cobTypes = new QComboBox;
    cbSave = new QCheckBox;
    m_texts.add(cbSave, &QCheckBox::setText, QT_TR_NOOP("In nachfolgende Messungen übernehmen"));
    cbPrint = new QCheckBox;
    m_texts.add(cbPrint, &QCheckBox::setText, QT_TR_NOOP("Drucken"));
    edDropDownValue = new QLineEdit;
    buAdd = new QPushButton;
    m_texts.add(buAdd, &QPushButton::setText, QT_TR_NOOP("Hinzufügen"));
    buDelete = new QPushButton;
    m_texts.add(buDelete, &QPushButton::setText, QT_TR_NOOP("Löschen"));
    lboxDropDown = new QListWidget;
    lboxDropDown->setSelectionMode(QAbstractItemView::ExtendedSelection);
    buSave = new QPushButton;
    m_texts.add(buSave, &QPushButton::setText, QT_TR_NOOP("Speichern"));

    auto* Panel1 = new QWidget;
    Panel1->setAutoFillBackground(true);
    Panel1->setStyleSheet(QStringLiteral("background: white"));
    auto* form = new QGridLayout(Panel1);
    // Makes a caption label registered with m_texts; the layout takes ownership when the label is
    // added.
    const auto caption = [this](const char* source) {
        auto* label = new QLabel;
        m_texts.add(label, &QLabel::setText, source);
        return label;
    };
    // row advances after each value widget, so caption and value share a row; the stretch after
    // the last row keeps the form at the top.
    int row = 0;
    form->addWidget(caption(QT_TR_NOOP("ID:")), row, 0);
    form->addWidget(lbID, row++, 1);
    form->addWidget(caption(QT_TR_NOOP("Menü:")), row, 0);
    form->addWidget(cobMenuItem, row++, 1);
    form->addWidget(caption(QT_TR_NOOP("Bezeichnung:")), row, 0);
    form->addWidget(edName, row++, 1);
    form->addWidget(caption(QT_TR_NOOP("Typ:")), row, 0);
    form->addWidget(cobTypes, row++, 1);
    form->addWidget(cbSave, row++, 1);
    form->addWidget(cbPrint, row++, 1);
    form->addWidget(caption(QT_TR_NOOP("Drop-down-Einträge:")), row, 0);
    auto* valueRow = new QHBoxLayout;
    valueRow->addWidget(edDropDownValue, 1);
    valueRow->addWidget(buAdd);
    valueRow->addWidget(buDelete);
    form->addLayout(valueRow, row++, 1);
    form->addWidget(lboxDropDown, row++, 1);
    form->addWidget(buSave, row++, 1, Qt::AlignRight);
    form->setRowStretch(row, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 41, 0, 0);
    layout->addWidget(Panel1);

    // The filter turns Enter in this edit into a click on buAdd.
    edDropDownValue->installEventFilter(this);
    connect(buAdd, &QPushButton::clicked, this, &TFrm_DVXAddMeasText::buAddClick);
    connect(buDelete, &QPushButton::clicked, this, &TFrm_DVXAddMeasText::buDeleteClick);
    connect(buSave, &QPushButton::clicked, this, &TFrm_DVXAddMeasText::buOKClick);
}

bool TFrm_DVXAddMeasText::eventFilter(QObject* watched, QEvent* event) {
    // Enter in the value edit adds the value.
    if (watched == edDropDownValue && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            buAdd->click();
            // Consumed, so the key goes no further than this filter.
            return true;
        }
    }
    return TVKX_DVXBaseFrame::eventFilter(watched, event);
}

void TFrm_DVXAddMeasText::InitFrame() {
    TVKX_DVXBaseFrame::InitFrame();
    {
        // Blocked so refilling does not call cobTypesChange or cobMenuItemChange, which stay
        // connected from any earlier InitFrame run.
        const QSignalBlocker quiet(cobTypes);
        cobTypes->clear();
        // Each type's item data is its index, 0 to 3, the value TValueTypEnum is cast from; the
        // entry stores it plus one, so Signatur at index 2 is TypEnum 3.
        for (const char* name : {"Text", "CheckBox", "Signatur", "Drop_Down"})
            cobTypes->addItem(QLatin1String(name), cobTypes->count());
    }
    {
        const QSignalBlocker quiet(cobMenuItem);
        cobMenuItem->clear();
        // Only menus both in OfferedMenus and in the model are offered, in the model's order.
        for (const auto& [id, menu] : FMde->config.MdeItemDic)
            if (OfferedMenus.contains(id))
                cobMenuItem->addItem(menuName(id), id);
        // No menu is preselected, so a new entry needs an explicit choice, which also fills in its
        // ID.
        cobMenuItem->setCurrentIndex(-1);
    }
    if (FMdeMenuItem) {
        // Editing: the entry's menu is shown and locked; if it isn't offered, findData gives -1
        // and the box stays empty, but FMdeMenuItem still names the menu.
        cobMenuItem->setCurrentIndex(cobMenuItem->findData(FMdeMenuItem->ID));
        cobMenuItem->setEnabled(false);
    } else {
        // The new entry is owned by m_newEntry until buOKClick moves it into the chosen menu.
        m_newEntry = std::make_unique<TVKX_DVX_Mde_Entry>(FMde->texts);
        FMdeEntry = m_newEntry.get();
    }
    // UniqueConnection keeps a repeated InitFrame from connecting twice.
    connect(cobMenuItem, &QComboBox::currentIndexChanged, this, &TFrm_DVXAddMeasText::cobMenuItemChange,
            Qt::UniqueConnection);
    connect(cobTypes, &QComboBox::currentIndexChanged, this, &TFrm_DVXAddMeasText::cobTypesChange,
            Qt::UniqueConnection);
    cobTypes->setCurrentIndex(FValueTypEnum);
    // Called directly as well, since setCurrentIndex emits nothing when the index is unchanged.
    cobTypesChange();
}

void TFrm_DVXAddMeasText::ShowEntry(const TVKX_DVX_Mde_Entry& entry) {
    cbSave->setChecked(entry.DropAfterMeas);
    cbPrint->setChecked(entry.PrintOut);
    edName->setText(entry.PrintLabel);
    lbID->setText(QString::number(entry.ID));
    lboxDropDown->clear();
    lboxDropDown->addItems(entry.DropDownValues);
    // Only TypEnum 1 to 4 maps to a type; any other value leaves FValueTypEnum as it was.
    if (entry.TypEnum >= 1 && entry.TypEnum <= 4)
        FValueTypEnum = TValueTypEnum(entry.TypEnum - 1);
}

void TFrm_DVXAddMeasText::GetMenuItemIds(quint32& menuId, quint32& entryId) const {
    // Both are 0 while no menu is known, which for a new entry lasts until buOKClick.
    menuId = FMdeMenuItem ? FMdeMenuItem->ID : 0;
    entryId = FMdeMenuItem ? FEntryId : 0;
}

void TFrm_DVXAddMeasText::cobTypesChange() {
    cbSave->setEnabled(true);
    cbPrint->setEnabled(true);
    // An empty box, index -1, keeps the previous type.
    if (cobTypes->currentIndex() >= 0)
        FValueTypEnum = TValueTypEnum(cobTypes->currentIndex());
    if (FMdeEntry)
        FMdeEntry->TypEnum = std::uint8_t(FValueTypEnum + 1);
    // For a signature both flags are cleared and locked.
    if (FValueTypEnum == Signatur) {
        cbSave->setChecked(false);
        cbPrint->setChecked(false);
        cbSave->setEnabled(false);
        cbPrint->setEnabled(false);
    }
    UpdateDropDownControls();
}

void TFrm_DVXAddMeasText::UpdateDropDownControls() {
    const bool dropDown = FValueTypEnum == Drop_Down;
    for (QWidget* w : std::initializer_list<QWidget*>{lboxDropDown, edDropDownValue, buAdd, buDelete})
        w->setEnabled(dropDown);
}

void TFrm_DVXAddMeasText::cobMenuItemChange() {
    const auto menu = FMde->config.MdeItemDic.find(cobMenuItem->currentData().toUInt());
    if (cobMenuItem->currentIndex() < 0 || menu == FMde->config.MdeItemDic.end())
        return;
    const auto& entries = menu->second->DicMdeEntry;
    // The proposed ID is one past the highest existing id, or 1 for an empty menu: ids 1, 2 and 5
    // give 6.
    lbID->setText(QString::number(entries.empty() ? 1 : entries.rbegin()->first + 1));
}

void TFrm_DVXAddMeasText::buAddClick() {
    const QString value = edDropDownValue->text();
    if (value.isEmpty())
        return;
    for (int i = 0; i < lboxDropDown->count(); ++i) {
        // Duplicates are found without regard to case, so Rot is refused once rot is listed.
        if (lboxDropDown->item(i)->text().compare(value, Qt::CaseInsensitive) == 0) {
            showMessage(tr("Der Eintrag befindet sich schon in der Auflistung!"));
            return;
        }
    }
    lboxDropDown->addItem(value);
    edDropDownValue->clear();
}

void TFrm_DVXAddMeasText::buDeleteClick() {
    // Deleting a QListWidgetItem removes it from its list, so every selected value goes at once.
    qDeleteAll(lboxDropDown->selectedItems());
}

void TFrm_DVXAddMeasText::buOKClick() {
    // Null when the edited entry id was not in its menu.
    if (FMdeEntry == nullptr)
        return;
    // Checks run in this order and each failure stops with a message: menu, name, then drop-down
    // values.
    TVKX_DVX_Mde_MenuItem* menu = FMdeMenuItem;
    if (menu == nullptr) {
        const auto chosen = FMde->config.MdeItemDic.find(cobMenuItem->currentData().toUInt());
        if (cobMenuItem->currentIndex() < 0 || chosen == FMde->config.MdeItemDic.end()) {
            showMessage(tr("Sie müssen zuerst einen Menüeintrag auswählen!"));
            return;
        }
        menu = chosen->second.get();
    }
    if (edName->text().isEmpty()) {
        showMessage(tr("Sie müssen zuerst eine Bezeichnung eintragen!"));
        return;
    }
    QStringList values;
    for (int i = 0; i < lboxDropDown->count(); ++i)
        values << lboxDropDown->item(i)->text();
    if (FValueTypEnum == Drop_Down && values.isEmpty()) {
        showMessage(tr("Sie müssen zuerst Einträge zur Drop-down-Liste hinzufügen!"));
        return;
    }
    FMdeMenuItem = menu;
    FMdeEntry->DropAfterMeas = cbSave->isChecked();
    FMdeEntry->PrintOut = cbPrint->isChecked();
    FMdeEntry->PrintLabel = edName->text();
    // Values are kept only for a drop-down entry; other types save an empty list.
    FMdeEntry->DropDownValues = FValueTypEnum == Drop_Down ? values : QStringList();
    // The ID comes from lbID: the proposal of cobMenuItemChange for a new entry, the entry's own
    // for an edited one.
    FMdeEntry->ID = lbID->text().toUInt();
    // operator[] puts the new entry under its ID, replacing any entry already stored there;
    // m_newEntry is empty afterwards.
    if (m_newEntry)
        menu->DicMdeEntry[FMdeEntry->ID] = std::move(m_newEntry);
    SaveEntryToDevice();
    // The frame goes back whether or not the transfer worked; SaveEntryToDevice has shown any
    // message.
    buBackClick();
}

void TFrm_DVXAddMeasText::SaveEntryToDevice() {
    TVKX_DVX_COM* c = m_dm.VKX_Link->GetActiveCom();
    if (c == nullptr || !c->ConnectedWithDevice()) {
        showMessage(tr("Datei konnte nicht übertragen werden. Es besteht keine Verbindung zum Gerät!"));
        return;
    }
    QByteArray bytes;
    // A message appears only when SaveMDECFG fails; success stays silent here.
    if (modelBytes(FMde->config, bytes) && !c->SaveMDECFG(bytes))
        showMessage(tr("Datei konnte nicht übertragen werden!"));
}

void TFrm_DVXMeasText::changeEvent(QEvent* event) {
    TVKX_DVXBaseFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_texts.retranslate();
}

void TFrm_DVXAddMeasText::changeEvent(QEvent* event) {
    TVKX_DVXBaseFrame::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        m_texts.retranslate();
}
