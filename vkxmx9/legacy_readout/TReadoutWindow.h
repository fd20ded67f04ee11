#pragma once
// The common read-out window of the older device families: transport configured from the family's SET.INI
// section, the rows of Messungen in a grid coloured by whether they are stored, saving with an address,
// and the optional clear of the device memory on close. Family windows add identification and decoding.
#include "ReadoutSettings.h"
#include "ReadoutStore.h"
#include "ReadoutUi.h"
#include "double_code.h"
#include "irport.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class DataGrid;
class MemTable;
class ReadoutGridModel;
class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class TfrmDatenModul;

// Class name of an exception as the default error box shows it.
QString classNameOf(const std::exception& e);

class TReadoutWindow : public QWidget {
    Q_OBJECT
public:
    // The texts that differ between the family windows.
    struct Texts {
        QString duplicate;      // duplicate question
        QString clearQuestion;  // "Alle Messungen im Gerät jetzt löschen?"
        QString clearWarning;   // second question before clearing
        QString clearFailed;    // "Fehler beim Löschen des Speichers!"
        QString notFamily;      // the device is not of the family
        QString readFinished;   // "Auslesen beendet!"
        QString transportError; // "IR-Kommunikationsfehler!"
    };

    // Background colours of the grid rows (RGB).
    static constexpr QRgb kSelectedColour = 0x0000FF; // blue
    static constexpr QRgb kStoredColour = 0x00FF00;   // lime: already in Data
    static constexpr QRgb kNewColour = 0xFFFFFF;      // white

    // Where a window's measurements come from: the device on its port, or files (instrument files, files of a
    // memory stick). A window for files never opens its port.
    enum class Origin { Device, Files };

    ~TReadoutWindow() override;

    TfrmDatenModul& dataModule() const { return m_dm; }
    MemTable& messungen() const;
    ReadoutUi& ui() const { return *m_ui; }

    // Handlers.
    virtual void readButtonClick() = 0;
    virtual void BitBtn1Click(); // "Speichern"
    void BitBtn2Click(); // "Schließen": optional memory clear, then close
    void CheckBox1Click();
    void CheckBox2Click();
    void abelleneinstellungenspeichen1Click();
    void Image1DblClick();
    // Background of a grid cell of a (visible) row.
    QColor DBGrid1GetCellParams(int row, bool highlighted);

    // True while a device operation of this window runs.
    bool busy() const { return m_busy; }
    Origin origin() const { return m_origin; }

    ReadoutTransportHost Host;
    TIrPort IrPort1;
    QWidget* Panel1;
    QPushButton* Button1;     // the read button
    QPushButton* BitBtn1;     // "Speichern"
    QPushButton* BitBtn2;     // "Schließen"
    QPushButton* BtnSettings; // the read-out settings of the family (port, clear after read)
    QLabel* Label1;
    QLabel* Image1;
    QCheckBox* CheckBox1; // same address for all rows
    QCheckBox* CheckBox2; // same address for the marked rows
    QProgressBar* Gauge1;
    QLabel* LabelStatus; // says that the window closes once the running read has ended
    DataGrid* DBGrid1;
    ReadoutGridModel* GridModel;
    QMenu* PopUpGrid;

    // Clear-after-read switch ("DEL_A_R").
    bool DEL_A_R = true;
    // Offset of the first header found by a memory rescue; kept for the window's life.
    int RamOffset = 0;

    // How far the last read of the device memory came. Clearing the memory is offered only after a complete
    // read: a memory that was not (or not wholly) read is never cleared from this window.
    enum class ReadState { None, Incomplete, Complete };
    ReadState readState() const { return m_readState; }

    // "Speicherrettung" (service mode; windows of the families with a RAM rescue): searches a block of RAM
    // bank 0 from 0x2000 on for the first measurement header; when one is found the window reads again from
    // there (RamOffset, shown in Label1).
    QPushButton* BtnRescue = nullptr;
    void BtnRescueClick();

    // Opens the read-out settings dialog; after OK the port is configured anew, and a read starts when none
    // has completed yet.
    void BtnSettingsClick();

signals:
    // Measurements were stored in Data: the device frame shows them at once, not only when the window closes.
    void measurementsSaved();

protected:
    TReadoutWindow(TfrmDatenModul& dm, ReadoutWindowKind kind, const QString& section, ReadoutUi* ui,
                   QWidget* parent, Origin origin = Origin::Device);

