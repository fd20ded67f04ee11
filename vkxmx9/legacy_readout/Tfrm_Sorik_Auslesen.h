#pragma once
// Read-out window of the Sorik gas detectors.
#include "SorikReadout.h"
#include "TReadoutWindow.h"

#include <QPointer>

class QLineEdit;

class Tfrm_Sorik_Auslesen : public TReadoutWindow {
    Q_OBJECT
public:
    // Creates the window with its port configured from section "SORIK" and opened.
    explicit Tfrm_Sorik_Auslesen(TfrmDatenModul& dm, QWidget* parent = nullptr, ReadoutUi* ui = nullptr);

    // The read: identification, the header chain with samples into Messungen, the device clock.
    void readButtonClick() override;
    void Button1Click() { readButtonClick(); }
    // Memory rescue: searches for the first header from the offset in Edit1 on and reads from there.
    void Button2Click();
    // Whether the device on the window's port is of the type gType; a transfer error is shown and gives false.
    bool Check_Quenda(const std::string& gType);

    QPushButton* Button2; // "Speicherrettung"
    QLabel* Label2;       // "Offset"
    QLineEdit* Edit1;

    // Serial number of the device last read.
    std::string SerNr;
    // Names of the measurement programs and their results, fixed at creation.
    TQuendaStatusTable QuendaStatus;

protected:
    Texts texts() const override;
    QString duplicateText(const MemTable& messungen) const override;
    void showServiceControls() override;

private:
};

// The window the device frame's read button made, while it is open.
extern QPointer<Tfrm_Sorik_Auslesen> frm_Sorik_Auslesen;

// Entry point of the device frame: creates the Sorik read-out window (port opened, modeless, freed when
// closed) into frm_Sorik_Auslesen and returns it; the frame shows it and starts the read with
// readButtonClick().
TReadoutWindow* createSorikReadoutWindow(TfrmDatenModul& dm, QWidget* parent = nullptr, ReadoutUi* ui = nullptr);
