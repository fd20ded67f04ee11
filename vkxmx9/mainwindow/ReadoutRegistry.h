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
    // exchange fails. Needed by the device actions; empty for a family that has none.
    std::function<bool(QWidget& window)> deviceAccepted;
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

private:
    std::map<TVkxDeviceType_general, ReadoutEntry> m_entries;
    std::map<InstrumentWindow, FileReadoutEntry> m_files;
};
