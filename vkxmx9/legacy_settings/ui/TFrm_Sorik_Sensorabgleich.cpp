/*
 * Runs the sensor adjustment dialog. FormShow runs once, queued from the first showEvent: it opens
 * the port if needed, loads the sensor definition, checks the configuration byte, and then either
 * sets up gain-only mode or sends the device settings and starts Timer1. Each timer tick runs
 * cycle. A cycle reads the serial number, configuration byte, AD value and measured value, then
 * carries out the pending requests in the order zero, gain, save, close. The buttons only set
 * request flags, so every device exchange of the adjustment happens inside a cycle. All ways of
 * closing go through BitBtn1Click, guarded by m_closing.
 */
#include "TFrm_Sorik_Sensorabgleich.h"

#include "DeviceTexts.h"

#include "irport.h"

#include <AppFolders.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <stdexcept>

using namespace sorikadjust;

TFrm_Sorik_Sensorabgleich::TFrm_Sorik_Sensorabgleich(TIrPort& port, TransportHost& host, ReadoutUi& ui,
                                                     TfrmDatenModul& dm, QString sensor, QWidget* parent)
    : SettingsWindow(port, host, ui, parent), Sensor(std::move(sensor)), m_dm(dm) {
    setWindowTitle(tr("Sensorabgleich"));
    // The edits are created without a parent. The layouts built below reparent them to the dialog.
    const auto readOnly = [] {
        auto* e = new QLineEdit;
        e->setReadOnly(true);
        return e;
    };
    EditSensor = readOnly();
    EditSerNr = readOnly();
    EditNA = readOnly();
    EditZero = readOnly();
    EditMA = readOnly();
    EditGain = readOnly();
    EditMesswert = readOnly();
    EditAD = readOnly();
    EditKanal = readOnly();
    EditAD->hide();
    EditKanal->hide();
    // Ticks that say which step of the adjustment is done.
    CheckBox1 = new QCheckBox(tr("Nullpunkt gesetzt"));
    CheckBox2 = new QCheckBox(tr("Justiert"));
    // The ticks only display progress. Only the cycle sets them, and record() reads them as
    // zeroDone and gainDone.
    for (QCheckBox* c : {CheckBox1, CheckBox2})
        c->setAttribute(Qt::WA_TransparentForMouseEvents);
    LabelEinheit = new QLabel;
    LabelStatus = new QLabel;
    Memo1 = new QPlainTextEdit;
    Memo1->setReadOnly(true);
    ButtonZero = new QPushButton(tr("Nullpunkt setzen"));
    ButtonGain = new QPushButton(tr("Justieren"));
    ButtonSave = new QPushButton(tr("Speichern"));
    // Disabled until the set-up or the cycle enables them: zero first, gain after a successful
    // zero, save after a successful gain.
    for (QPushButton* b : {ButtonZero, ButtonGain, ButtonSave})
        b->setEnabled(false);
    BitBtn1 = new QPushButton(tr("Schließen"));
    ButtonSaveGain = new QPushButton(tr("Speichern"));
    ButtonSaveToDB = new QPushButton(QStringLiteral("SaveToDB"));
    ButtonSaveToFile = new QPushButton(QStringLiteral("SaveToFile"));
    ButtonSaveToDB->hide();
    ButtonSaveToFile->hide();
    EditNURGAIN = new QSpinBox;
    LabelNURGAIN = new QLabel(tr("Verstärkung in %"));
    // The gain-only widgets stay hidden unless FormShow finds m_def.gainOnly.
    for (QWidget* w : std::initializer_list<QWidget*>{EditNURGAIN, LabelNURGAIN, ButtonSaveGain})
        w->hide();

    auto* head = new QFormLayout;
    head->addRow(tr("Sensor"), EditSensor);
    head->addRow(tr("Seriennummer"), EditSerNr);
    auto* zero = new QGroupBox(tr("Nullpunkt"));
    auto* zeroForm = new QFormLayout(zero);
    zeroForm->addRow(tr("Anzeige"), EditNA);
    zeroForm->addRow(tr("Sollwert"), EditZero);
    zeroForm->addRow(CheckBox1);
    auto* gain = new QGroupBox(tr("Messwert"));
    auto* gainForm = new QFormLayout(gain);
    gainForm->addRow(tr("Anzeige"), EditMA);
    gainForm->addRow(tr("Sollwert"), EditGain);
    gainForm->addRow(CheckBox2);
    GroupZeroGain = new QGroupBox;
    auto* groups = new QHBoxLayout(GroupZeroGain);
    groups->addWidget(zero);
    groups->addWidget(gain);
    auto* value = new QHBoxLayout;
    value->addWidget(EditMesswert);
    value->addWidget(LabelEinheit);
    value->addWidget(EditAD);
    value->addWidget(EditKanal);
    auto* gainOnly = new QHBoxLayout;
    gainOnly->addWidget(LabelNURGAIN);
    gainOnly->addWidget(EditNURGAIN);
    gainOnly->addWidget(ButtonSaveGain);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {ButtonZero, ButtonGain, ButtonSave, ButtonSaveToDB, ButtonSaveToFile, BitBtn1})
        buttons->addWidget(b);
    // Installing the layout on the dialog makes the dialog own every widget added below.
    auto* all = new QVBoxLayout(this);
    all->addLayout(head);
    all->addWidget(GroupZeroGain);
    all->addLayout(value);
    all->addLayout(gainOnly);
    all->addWidget(Memo1);
    all->addWidget(LabelStatus);
    all->addLayout(buttons);

    // This is only the default. It may be changed before ButtonSaveToFileClick uses it.
    adjustmentFolder = AppFolders::settingsFolder();
    Timer1 = new QTimer(this);
    // Timer1Timer stops the timer before each cycle and restarts it afterwards. Cycles therefore
    // never overlap, and the next one starts 500 ms after the previous one ended.
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &TFrm_Sorik_Sensorabgleich::Timer1Timer);
    connect(ButtonZero, &QPushButton::clicked, this, &TFrm_Sorik_Sensorabgleich::ButtonZeroClick);
    connect(ButtonGain, &QPushButton::clicked, this, &TFrm_Sorik_Sensorabgleich::ButtonGainClick);
    connect(ButtonSave, &QPushButton::clicked, this, &TFrm_Sorik_Sensorabgleich::ButtonSaveClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrm_Sorik_Sensorabgleich::BitBtn1Click);
    connect(ButtonSaveGain, &QPushButton::clicked, this, &TFrm_Sorik_Sensorabgleich::ButtonSaveGainClick);
    connect(ButtonSaveToDB, &QPushButton::clicked, this, &TFrm_Sorik_Sensorabgleich::ButtonSaveToDBClick);
    connect(ButtonSaveToFile, &QPushButton::clicked, this, &TFrm_Sorik_Sensorabgleich::ButtonSaveToFileClick);
}

