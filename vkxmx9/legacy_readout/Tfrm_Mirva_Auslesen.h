#pragma once
// Read-out window of the Mirva instruments (both generations, and instrument files of the second).
#include "MirvaReadout.h"
#include "TReadoutWindow.h"

#include <QPointer>

class Tfrm_Mirva_Auslesen : public TReadoutWindow {
    Q_OBJECT
public:
    explicit Tfrm_Mirva_Auslesen(TfrmDatenModul& dm, QWidget* parent = nullptr, ReadoutUi* ui = nullptr,
                                 Origin origin = Origin::Device);

    // Identification and the generation's read at the port's rate; no clock setting.
    void readButtonClick() override;
    void Button1Click() { readButtonClick(); }
    void readInstrumentFile(const std::string& eepromImage, const std::string& ramImage,
                            const std::string& softwareVersion);
    bool checkDevice();

    std::string SerNr;
    MirvaMenuNames MenuepunktBez;

protected:
    Texts texts() const override;
    bool dataFromDevice() const override { return m_fromDevice; }
    void showServiceControls() override;

private:
    bool lese_Mirva1();
    bool lese_Mirva2();
    bool readStack(StackSource& source);
    bool m_fromDevice = true;
};

extern QPointer<Tfrm_Mirva_Auslesen> frm_Mirva_Auslesen;
TReadoutWindow* createMirvaReadoutWindow(TfrmDatenModul& dm, QWidget* parent = nullptr,
                                         ReadoutUi* ui = nullptr);
