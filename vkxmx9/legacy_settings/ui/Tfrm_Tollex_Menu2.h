#pragma once
// Menu window of the second-generation Tollex ("Tollex2 / GT Gerätemenü"): reads the device's menus into the
// table AktMenu, edits names and (where the device permits) presets, keeps menu sets in ".t2m" files and
// writes the table back into the device.
#include "SettingsWindow.h"

#include <MemTable.h>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;
class TDBCheckBox;
class TDBEdit;
class TDBSpinEdit;
class TDBValueComboBox;

class Tfrm_Tollex_Menu2 : public SettingsWindow {
    Q_OBJECT
public:
    Tfrm_Tollex_Menu2(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent = nullptr);

    void Button1Click(); // "Menü lesen"
    void Button2Click(); // "Menü schreiben"
    void BitBtn2Click(); // "Menü sichern"
    void BitBtn3Click(); // "Menü laden"
    // Shows the preset groups for a permission of 3, hides them otherwise.
    void updatePresetVisibility();
    void updatePrintLength();

    MemTable AktMenu{QStringLiteral("AktMenu")};
    QPushButton *Button1, *Button2, *BitBtn2, *BitBtn3, *BitBtn1;
    TDBEdit *DBEdit1, *DBEdit2, *DBEdit3, *DBEdit4, *DBEdit5, *DBEdit6;
    TDBCheckBox *DBCheckBox1, *DBCheckBox2, *DBCheckBox3, *DBCheckBox4, *DBCheckBox5, *DBCheckBox6,
        *DBCheckBox7;
    TDBSpinEdit *EditMesszeit, *DBSpinEdit1, *EditIntervall, *DBSpinEdit7, *EditDruckIntervall,
        *EditMinimaldruck, *EditMaximaldruck, *EditHilfslinien, *DBSpinEdit2;
    TDBValueComboBox* JvDBComboBox1;
    QGroupBox *GroupMessungsvorgaben, *GroupDruckoptionen, *GroupVorschau;
    QLabel* Label20;  // estimated print length
    QLabel* Vorschau; // preview picture
    QTableView* DBGrid1;
    // The window's controls, greyed while the device is read or written; the progress bar below them says
    // how far that is.
    QWidget* Content;
    QProgressBar* ProgressBar1;
    bool Berechnungen = false;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void labelColumns();
    bool checkType();
    // Greys the controls for a transfer and shows its progress from 0 of `maximum`; ends it with 0.
    void transferring(int maximum);
    void drawPreview();
    QTimer* Timer1;
};

// Entry of the device frame's "Gerätemenü" for generation-2 answers: shows the window modally on the port.
void showTollexMenu2(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent = nullptr);