void TFrm_Sorik_Sensorabgleich::status(const QString& text, bool error) {
    LabelStatus->setText(text);
    // An empty style sheet restores the default colour after an error.
    LabelStatus->setStyleSheet(error ? QStringLiteral("color: red;") : QString());
}

void TFrm_Sorik_Sensorabgleich::clearRequests() {
    // Only the three adjustment requests are dropped. A pending close request (Schliessen)
    // survives.
    SetZero = SetGain = SaveZeroGain = false;
}

void TFrm_Sorik_Sensorabgleich::sensorMissing() {
    EditSensor->setText(tr("Sensor") + u' ' + Sensor + u' ' + tr("Ncht vorhanden"));
    status(tr("Fehler beim Lesen!"), true);
}

std::uint8_t TFrm_Sorik_Sensorabgleich::channel() const {
    bool ok = false;
    // The definition's channel must be an integer from 0 to 15 after trimming: " 3 " gives 3,
    // while "16" or an empty text throws. In cycle that throw lands in the catch, which drops the
    // requests and shows "Fehler beim Lesen!".
    const int k = m_def.channel.trimmed().toInt(&ok);
    if (!ok || k < 0 || k > 15)
        throw std::invalid_argument("KANAL");
    return static_cast<std::uint8_t>(k);
}

