/*
 * Edits the user-defined columns of the Data and Addresses tables: a list of the columns of the
 * chosen table and device type, with add, delete and rename, and a text of drop-down entries per
 * column. The schema work is done by m_columns. Each button runs its work through runCommand,
 * which greys the buttons, reports a DatabaseError and reloads the list. The drop-down text of the
 * selected column is written by postDropListText when another column is clicked, before add and
 * rename, and when the dialog closes, and only if it differs from what was loaded. Each successful
 * change emits columnsChanged with the table name.
 */
#include "TfrmRestTables.h"

#include "DatabaseError.h"
#include "TfrmDatenModul.h"
#include "WindowUi.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmRestTables::TfrmRestTables(TfrmDatenModul& dataModule, WindowUi* ui, QWidget* parent)
    : QDialog(parent), m_dm(dataModule), m_ui(ui), m_columns(dataModule) {
    setWindowTitle(tr("Benutzerdefinierte Felder"));
    ComboBox1 = new QComboBox(this);
    // The boxes show names in the user's language and keep the table names and column tags they stand for.
    ComboBox1->addItem(tr("Messdaten"), QStringLiteral("Data"));
    ComboBox1->addItem(tr("Adressen"), QStringLiteral("Addresses"));
    ComboBox1->setCurrentIndex(-1);
    ComboBox2 = new QComboBox(this);
    ComboBox2->addItems(UserColumns::kindItems());
    ComboBox2->setCurrentIndex(-1);
    ComboBox3 = new QComboBox(this);
    for (const QString& tag : UserColumns::deviceTypeItems())
        ComboBox3->addItem(tag == QLatin1String("all") ? tr("alle Gerätetypen") : tag, tag);
    ComboBox3->setCurrentIndex(-1);
    EditName = new QLineEdit(this);
    EditName->setMaxLength(50);
    EditLength = new QLineEdit(QStringLiteral("10"), this);
    ListBox1 = new QListWidget(this);
    DropDownCaption = new QLabel(tr("Einträge für Drop-Down-Liste:"), this);
    DropDownText = new QPlainTextEdit(this);
    Bt_AddField = new QPushButton(tr("Hinzufügen"), this);
    Bt_DeleteField = new QPushButton(tr("Löschen"), this);
    Bt_RenameField = new QPushButton(tr("Umbenennen"), this);
    BitBtn_OK = new QPushButton(tr("OK"), this);

    auto* form = new QFormLayout;
    form->addRow(tr("Tabelle"), ComboBox1);
    form->addRow(tr("Gerätetyp"), ComboBox3);
    form->addRow(tr("Feldname"), EditName);
    form->addRow(tr("Feldtyp"), ComboBox2);
    form->addRow(tr("Länge"), EditLength);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Bt_AddField, Bt_DeleteField, Bt_RenameField, BitBtn_OK})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(ListBox1);
    layout->addWidget(DropDownCaption);
    layout->addWidget(DropDownText);
    layout->addLayout(buttons);

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1_TableChange(); });
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { ComboBox2_FieldTypeChange(); });
    connect(ListBox1, &QListWidget::itemClicked, this, [this] { ListBox1Click(); });
    connect(Bt_AddField, &QPushButton::clicked, this, [this] { Bt_AddFieldClick(); });
    connect(Bt_DeleteField, &QPushButton::clicked, this, [this] { Bt_DeleteFieldClick(); });
    connect(Bt_RenameField, &QPushButton::clicked, this, [this] { Bt_RenameFieldClick(); });
    connect(BitBtn_OK, &QPushButton::clicked, this, &QDialog::accept);
    // Sets the drop-down editors' enabled state for the initial, unset field type.
    ComboBox2_FieldTypeChange();
}

void TfrmRestTables::openFor(const TVkxDeviceType& kind) {
    // fFlagOneDevice must be set before the index change below, because the connected
    // ComboBox1_TableChange reads it to keep the device box locked.
    LastDT = kind.DeviceType();
    fFlagOneDevice = kind.Name_internal();
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setEnabled(false);
    // findData gives -1 when the device type has no item, which leaves the box empty.
    ComboBox3->setCurrentIndex(ComboBox3->findData(fFlagOneDevice));
    ComboBox3->setEnabled(false);
    // Loaded explicitly as well, since on a second openFor the index is already 0 and no change
    // signal fires.
    LoadFieldList(QStringLiteral("Data"), fFlagOneDevice);
}

