/*
 * Reads KLV or Zimba devices, either over the infrared port or from the memory images of an
 * instrument file. For the Zimba it can also save each measurement row to the address whose
 * station number matches the row's Barcode1 value. Both read paths end in readMemory, which runs a
 * KlvZimbaReadout over a MemorySource into dataModule().Readout. A shared finish step there leaves
 * the data mode and announces the end only after a complete walk. The constructor adds the rescue
 * button and the two Zimba check boxes to the base window's layouts. BitBtn1Click then picks the
 * base class's picker save or the station-number save, depending on CheckBox3.
 */
#include "TfrmKLV_ZimbaAuslesen.h"

#include <PreparedSaves.h>

#include "DeviceTexts.h"

#include "DataModeScope.h"
#include "SorikReadout.h"
#include "memory_source.h"

#include <DataGrid.h>
#include <MemTable.h>
#include <TfrmDatenModul.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

// Set by createKlvZimbaReadoutWindow; as a QPointer it reads null once the window is destroyed.
QPointer<TfrmKLV_ZimbaAuslesen> frmKLV_ZimbaAuslesen;

namespace {
// KLV gives "KLV", any other family "ZIMBAHANDY"; the same key goes to the base window and to
// DeviceKey.
QString deviceKeyOf(KlvZimbaFamily family) {
    return family == KlvZimbaFamily::KLV ? QStringLiteral("KLV") : QStringLiteral("ZIMBAHANDY");
}
} // namespace

TfrmKLV_ZimbaAuslesen::TfrmKLV_ZimbaAuslesen(TfrmDatenModul& dm, KlvZimbaFamily family, QWidget* parent,
                                             ReadoutUi* ui, Origin origin)
    : TReadoutWindow(dm, ReadoutWindowKind::KlvZimba, deviceKeyOf(family), ui, parent, origin),
      DeviceKey(deviceKeyOf(family)), m_family(family) {
    setObjectName(QStringLiteral("frmKLV_ZimbaAuslesen"));
    setWindowTitle(tr("Gerät auslesen"));
    Button1->setText(tr("Lese Messungen"));
    Button1->hide();
    BtnDatenrettung = new QPushButton(tr("Datenrettung"), Panel1);
    // The rescue button goes into the second slot of Panel1's row, right after its first widget.
    static_cast<QHBoxLayout*>(Panel1->layout())->insertWidget(1, BtnDatenrettung);
    // Stays hidden until showServiceControls reveals it.
    BtnDatenrettung->hide();
    connect(BtnDatenrettung, &QPushButton::clicked, this, [this] { DatenrettungClick(); });

    // The two new boxes join CheckBox1's row at positions 2 and 3.
    auto* bottom = static_cast<QHBoxLayout*>(CheckBox1->parentWidget()->layout());
    CheckBox3 = new QCheckBox(tr("Adresse automatisch zuordnen und speichern"), CheckBox1->parentWidget());
    CheckBox4 =
        new QCheckBox(tr("Fehlende Messstationsnummern automatisch erzeugen"), CheckBox1->parentWidget());
    bottom->insertWidget(2, CheckBox3);
    bottom->insertWidget(3, CheckBox4);
    connect(CheckBox3, &QCheckBox::clicked, this, [this] { CheckBox3Click(); });
    // Clicking CheckBox4 also clears the picker scopes when automatic assignment is on.
    connect(CheckBox4, &QCheckBox::clicked, this, [this] { CheckBox3Click(); });
    // For the KLV, automatic assignment is off and hidden, so BitBtn1Click takes the base picker
    // save unless CheckBox3 is set elsewhere; the Zimba hides the picker scopes and starts with
    // automatic assignment checked.
    if (family == KlvZimbaFamily::KLV) {
        CheckBox3->setChecked(false);
        CheckBox3->hide();
        CheckBox4->hide();
    } else {
        CheckBox1->hide();
        CheckBox2->hide();
        CheckBox3->setChecked(true);
        // Checking one of the picker's scopes ends the automatic assignment.
        for (QCheckBox* box : {CheckBox1, CheckBox2})
            connect(box, &QCheckBox::clicked, this, [this, box] {
                if (box->isChecked())
                    CheckBox3->setChecked(false);
            });
    }
    FormCreate();
}

TReadoutWindow::Texts TfrmKLV_ZimbaAuslesen::texts() const {
    Texts t = standardTexts(m_family == KlvZimbaFamily::KLV ? tr("Kein KLV gefunden!")
                                                            : tr("Kein Zimba handy plus gefunden!"));
    t.clearWarning = tr("Alle Messungen unwiderruflich löschen?");
    return t;
}

void TfrmKLV_ZimbaAuslesen::showServiceControls() {
    BtnDatenrettung->show();
}

