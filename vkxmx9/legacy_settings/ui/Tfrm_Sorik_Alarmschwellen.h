#pragma once
// "Alarmschwellen" of a Sorik: the thresholds of the fitted sensors, read and written in the device and kept
// in threshold files; and "Kopfdaten für Protokolldrucker", the two head lines of its print.
#include "SettingsWindow.h"
#include "SorikSettings.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTimer;

class Tfrm_Sorik_Alarmschwellen : public SettingsWindow {
    Q_OBJECT
public:
    // Reads the device by itself 500 ms after it is shown.
    Tfrm_Sorik_Alarmschwellen(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent = nullptr);

    void BitBtn1Click(); // "Auslesen"
    void BitBtn2Click(); // "Schreiben"
    void Button1Click(); // "Sichern"
    void Button2Click(); // "Laden"

    // In record order: O2 lower, O2 upper, WT, CO/H2S, HL.
    QSpinBox* LMDSpinEdit[soriksettings::kThresholds];
    QLabel* LabelToxic; // "CO [ppm]" or "H2S [ppm]"
    QPushButton *BitBtn1, *BitBtn2, *Button1, *Button2;
    QTimer* Timer1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A device check through the port: false (with the message shown) when it fails or finds no Sorik.
    bool checkDevice();
    soriksettings::Thresholds edits() const;
    // Reads the device into the edits; false when nothing was read.
    bool readDevice();

    bool m_haveValues = false; // the edits hold values read from the device or loaded from a file
};

class Tfrm_Sorik_Kopfdaten : public SettingsWindow {
    Q_OBJECT
public:
    Tfrm_Sorik_Kopfdaten(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent = nullptr);

    void BitBtn1Click(); // "Lesen"
    void Button1Click(); // "Setzen"

    QLineEdit *Edit1, *Edit2;
    QPushButton *BitBtn1, *Button1;
};