void TfrmRestTables::message(const QString& id) {
    m_dm.showMessage(UserColumns::messageText(id));
}

void TfrmRestTables::LoadFieldList(const QString& table, const QString& deviceKey) {
    ListBox1->clear();
    if (table.isEmpty())
        return;
    try {
        // Each column by its name as the user gave it; the device type it belongs to where the list shows
        // columns of several. The item keeps the column's own name.
        for (const QString& column : m_columns.LoadFieldList(table, deviceKey)) {
            // The tag sits between index 1 and the first later '_'. For "xT1_Temp" with device key
            // "T2", second is 3, tag is "T1" and the item shows "Temp (T1)"; "xall_Notes" shows
            // "Notes". Without such a '_', the whole name is shown.
            const qsizetype second = column.indexOf(u'_', 1);
            const QString tag = second > 1 ? column.mid(1, second - 1) : QString();
            QString shown = second > 1 ? column.mid(second + 1) : column;
            if (!tag.isEmpty() && tag != QLatin1String("all") && tag != deviceKey)
                shown += QStringLiteral(" (") + tag + u')';
            auto* item = new QListWidgetItem(shown, ListBox1);
            item->setData(Qt::UserRole, column);
        }
    } catch (const DatabaseError& e) {
        // The list was already cleared, so a failed read leaves it empty.
        m_dm.showMessage(UserColumns::messageText(QStringLiteral("IDS_997")) + QStringLiteral(" \r\n") +
                         TfrmDatenModul::errorText(e.className(), e.message()));
    }
}

QString TfrmRestTables::tableName() const {
    return ComboBox1->currentData().toString();
}

void TfrmRestTables::reloadList() {
    // Addresses columns are not per device kind.
    const QString table = tableName();
    LoadFieldList(table, table == QLatin1String("Addresses") ? QString() : fFlagOneDevice);
}

void TfrmRestTables::ComboBox1_TableChange() {
    // Address columns belong to every device type: there is no type to choose.
    if (tableName() == QLatin1String("Addresses")) {
        ComboBox3->setCurrentIndex(ComboBox3->findData(QStringLiteral("all")));
        ComboBox3->setEnabled(false);
    } else if (fFlagOneDevice.isEmpty()) {
        ComboBox3->setEnabled(true);
    }
    reloadList();
    Bt_RefreshClick();
}

void TfrmRestTables::ComboBox2_FieldTypeChange() {
    // The field-type index is compared with UserColumns::Text, so the order of kindItems must
    // match those values.
    const bool text = ComboBox2->currentIndex() == UserColumns::Text;
    DropDownCaption->setEnabled(text);
    DropDownText->setEnabled(text);
}

void TfrmRestTables::ListBox1Click() {
    // The previous column's text is posted before m_dropListColumn moves to the new one, so edits
    // there are kept.
    postDropListText();
    QListWidgetItem* item = ListBox1->currentItem();
    m_dropListColumn = item ? item->data(Qt::UserRole).toString() : QString();
    DropDownCaption->setText(tr("Einträge für Drop-Down-Liste:") + u' ' + (item ? item->text() : QString()));
    try {
        // This becomes the baseline that postDropListText compares against.
        m_loadedDropListText =
            m_dropListColumn.isEmpty() ? QString() : m_columns.dropListText(m_dropListColumn);
        DropDownText->setPlainText(m_loadedDropListText);
    } catch (const DatabaseError& e) {
        DropDownText->clear();
        m_dm.showMessage(UserColumns::messageText(QStringLiteral("IDS_997")) + QStringLiteral(" \r\n") +
                         TfrmDatenModul::errorText(e.className(), e.message()));
    }
}

void TfrmRestTables::postDropListText() {
    // The baseline is updated only after a successful write, so a failed write is tried again at
    // the next post.
    if (m_dropListColumn.isEmpty() || DropDownText->toPlainText() == m_loadedDropListText)
        return;
    try {
        m_columns.setDropListText(m_dropListColumn, DropDownText->toPlainText());
        m_loadedDropListText = DropDownText->toPlainText();
    } catch (const DatabaseError& e) {
        m_dm.showMessage(UserColumns::messageText(QStringLiteral("IDS_997")) + QStringLiteral(" \r\n") +
                         TfrmDatenModul::errorText(e.className(), e.message()));
    }
}