// The counterpart of the constructor's lambdas: checking automatic assignment clears both scope
// boxes, while checking a scope box clears CheckBox3.
void TfrmKLV_ZimbaAuslesen::CheckBox3Click() {
    if (CheckBox3->isChecked()) {
        CheckBox1->setChecked(false);
        CheckBox2->setChecked(false);
    }
}

bool TfrmKLV_ZimbaAuslesen::checkDevice() {
    const TIrPort::TVkx_DeviceType type =
        m_family == KlvZimbaFamily::KLV ? IrPort1.KLV_Typ2(true) : IrPort1.ZimbaHandy_Typ2(true);
    // A zero in either MainType or Sub_Type means no device of this family answered; port
    // exceptions are not caught here.
    return type.MainType != 0 && type.Sub_Type != 0;
}

void TfrmKLV_ZimbaAuslesen::DatenrettungClick() {
    // Raises the readout limit from the default 255 to 256. Nothing resets it, so every later read
    // of this window also uses 256 (it reaches readout.maxNumber).
    MaxMessungsNr = 256;
    readButtonClick();
}

void TfrmKLV_ZimbaAuslesen::readButtonClick() {
    m_fromDevice = true;
    runDeviceOperation([&] {
        beginRead();
        IrPort1.LINKCONNECT(true);
        const auto type = askDevice([&] {
            return m_family == KlvZimbaFamily::KLV ? IrPort1.KLV_Typ2(true) : IrPort1.ZimbaHandy_Typ2(true);
        });
        // An empty answer closes the window once it is idle, with no message shown here.
        if (!type) {
            closeWhenIdle();
            return;
        }
        IR_Geraete_Typ = *type;
        // Same rule as checkDevice: a zero field is reported as a device of another family.
        if (IR_Geraete_Typ.MainType == 0 || IR_Geraete_Typ.Sub_Type == 0) {
            DEL_A_R = false;
            ui().showMessage(texts().notFamily);
            closeWhenIdle();
            return;
        }
        // The data mode ends, and device and port return to 9600 baud, however the read ends.
        DataModeScope dataMode(IrPort1);
        dataMode.enter();
        // The readout reads device memory through the port; dataMode is passed on so readMemory
        // can change the speed during the walk and leave the data mode at the end.
        PortMemory memory(IrPort1);
        readMemory(memory, false, &dataMode);
    });
}

void TfrmKLV_ZimbaAuslesen::readInstrumentFile(const TIrPort::TVkx_DeviceType& type,
                                               const std::string& eepromImage, const std::string& ramImage,
                                               const std::string& serialNo,
                                               const std::string& softwareVersion) {
    // The type comes from the caller: there is no identification and no port traffic.
    m_fromDevice = false;
    IR_Geraete_Typ = type;
    runDeviceOperation([&] {
        beginRead();
        // The RAM image holds the device's flat addresses from 0 on.
        ImageMemory image(eepromImage, ramImage, 0);
        // The RAM image's end is passed as fileTop, the upper bound of the walk; serial number and
        // version come from the file instead of the device.
        readMemory(image, true, nullptr, serialNo, softwareVersion, image.ramEnd());
    });
}

void TfrmKLV_ZimbaAuslesen::readMemory(MemorySource& memory, bool instrumentFile, DataModeScope* dataMode,
                                       const std::string& fileSerial, const std::string& fileVersion,
                                       std::uint32_t fileTop) {
    // Only a walk that went to its end says the read is finished and sounds the finish buzzer: a damaged
    // header (which ended the walk with its own message), a device of another type or a transfer error leave
    // their message alone.
    bool walked = false;
    // Runs on both the normal and the exceptional path. It leaves the data mode first; only after
    // a complete walk does it drop the link (device reads only) and show readFinished. An empty
    // measurement table clears DEL_A_R in every case.
    const auto finish = [&] {
        if (dataMode)
            dataMode->leave();
        if (walked) {
            if (dataMode)
                IrPort1.LINKCONNECT(false);
            ui().showMessage(texts().readFinished);
        }
        if (messungen().recordCount() == 0)
            DEL_A_R = false;
    };
    try {
        // A type the readout cannot handle shows notFamily and skips the walk, so walked stays
        // false and no finished message follows.
        if (!klvZimbaTypeReadable(m_family, IR_Geraete_Typ)) {
            ui().showMessage(texts().notFamily);
        } else {
            // The state is marked incomplete before the walk, so an interrupted or damaged read
            // stays incomplete; only a complete walk sets Complete below.
            setReadState(ReadState::Incomplete);
            KlvZimbaReadout readout(m_family, IR_Geraete_Typ, memory, instrumentFile);
            readout.maxNumber = MaxMessungsNr;
            readout.fileSerial = fileSerial;
            readout.fileVersion = fileVersion;
            readout.fileTop = fileTop;
            if (dataMode) {
                // The samples section runs at the lowered speed and the results at the raised one;
                // both lambdas hold the DataModeScope pointer, which outlives readout because the
                // scope lives in the caller's frame.
                readout.afterSamples = [dataMode] { dataMode->lower(); };
                readout.beforeResults = [dataMode] { dataMode->raiseAgain(); };
            }
            const bool complete = readUndamaged([&] { readout.read(dataModule().Readout, progressBar()); });
            walked = complete;
            // Language and menu names are taken even from a walk that did not complete.
            Sprache = readout.language();
            MenuBeschriftung = readout.menuNames();
            QPalette p = Gauge1->palette();
            p.setColor(QPalette::Highlight, Qt::darkGreen);
            Gauge1->setPalette(p);
            if (complete)
                setReadState(ReadState::Complete);
        }
    } catch (...) {
        // The data mode is left even when a transfer error escapes; the rethrow skips the finish
        // call below, so finish runs once.
        finish();
        throw;
    }
    finish();
}