    // Creation: colours refreshed, settings section read into port and window, the port opened where the
    // window does so, the grid layout loaded. Family windows call it at the end of their constructor.
    void FormCreate();

    // Runs a device operation: the panel and the grid are disabled, a second operation cannot start while one
    // runs, an error that escapes is shown like the program's default error box, and the controls come back
    // in every case. False when another operation was running.
    bool runDeviceOperation(const std::function<void()>& operation);
    // Closes the window once the running operation has ended (at once when none runs).
    void closeWhenIdle();
    // True once the window has been asked to close (or has closed): no further device operation may follow.
    bool closeRequested() const { return m_closeRequested || m_closed; }

    // A new read begins: the rows of any earlier read go, so a failed identification leaves the list empty.
    void beginRead();
    // The device was identified and its memory is being read; a read that ends without complete stays
    // incomplete.
    void setReadState(ReadState state);
    // Shows a read's progress on Gauge1.
    void updateProgress(int position, int maximum);
    // The same as a progress callback of the decoders.
    Fortschritt progressBar() {
        return [this](int position, int maximum) { updateProgress(position, maximum); };
    }
    // A transfer error of the identification: logged with the port, shown, no clearing offered.
    void showTransportError(const std::exception& e);
    // The transfer error's message with the port's name; the window comes to the front afterwards.
    void showTransportMessage();
    // Asks the device something; a transfer error is shown as showTransportError() does and gives nothing.
    template <class Request> auto askDevice(Request&& request) -> std::optional<decltype(request())> {
        try {
            return request();
        } catch (const EUebertragungsfehler& e) {
            showTransportError(e);
            return std::nullopt;
        }
    }
    // Runs a read of measurements; a damaged chain ends it with its message shown, and gives false.
    bool readUndamaged(const std::function<void()>& read);

    // The family's texts.
    virtual Texts texts() const = 0;
    // The common texts with the family's wrong-device message.
    static Texts standardTexts(const QString& notFamily);
    // The text of the duplicate question for the current row of Messungen.
    virtual QString duplicateText(const MemTable& messungen) const;
    // Sends the family's memory clear; false when the device refused.
    virtual bool clearDeviceMemory();
    // Whether the shown rows came from the device (not from a file).
    virtual bool dataFromDevice() const { return true; }
    // Shows the hidden service controls of the family.
    virtual void showServiceControls() {}
    // Whether the address picker of the save shows the editors of the user-defined address fields.
    virtual bool pickerUserEditors() const { return true; }
    // A window without the "same address" options stores every row the user marked with the address picked.
    virtual bool savesMarkedRows() const { return false; }

    // Adds the hidden "Speicherrettung" button: `bytes` of RAM are searched; `nothingFound` is shown when
    // they hold no header; `transportErrorAsMessage` shows a transfer error as the family's transport text
    // instead of as the default error box.
    void addRamRescue(std::size_t bytes, const QString& nothingFound, bool transportErrorAsMessage);

    // Reads `count` bytes of RAM from a flat address in one request, its progress on Gauge1.
    std::string readRamWithProgress(std::uint32_t flat, std::size_t count);

    QString gridLayoutPath() const;
    // Configures the port from the window's settings section (and opens it where the window does so).
    void configurePort();
    // Stored rows of Messungen changed: colours again.
    void refreshColours();

    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    QString m_section;
    ReadoutSectionDefaults m_defaults;

private:
    // When the database is a server that cannot be reached (even after connecting again), says so with the
    // technical text behind details and returns true.
    bool serverLost(const QString& details);
    // The measurement numbers of the rows still in the list that the database does not hold yet, for the
    // questions on close; empty when none.
    QString unsavedRowsText();
    // The memory-clear dialogue (only after a complete read), then the window closes.
    void offerClearAndClose(bool nameUnsavedRows);
    // A close was asked for during a device operation that has now ended.
    void closeAfterOperation();
    void updateSaveButton();

    struct RamRescueSettings {
        std::size_t bytes = 0;
        QString nothingFound;
        bool transportErrorAsMessage = false;
    } m_rescue;

    TfrmDatenModul& m_dm;
    ReadoutUi* m_ui;
    StoredMeasurements m_stored;
    bool m_busy = false;
    bool m_closeRequested = false;
    bool m_closed = false;
    bool m_closing = false;     // the close dialogue runs
    bool m_delARSetting = true; // DEL_A_R of the settings section
    ReadState m_readState = ReadState::None;
    Origin m_origin = Origin::Device;
};
