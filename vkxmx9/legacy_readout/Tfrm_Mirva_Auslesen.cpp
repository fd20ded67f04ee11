/*
 * Reads Mirva instruments into the data module's Readout table, either over the IR port or from
 * the memory images of an instrument file. readButtonClick asks Mirva_Typ for the generation. The
 * first generation then goes through lese_Mirva1: menu names, software version and serial, then
 * the header chain. The second goes through lese_Mirva2 and readStack, which read a header stack
 * from the device's stack identity. readInstrumentFile feeds an ImageMemory into the same
 * readStack, so device and file share one stack path. m_fromDevice is set at each entry and tells
 * the base window through dataFromDevice where the rows came from.
 */
#include "Tfrm_Mirva_Auslesen.h"

#include "DeviceTexts.h"

#include "memory_source.h"

#include <TfrmDatenModul.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

// Holds the window made by createMirvaReadoutWindow; as a QPointer it turns null once that window
// is destroyed, so it must be checked before use.
QPointer<Tfrm_Mirva_Auslesen> frm_Mirva_Auslesen;

namespace {
// Bank 0 EEPROM address of the software version string that lese_Mirva1 passes into the chain.
constexpr std::uint16_t kSoftwareVersionAddress = 660;
// RAM the memory rescue searches for a lost header.
constexpr std::size_t kRescueBytes = 100000;
} // namespace

Tfrm_Mirva_Auslesen::Tfrm_Mirva_Auslesen(TfrmDatenModul& dm, QWidget* parent, ReadoutUi* ui, Origin origin)
    : TReadoutWindow(dm, ReadoutWindowKind::Mirva, QStringLiteral("MIRVA"), ui, parent, origin) {
    setObjectName(QStringLiteral("frm_Mirva_Auslesen"));
    setWindowTitle(tr("Gerät auslesen"));
    Button1->setText(tr("Auslesen"));
    Button1->hide();
    addRamRescue(kRescueBytes, tr("Keine Daten gefunden."), true);
    FormCreate();
}

TReadoutWindow::Texts Tfrm_Mirva_Auslesen::texts() const {
    return standardTexts(tr("Achtung! Gerät ist kein Mirva."));
}

void Tfrm_Mirva_Auslesen::showServiceControls() {
    BtnRescue->show();
    Label1->show();
}

bool Tfrm_Mirva_Auslesen::checkDevice() {
    const auto generation = askDevice([&] { return IrPort1.Mirva_Typ(true); });
    // False both on a failed exchange (empty optional) and on any generation other than 1 or 2.
    return generation && (*generation == 1 || *generation == 2);
}

void Tfrm_Mirva_Auslesen::readButtonClick() {
    m_fromDevice = true;
    runDeviceOperation([&] {
        beginRead();
        IrPort1.LINKCONNECT(true);
        const auto answer = askDevice([&] { return IrPort1.Mirva_Typ(true); });
        // No answer means the exchange failed; the window is closed once the running device
        // operation has finished.
        if (!answer) {
            closeWhenIdle();
            return;
        }
        const std::uint8_t generation = *answer;
        if (generation != 1 && generation != 2) {
            // The window stays open, empty.
            DEL_A_R = false;
            ui().showMessage(texts().notFamily);
            return;
        }
        // The state becomes Incomplete before the generation's read, so a read that returns early
        // never reaches Complete.
        setReadState(ReadState::Incomplete);
        if (!(generation == 1 ? lese_Mirva1() : lese_Mirva2()))
            return;
        setReadState(ReadState::Complete);
        IrPort1.LINKCONNECT(false);
        if (messungen().recordCount() == 0) {
            // An empty memory (after a clear, say) is said, and closing offers no clear.
            DEL_A_R = false;
            ui().showMessage(texts().readFinished + QLatin1Char('\n') +
                             tr("Das Gerät enthält keine Messungen."));
            return;
        }
        ui().showMessage(texts().readFinished);
    });
}

bool Tfrm_Mirva_Auslesen::lese_Mirva1() {
    PortMemory memory(IrPort1);
    const Fortschritt progress = progressBar();
    const auto menuNames = askDevice([&] { return readMirva1MenuNames(memory, progress); });
    if (!menuNames)
        return false;
    // Kept in the member so that the chain read below gets the names just read.
    MenuepunktBez = *menuNames;
    const QString version =
        QString::fromLatin1(IrPort1.LeseStringAusEPROM(0, kSoftwareVersionAddress, 0).c_str());
    SerNr = IrPort1.Sorik_LeseSeriennummer();
    IrPort1.set_Kommando(20);
    // The result of readUndamaged is returned to readButtonClick, which stops before marking the
    // read Complete when it is false.
    return readUndamaged([&] {
        readMirva1Chain(memory, SerNr, version, RamOffset, MenuepunktBez, dataModule().Readout, progress);
    });
}

bool Tfrm_Mirva_Auslesen::lese_Mirva2() {
    PortMemory memory(IrPort1);
    const auto identity = askDevice([&] { return readDeviceStackIdentity(memory); });
    if (!identity)
        return false;
    StackSource source{memory, *identity, false, false, {}, -1};
    return readStack(source);
}

bool Tfrm_Mirva_Auslesen::readStack(StackSource& source) {
    // The serial comes from the stack identity, for device and image sources alike.
    SerNr = source.identity.serial;
    return readUndamaged(
        [&] { readHeaderStack(source, mirvaStack(), dataModule().Readout, true, progressBar()); });
}

void Tfrm_Mirva_Auslesen::readInstrumentFile(const std::string& eepromImage, const std::string& ramImage,
                                             const std::string& softwareVersion) {
    // The rows come from the image and not from the port; dataFromDevice reports this to the base
    // window.
    m_fromDevice = false;
    runDeviceOperation([&] {
        beginRead();
        ImageMemory image(eepromImage, ramImage);
        StackSource source{image, readImageStackIdentity(image, softwareVersion), true, false, {}, -1};
        readStack(source);
    });
}

TReadoutWindow* createMirvaReadoutWindow(TfrmDatenModul& dm, QWidget* parent, ReadoutUi* ui) {
    auto* window = new Tfrm_Mirva_Auslesen(dm, parent, ui);
    frm_Mirva_Auslesen = window;
    return window;
}
