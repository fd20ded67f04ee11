#pragma once
// "Sensorabgleich": zero point and gain of one Sorik sensor against the set points of its definition, in a
// 500 ms cycle that carries out the user's requests; the adjustment stored in the device and recorded in
// table Data. Sensors with only a stored gain factor get the gain-only mode.
#include "SettingsWindow.h"
#include "SorikAdjustment.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;
class TfrmDatenModul;

class TFrm_Sorik_Sensorabgleich : public SettingsWindow {
    Q_OBJECT
public:
    // sensor: the section of the sensor definitions. The port is opened by the set-up when it is not open.
    TFrm_Sorik_Sensorabgleich(TIrPort& port, TransportHost& host, ReadoutUi& ui, TfrmDatenModul& dm,
                              QString sensor, QWidget* parent = nullptr);

    // Set-up: the definition, the sensor check, gain-only mode or the device settings; runs once, when the
    // window is first shown.
    void FormShow();
    // One cycle of the timer.
    void Timer1Timer();

    void ButtonZeroClick();       // "Nullpunkt setzen": a request for the cycle
    void ButtonGainClick();       // "Justieren"
    void ButtonSaveClick();       // "Speichern"
    void BitBtn1Click();          // "Schließen"
    void ButtonSaveGainClick();   // "Speichern" of the gain-only mode
    void ButtonSaveToDBClick();   // hidden "SaveToDB"
    void ButtonSaveToFileClick(); // hidden "SaveToFile": the adjustment file in the settings folder

    QString Sensor;
    std::uint8_t KONFBYTEGER = 0;
    bool SetZero = false, SetGain = false, SaveZeroGain = false, Schliessen = false, KeinSensor = false;

    QLineEdit *EditSensor, *EditSerNr, *EditNA, *EditZero, *EditMA, *EditGain, *EditMesswert, *EditAD,
        *EditKanal;
    QCheckBox *CheckBox1, *CheckBox2;
    QLabel *LabelEinheit, *LabelStatus, *LabelNURGAIN;
    QPlainTextEdit* Memo1; // instructions
    QGroupBox* GroupZeroGain;
    QPushButton *ButtonZero, *ButtonGain, *ButtonSave, *BitBtn1, *ButtonSaveGain, *ButtonSaveToDB,
        *ButtonSaveToFile;
    QSpinBox* EditNURGAIN;
    QTimer* Timer1;

    // Where the adjustment files go (the settings folder unless set otherwise).
    QString adjustmentFolder;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void status(const QString& text, bool error = false);
    void sensorMissing();
    void clearRequests();
    void cycle();
    // Closing now is possible: no cycle runs that must switch the sensor off first.
    bool closesAtOnce() const;
    sorikadjust::Record record() const;
    std::uint8_t channel() const;

    TfrmDatenModul& m_dm;
    sorikadjust::SensorDefinition m_def;
    bool m_setUpDone = false;
    bool m_closing = false;
    bool m_lostReported = false; // a failed serial-number read is reported once until the device answers
};