void TFrm_Sorik_Sensorabgleich::showEvent(QShowEvent* event) {
    SettingsWindow::showEvent(event);
    // Once: message boxes of the window itself make it active again, and must not repeat the set-up.
    if (!m_setUpDone)
        QTimer::singleShot(0, this, &TFrm_Sorik_Sensorabgleich::FormShow);
}

// Also guarded here, so a second queued call after a later show does nothing.
void TFrm_Sorik_Sensorabgleich::FormShow() {
    if (m_setUpDone)
        return;
    m_setUpDone = true;
    KeinSensor = false;
    // On a port error the set-up stops with the timer never started. Because m_setUpDone is
    // already true, the set-up is not retried.
    try {
        if (!m_port.Initialisieren())
            m_port.set_Initialisieren(true);
    } catch (const std::exception& e) {
        showTransferError(e);
        return;
    }
    ButtonZero->setEnabled(true);
    // The definitions are descrambled in memory; no plain copy is written anywhere.
    const auto ini = loadSensorFile(sensorFilePath());
    // Without a readable sensor file, a default-constructed definition is used and the fields
    // below stay at its defaults.
    m_def = ini ? readDefinition(*ini, Sensor) : SensorDefinition{};
    EditSensor->setText(Sensor);
    Memo1->setPlainText(m_def.zeroInfo);
    EditZero->setText(m_def.zero);
    EditGain->setText(m_def.gain);
    EditKanal->setText(m_def.channel);
    LabelEinheit->setText(m_def.unit);
    clearRequests();
    try {
        KONFBYTEGER = m_port.Sorik_leseSensorInfoByte();
    } catch (const std::exception& e) {
        showTransferError(e);
        return;
    }
    // When the byte does not fit the definition's mask, the cycle is still started. Its own check
    // picks up a sensor fitted later and restores the sensor name.
    if (!fitted(KONFBYTEGER, m_def.configMask)) {
        sensorMissing();
        Timer1->start();
        return;
    }
    // Gain-only mode starts no cycle, so closesAtOnce holds and closing is immediate.
    if (m_def.gainOnly) {
        GroupZeroGain->hide();
        ButtonZero->setEnabled(false);
        ButtonGain->setEnabled(false);
        // The range is set before the value, so the value read from the device is clamped to
        // gainOnlyMin..gainOnlyMax.
        EditNURGAIN->setRange(m_def.gainOnlyMin, m_def.gainOnlyMax);
        for (QWidget* w : std::initializer_list<QWidget*>{EditNURGAIN, LabelNURGAIN, ButtonSaveGain})
            w->show();
        try {
            EditNURGAIN->setValue(gainPercent(m_port.LeseRealAusEPROM(m_def.gainBank, m_def.gainAddress)));
        } catch (const std::exception& e) {
            showTransferError(e);
        }
        return;
    }
    const auto& s = m_def.settings;
    bool set = false;
    try {
        // Any exception counts as "not set". The timer then stays off, no cycle runs, and closing
        // is immediate because Timer1 is inactive.
        set = m_port.Sorik_EINSTELL(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9]);
    } catch (const std::exception&) {
    }
    if (set)
        Timer1->start();
    else
        m_ui.showMessage(tr("Gerät konnte nicht für Prüfung eingestellt werden!"));
}

void TFrm_Sorik_Sensorabgleich::Timer1Timer() {
    Timer1->stop();
    cycle();
    // A cycle that closed the dialog has set m_closing, so no further tick is scheduled.
    if (!m_closing)
        Timer1->start();
}

