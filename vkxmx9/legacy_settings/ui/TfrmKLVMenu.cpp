/*
 * Lists the menu items of a KLV in a three-column table, a name plus checkboxes for visible and
 * autostart. It reads them from the device with readMenu and writes the edited state back with
 * writeMenu. A complete read that brought at least one item is kept in m_read, and only then is
 * "Schreiben" enabled. Writing takes that stored read together with the rows that rows() gathers
 * back out of the table. Each item's number rides hidden in its name cell, so the table alone can
 * rebuild every Row.
 */
#include "TfrmKLVMenu.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace klvmenu;

TfrmKLVMenu::TfrmKLVMenu(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent)
    : SettingsWindow(port, host, ui, parent) {
    setWindowTitle(tr("KLV Gerätemenü"));
    // Starts with no rows; showRows adds one row per item, and only the name column stretches with
    // the window.
    JvDBGrid1 = new QTableWidget(0, 3);
    JvDBGrid1->setHorizontalHeaderLabels({tr("Bezeichnung"), tr("Sichtbar"), tr("AUTOSTART")});
    JvDBGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    Button1 = new QPushButton(tr("Lesen"));
    Button2 = new QPushButton(tr("Schreiben"));
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    // Nothing to write before a read brought the device's items.
    Button2->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* all = new QVBoxLayout(this);
    all->addWidget(JvDBGrid1);
    all->addLayout(buttons);
    all->addWidget(ProgressBar1);
    resize(460, 520);
    connect(Button1, &QPushButton::clicked, this, &TfrmKLVMenu::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmKLVMenu::Button2Click);
}

void TfrmKLVMenu::setProgressColour(bool running) {
    // Red is set at the start of each read or write and green only after an outcome of Done, so a
    // transfer that ends any other way leaves the bar red.
    ProgressBar1->setStyleSheet(running ? QStringLiteral("QProgressBar::chunk { background: red; }")
                                        : QStringLiteral("QProgressBar::chunk { background: green; }"));
}

void TfrmKLVMenu::showRows(const std::vector<Row>& rows) {
    // Clears first, so each call replaces the whole table rather than appending to it.
    JvDBGrid1->setRowCount(0);
    for (const Row& r : rows) {
        const int i = JvDBGrid1->rowCount();
        JvDBGrid1->insertRow(i);
        auto* text = new QTableWidgetItem(r.text);
        text->setFlags(text->flags() & ~Qt::ItemIsEditable);
        // The item number is kept under Qt::UserRole because the name text alone cannot give it
        // back to rows().
        text->setData(Qt::UserRole, r.nr);
        JvDBGrid1->setItem(i, 0, text);
        for (int c : {1, 2}) {
            auto* check = new QTableWidgetItem;
            // Enabled and checkable only: the cells can be ticked but neither edited nor selected.
            check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            check->setCheckState((c == 1 ? r.visible : r.autostart) ? Qt::Checked : Qt::Unchecked);
            JvDBGrid1->setItem(i, c, check);
        }
    }
}

std::vector<Row> TfrmKLVMenu::rows() const {
    std::vector<Row> out;
    // Walks the rows in table order and relies on every row having the three items showRows
    // creates; the braced values go in the order text, visible, number, autostart.
    for (int i = 0; i < JvDBGrid1->rowCount(); ++i)
        out.push_back({JvDBGrid1->item(i, 0)->text(), JvDBGrid1->item(i, 1)->checkState() == Qt::Checked,
                       JvDBGrid1->item(i, 0)->data(Qt::UserRole).toInt(),
                       JvDBGrid1->item(i, 2)->checkState() == Qt::Checked});
    return out;
}

