#pragma once
// Head lines of the protocol print of a first-generation Tollex ("Kopfdaten für Protokolldrucker") and the
// settings of the Belgian edition ("Einstellungen Tollex BE").
#include "SettingsWindow.h"
#include "TollexHeadData.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;

class Tfrm_Tollex_Kopfdaten : public SettingsWindow {
    Q_OBJECT
public:
    Tfrm_Tollex_Kopfdaten(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent = nullptr);

    void BitBtn1Click(); // "Lesen"
    void Button1Click(); // "Setzen"

    QLineEdit* Edit[tollexhead::kLines];
    QCheckBox* CheckBox1;
    QPushButton *BitBtn1, *Button1;
};

class TfrmEinst_TollexBE : public SettingsWindow {
    Q_OBJECT
public:
    // Shows the settings read before.
    TfrmEinst_TollexBE(TIrPort& port, TransportHost& host, ReadoutUi& ui, const tollexhead::BeSettings& read,
                       QWidget* parent = nullptr);

    void WriteClick(); // "in Gerät schreiben"

    QComboBox *ComboBox1, *ComboBox2;
    QSlider* TrackBar1;
    QPushButton* WriteButton;

private:
    tollexhead::BeSettings m_read;
};

// Entries of the device frame: "Kopfdaten ändern" for the answer 1, "Einstellungen Tollex BE" for the
// answer 4. The BE window reads the device first and does not open when that fails.
void showTollexKopfdaten(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent = nullptr);
void showEinstTollexBE(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent = nullptr);
