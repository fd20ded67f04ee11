#pragma once
// Menu windows of the first-generation Tollex: the list of the 15 menus ("Menüpunkte") with reading, writing
// and menu files, and the item dialog ("Nurevan Tollex - Menüpunkt") that edits one entry of the list.
#include "SettingsWindow.h"
#include "TollexMenu1.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

class Tfrm_Tollex_MenuePunkt : public QDialog {
    Q_OBJECT
public:
    // Edits `entry` of a device with the given range and version number; OK stores into it.
    Tfrm_Tollex_MenuePunkt(tollex1::TMenueEintrag& entry, int messbereich, int swv,
                           QWidget* parent = nullptr);

    void OKClick();
    void insertCharacter(); // "<<"
    void updatePrintLength();

    QLineEdit *Edit1, *EditKuerzel;
    QComboBox *ComboBox1, *ComboBoxGrafik;
    QPushButton *InsertButton, *OKButton, *CancelButton;
    QSpinBox *EditIntervall, *EditMesszeit, *EditZulDruckabfall, *EdituntererGrenzwert, *EditobererGrenzwert,
        *EditminimaleSpeicherzeit, *EditDruckintervall, *EditHilfslinien;
    QDoubleSpinBox *EditMinimaldruck, *EditMaximaldruck;
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3;
    QLabel *LabelLaenge, *Vorschau;
    bool Berechnungen = false;

private:
    void drawPreview();
    tollex1::TMenueEintrag& m_entry;
    int m_range, m_swv;
};

class Tfrm_Tollex_Menue : public SettingsWindow {
    Q_OBJECT
public:
    Tfrm_Tollex_Menue(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent = nullptr);

    void BitBtn1Click(); // "Lese Menü"
    void BitBtn2Click(); // "Schreibe Menü"
    void Button1Click(); // "Sichern"
    void Button2Click(); // "Laden"
    // Double-click on a list line: the item dialog, unless the entry may not be changed.
    void ListBox1DblClick();
    void rebuildList();

    tollex1::Menu Aktuelles_Menue;
    QListWidget* ListBox1;
    QPushButton *BitBtn1, *BitBtn2, *Button1, *Button2;
    QProgressBar* ProgressBar1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool checkType();
    QTimer* Timer1;
};

// Entry of the device frame's "Gerätemenü" for the answer 1: shows the window modally on the port.
void showTollexMenue(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent = nullptr);