void TFrm_Sorik_Sensorabgleich::cycle() {
    std::string serial;
    try {
        serial = m_port.Sorik_LeseSeriennummer();
    } catch (const std::exception& e) {
        // A device that went away is reported once; later cycles only show it in the status.
        status(tr("Fehler beim Lesen!"), true);
        if (!m_lostReported) {
            m_lostReported = true;
            showTransferError(e);
        }
        return;
    }
    // The next failed read of the serial number will report the loss again.
    m_lostReported = false;
    // record() takes the serial number from this field.
    if (EditSerNr->text() != QString::fromStdString(serial))
        EditSerNr->setText(QString::fromStdString(serial));
    try {
        KONFBYTEGER = m_port.Sorik_leseSensorInfoByte();
        // A sensor removed during the run drops the pending requests. KeinSensor lets the window
        // close at once.
        if (!fitted(KONFBYTEGER, m_def.configMask)) {
            sensorMissing();
            KeinSensor = true;
            clearRequests();
            return;
        }
        KeinSensor = false;
        EditSensor->setText(Sensor);
        const std::uint8_t kanal = channel();
        status(tr("Lese AD-Werte"));
        // The AD value is the input for the zero and gain range checks below. The measured value
        // is read afterwards from the same channel.
        const int ad = m_port.Sorik_lese_ADWert(kanal);
        EditAD->setText(QString::number(ad));
        status(tr("Lese Messwerte"));
        // Shown in the locale with two decimals. This text is copied into EditNA or EditMA when
        // zero or gain is set.
        EditMesswert->setText(QLocale().toString(double(m_port.Sorik_lese_MessWert(kanal)), 'f', 2));
        status(tr("Lesen OK"));
        // Each flag is cleared before it is handled, so a failed request is not retried on its
        // own; the user must press the button again.
        if (SetZero) {
            SetZero = false;
            status(tr("Prüfe ZERO"));
            // The zero point is set only while the raw AD value passes inside() against the
            // definition's zeroMin/zeroMax. The set point comes from the definition's zero text.
            if (inside(ad, m_def.zeroMin, m_def.zeroMax)) {
                status(tr("Setze 0-Punkt"));
                if (m_port.Sorik_ZERO(kanal, float(parseNumber(EditZero->text())))) {
                    ButtonZero->setEnabled(false);
                    ButtonGain->setEnabled(true);
                    Memo1->setPlainText(m_def.gainInfo);
                    status(tr("0-Punkt OK"));
                    EditNA->setText(EditMesswert->text());
                    CheckBox1->setChecked(true);
                } else {
                    status(tr("Fehler bei 0-Punkt"), true);
                    // A refused zero ends the cycle here. A pending gain or save request stays set
                    // for the next cycle.
                    return;
                }
            } else {
                status(tr("Fehler bei 0-Punkt"), true);
                // An AD value out of range shows the definition's error text, and the later
                // requests are still handled in this cycle.
                m_ui.showMessage(m_def.zeroError);
            }
        }
        if (SetGain) {
            SetGain = false;
            status(tr("Prüfe GAIN"));
            if (inside(ad, m_def.gainMin, m_def.gainMax)) {
                status(tr("Setze GAIN"));
                // A successful gain enables zero again, so the user can redo the adjustment, and
                // enables saving.
                if (m_port.Sorik_GAIN(kanal, float(parseNumber(EditGain->text())))) {
                    ButtonGain->setEnabled(false);
                    ButtonZero->setEnabled(true);
                    status(tr("GAIN OK"));
                    EditMA->setText(EditMesswert->text());
                    CheckBox2->setChecked(true);
                    ButtonSave->setEnabled(true);
                } else {
                    status(tr("Fehler bei GAIN"), true);
                    return;
                }
            } else {
                status(tr("Fehler bei GAIN"), true);
                m_ui.showMessage(m_def.gainError);
            }
        }
        if (SaveZeroGain) {
            SaveZeroGain = false;
            status(tr("speichere Daten"));
            // Only an adjustment the device took is recorded.
            if (!m_port.Sorik_speichere_Abgleichdaten(kanal)) {
                status(tr("Fehler beim Speichern!"), true);
                return;
            }
            status(tr("Daten gespeichert"));
            ButtonSave->setEnabled(false);
            // After the device has stored the data, the record goes to the database. A database
            // error only shows a message and does not affect the device.
            ButtonSaveToDBClick();
            Memo1->appendPlainText(tr("Daten gespeichert"));
        }
        if (Schliessen) {
            // Works on a copy, so m_def.settings stays as loaded.
            auto s = m_def.settings;
            s[0] = 0; // heating
            s[8] = 0; // flow
            if (m_port.Sorik_EINSTELL(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9])) {
                m_closing = true;
                // Calls the base reject directly. The override would otherwise route straight back
                // into BitBtn1Click.
                QDialog::reject();
                return;
            }
            // The sensor could not be switched off: the user may close all the same, else the next cycle
            // tries again.
            if (m_ui.askYesNo(tr("Konnte Sensoren nicht abschalten!") + QStringLiteral("\n") +
                                  tr("Fenster trotzdem schließen?"),
                              ReadoutUi::Icon::Warning)) {
                m_closing = true;
                QDialog::reject();
                return;
            }
            Schliessen = false;
        }
        status(tr("Lesen OK"));
        // Set after status(), which would otherwise leave the default colour.
        LabelStatus->setStyleSheet(QStringLiteral("color: green;"));
    } catch (const std::exception&) {
        clearRequests();
        status(tr("Fehler beim Lesen!"), true);
    }
}

