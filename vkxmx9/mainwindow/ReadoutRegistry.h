#pragma once

#include "InstrumentDispatch.h"
#include "InstrumentFiles.h"
#include "VkxMX9Types.h"

#include <QString>

#include <functional>
#include <map>

class QWidget;
class TfrmDatenModul;

// What the device frame needs to start a family's read-out: how to create the family's read-out window and
// how to start its read (as its read button would). Each family's read-out window registers one entry; a
// family without an entry has no read-out in this program yet.
struct ReadoutEntry {
    // Creates the window (not shown); it may configure and open its port. Throws on failure.
    std::function<QWidget*(TfrmDatenModul& dm, QWidget* parent)> create;
    // Called after the window is shown: starts the read.
    std::function<void(QWidget& window)> startRead;
    // Asks the connected device through the window's port whether it is one of the family; throws when the
    // exchange fails. Needed by the device actions; empty for a family that has none (or that gives
    // deviceType instead).
    std::function<bool(QWidget& window)> deviceAccepted;
    // The device's answer to the family's type query through the window's port: 0 when the device is not one
    // of the family, else the family's type number (Quenda and Mirva generation, Tollex edition answer, KLV
    // and Zimba sub type, 1 for families whose query only says yes). Throws when the exchange fails. Takes
    // the place of deviceAccepted when given.
    std::function<int(QWidget& window)> deviceType = {};
    // Devices of the family that another window reads (a KLV of sub type 61 is read by the R593 window):
    // whether the device's answer to deviceType names one of them, and the creation of that window with its
    // port open (not shown). Empty for families that their own window reads alone.
    std::function<bool(int typeAnswer)> readElsewhere = {};
    std::function<QWidget*(TfrmDatenModul& dm, QWidget* parent)> createElsewhere = {};
};

// What reading files needs of a read-out window: instrument files and memory-stick files. Each window that
// reads files registers one entry under its kind; a kind without an entry cannot read files yet.
struct FileReadoutEntry {
    // Creates the window for files (not shown); it never opens its port. Throws on failure.
    std::function<QWidget*(TfrmDatenModul& dm, QWidget* parent)> create;
    // Reads the images of an instrument file into the shown window, as the dispatch decided.
    std::function<void(QWidget& window, const TKAVTFile& file, const KavtDispatch& dispatch)>
        readInstrumentFile;
    // Reads one memory-stick file; its measurement is added to the rows shown. Empty for windows without.
    std::function<void(QWidget& window, const VkxFile& file)> readStickFile;
};
// A dialog that an entry of the device menu opens, with what it is opened with.
struct DeviceDialogCall {
    TfrmDatenModul& dm;
    // The device frame (parent of the dialog).
    QWidget* parent = nullptr;
    // The read-out window borrowed by the device check, whose open port the dialog uses; nullptr for dialogs
    // opened without a device check.
    QWidget* readoutWindow = nullptr;
    // The device's answer to the family's type query (ReadoutEntry::deviceType); 0 without a device check.
    int typeAnswer = 0;
    // The Sorik sensor chosen under "Justage".
    QString sensor;
    // The logger kind a data-logger read-out reads ("QV3", "QV2a").
    QString loggerKind;
    // Set by a dialog that leaves a modeless read-out window open: the frame treats it as its read-out
    // window.
    QWidget* openedWindow = nullptr;
};
// Shows the dialog modally and releases it.
using DeviceDialog = std::function<void(DeviceDialogCall& call)>;

class ReadoutRegistry {
public:
    void addFileReader(InstrumentWindow window, FileReadoutEntry entry) {
        m_files[window] = std::move(entry);
    }
    // The window's file entry, or nullptr.
    const FileReadoutEntry* findFileReader(InstrumentWindow window) const {
        const auto it = m_files.find(window);
        return it == m_files.end() ? nullptr : &it->second;
    }

    void add(TVkxDeviceType_general family, ReadoutEntry entry) { m_entries[family] = std::move(entry); }
    void remove(TVkxDeviceType_general family) { m_entries.erase(family); }
    // The family's entry, or nullptr.
    const ReadoutEntry* find(TVkxDeviceType_general family) const {
        const auto it = m_entries.find(family);
        return it == m_entries.end() ? nullptr : &it->second;
    }

    // Dialogs of the device menu by their class name ("Tfrm_Tollex_Menue", "TfrmTestgase", ...). An entry of
    // the device menu that only opens dialogs is in the menu when one of its dialogs is registered.
    void addDialog(const QString& className, DeviceDialog dialog) {
        m_dialogs[className] = std::move(dialog);
    }
    // The dialog, or nullptr.
    const DeviceDialog* findDialog(const QString& className) const {
        const auto it = m_dialogs.find(className);
        return it == m_dialogs.end() ? nullptr : &it->second;
    }

private:
    std::map<TVkxDeviceType_general, ReadoutEntry> m_entries;
    std::map<InstrumentWindow, FileReadoutEntry> m_files;
    std::map<QString, DeviceDialog> m_dialogs;
};