void TfrmRestTables::setButtonsEnabled(bool on) {
    for (QPushButton* b : {Bt_AddField, Bt_DeleteField, Bt_RenameField})
        b->setEnabled(on);
}

void TfrmRestTables::runCommand(const std::function<void()>& command) {
    setButtonsEnabled(false);
    try {
        command();
    } catch (const DatabaseError& e) {
        // A failing schema statement reaches the user like any unhandled error; the table is as before.
        m_dm.showMessage(TfrmDatenModul::errorText(e.className(), e.message()));
    }
    // The list is reloaded even after an error, so it shows the table as the database has it.
    reloadList();
    setButtonsEnabled(true);
}

void TfrmRestTables::Bt_AddFieldClick() {
    runCommand([this] {
        postDropListText();
        // The device box's index is passed, not its data. A non-empty result is a message id,
        // which message turns into text.
        const QString failed = m_columns.addColumn(tableName(), ComboBox3->currentIndex(), EditName->text(),
                                                   ComboBox2->currentIndex(), EditLength->text());
        if (!failed.isEmpty()) {
            message(failed);
            return;
        }
        emit columnsChanged(tableName());
        reloadList();
        Bt_RefreshClick();
    });
}

void TfrmRestTables::Bt_DeleteFieldClick() {
    QListWidgetItem* item = ListBox1->currentItem();
    if (!item)
        return;
    const QString column = item->data(Qt::UserRole).toString();
    const QString question = UserColumns::messageText(QStringLiteral("IDS_030")) + QStringLiteral(" \"") +
                             item->text() + QStringLiteral("\" ") +
                             UserColumns::messageText(QStringLiteral("IDS_23"));
    // Without a UI from the data module no question can be asked, and nothing is deleted.
    if (!m_dm.ui() || !m_dm.ui()->askYesNo(question))
        return;
    runCommand([&] {
        if (m_dropListColumn == column)
            m_dropListColumn.clear();
        m_columns.deleteColumn(tableName(), column);
        emit columnsChanged(tableName());
    });
}

void TfrmRestTables::Bt_RenameFieldClick() {
    QListWidgetItem* item = ListBox1->currentItem();
    if (!item)
        return;
    const QString column = item->data(Qt::UserRole).toString();
    // For "xT1_Temp" the base is "Temp"; with no '_' after index 1, indexOf gives -1, +1 is 0, and
    // the whole name is offered.
    const QString base = column.mid(column.indexOf(u'_', 1) + 1);
    WindowUi& ui = m_ui ? *m_ui : static_cast<WindowUi&>(QtWindowUi::instance());
    const std::optional<QString> newBase =
        ui.askText(this, UserColumns::messageText(QStringLiteral("IDS_27")), base);
    if (!newBase)
        return;
    runCommand([&] {
        postDropListText();
        const QString failed = m_columns.renameColumn(tableName(), column, *newBase);
        if (!failed.isEmpty()) {
            message(failed);
            return;
        }
        if (m_dropListColumn == column)
            m_dropListColumn = column.left(column.indexOf(u'_', 1) + 1) + *newBase;
        emit columnsChanged(tableName());
    });
}

void TfrmRestTables::Bt_RefreshClick() {
    // Unlike addColumn and renameColumn, the result here is shown as it is, not looked up as a
    // message id.
    const QString failed = m_columns.refreshDropList();
    if (!failed.isEmpty())
        m_dm.showMessage(failed);
}

void TfrmRestTables::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Bt_RefreshClick();
}

void TfrmRestTables::done(int result) {
    // done runs for OK, Escape and closing alike, so a pending drop-down text is written on each
    // way out.
    postDropListText();
    const auto kind = static_cast<int>(LastDT);
    // Only device-type values 1 to 9 cause the device page to be reopened.
    if (kind >= 1 && kind <= 9)
        emit reopenDevicePage(LastDT);
    QDialog::done(result);
}
