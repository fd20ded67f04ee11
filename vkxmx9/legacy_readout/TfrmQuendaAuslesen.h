#pragma once
// Read-out window of the Quenda gas testers (both generations, and instrument files of the second).
#include "QuendaReadout.h"
#include "TReadoutWindow.h"

#include <QPointer>

class TfrmQuendaAuslesen : public TReadoutWindow {
    Q_OBJECT
public:
    explicit TfrmQuendaAuslesen(TfrmDatenModul& dm, QWidget* parent = nullptr, ReadoutUi* ui = nullptr,
                                Origin origin = Origin::Device);

    // Identification, the generation's read, the device clock, "Auslesen beendet!".
    void readButtonClick() override;
    void auslesenClick() { readButtonClick(); }
    // The second generation from the memory images of an instrument file: no identification, no port traffic.
    void readInstrumentFile(const std::string& eepromImage, const std::string& ramImage,
                            const std::string& softwareVersion);
    // Whether a Quenda answers on the window's port.
    bool checkDevice();

    TQuendaStatusTable QuendaStatus;
    std::string SerNr;

protected:
    Texts texts() const override;
    bool dataFromDevice() const override { return m_fromDevice; }
    void showServiceControls() override;

private:
    bool lese_Quenda1Click();
    bool lese_Quenda2Click();
    // Reads the header stack; false when it ended with a message.
    bool readStack(StackSource& source, const StackReadout& family);
    bool m_fromDevice = true;
};

extern QPointer<TfrmQuendaAuslesen> frmQuendaAuslesen;
TReadoutWindow* createQuendaReadoutWindow(TfrmDatenModul& dm, QWidget* parent = nullptr,
                                          ReadoutUi* ui = nullptr);
