/*
 * Edits the printer head block of a device, made of kLines text lines plus fast print, frame and
 * line spacing. It reads and writes the block over the IR port with readHeadData and
 * writeHeadData, and saves or loads it as a template in the given IniFile section. shown() gathers
 * the widgets into a HeadData and showData() puts one back, so every path between device, template
 * and screen passes through these two. The frame box is tied to the spacing: ZeilenabstandChange
 * unchecks and locks it whenever frameAllowed rejects the spacing.
 */
#include "TfrmQuendaKopfdaten.h"

#include <IniFile.h>

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace quendahead;

TfrmQuendaKopfdaten::TfrmQuendaKopfdaten(TIrPort& port, TransportHost& host, ReadoutUi& ui, IniFile& ini,
                                         QString section, QWidget* parent)
    : SettingsWindow(port, host, ui, parent), m_ini(ini), m_section(std::move(section)) {
    setWindowTitle(tr("Kopfdaten für Protokolldrucker"));
    auto* form = new QFormLayout;
    for (int k = 0; k < kLines; ++k) {
        Zeile[k] = new QLineEdit;
        // setUpPrinterLine limits each line to kLineLength; the row labels count from 0.
        setUpPrinterLine(*Zeile[k], kLineLength);
        form->addRow(tr("Zeile %1:").arg(k), Zeile[k]);
    }
    CheckBox1 = new QCheckBox(tr("Schnelldruck an"));
    CheckBox1->setToolTip(tr("Drucker arbeitet mit doppelter Geschwindigkeit"));
    CheckBox2 = new QCheckBox(tr("Rahmen ein"));
    // Checked at the start, which fits the spin box's first value of 0 from its range.
    CheckBox2->setChecked(true);
    Zeilenabstand = new QSpinBox;
    Zeilenabstand->setRange(0, 10);
    Zeilenabstand->setToolTip(tr("Zeilenabstand in DOT's"));
    form->addRow(CheckBox1);
    form->addRow(CheckBox2);
    form->addRow(tr("Zeilenabstand"), Zeilenabstand);
    BitBtn1 = new QPushButton(tr("Lesen"));
    Button1 = new QPushButton(tr("Setzen"));
    Button2 = new QPushButton(tr("Speichern"));
    Button2->setToolTip(tr("Speichert die Zeilen als Vorlage"));
    Button3 = new QPushButton(tr("Laden"));
    Button3->setToolTip(tr("Lädt die gespeicherte Vorlage"));
    ProgressBar1 = new QProgressBar;
    // The bar counts lines, not percent.
    ProgressBar1->setRange(0, kLines);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BitBtn1, Button1, Button2, Button3})
        buttons->addWidget(b);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(buttons);
    all->addWidget(ProgressBar1);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmQuendaKopfdaten::BitBtn1Click);
    connect(Button1, &QPushButton::clicked, this, &TfrmQuendaKopfdaten::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TfrmQuendaKopfdaten::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TfrmQuendaKopfdaten::Button3Click);
    connect(Zeilenabstand, &QSpinBox::valueChanged, this, &TfrmQuendaKopfdaten::ZeilenabstandChange);
}

void TfrmQuendaKopfdaten::ZeilenabstandChange() {
    // A frame needs spacing 0.
    const bool allowed = frameAllowed(Zeilenabstand->value());
    // Whenever the spacing allows a frame, the box is checked again, so any spacing change turns
    // the frame back on.
    CheckBox2->setChecked(allowed);
    CheckBox2->setEnabled(allowed);
}

HeadData TfrmQuendaKopfdaten::shown() const {
    HeadData d;
    for (int k = 0; k < kLines; ++k)
        d.lines[k] = Zeile[k]->text();
    d.fastPrint = CheckBox1->isChecked();
    d.frame = CheckBox2->isChecked();
    d.spacing = Zeilenabstand->value();
    return d;
}

void TfrmQuendaKopfdaten::showData(const HeadData& d) {
    for (int k = 0; k < kLines; ++k)
        Zeile[k]->setText(d.lines[k]);
    CheckBox1->setChecked(d.fastPrint);
    // The order leaves the frame checked only when the data asks for it and the spacing allows it:
    // the box is checked before the spacing is applied and unchecked after ZeilenabstandChange has
    // re-checked it.
    if (d.frame)
        CheckBox2->setChecked(true);
    Zeilenabstand->setValue(d.spacing);
    // Called directly because setValue emits valueChanged only when the value differs, so an
    // unchanged spacing would otherwise skip the frame rule.
    ZeilenabstandChange();
    if (!d.frame)
        CheckBox2->setChecked(false);
}

void TfrmQuendaKopfdaten::BitBtn1Click() {
    ButtonsBusy busy{BitBtn1, Button1};
    ProgressBar1->setValue(0);
    HeadData d = shown();
    try {
        // Lines read before a failure stay shown.
        d = readHeadData(m_port, [&](int k, const QString& line) {
            Zeile[k]->setText(line);
            ProgressBar1->setValue(k + 1);
        });
    } catch (const std::exception& e) {
        showTransferError(e);
        return;
    }
    // Only a completed read reaches here; this also sets the options, which the per-line callback
    // does not.
    showData(d);
}

void TfrmQuendaKopfdaten::Button1Click() {
    ButtonsBusy busy{BitBtn1, Button1};
    ProgressBar1->setValue(0);
    try {
        // The write callback passes its line count straight to the bar.
        writeHeadData(m_port, shown(), [&](int k) { ProgressBar1->setValue(k); });
    } catch (const DeviceWriteFailed& e) {
        showWriteFailure(e);
    }
}

void TfrmQuendaKopfdaten::Button2Click() {
    // On failure, the message names the ini file.
    if (!saveTemplate(m_ini, m_section, shown()))
        m_ui.showMessage(tr("Die Vorlage konnte nicht gespeichert werden: %1").arg(m_ini.fileName()));
}

void TfrmQuendaKopfdaten::Button3Click() {
    // The loaded template replaces every field, options included, and goes through the same frame
    // rule.
    showData(loadTemplate(m_ini, m_section));
}
