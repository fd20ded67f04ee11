#pragma once
// Read-out window of the QV2 pressure loggers: the logger on the configured port read over its echo port
// into the read-out list, saved with an address like every read-out.
#include "TReadoutWindow.h"
#include "les_port.h"

class TFrm_QV2_Messungen : public TReadoutWindow {
    Q_OBJECT
public:
    // The port name comes from SET.INI section "QV3", key "Port"; without it the window keeps "com1" and says
    // "Fehler in INI-Datei".
    explicit TFrm_QV2_Messungen(TfrmDatenModul& dm, QWidget* parent = nullptr, ReadoutUi* ui = nullptr);

    // "F2 Neu auslesen": the list emptied and the logger read; a broken exchange before the headers were
    // read says "Übertragungsfehler!" and closes the window.
    void readButtonClick() override;

    TLESPort LESPort1{Host};

protected:
    Texts texts() const override;
    // The logger is cleared by programming only: closing never offers it.
    bool dataFromDevice() const override { return false; }
    void keyPressEvent(QKeyEvent* event) override;
};

// Entry point of the device frame ("Auslesen QV2"): the window shown application-modal (freed when closed),
// its read started by itself a second later.
TFrm_QV2_Messungen* showQv2Readout(TfrmDatenModul& dm, QWidget* parent = nullptr, ReadoutUi* ui = nullptr);
