/*
 * Two device windows for the Sorik. The threshold window keeps one spin box per threshold. It
 * reads the device through the port 500 ms after it is shown or on request, enables only the edits
 * of fitted sensors, and writes back only those enabled edits. It can also save the edits to a
 * threshold file and load them from one, and loading or a successful read unlocks writing. The
 * head-data window reads and writes two printer head lines stored at fixed EEPROM addresses.
 */
#include "Tfrm_Sorik_Alarmschwellen.h"

#include "DeviceTexts.h"

#include "irport.h"

#include "AtomicFile.h"
#include "RegularFile.h"

#include <QApplication>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

using namespace soriksettings;

// The edits are indexed by threshold number, so the layout below places each one by its index
// constant and not by position.
Tfrm_Sorik_Alarmschwellen::Tfrm_Sorik_Alarmschwellen(TIrPort& port, TransportHost& host, ReadoutUi& ui,
                                                     QWidget* parent)
    : SettingsWindow(port, host, ui, parent) {
    setWindowTitle(tr("Alarmschwellen"));
    for (int k = 0; k < kThresholds; ++k) {
        LMDSpinEdit[k] = new QSpinBox;
        // Each range comes from thresholdInfo for its index. The toxic maximum is the only range
        // changed later, by readDevice.
        LMDSpinEdit[k]->setRange(thresholdInfo(k).minimum, thresholdInfo(k).maximum);
    }
    // The label starts as CO and is switched only after a read that reports a toxic sensor.
    LabelToxic = new QLabel(tr("CO [ppm]"));
    auto* o2 = new QGroupBox(tr("O2 in Vol.%"));
    auto* o2Form = new QFormLayout(o2);
    o2Form->addRow(tr("oberer Wert"), LMDSpinEdit[O2Upper]);
    o2Form->addRow(tr("unterer Wert"), LMDSpinEdit[O2Lower]);
    auto* wt = new QGroupBox(tr("WT in % UEG"));
    (new QVBoxLayout(wt))->addWidget(LMDSpinEdit[Combustible]);
    auto* tox = new QGroupBox(tr("CO/H2S"));
    auto* toxForm = new QFormLayout(tox);
    toxForm->addRow(LabelToxic, LMDSpinEdit[Toxic]);
    auto* warn = new QGroupBox(tr(" Gaswarnen "));
    auto* warnLayout = new QHBoxLayout(warn);
    warnLayout->addWidget(o2);
    warnLayout->addWidget(wt);
    warnLayout->addWidget(tox);
    auto* hl = new QGroupBox(tr("HL in ppm"));
    (new QVBoxLayout(hl))->addWidget(LMDSpinEdit[Semiconductor]);
    auto* trace = new QGroupBox(tr(" Gasspüren "));
    (new QVBoxLayout(trace))->addWidget(hl);
    BitBtn1 = new QPushButton(tr("Auslesen"));
    BitBtn2 = new QPushButton(tr("Schreiben"));
    // Writing stays off until m_haveValues becomes true, so the initial spin box values are never
    // sent.
    BitBtn2->setEnabled(false);
    Button1 = new QPushButton(tr("Sichern"));
    Button2 = new QPushButton(tr("Laden"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BitBtn1, BitBtn2, Button1, Button2})
        buttons->addWidget(b);
    auto* all = new QVBoxLayout(this);
    all->addWidget(warn);
    all->addWidget(trace);
    all->addLayout(buttons);
    // Each show restarts this single-shot timer, which then runs the same read as the "Auslesen"
    // button once.
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &Tfrm_Sorik_Alarmschwellen::BitBtn1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrm_Sorik_Alarmschwellen::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tfrm_Sorik_Alarmschwellen::BitBtn2Click);
    connect(Button1, &QPushButton::clicked, this, &Tfrm_Sorik_Alarmschwellen::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tfrm_Sorik_Alarmschwellen::Button2Click);
}

void Tfrm_Sorik_Alarmschwellen::showEvent(QShowEvent* event) {
    SettingsWindow::showEvent(event);
    // The target address is reset to 0 only here, before the delayed read. A later button read
    // uses whatever address the port holds.
    m_port.set_Ziel_Geraeteadresse(0);
    Timer1->start();
}