void TfrmKLVMenu::Button1Click() {
    // Taken before the table is cleared, so a read that throws can put the old items back.
    const std::vector<Row> before = rows();
    const bool couldWrite = Button2->isEnabled();
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    setProgressColour(true);
    JvDBGrid1->setRowCount(0);
    // readMenu fills a copy of the last complete read, or a default Read when there is none;
    // m_read itself changes only once the read has ended with Done.
    Read read = m_read.value_or(Read{});
    ReadOutcome outcome;
    try {
        outcome = readMenu(m_port, read, [this](int p) { ProgressBar1->setValue(p); });
    } catch (const std::exception& e) {
        // A read that broke off midway changes nothing: the items and what writing needs stay as before.
        showRows(before);
        Button1->setEnabled(true);
        Button2->setEnabled(couldWrite);
        showTransferError(e);
        return;
    }
    // For the four failure outcomes below, the table stays empty and Write stays off, while m_read
    // keeps the previous read.
    Button1->setEnabled(true);
    switch (outcome) {
    case ReadOutcome::TransferError:
        m_ui.showMessage(tr("IR-Kommunikationsfehler!"));
        return;
    case ReadOutcome::NotKlv:
        m_ui.showMessage(tr("Gerät ist kein KLV!"));
        return;
    case ReadOutcome::NoKlv:
        m_ui.showMessage(tr("Kein KLV gefunden!"));
        return;
    case ReadOutcome::Incompatible:
        m_ui.showMessage(tr("Softwareversion nicht kompatibel!"));
        return;
    case ReadOutcome::Done:
        break;
    }
    setProgressColour(false);
    // A menu without an item offered for editing gives nothing to write back: writing stays off.
    if (read.rows.empty()) {
        // Dropped so that a later Button2Click refuses instead of writing an earlier read back.
        m_read.reset();
        m_ui.showMessage(tr("Das Gerät bietet keine Menüpunkte zum Bearbeiten an."));
        return;
    }
    m_read = std::move(read);
    showRows(m_read->rows);
    Button2->setEnabled(true);
    // %1 is the item count, e.g. 7 items give "Menüpunkte aus dem Gerät gelesen: 7".
    m_ui.showMessage(tr("Menüpunkte aus dem Gerät gelesen: %1").arg(m_read->rows.size()));
}

void TfrmKLVMenu::Button2Click() {
    if (!m_read) {
        m_ui.showMessage(tr("Freigaben können nur in das gleiche Gerät zurückgespielt werden."));
        return;
    }
    // The rows as the user left them, with the item numbers taken from the hidden cell data.
    std::vector<Row> edited = rows();
    // The autostart rules are shown at once, also when writing stops.
    applyAutostartRules(edited, m_read->type.MainType);
    // Walks edited and the table by the same index, so the rules must keep one entry per table
    // row.
    for (std::size_t i = 0; i < edited.size(); ++i)
        JvDBGrid1->item(int(i), 2)->setCheckState(edited[i].autostart ? Qt::Checked : Qt::Unchecked);
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    setProgressColour(true);
    ProgressBar1->setValue(0);
    // Filled by writeMenu; each count produces one autostart warning after the transfer.
    int extra = 0;
    WriteOutcome outcome = WriteOutcome::Done;
    bool failed = false;
    try {
        outcome = writeMenu(m_port, *m_read, edited, &extra, [this](int p) { ProgressBar1->setValue(p); });
    } catch (const DeviceWriteFailed& e) {
        failed = true;
        showWriteFailure(e);
    }
    // Both buttons come back on every ending, a thrown write failure included, since m_read still
    // holds what writing needs.
    Button1->setEnabled(true);
    Button2->setEnabled(true);
    if (failed)
        return;
    // For example, extra = 2 shows the single-autostart warning twice, before the outcome's own
    // message.
    for (int k = 0; k < extra; ++k)
        m_ui.showMessage(tr("Es darf nur ein Menüpunkt als Autostart festgelegt werden."));
    switch (outcome) {
    case WriteOutcome::NoVisibleItem:
        m_ui.showMessage(tr("Mindestens ein Menüpunkt muss sichtbar sein!"));
        return;
    case WriteOutcome::TransferError:
        m_ui.showMessage(tr("IR-Kommunikationsfehler!"));
        return;
    case WriteOutcome::OtherDevice:
        m_ui.showMessage(tr("Freigaben können nur in das gleiche Gerät zurückgespielt werden."));
        return;
    case WriteOutcome::ResetFailed:
        m_ui.showMessage(tr("Fehler beim Aktivieren des Menüs."));
        return;
    case WriteOutcome::Done:
        break;
    }
    // Set to 100 explicitly rather than relying on the last progress callback to have reached it.
    ProgressBar1->setValue(100);
    setProgressColour(false);
    m_ui.showMessage(tr("Menü in das Gerät geschrieben."));
}
