#pragma once
// Read-out window of the KLV gas detectors (every sub type but 61) and the Zimba odorant meter: the device's
// header area with its menu names, result names, barcodes or station numbers, and for the Zimba the save of
// each row with the address its station number names.
#include "KlvZimbaReadout.h"
#include "TReadoutWindow.h"

#include <QPointer>

class TfrmKLV_ZimbaAuslesen : public TReadoutWindow {
    Q_OBJECT
public:
    TfrmKLV_ZimbaAuslesen(TfrmDatenModul& dm, KlvZimbaFamily family, QWidget* parent = nullptr,
                          ReadoutUi* ui = nullptr, Origin origin = Origin::Device);

    // The read ("Lese Messungen"): identification, the speed of the data mode, the header walk; ends with
    // "Auslesen beendet!" however it ends.
    void readButtonClick() override;
    void Button6Click() { readButtonClick(); }
    // "Datenrettung": reads again with headers of every number, for the rest of the window's life.
    void DatenrettungClick();
    // A KLV instrument file: its memory images, serial number and software version; no port traffic.
    void readInstrumentFile(const TIrPort::TVkx_DeviceType& type, const std::string& eepromImage,
                            const std::string& ramImage, const std::string& serialNo,
                            const std::string& softwareVersion);
    // Whether a device of the family answers on the window's port (transfer errors pass to the caller).
    bool checkDevice();

    // Saves with the picker, or (Zimba, CheckBox3) each row with the address its station number names.
    void BitBtn1Click() override;
    void CheckBox3Click();

    KlvZimbaFamily family() const { return m_family; }
    QString DeviceKey;
    QCheckBox* CheckBox3; // "Adresse automatisch zuordnen und speichern"
    QCheckBox* CheckBox4; // "Fehlende Messstationsnummern automatisch erzeugen"
    QPushButton* BtnDatenrettung;
    int MaxMessungsNr = 255;
    TIrPort::TVkx_DeviceType IR_Geraete_Typ;
    std::array<QString, 27> MenuBeschriftung;
    std::uint8_t Sprache = 1;

protected:
    Texts texts() const override;
    bool dataFromDevice() const override { return m_fromDevice; }
    void showServiceControls() override;
    // The Zimba's picker has no editors of user-defined address fields.
    bool pickerUserEditors() const override { return m_family == KlvZimbaFamily::KLV; }
    bool savesMarkedRows() const override { return m_family == KlvZimbaFamily::Zimba; }

private:
    // Reads the memory; the message "Auslesen beendet!" follows in every case.
    void readMemory(MemorySource& memory, bool instrumentFile, class DataModeScope* dataMode,
                    const std::string& fileSerial = {}, const std::string& fileVersion = {},
                    std::uint32_t fileTop = 0);
    void saveByStationNumbers();

    KlvZimbaFamily m_family;
    bool m_fromDevice = true;
};

extern QPointer<TfrmKLV_ZimbaAuslesen> frmKLV_ZimbaAuslesen;
// Entry point of the device frame: creates the family's window (its port opened) into frmKLV_ZimbaAuslesen.
TReadoutWindow* createKlvZimbaReadoutWindow(TfrmDatenModul& dm, KlvZimbaFamily family,
                                            QWidget* parent = nullptr, ReadoutUi* ui = nullptr);