void TfrmKLV_ZimbaAuslesen::BitBtn1Click() {
    // Ignores the click during a device operation or while the save button is disabled.
    if (busy() || !BitBtn1->isEnabled())
        return;
    if (!CheckBox3->isChecked()) {
        TReadoutWindow::BitBtn1Click();
        return;
    }
    try {
        saveByStationNumbers();
    } catch (const std::exception& e) {
        // A lock refusal is recognised from the exception text and gets the lock message for the
        // connection; other errors are shown with their class name and device text.
        if (PreparedSaves::isLockRefusal(QString::fromUtf8(e.what())))
            ui().showMessage(PreparedSaves::lockedText(dataModule().UniConnection1()));
        else
            ui().showError(classNameOf(e), deviceText(e.what()));
    }
    // Rows stored before a failure stay stored: the frame shows what Data now holds.
    emit measurementsSaved();
    // Automatic assignment turns off after every attempt, so the next save goes through the picker
    // unless the box is checked again.
    CheckBox3->setChecked(false);
    refreshColours();
}

void TfrmKLV_ZimbaAuslesen::saveByStationNumbers() {
    MemTable& m = messungen();
    const DuplicateQuestion ask = [this](const MemTable& rows) {
        return ui().askYesNo(duplicateText(rows), ReadoutUi::Icon::Confirmation);
    };
    // The index only advances past unmatched rows. After a save it stays put, which relies on the
    // save of the current row taking that row out of the table. Example: rows A (match), B (none),
    // C (match). A is saved and B moves to 0; B is unmatched, so row becomes 1; C is saved; B
    // alone remains.
    int row = 0;
    QStringList unmatched;
    while (row < m.recordCount()) {
        m.moveTo(row);
        const QString number = m.value(u"Barcode1").toString();
        std::optional<qlonglong> address = findAddressByNumber(dataModule(), number);
        // With CheckBox4 checked, a missing station number gets a new address carrying it, so the
        // row is saved instead of left.
        if (!address && CheckBox4->isChecked())
            address = appendAddressWithNumber(dataModule(), number);
        if (!address) {
            // No address with this station number: the row stays for a save with the picker.
            // Quoted as the language quotes.
            unmatched << tr("„%1“").arg(number);
            ++row;
            continue;
        }
        saveMeasurements(dataModule(), m, SaveScope::Current, {}, *address, ask);
    }
    // The rows left in the list are said, with what would store them.
    if (!unmatched.isEmpty()) {
        // The list names each number once, but %n counts the table's remaining rows. Example: two
        // unsaved rows with "17" give a count of 2 and the list („17“).
        unmatched.removeDuplicates();
        ui().showMessage(
            tr("%n Messung(en) nicht gespeichert: keine Adresse hat ihre Messstationsnummer (%1).\n"
               "Speichern Sie sie mit einer ausgewählten Adresse oder mit „Fehlende Messstationsnummern "
               "automatisch erzeugen“.",
               nullptr, m.recordCount())
                .arg(unmatched.join(QStringLiteral(", "))));
    }
}

TReadoutWindow* createKlvZimbaReadoutWindow(TfrmDatenModul& dm, KlvZimbaFamily family, QWidget* parent,
                                            ReadoutUi* ui) {
    // The global pointer is replaced by each new window; the caller receives it as a
    // TReadoutWindow.
    auto* window = new TfrmKLV_ZimbaAuslesen(dm, family, parent, ui);
    frmKLV_ZimbaAuslesen = window;
    return window;
}
