/*
 * Lets the user keep a device's programmed measurements: the list window reads them into
 * ProgrMessungen for device types 1 and 2, starting the read by itself 200 ms after each show. It
 * lists only the entries marked used, and editEntry fills one entry through the small date, time
 * and measurement dialog. "Neu" adds an entry and sorts the list by start time, "Löschen" removes
 * one, and writing goes only to a device of the same type the list was read from.
 */
#include "Tfrm_Tollex_ProgrammierteMessungen.h"

#include "irport.h"

#include <DisplayText.h>

#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace tollexprog;

Tfrm_Tollex_EinzelneProgrammierteMessung::Tfrm_Tollex_EinzelneProgrammierteMessung(
    const std::vector<QString>& names, QWidget* parent)
    : QDialog(parent) {
    // Date and time start at the current moment.
    DateTimePicker1 = new QDateEdit(QDate::currentDate());
    // The whole year, in the program's date form; the entry keeps the device's form.
    DateTimePicker1->setDisplayFormat(DisplayText::dateFormat());
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker2 = new QTimeEdit(QTime::currentTime());
    DateTimePicker2->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    ComboBox1 = new QComboBox;
    ComboBox1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Names are added in their given order, so the combo index is the position in names; editEntry
    // turns it into a menu number.
    for (const QString& n : names)
        ComboBox1->addItem(n);
    BitBtn1 = new QPushButton(tr("OK"));
    BitBtn2 = new QPushButton(tr("Abbruch"));
    auto* form = new QFormLayout;
    form->addRow(tr("Datum:"), DateTimePicker1);
    form->addRow(tr("Uhrzeit:"), DateTimePicker2);
    form->addRow(tr("Messung:"), ComboBox1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

Tfrm_Tollex_ProgrammierteMessungen::Tfrm_Tollex_ProgrammierteMessungen(TIrPort& port, TransportHost& host,
                                                                       ReadoutUi& ui, QWidget* parent)
    : SettingsWindow(port, host, ui, parent) {
    setWindowTitle(tr("Nurevan Tollex - programmierte Messungen"));
    ListBox1 = new QListWidget;
    ListBox1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    BitBtn1 = new QPushButton(tr("Lese progr. Messungen"));
    BitBtn2 = new QPushButton(tr("Schreibe progr. Messungen"));
    // Writing stays disabled until a read has run.
    BitBtn2->setEnabled(false);
    BitBtn3 = new QPushButton(tr("Neu"));
    BitBtn4 = new QPushButton(tr("Löschen"));
    BtnClose = new QPushButton(tr("Schließen"));
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setValue(0);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BitBtn1, BitBtn2, BitBtn3, BitBtn4})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(BtnClose);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    auto* all = new QVBoxLayout(this);
    all->addWidget(ListBox1);
    all->addWidget(ProgressBar1);
    all->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrm_Tollex_ProgrammierteMessungen::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tfrm_Tollex_ProgrammierteMessungen::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &Tfrm_Tollex_ProgrammierteMessungen::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &Tfrm_Tollex_ProgrammierteMessungen::BitBtn4Click);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this,
            &Tfrm_Tollex_ProgrammierteMessungen::ListBox1DblClick);
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    // Single-shot and restarted by showEvent, so each showing reads once.
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &Tfrm_Tollex_ProgrammierteMessungen::BitBtn1Click);
}

void Tfrm_Tollex_ProgrammierteMessungen::showEvent(QShowEvent* event) {
    SettingsWindow::showEvent(event);
    Timer1->start();
}

void Tfrm_Tollex_ProgrammierteMessungen::rebuildList() {
    ListBox1->clear();
    // Unused entries are skipped, so the list shows only used ones.
    for (int i = 0; i < kEntries; ++i)
        if (ProgrMessungen.entries[i].used)
            ListBox1->addItem(listLine(ProgrMessungen, i));
}

void Tfrm_Tollex_ProgrammierteMessungen::BitBtn1Click() {
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);
    std::uint8_t type = 0;
    bool complete = false;
    try {
        // Only types 1 and 2 are read; for any other answer nothing is read, the list keeps its
        // contents and complete stays false.
        type = m_port.Tollex_Typ(true);
        if (type == 1 || type == 2) {
            // The bar's maximum depends on the type, matching the positions that read reports for
            // it.
            ProgressBar1->setMaximum(type == 1 ? 30 : 65);
            read(m_port, type, ProgrMessungen, [this](int pos, int) { ProgressBar1->setValue(pos); });
            complete = true;
        }
    } catch (const std::exception& e) {
        showTransferError(e);
    }
    ProgressBar1->setValue(0);
    rebuildList();
    BitBtn1->setEnabled(true);
    // Writing needs a complete read: the list then knows the generation it belongs to.
    BitBtn2->setEnabled(complete || ProgrMessungen.Geraetetyp != 0);
}

