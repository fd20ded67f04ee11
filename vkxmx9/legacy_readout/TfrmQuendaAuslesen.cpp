/*
 * Reads Lentaro Quenda gas testers. After identification, the reported generation selects the
 * path: 1 takes the first-generation chain read through port memory, and any other non-zero value
 * takes the header-stack read at 38400 baud. Instrument files read the same header stack from
 * memory images, without identification or speed changes. FastRate ties the baud change to scope,
 * so the port returns to 9600 however the second-generation read ends. The constructor registers
 * the RAM rescue, which searches kRescueBytes of RAM when a header is invalid.
 */
#include "TfrmQuendaAuslesen.h"

#include "DeviceTexts.h"

#include "DataModeScope.h"
#include "memory_source.h"

#include <TfrmDatenModul.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

QPointer<TfrmQuendaAuslesen> frmQuendaAuslesen;

namespace {
// Address of the first generation's software version string in the EPROM read.
constexpr std::uint16_t kSoftwareVersionAddress = 660;
// RAM the memory rescue searches for a lost header.
constexpr std::size_t kRescueBytes = 100000;

// Device and port at 38400 baud for a read of the second generation, and back at 9600 afterwards, however the
// read ends.
struct FastRate {
    TIrPort& port;
    bool fast = false;
    // The result is ORed with the earlier state, so a failed change does not clear an earlier
    // success.
    void up() { fast = changeSpeed(port, 38, "38400") || fast; }
    void down() {
        // The flag clears only when the return to 9600 succeeds; after a failure the destructor
        // tries again.
        if (fast && changeSpeed(port, 0, "9600"))
            fast = false;
    }
    ~FastRate() { down(); }
};
} // namespace

TfrmQuendaAuslesen::TfrmQuendaAuslesen(TfrmDatenModul& dm, QWidget* parent, ReadoutUi* ui, Origin origin)
    : TReadoutWindow(dm, ReadoutWindowKind::Quenda, QStringLiteral("QUENDA"), ui, parent, origin) {
    setObjectName(QStringLiteral("frmQuendaAuslesen"));
    setWindowTitle(tr("Gerät auslesen"));
    Button1->setText(tr("Auslesen"));
    Button1->hide();
    addRamRescue(kRescueBytes, tr("Header ungültig"), true);
    QuendaStatus = quendaProgramTable();
    FormCreate();
}

TReadoutWindow::Texts TfrmQuendaAuslesen::texts() const {
    return standardTexts(tr("Achtung! Gerät ist kein Lentaro Quenda."));
}

void TfrmQuendaAuslesen::showServiceControls() {
    BtnRescue->show();
    Label1->show();
}

bool TfrmQuendaAuslesen::checkDevice() {
    const auto generation = askDevice([&] { return IrPort1.Quenda_Typ(true); });
    // No answer and a zero generation both count as no Quenda.
    return generation && *generation != 0;
}

void TfrmQuendaAuslesen::readButtonClick() {
    m_fromDevice = true;
    runDeviceOperation([&] {
        beginRead();
        IrPort1.LINKCONNECT(true);
        const auto answer = askDevice([&] { return IrPort1.Quenda_Typ(true); });
        if (!answer) {
            closeWhenIdle();
            return;
        }
        const std::uint8_t generation = *answer;
        if (generation == 0) {
            DEL_A_R = false;
            ui().showMessage(texts().notFamily);
            closeWhenIdle();
            return;
        }
        setReadState(ReadState::Incomplete);
        // A false return leaves the state Incomplete and skips the clock, the link drop and the
        // finished message.
        if (!(generation == 1 ? lese_Quenda1Click() : lese_Quenda2Click()))
            return;
        setReadState(ReadState::Complete);
        // The device clock is set only after a complete read.
        IrPort1.Datum_Uhrzeit_Setzen();
        IrPort1.LINKCONNECT(false);
        ui().showMessage(texts().readFinished);
    });
}

bool TfrmQuendaAuslesen::lese_Quenda1Click() {
    // An empty answer returns quietly; a negative answer shows notFamily.
    const auto isQuenda = askDevice([&] { return IrPort1.QV_CheckeGeraet("21"); });
    if (!isQuenda)
        return false;
    if (!*isQuenda) {
        ui().showMessage(texts().notFamily);
        return false;
    }
    SerNr = IrPort1.Sorik_LeseSeriennummer();
    const QString version =
        QString::fromLatin1(IrPort1.LeseStringAusEPROM(0, kSoftwareVersionAddress, 0).c_str());
    IrPort1.set_Kommando(20);
    PortMemory memory(IrPort1);
    return readUndamaged(
        [&] { readQuenda1Chain(memory, SerNr, version, RamOffset, dataModule().Readout, progressBar()); });
}

bool TfrmQuendaAuslesen::lese_Quenda2Click() {
    // Declared first so it is destroyed last, after memory and family; the port therefore returns
    // to 9600 even when the read throws.
    FastRate rate{IrPort1};
    rate.up();
    PortMemory memory(IrPort1);
    const auto identity = askDevice([&] { return readDeviceStackIdentity(memory); });
    if (!identity)
        return false;
    StackSource source{memory, *identity, false, false, {}, -1};
    SerNr = source.identity.serial;
    StackReadout family = quendaStack();
    // Samples are read at 9600 and results back at 38400; the lambdas hold rate by reference,
    // which stays valid while readStack runs.
    family.afterSamples = [&rate] { rate.down(); };
    family.beforeResults = [&rate] { rate.up(); };
    return readStack(source, family);
}

bool TfrmQuendaAuslesen::readStack(StackSource& source, const StackReadout& family) {
    return readUndamaged([&] { readHeaderStack(source, family, dataModule().Readout, true, progressBar()); });
}

void TfrmQuendaAuslesen::readInstrumentFile(const std::string& eepromImage, const std::string& ramImage,
                                            const std::string& softwareVersion) {
    m_fromDevice = false;
    runDeviceOperation([&] {
        beginRead();
        ImageMemory image(eepromImage, ramImage);
        StackSource source{image, readImageStackIdentity(image, softwareVersion), true, false, {}, -1};
        SerNr = source.identity.serial;
        // No speed change here; the result of the read is not used.
        readStack(source, quendaStack());
    });
}

TReadoutWindow* createQuendaReadoutWindow(TfrmDatenModul& dm, QWidget* parent, ReadoutUi* ui) {
    auto* window = new TfrmQuendaAuslesen(dm, parent, ui);
    frmQuendaAuslesen = window;
    return window;
}
