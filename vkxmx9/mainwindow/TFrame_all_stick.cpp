// The device frame's read of measurement files from a memory stick.
#include "TFrame_all.h"

#include "InstrumentDispatch.h"
#include "InstrumentFiles.h"
#include "MemTable.h"
#include "ReadoutRegistry.h"
#include "TfrmDatenModul.h"
#include "TfrmMain.h"
#include "WindowUi.h"

#include <QCoreApplication>
#include <QToolButton>

// Reads measurement files from a chosen stick folder, for TOLLEX and KLV devices only. It reuses
// an open read-out window, finds the registered reader for the device, asks for a folder and
// gathers its *.VKX files. It then creates the window and feeds it each file that splits cleanly
// and has a matching serial number.
void TFrame_all::SpeedButton1Click() {
    using G = TVkxDeviceType_general;
    TfrmDatenModul& dm = m_main.dataModule();
    const G family = dm.Geraet->AktGeraeteTyp->DeviceType();
    if (family != G::dtTOLLEX && family != G::dtKLV)
        return;
    const bool tollex = family == G::dtTOLLEX;
    // The read-out windows share the read-out table: one window per frame at a time.
    if (m_readoutWindow) {
        m_readoutWindow->show();
        m_readoutWindow->raise();
        m_readoutWindow->activateWindow();
        return;
    }
    const FileReadoutEntry* entry =
        m_main.readouts().findFileReader(tollex ? InstrumentWindow::Tollex : InstrumentWindow::R593Klv);
    if (!entry || !entry->readStickFile) {
        m_main.ui().showMessage(
            tr("Das Auslesen dieser Geräteart ist in dieser Programmversion noch nicht verfügbar."));
        return;
    }
    const QString folder = m_main.ui().chooseFolder(
        this, tollex ? QStringLiteral("Nurevan GT Files") : QStringLiteral("QP7100 Files"),
        removableStartFolder());
    // An empty folder ends the click before any window is created, so m_readoutWindow stays unset.
    if (folder.isEmpty())
        return;
    QStringList files;
    SucheDateien(folder, QStringLiteral("*.VKX"), true, files);

    QWidget* created = entry->create(dm, &m_main);
    created->setWindowFlag(Qt::Window, true);
    // With WA_DeleteOnClose, closing the window deletes it. The destroyed connection tells the
    // frame through readoutClosed when that happens.
    created->setAttribute(Qt::WA_DeleteOnClose, true);
    m_readoutWindow = created;
    connect(created, &QObject::destroyed, this, &TFrame_all::readoutClosed);
    // The QPointer becomes null once the widget is deleted. The loop checks it before each file
    // because processEvents and message boxes can let the user close the window mid-read.
    const QPointer<QWidget> window = created;
    // The shared table is emptied before the first file is added, so the new window never shows
    // measurements from an earlier read.
    dm.Readout.Messungen.emptyTable();
    window->show();
    // Lets the window paint before the blocking read loop starts.
    QCoreApplication::processEvents();

    const VkxWriter writer = tollex ? VkxWriter::Tollex : VkxWriter::Qp7100;
    for (const QString& path : files) {
        // The user may close the window while the files are read.
        if (!window)
            return;
        const std::optional<std::string> bytes = readVkxFile(path);
        // One unreadable file stops the whole read. Files already passed to the window stay there.
        if (!bytes) {
            m_main.ui().showMessage(tr("Die Datei kann nicht gelesen werden: ") + path);
            return;
        }
        const VkxSplit split = splitVkxFile(*bytes, writer);
        // Every defect ends the read and names the path. Only VkxDefect::None goes on to the
        // serial check.
        switch (split.defect) {
        case VkxDefect::None:
            break;
        case VkxDefect::InfoBlock:
            m_main.ui().showMessage(tr("Infoblock hat eine ungültige Größe!") + path);
            return;
        case VkxDefect::HeaderBlock:
            m_main.ui().showMessage(tr("MessHeader Block hat eine ungültige Größe!") + path);
            return;
        case VkxDefect::Parts:
            m_main.ui().showMessage(
                tr("Die Messdaten passen nicht zum MessHeader oder die Datei endet zu früh!") + path);
            return;
        }
        // Files of other editions and loggers are left out.
        if (!(tollex ? tollexStickSerial(split.file.serialNo) : qp7100StickSerial(split.file.serialNo)))
            continue;
        entry->readStickFile(*window, split.file);
    }
    // Only the TOLLEX path runs pending events once more after the last file.
    if (tollex)
        QCoreApplication::processEvents();
}