// Both failure paths show their own message before returning false. An exception gets the
// transfer-error report, and a device that is not a Sorik gets the text below.
bool Tfrm_Sorik_Alarmschwellen::checkDevice() {
    bool sorik = false;
    try {
        sorik = isSorik(m_port);
    } catch (const std::exception& e) {
        showTransferError(e);
        return false;
    }
    if (!sorik)
        m_ui.showMessage(tr("Gerät ist kein Lentaro Sorik!"));
    return sorik;
}

// The values are taken from all edits, including disabled ones, in index order.
Thresholds Tfrm_Sorik_Alarmschwellen::edits() const {
    Thresholds t{};
    for (int k = 0; k < kThresholds; ++k)
        t[k] = static_cast<std::int16_t>(LMDSpinEdit[k]->value());
    return t;
}

void Tfrm_Sorik_Alarmschwellen::BitBtn1Click() {
    const bool read = readDevice();
    // The flag only ever latches on. If a read succeeds and a later one fails, writing stays
    // enabled with the values the edits still hold.
    m_haveValues = m_haveValues || read;
    // Writing is offered only for values that were read or loaded, never for the window's defaults.
    BitBtn2->setEnabled(m_haveValues);
    if (read)
        m_ui.showMessage(tr("Alarmschwellen aus dem Gerät gelesen."));
}

bool Tfrm_Sorik_Alarmschwellen::readDevice() {
    ButtonsBusy off({BitBtn1, BitBtn2}, false);
    // A failed check or read leaves the edits, the label and the enabled states as they were.
    if (!checkDevice())
        return false;
    DeviceThresholds read;
    try {
        read = readThresholds(m_port);
    } catch (const std::exception&) {
        m_ui.showMessage(tr("Fehler beim Lesen der Alarmschwellen!"));
        return false;
    }
    // A device without the toxic sensor keeps the previous label and maximum.
    if (carries(read.sensorInfo, Toxic)) {
        LabelToxic->setText(read.co ? tr("CO [ppm]") : tr("H2S [ppm]"));
        // The maximum is raised before the loop's setValue, because a QSpinBox clamps a value to
        // its current range.
        LMDSpinEdit[Toxic]->setMaximum(toxicMaximum(read.co));
    }
    for (int k = 0; k < kThresholds; ++k) {
        // An edit that is disabled here is left out of the write in BitBtn2Click, even though it
        // still receives the device's value.
        LMDSpinEdit[k]->setEnabled(carries(read.sensorInfo, k));
        LMDSpinEdit[k]->setValue(read.values[k]);
    }
    return true;
}

void Tfrm_Sorik_Alarmschwellen::BitBtn2Click() {
    ButtonsBusy off({BitBtn1, BitBtn2}, false);
    if (!checkDevice())
        return;
    // Each optional is empty by default, so a disabled edit contributes no value.
    std::array<std::optional<std::int16_t>, kThresholds> values;
    for (int k = 0; k < kThresholds; ++k)
        if (LMDSpinEdit[k]->isEnabled())
            values[k] = static_cast<std::int16_t>(LMDSpinEdit[k]->value());
    try {
        writeThresholds(m_port, values);
    } catch (const DeviceWriteFailed& e) {
        // Only DeviceWriteFailed is caught here. Its text is passed through deviceText and
        // appended under the fixed message.
        m_ui.showMessage(tr("Fehler beim Schreiben der Alarmschwellen!") + QStringLiteral("\n") +
                         deviceText(e.what()));
        return;
    }
    m_ui.showMessage(tr("Alarmschwellen in das Gerät geschrieben."));
}

void Tfrm_Sorik_Alarmschwellen::Button1Click() {
    const QString name =
        chooseSaveFile(tr("Tollex Menü") + QStringLiteral(" (*.men)"), QStringLiteral("men"));
    if (name.isEmpty())
        return;
    // The file holds what the edits show, the values writing would send.
    const std::string bytes = thresholdFile(edits());
    QString error;
    // The QByteArray is built from pointer and size, so every byte of the threshold record is
    // kept, zero bytes included. A successful save shows no message.
    if (!AtomicFile::write(name, QByteArray(bytes.data(), qsizetype(bytes.size())), &error))
        m_ui.showMessage(tr("Die Datei konnte nicht geschrieben werden: %1").arg(error));
}

