/*
 * Reads Tollex pressure testers into the data module's Readout table from the device, from
 * instrument file images or from USB measurement files, and merges two marked rows of a combined
 * test. readButtonClick maps the Tollex_Typ answer to TollexType. The first generation then reads
 * through lese_Tollex1 at the port's speed. The others read through lese_Tollex2 inside a
 * DataModeScope, whose speed is lowered after the samples and raised before the results. Each
 * entry point sets TollexType and resets it to mmUnknown when its operation ends. A grid click
 * enables the merge button; BitBtn3Click merges the rows and refreshes the colours.
 */
#include "Tfrm_Tollex_Auslesen.h"

#include "DeviceTexts.h"

#include "DataModeScope.h"
#include "memory_source.h"

#include <DataGrid.h>
#include <MemTable.h>
#include <TfrmDatenModul.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

QPointer<Tfrm_Tollex_Auslesen> frm_Tollex_Auslesen;

namespace {
constexpr std::uint16_t kSoftwareVersionAddress = 660;
// The device may take this long to clear its memory before it answers.
constexpr int kClearReplyWaitMs = 50000;
// RAM the memory rescue searches for a lost header.
constexpr std::size_t kRescueBytes = 10000;
} // namespace

Tfrm_Tollex_Auslesen::Tfrm_Tollex_Auslesen(TfrmDatenModul& dm, QWidget* parent, ReadoutUi* ui, Origin origin)
    : TReadoutWindow(dm, ReadoutWindowKind::Tollex, QStringLiteral("TOLLEX"), ui, parent, origin) {
    setObjectName(QStringLiteral("frm_Tollex_Auslesen"));
    setWindowTitle(tr("Gerät auslesen"));
    Button1->setText(tr("Lese Tollex"));
    Button1->hide();
    addRamRescue(kRescueBytes, tr("Keine Daten gefunden."), false);
    BitBtn3 = new QPushButton(tr("Messungen zusammenführen"), Panel1);
    BitBtn3->setEnabled(false);
    // BitBtn3 takes index 3, and LabelSkip and EditSkip are then inserted at index 4 behind it, so
    // EditSkip ends up before LabelSkip.
    static_cast<QHBoxLayout*>(Panel1->layout())->insertWidget(3, BitBtn3);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    LabelSkip = new QLabel(tr("Nr. überspringen"), Panel1);
    EditSkip = new QLineEdit(QStringLiteral("0"), Panel1);
    EditSkip->setMaximumWidth(60);
    for (QWidget* w : {static_cast<QWidget*>(LabelSkip), static_cast<QWidget*>(EditSkip)}) {
        static_cast<QHBoxLayout*>(Panel1->layout())->insertWidget(4, w);
        w->hide();
    }
    // Each grid click re-checks the marked rows for the merge button.
    connect(DBGrid1, &QAbstractItemView::clicked, this, [this] { DBGrid1CellClick(); });
    FormCreate();
}

TReadoutWindow::Texts Tfrm_Tollex_Auslesen::texts() const {
    return standardTexts(tr("Achtung! Gerät ist kein Nurevan Tollex."));
}

bool Tfrm_Tollex_Auslesen::checkDevice() {
    const auto answer = askDevice([&] { return IrPort1.Tollex_Typ(true); });
    // False on a failed exchange and on any answer that tollexTypeForAnswer maps to mmUnknown.
    return answer && tollexTypeForAnswer(*answer) != TTollexType::mmUnknown;
}

void Tfrm_Tollex_Auslesen::readButtonClick() {
    m_fromDevice = true;
    // Reset before the operation starts, so no type from an earlier read is in place while this
    // one runs.
    TollexType = TTollexType::mmUnknown;
    runDeviceOperation([&] {
        // The guard's destructor resets TollexType to mmUnknown on every exit of the lambda, early
        // returns and exceptions included.
        struct TypeReset {
            TTollexType& type;
            ~TypeReset() { type = TTollexType::mmUnknown; }
        } reset{TollexType};
        beginRead();
        IrPort1.LINKCONNECT(true);
        const auto answer = askDevice([&] { return IrPort1.Tollex_Typ(true); });
        if (!answer) {
            closeWhenIdle();
            return;
        }
        TollexType = tollexTypeForAnswer(*answer);
        // The hint is shown only for mmCH, and the read then goes on.
        if (TollexType == TTollexType::mmCH)
            ui().showMessage(tr("Entfernen Sie gegebenenfalls den externen Drucksensor."));
        if (TollexType == TTollexType::mmUnknown) {
            DEL_A_R = false;
            ui().showMessage(texts().notFamily);
            return;
        }
        setReadState(ReadState::Incomplete);
        if (TollexType == TTollexType::mm1) {
            if (!lese_Tollex1())
                return;
        } else {
            // The data mode ends, and device and port return to 9600 baud, however the read ends.
            DataModeScope dataMode(IrPort1);
            dataMode.enter();
            PortMemory memory(IrPort1);
            // The identity is read only after enter(), while the device is in data mode.
            StackSource source{memory, {}, false, false, {}, -1};
            source.identity = readDeviceStackIdentity(memory);
            // The data mode's lower and raiseAgain go in as callbacks: the speed drops after the
            // samples and rises again before the results.
            if (!lese_Tollex2(
                    source, [&dataMode] { dataMode.lower(); }, [&dataMode] { dataMode.raiseAgain(); }))
                return;
        }
        setReadState(ReadState::Complete);
        // Only the second generation takes the clock command.
        if (TollexType != TTollexType::mm1) {
            // A failed clock command is only logged; the read still counts as Complete and ends
            // with the finished message.
            try {
                IrPort1.Datum_Uhrzeit_Setzen();
            } catch (const std::exception& e) {
                qWarning("Uhrzeit nicht gesetzt: %s", e.what());
            }
        }
        IrPort1.LINKCONNECT(false);
        ui().showMessage(texts().readFinished);
    });
}

