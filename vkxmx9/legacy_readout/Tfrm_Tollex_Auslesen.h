#pragma once
// Read-out window of the Tollex pressure testers: every edition of both generations, measurement files of a
// USB drive, instrument files, and the merge of the two halves of a combined test.
#include "TReadoutWindow.h"
#include "TfrmResultNames.h"
#include "TollexReadout.h"

#include <QPointer>

class QLineEdit;

class Tfrm_Tollex_Auslesen : public TReadoutWindow {
    Q_OBJECT
public:
    explicit Tfrm_Tollex_Auslesen(TfrmDatenModul& dm, QWidget* parent = nullptr, ReadoutUi* ui = nullptr,
                                  Origin origin = Origin::Device);

    // Identification, the generation's read (the second in data mode at its fastest speed), the device clock.
    void readButtonClick() override;
    void Button1Click() { readButtonClick(); }
    // One measurement file of a USB drive, appended to the rows already shown; no port traffic.
    void readUsbFile(const TollexUsbFile& file);
    // The memory images of an instrument file of the given edition; no port traffic.
    void readInstrumentFile(TTollexType type, const std::string& eepromImage, const std::string& ramImage,
                            const std::string& softwareVersion);
    bool checkDevice();

    // Grid click: the merge button is enabled when exactly the two marked rows form a combined test.
    void DBGrid1CellClick();
    // "Messungen zusammenführen".
    void BitBtn3Click();

    QPushButton* BitBtn3;
    QLabel* LabelSkip;   // "Nr. überspringen" (service mode)
    QLineEdit* EditSkip; // measurements with a lower number are skipped
    TTollexType TollexType = TTollexType::mmUnknown;
    std::string SerNr;
    QString SWVersion;
    TollexMenuNames MenuepunktBez;

protected:
    Texts texts() const override;
    bool dataFromDevice() const override { return m_fromDevice; }
    // The Tollex's clear command with its own reply wait.
    bool clearDeviceMemory() override;
    void showServiceControls() override;

private:
    bool lese_Tollex1();
    bool lese_Tollex2(StackSource& source, std::function<void()> afterSamples,
                      std::function<void()> beforeResults);
    std::vector<int> markedRows() const;
    TfrmResultNames m_resultNames;
    bool m_fromDevice = true;
};

extern QPointer<Tfrm_Tollex_Auslesen> frm_Tollex_Auslesen;
// Entry point of the device frame: creates the window into frm_Tollex_Auslesen and opens its port.
TReadoutWindow* createTollexReadoutWindow(TfrmDatenModul& dm, QWidget* parent = nullptr,
                                          ReadoutUi* ui = nullptr);
