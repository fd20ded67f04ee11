#pragma once
// Read-out window of the R593-platform devices: Vortan and Pelkin gas detectors, QV4 pressure loggers (one
// or several on USB converters chosen by serial number), KLV pressure testers of sub type 61 and their
// measurement files from a USB drive.
#include "R593Decoding.h"
#include "TReadoutWindow.h"

#include <QPointer>

#include <memory>

class FtdiBackend;

class Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen : public TReadoutWindow {
    Q_OBJECT
public:
    // Creates the window for the kind with its port configured from the kind's section (opened for Vortan
    // and Pelkin). `ftdi` is the FTDI driver for the USB converters (the system's when empty).
    Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen(TfrmDatenModul& dm, R593Kind kind, QWidget* parent = nullptr,
                                             ReadoutUi* ui = nullptr, std::shared_ptr<FtdiBackend> ftdi = {},
                                             Origin origin = Origin::Device);

    // The read: identification per kind, then the memory of the device, of each QV4 logger or of the
    // USB-drive file into Messungen.
    void readButtonClick() override;
    void Button1Click() { readButtonClick(); }
    // Reads one device (or the USB-drive file) into Messungen; false when the read did not complete. QV4
    // loggers add their rows to those of the loggers before.
    bool lese_Vortan_Pelkin_QV4_QP7100NL();
    // The memory images of an instrument file (EEPROM bank 255, RAM from flat 0x40000 on; the RAM image's end
    // is the top of the header area); no identification, no port traffic.
    void readInstrumentFile(const std::string& eepromImage, const std::string& ramImage,
                            const std::string& softwareVersion);
    // The wrong-device message in the active language (none in languages without it).
    void GeraetIstKein();

    R593Kind kind() const { return m_kind; }

    std::string SerNr;
    QString GeraeteKey;
    R593NameList BezeichnungsListe;
    bool SetDataMode = true;
    bool Lese38K = false;
    QLabel* Label_Info;

    // A measurement file from a USB drive (KLV): set by the device frame before Button1Click.
    bool DatenAusDatei_USB = false;
    std::string DateiSWVers, DateiSerNr, DateiRev, DateiHeaderStr, DateiDatenStr, DateiErgStr, PostCode,
        Pruefer;

protected:
    Texts texts() const override;
    bool dataFromDevice() const override { return !m_fromFile; }
    bool clearDeviceMemory() override;
    void showServiceControls() override;

private:
    void readVortanPelkin();
    void readLoggers();
    void readUsbFile();
    bool readMemory(MemorySource& memory, R593Source source, const std::string& swVersion, std::uint32_t top,
                    std::uint8_t layoutByte);
    // Switches device and port to a speed code; false when the device refused (the speed stays).
    bool switchSpeed(int code, const std::string& baudrate);
    void reportFailedHeader(int number, const std::exception& e);
    void setProgress(int percent);

    R593Kind m_kind;
    bool m_fromFile = false;
    bool m_wrongDevice = false; // the last read ended because the device is not of the kind
    class DataModeScope* m_dataMode = nullptr;
};

// The name list of a kind ("key=value" lines as the window's hidden list boxes hold them).
QStringList r593NameListItems(R593Kind kind);

// The window the device frame last made, while it is open.
extern QPointer<Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen> frm_Vortan_Pelkin_QV4_QP7100NL_Auslesen;

// Entry point of the device frame: creates the window for the kind (modeless, freed when closed).
TReadoutWindow* createVortanReadoutWindow(TfrmDatenModul& dm, R593Kind kind, QWidget* parent = nullptr,
                                          ReadoutUi* ui = nullptr, std::shared_ptr<FtdiBackend> ftdi = {});
