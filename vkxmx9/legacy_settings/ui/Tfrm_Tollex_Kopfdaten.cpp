/*
 * Windows for a Tollex. The head-line window reads and writes all print head lines plus the
 * fast-print flag as one unit through readHeadData and writeHeadData. The BE settings window is
 * built from settings that were read before it opens. Its write falls back to those settings for
 * any list left without a choice. The two free functions open the windows modally, and the BE
 * entry reads the device first.
 */
#include "Tfrm_Tollex_Kopfdaten.h"

#include "DeviceTexts.h"

#include "irport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

using namespace tollexhead;

Tfrm_Tollex_Kopfdaten::Tfrm_Tollex_Kopfdaten(TIrPort& port, TransportHost& host, ReadoutUi& ui,
                                             QWidget* parent)
    : SettingsWindow(port, host, ui, parent) {
    setWindowTitle(tr("Kopfdaten für Protokolldrucker"));
    auto* form = new QFormLayout;
    // One edit per head line, each with the same length limit, labelled from "Zeile 1".
    for (int j = 0; j < kLines; ++j) {
        Edit[j] = new QLineEdit;
        setUpPrinterLine(*Edit[j], kLineLength);
        form->addRow(tr("Zeile %1:").arg(j + 1), Edit[j]);
    }
    CheckBox1 = new QCheckBox(tr("Schnelldruck an"));
    CheckBox1->setToolTip(tr("Drucker arbeitet mit doppelter Geschwindigkeit"));
    form->addRow(CheckBox1);
    BitBtn1 = new QPushButton(tr("Lesen"));
    BitBtn1->setToolTip(tr("Liest die aktuellen Kopfdaten aus dem Nurevan Tollex"));
    Button1 = new QPushButton(tr("Setzen"));
    Button1->setToolTip(tr("Speichert die Daten in das Nurevan Tollex"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(Button1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrm_Tollex_Kopfdaten::BitBtn1Click);
    connect(Button1, &QPushButton::clicked, this, &Tfrm_Tollex_Kopfdaten::Button1Click);
}

void Tfrm_Tollex_Kopfdaten::BitBtn1Click() {
    ButtonsBusy busy{BitBtn1, Button1};
    HeadData data;
    try {
        // The edits are filled only after the whole read succeeds, so a failed read changes none
        // of them.
        data = readHeadData(m_port);
    } catch (const std::exception& e) {
        showTransferError(e);
        return;
    }
    for (int j = 0; j < kLines; ++j)
        Edit[j]->setText(data.lines[j]);
    CheckBox1->setChecked(data.fastPrint);
}

void Tfrm_Tollex_Kopfdaten::Button1Click() {
    ButtonsBusy busy{BitBtn1, Button1};
    // All edits are converted together. If any line fails conversion, nothing is written.
    const auto converted = deviceLines({std::begin(Edit), std::end(Edit)}, textToDeviceLine);
    if (!converted)
        return;
    std::array<std::string, kLines> lines;
    std::copy(converted->begin(), converted->end(), lines.begin());
    try {
        // The fast-print checkbox is sent in the same call as the lines.
        writeHeadData(m_port, lines, CheckBox1->isChecked());
    } catch (const DeviceWriteFailed& e) {
        showWriteFailure(e);
    }
}

TfrmEinst_TollexBE::TfrmEinst_TollexBE(TIrPort& port, TransportHost& host, ReadoutUi& ui,
                                       const BeSettings& read, QWidget* parent)
    : SettingsWindow(port, host, ui, parent), m_read(read) {
    setWindowTitle(tr("Einstellungen Tollex BE"));
    ComboBox1 = new QComboBox;
    ComboBox1->addItems({tr("deaktiviert"), tr("15min"), tr("30min")});
    ComboBox2 = new QComboBox;
    ComboBox2->addItems({tr("aus"), tr("ein"), tr("5sek"), tr("10sek"), tr("30sek"), tr("1min"), tr("5min"),
                         tr("10min"), tr("30min"), tr("60min")});
    TrackBar1 = new QSlider(Qt::Horizontal);
    // QSlider clamps setValue into 90..140, so a device contrast outside that range is shown, and
    // later written, as the nearest bound.
    TrackBar1->setRange(90, 140);
    TrackBar1->setTickInterval(10);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    // A stored value that is not below the item count gets index -1, meaning no selection. For
    // example, switchOff 3 with 3 entries selects nothing, and WriteClick then resends 3.
    ComboBox1->setCurrentIndex(read.switchOff < ComboBox1->count() ? read.switchOff : -1);
    ComboBox2->setCurrentIndex(read.backlight < ComboBox2->count() ? read.backlight : -1);
    TrackBar1->setValue(read.contrast);
    WriteButton = new QPushButton(tr("in Gerät schreiben"));
    auto* form = new QFormLayout;
    form->addRow(tr("Autom. AUS"), ComboBox1);
    form->addRow(tr("Beleuchtung"), ComboBox2);
    form->addRow(tr("LCD Kontrast"), TrackBar1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addWidget(WriteButton);
    connect(WriteButton, &QPushButton::clicked, this, &TfrmEinst_TollexBE::WriteClick);
}

void TfrmEinst_TollexBE::WriteClick() {
    ButtonsBusy busy{WriteButton};
    // A list without a choice (the device held a value the list does not know) keeps the device's value.
    BeSettings s;
    s.switchOff = ComboBox1->currentIndex() >= 0 ? ComboBox1->currentIndex() : m_read.switchOff;
    s.backlight = ComboBox2->currentIndex() >= 0 ? ComboBox2->currentIndex() : m_read.backlight;
    // Contrast always comes from the slider, since a slider always has a value.
    s.contrast = TrackBar1->value();
    try {
        writeBeSettings(m_port, s);
    } catch (const DeviceWriteFailed& e) {
        showWriteFailure(e);
    }
}

void showTollexKopfdaten(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent) {
    // The window lives on the stack, so it must stay modal until execDialog returns.
    Tfrm_Tollex_Kopfdaten w(port, host, ui, parent);
    ui.execDialog(w);
}

void showEinstTollexBE(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent) {
    BeSettings read;
    try {
        // If the read fails, the message is shown and no window is created. The text is translated
        // in the SettingsWindow context so it matches the windows' own wording.
        read = readBeSettings(port);
    } catch (const std::exception& e) {
        ui.showMessage(QCoreApplication::translate("SettingsWindow", "IR-Kommunikationsfehler!") +
                       QStringLiteral("\n") + deviceText(e.what()));
        return;
    }
    TfrmEinst_TollexBE w(port, host, ui, read, parent);
    ui.execDialog(w);
}