bool Tfrm_Tollex_Auslesen::lese_Tollex1() {
    PortMemory memory(IrPort1);
    const Fortschritt progress = progressBar();
    // Menu names, version and serial are read first and passed into readTollex1Chain.
    MenuepunktBez = readTollex1MenuNames(memory, progress);
    SWVersion = QString::fromLatin1(IrPort1.LeseStringAusEPROM(0, kSoftwareVersionAddress, 0).c_str());
    SerNr = IrPort1.Sorik_LeseSeriennummer();
    IrPort1.set_Kommando(20);
    return readUndamaged([&] {
        readTollex1Chain(memory, SerNr, SWVersion, RamOffset, MenuepunktBez, dataModule().Readout, progress);
    });
}

bool Tfrm_Tollex_Auslesen::lese_Tollex2(StackSource& source, std::function<void()> afterSamples,
                                        std::function<void()> beforeResults) {
    SerNr = source.identity.serial;
    SWVersion = QString::fromLatin1(source.identity.version.c_str());
    // tollexStack builds the stack description for the current type and version; the callbacks and
    // the optional filter are added to it below.
    StackReadout family = tollexStack(TollexType, SWVersion, m_resultNames);
    family.afterSamples = std::move(afterSamples);
    // Service mode reads from a measurement number on.
    if (!EditSkip->isHidden()) {
        // A non-numeric entry gives 0. With 5, headers 1 to 4 are skipped with one message each,
        // and 5 on are read.
        const int from = EditSkip->text().trimmed().toInt();
        family.wanted = [this, from](const StackHeader& h) {
            if (h.number >= from)
                return true;
            ui().showMessage(tr("Nr. überspringen:") + QString::number(h.number));
            return false;
        };
    }
    family.beforeResults = std::move(beforeResults);
    return readUndamaged([&] { readHeaderStack(source, family, dataModule().Readout, true, progressBar()); });
}

void Tfrm_Tollex_Auslesen::readInstrumentFile(TTollexType type, const std::string& eepromImage,
                                              const std::string& ramImage,
                                              const std::string& softwareVersion) {
    m_fromDevice = false;
    // The edition comes from the caller, as no device is asked; it is reset once the operation
    // ends.
    TollexType = type;
    runDeviceOperation([&] {
        beginRead();
        ImageMemory image(eepromImage, ramImage);
        StackSource source{image, readImageStackIdentity(image, softwareVersion), true, false, {}, -1};
        // Empty callbacks, since an image has no port speed to change.
        lese_Tollex2(source, {}, {});
    });
    TollexType = TTollexType::mmUnknown;
}

void Tfrm_Tollex_Auslesen::readUsbFile(const TollexUsbFile& file) {
    m_fromDevice = false;
    runDeviceOperation([&] {
        // USB files are always read as mmGT.
        TollexType = TTollexType::mmGT;
        SerNr = file.serialNo;
        SWVersion = QString::fromLatin1(file.softwareVersion.c_str());
        // There is no beginRead here, so the rows already in the list stay and the file's rows are
        // added.
        readUndamaged([&] { readTollexUsbFile(file, dataModule().Readout, m_resultNames); });
    });
    TollexType = TTollexType::mmUnknown;
}

bool Tfrm_Tollex_Auslesen::clearDeviceMemory() {
    // Waits up to kClearReplyWaitMs for the device's reply.
    return IrPort1.Speicher_loeschen2(kClearReplyWaitMs);
}

void Tfrm_Tollex_Auslesen::showServiceControls() {
    BtnRescue->show();
    Label1->show();
    Button1->show();
    LabelSkip->show();
    EditSkip->show();
}

std::vector<int> Tfrm_Tollex_Auslesen::markedRows() const {
    std::vector<int> rows;
    for (int row : DBGrid1->markedSourceRows())
        rows.push_back(row);
    return rows;
}

void Tfrm_Tollex_Auslesen::DBGrid1CellClick() {
    const std::vector<int> rows = markedRows();
    // Three marked rows, or two that tollexRowsMergeable rejects, leave the button disabled.
    BitBtn3->setEnabled(rows.size() == 2 && tollexRowsMergeable(messungen(), rows[0], rows[1]));
}

void Tfrm_Tollex_Auslesen::BitBtn3Click() {
    const std::vector<int> rows = markedRows();
    // Checked again here, as the selection may have changed since the last grid click.
    if (rows.size() != 2) {
        ui().showMessage(tr("Es können nur 2 Messungen zusammengeführt werden."));
        return;
    }
    // The two rows go in the order markedSourceRows returned them.
    mergeTollexRows(dataModule().Readout, rows[0], rows[1]);
    DBGrid1->clearSelection();
    BitBtn3->setEnabled(false);
    // Selection and button are reset so that the merged rows are not offered again before a new
    // click; refreshColours then updates the grid.
    refreshColours();
}

TReadoutWindow* createTollexReadoutWindow(TfrmDatenModul& dm, QWidget* parent, ReadoutUi* ui) {
    auto* window = new Tfrm_Tollex_Auslesen(dm, parent, ui);
    frm_Tollex_Auslesen = window;
    // The window leaves opening the port to its creator; a port that does not open shows its error on the
    // read.
    try {
        window->IrPort1.set_Initialisieren(true);
    } catch (const std::exception& e) {
        qWarning("Port %s: %s", window->IrPort1.Port().c_str(), e.what());
    }
    return window;
}