// The request is carried out by the next cycle, up to 500 ms plus the running cycle later.
void TFrm_Sorik_Sensorabgleich::ButtonZeroClick() {
    SetZero = true;
}

void TFrm_Sorik_Sensorabgleich::ButtonGainClick() {
    SetGain = true;
}

void TFrm_Sorik_Sensorabgleich::ButtonSaveClick() {
    SaveZeroGain = true;
}

bool TFrm_Sorik_Sensorabgleich::closesAtOnce() const {
    return m_def.gainOnly || KeinSensor || !Timer1->isActive();
}

void TFrm_Sorik_Sensorabgleich::BitBtn1Click() {
    // m_closing is set and the timer stopped before rejecting, so no cycle restarts and closeEvent
    // accepts.
    if (closesAtOnce()) {
        m_closing = true;
        Timer1->stop();
        QDialog::reject();
    } else {
        Schliessen = true;
    }
}

void TFrm_Sorik_Sensorabgleich::reject() {
    // Escape and other rejects take the same path as the close button, unless closing is already
    // under way.
    if (!m_closing)
        BitBtn1Click();
}

void TFrm_Sorik_Sensorabgleich::closeEvent(QCloseEvent* event) {
    if (m_closing) {
        event->accept();
        return;
    }
    // The close is refused for now; with a running cycle, BitBtn1Click then leaves the close to
    // the cycle, which switches the sensor off first.
    event->ignore();
    BitBtn1Click();
}

void TFrm_Sorik_Sensorabgleich::ButtonSaveGainClick() {
    bool ok = false;
    try {
        // Writes the spin box value, converted by gainFactor, to the same bank and address
        // FormShow read it from.
        ok = m_port.SchreibeRealInEPROM(m_def.gainBank, m_def.gainAddress, gainFactor(EditNURGAIN->value()));
    } catch (const std::exception& e) {
        showTransferError(e);
        return;
    }
    m_ui.showMessage(ok ? tr("gespeichert") : tr("Fehler beim Speichern!"));
}

Record TFrm_Sorik_Sensorabgleich::record() const {
    Record r;
    r.serialNo = EditSerNr->text();
    r.sensor = EditSensor->text();
    r.zeroSet = EditZero->text();
    r.zeroDisplay = EditNA->text();
    r.zeroDone = CheckBox1->isChecked();
    r.gainSet = EditGain->text();
    r.gainDisplay = EditMA->text();
    r.gainDone = CheckBox2->isChecked();
    // Date and time are those of building the record, which is the moment of saving.
    r.date = QDate::currentDate();
    r.time = QTime::currentTime();
    return r;
}

void TFrm_Sorik_Sensorabgleich::ButtonSaveToDBClick() {
    try {
        // storeInDatabase errors are shown with their text passed through deviceText.
        storeInDatabase(m_dm, record());
    } catch (const std::exception& e) {
        m_ui.showMessage(tr("Fehler beim Speichern!") + QStringLiteral("\n") +
                         deviceText(e.what()));
    }
}

void TFrm_Sorik_Sensorabgleich::ButtonSaveToFileClick() {
    // The file is appended only when the folder could be made. Both failures show the same
    // message.
    if (!AppFolders::makePrivatePath(adjustmentFolder) || !appendToFile(adjustmentFolder, record()))
        m_ui.showMessage(tr("Fehler beim Speichern!"));
}
