#pragma once
// Programmed measurements of both Tollex generations ("Nurevan Tollex - programmierte Messungen") and the
// dialog that edits one of them.
#include "SettingsWindow.h"
#include "TollexProgrammed.h"

class QComboBox;
class QDateEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimeEdit;
class QTimer;

class Tfrm_Tollex_EinzelneProgrammierteMessung : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_Tollex_EinzelneProgrammierteMessung(const std::vector<QString>& names,
                                                      QWidget* parent = nullptr);
    QDateEdit* DateTimePicker1;
    QTimeEdit* DateTimePicker2;
    QComboBox* ComboBox1;
    QPushButton *BitBtn1, *BitBtn2;
};

class Tfrm_Tollex_ProgrammierteMessungen : public SettingsWindow {
    Q_OBJECT
public:
    Tfrm_Tollex_ProgrammierteMessungen(TIrPort& port, TransportHost& host, ReadoutUi& ui,
                                       QWidget* parent = nullptr);

    void BitBtn1Click(); // "Lese progr. Messungen"
    void BitBtn2Click(); // "Schreibe progr. Messungen"
    void BitBtn3Click(); // "Neu"
    void BitBtn4Click(); // "Löschen"
    void ListBox1DblClick();
    void rebuildList();

    tollexprog::ProgrammedMeasurements ProgrMessungen;
    QListWidget* ListBox1;
    QPushButton *BitBtn1, *BitBtn2, *BitBtn3, *BitBtn4;
    QPushButton* BtnClose; // "Schließen"
    QProgressBar* ProgressBar1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Runs the dialog for list line `row`; false when it was cancelled.
    bool editEntry(int row);
    QTimer* Timer1;
};

// Entry of the device frame's "Programmierte Messungen" for the answers 1 and 2.
void showTollexProgrammierteMessungen(TIrPort& port, TransportHost& host, ReadoutUi& ui,
                                      QWidget* parent = nullptr);