void Tfrm_Tollex_ProgrammierteMessungen::BitBtn2Click() {
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);
    const auto done = [this] {
        ProgressBar1->setValue(0);
        rebuildList();
        BitBtn1->setEnabled(true);
        BitBtn2->setEnabled(true);
    };
    const auto answer = askTollexType();
    if (!answer) {
        done();
        return;
    }
    const std::uint8_t type = *answer;
    // The list's menu numbers and memory layout belong to the generation it was read from.
    if (type != ProgrMessungen.Geraetetyp || (type != 1 && type != 2)) {
        done();
        m_ui.showMessage(
            tr("Die Liste wurde aus einem anderen Gerätetyp gelesen und wird nicht geschrieben."));
        return;
    }
    ProgressBar1->setMaximum(kEntries);
    try {
        write(m_port, ProgrMessungen, [this](int pos, int) { ProgressBar1->setValue(pos); });
    } catch (const DeviceWriteFailed& e) {
        done();
        showWriteFailure(e);
        return;
    }
    done();
    m_ui.showMessage(tr("Messung(en) programmiert"));
}

bool Tfrm_Tollex_ProgrammierteMessungen::editEntry(int row) {
    Tfrm_Tollex_EinzelneProgrammierteMessung dialog(ProgrMessungen.names, this);
    if (m_ui.execDialog(dialog) != QDialog::Accepted)
        return false;
    TProgrMessungEintrag& e = ProgrMessungen.entries[row];
    // The device form is stored as text: time "HH:mm:ss" and date "dd.MM.yy", whatever the
    // picker's display format.
    e.time = dialog.DateTimePicker2->time().toString(QStringLiteral("HH:mm:ss")).toStdString();
    e.date = dialog.DateTimePicker1->date().toString(QStringLiteral("dd.MM.yy")).toStdString();
    // With no names, currentIndex is -1 and is taken as 0.
    const int chosen = std::max(0, dialog.ComboBox1->currentIndex());
    // Type 1 numbers its menus from 1, the other type from 0: the third name gives menu 3 on type
    // 1 and menu 2 on type 2.
    e.menu = static_cast<std::uint8_t>(ProgrMessungen.Geraetetyp == 1 ? chosen + 1 : chosen);
    e.used = true;
    return true;
}

void Tfrm_Tollex_ProgrammierteMessungen::ListBox1DblClick() {
    const int row = ListBox1->currentRow();
    if (row < 0)
        return;
    editEntry(row);
    rebuildList();
}

void Tfrm_Tollex_ProgrammierteMessungen::BitBtn3Click() {
    // count() is the number of used entries, so n is the index the new entry takes.
    const int n = ProgrMessungen.count();
    if (n >= kEntries) {
        m_ui.showMessage(tr("Es können max. 15 Messungen programmiert werden."));
        return;
    }
    // A placeholder line is added and selected so the new row is visible while the dialog runs.
    ListBox1->addItem(QStringLiteral("New"));
    ListBox1->setCurrentRow(n);
    if (!editEntry(n)) {
        rebuildList(); // the "New" line goes again
        return;
    }
    // The entry stays in the list even when sorting rejects its date or time; only the message is
    // shown.
    if (!sortByStart(ProgrMessungen))
        m_ui.showMessage(tr("Ungültiges Datum oder ungültige Uhrzeit."));
    rebuildList();
}

void Tfrm_Tollex_ProgrammierteMessungen::BitBtn4Click() {
    const int row = ListBox1->currentRow();
    if (row < 0)
        return;
    // Nothing is removed unless the user confirms.
    if (!m_ui.askYesNo(tr("Wirklich löschen?"), ReadoutUi::Icon::Confirmation))
        return;
    remove(ProgrMessungen, row);
    rebuildList();
}

void showTollexProgrammierteMessungen(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent) {
    Tfrm_Tollex_ProgrammierteMessungen w(port, host, ui, parent);
    ui.execDialog(w);
}