void Tfrm_Sorik_Alarmschwellen::Button2Click() {
    const QString name = chooseOpenFile(tr("Tollex Menü") + QStringLiteral(" (*.men)"));
    if (name.isEmpty())
        return;
    // A threshold file has exactly 13 bytes; a menu file with the same tag is larger. Only a regular file is
    // read, so a pipe or device named here neither blocks nor floods the window.
    const std::optional<QByteArray> bytes = RegularFile::read(name, kThresholdFileSize);
    // A file that RegularFile refuses is passed on as an empty string, so the parser alone decides
    // whether the "Menüversion ungültig!" message appears.
    const auto values = parseThresholdFile(bytes ? bytes->toStdString() : std::string());
    if (!values) {
        m_ui.showMessage(tr("Menüversion ungültig!"));
        return;
    }
    // Loading fills the edits, which writing uses.
    for (int k = 0; k < kThresholds; ++k)
        LMDSpinEdit[k]->setValue((*values)[k]);
    m_haveValues = true;
    // Both buttons are re-enabled explicitly after loading, and writing is unlocked without any
    // device read.
    BitBtn1->setEnabled(true);
    BitBtn2->setEnabled(true);
}

// Both line edits get the same length limit and tooltip from setUpPrinterLine.
Tfrm_Sorik_Kopfdaten::Tfrm_Sorik_Kopfdaten(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent)
    : SettingsWindow(port, host, ui, parent) {
    setWindowTitle(tr("Kopfdaten für Protokolldrucker"));
    auto* form = new QFormLayout;
    Edit1 = new QLineEdit;
    Edit2 = new QLineEdit;
    for (QLineEdit* e : {Edit1, Edit2}) {
        setUpPrinterLine(*e, kHeadLineLength);
        e->setToolTip(tr("max. 20 Zeichen"));
    }
    form->addRow(tr("Zeile 1:"), Edit1);
    form->addRow(tr("Zeile 2:"), Edit2);
    BitBtn1 = new QPushButton(tr("Lesen"));
    BitBtn1->setToolTip(tr("Liest die aktuellen Kopfdaten aus dem Lentaro Sorik"));
    Button1 = new QPushButton(tr("Setzen"));
    Button1->setToolTip(tr("Speichert die Daten in das Lentaro Sorik"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addWidget(Button1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrm_Sorik_Kopfdaten::BitBtn1Click);
    connect(Button1, &QPushButton::clicked, this, &Tfrm_Sorik_Kopfdaten::Button1Click);
}

void Tfrm_Sorik_Kopfdaten::BitBtn1Click() {
    ButtonsBusy busy{BitBtn1, Button1};
    // The address is set to 0 before reading, as in the threshold window's timed read.
    m_port.set_Ziel_Geraeteadresse(0);
    QLineEdit* edits[kHeadLines] = {Edit1, Edit2};
    try {
        for (int i = 1; i <= kHeadLines; ++i) {
            const auto text = deviceLineToText(m_port.LeseStringAusEPROM(0, headLineAddress(i), 0));
            // A line with bytes outside the character set has no text; the edit is emptied.
            edits[i - 1]->setText(text.value_or(QString()));
        }
    } catch (const std::exception& e) {
        showTransferError(e);
    }
}

void Tfrm_Sorik_Kopfdaten::Button1Click() {
    ButtonsBusy busy{BitBtn1, Button1};
    // If conversion of either line fails, nothing is sent and the address is not touched.
    const auto lines = deviceLines({Edit1, Edit2}, textToDeviceLine);
    if (!lines)
        return;
    m_port.set_Ziel_Geraeteadresse(0);
    try {
        // A single DeviceWrites collects both line writes. Each write is labelled "Zeile 1" or
        // "Zeile 2" for the failure report.
        DeviceWrites writes;
        for (int i = 1; i <= kHeadLines; ++i)
            writeEepromText(writes, m_port, 0, headLineAddress(i), (*lines)[i - 1], true,
                            "Zeile " + std::to_string(i));
    } catch (const DeviceWriteFailed& e) {
        showWriteFailure(e);
    }
}
