/*
 * Reads Sorik gas detectors over the IR port into the data module's Readout table. readButtonClick
 * identifies the device with isSorikDevice and reads serial and software version. It then runs
 * readSorikChain from RamOffset with the program table QuendaStatus and finally sets the device
 * clock. Button2Click is the memory rescue: it reads one RAM block once and searches it for a
 * header from the offset in Edit1 on. It stores the hit in RamOffset and starts the same read from
 * there. Its controls Button2, Label2 and Edit1 stay hidden until showServiceControls.
 */
#include "Tfrm_Sorik_Auslesen.h"

#include "DeviceTexts.h"
#include "DisplayText.h"

#include "memory_source.h"

#include <DataGrid.h>
#include <MemTable.h>
#include <TfrmDatenModul.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

QPointer<Tfrm_Sorik_Auslesen> frm_Sorik_Auslesen;

namespace {
constexpr std::uint16_t kSoftwareVersionAddress = 660;
}

Tfrm_Sorik_Auslesen::Tfrm_Sorik_Auslesen(TfrmDatenModul& dm, QWidget* parent, ReadoutUi* ui)
    : TReadoutWindow(dm, ReadoutWindowKind::Sorik, QStringLiteral("SORIK"), ui, parent) {
    setObjectName(QStringLiteral("frm_Sorik_Auslesen"));
    setWindowTitle(tr("Gerät auslesen"));
    Button1->setText(tr("Lese Header-Daten"));
    Button1->hide();
    Button2 = new QPushButton(tr("Speicherrettung"), Panel1);
    Label2 = new QLabel(tr("Offset"), Panel1);
    Edit1 = new QLineEdit(QStringLiteral("0"), Panel1);
    Edit1->setMaximumWidth(80);
    // Each insert at index 3 pushes the earlier one to the right, so the panel ends up with Edit1,
    // Label2, Button2 from index 3 on. The cast relies on Panel1 having a QHBoxLayout.
    for (QWidget* w :
         {static_cast<QWidget*>(Button2), static_cast<QWidget*>(Label2), static_cast<QWidget*>(Edit1)}) {
        static_cast<QHBoxLayout*>(Panel1->layout())->insertWidget(3, w);
        w->hide();
    }
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    // The program table is fixed once here, and every read of this window uses it.
    QuendaStatus = sorikProgramTable();
    FormCreate();
}

TReadoutWindow::Texts Tfrm_Sorik_Auslesen::texts() const {
    return {tr("Messung bereits vorhanden. Erneut speichern?"),
            tr("Alle Messungen im Gerät jetzt löschen?"),
            tr("Alle Messungen werden unwiderruflich gelöscht!"),
            tr("Fehler beim Löschen des Speichers!"),
            tr("Gerät ist kein Lentaro Sorik!"),
            tr("Auslesen beendet!"),
            tr("IR-Kommunikationsfehler!")};
}

QString Tfrm_Sorik_Auslesen::duplicateText(const MemTable& m) const {
    // Builds the duplicate question with the row's number, start time and start date, for example
    // the question, then a carriage return, then Nr.: 17, the time and the date separated by
    // commas.
    return texts().duplicate + QLatin1Char('\r') + tr("Nr.:") + QLatin1Char(' ') +
           m.value(u"SerNoMeas").toString() + QLatin1Char(',') +
           DisplayText::time(m.value(u"StartTimeMeas").toTime()) + QLatin1Char(',') +
           DisplayText::date(m.value(u"StartDateMeas").toDate());
}

void Tfrm_Sorik_Auslesen::showServiceControls() {
    Button2->show();
    Label1->show();
    Label2->show();
    Edit1->show();
}

bool Tfrm_Sorik_Auslesen::Check_Quenda(const std::string& gType) {
    // A failed exchange gives an empty optional, which value_or turns into false.
    return askDevice([&] { return IrPort1.QV_CheckeGeraet(gType); }).value_or(false);
}

void Tfrm_Sorik_Auslesen::readButtonClick() {
    runDeviceOperation([&] {
        const Texts t = texts();
        beginRead();
        IrPort1.LINKCONNECT(true);
        const auto isSorik = askDevice([&] { return isSorikDevice(IrPort1); });
        // After a transfer error the window stays open, empty, so that the port can be set through its
        // settings button.
        if (!isSorik)
            return;
        // A device that answers but is no Sorik clears DEL_A_R, so closing offers no memory clear.
        if (!*isSorik) {
            DEL_A_R = false;
            ui().showMessage(t.notFamily);
            return;
        }
        setReadState(ReadState::Incomplete);
        // Serial and version are read before the chain because readSorikChain takes both as
        // arguments.
        SerNr = IrPort1.Sorik_LeseSeriennummer();
        const QString version =
            QString::fromLatin1(IrPort1.LeseStringAusEPROM(0, kSoftwareVersionAddress, 0).c_str());
        IrPort1.set_Kommando(20);
        PortMemory memory(IrPort1);
        if (!readUndamaged([&] {
                readSorikChain(memory, SerNr, version, RamOffset, QuendaStatus, dataModule().Readout,
                               progressBar());
            }))
            return;
        setReadState(ReadState::Complete);
        // The clock is set only after the chain read succeeded and the state is Complete.
        IrPort1.Datum_Uhrzeit_Setzen();
        IrPort1.LINKCONNECT(false);
        ui().showMessage(t.readFinished);
    });
}

void Tfrm_Sorik_Auslesen::Button2Click() {
    IrPort1.set_Kommando(20);
    bool isNumber = false;
    // A non-numeric entry falls back to 0: abc gives 0, and 120 with blanks around it gives 120.
    const int start = Edit1->text().trimmed().toInt(&isNumber);
    RamOffset = isNumber ? start : 0;
    Label1->setText(QString::number(RamOffset));
    std::optional<int> found;
    bool searched = false;
    // One read of the whole range the search covers, then the search in memory: the same result as probing
    // every offset with its own header read, in a fraction of the exchanges.
    const bool ran = runDeviceOperation([&] {
        // The RAM is read from address 0 even when the search starts later; sorikRescueOffset gets
        // the whole block and starts at RamOffset within it.
        const std::string ram = readRamWithProgress(0, kSorikRescueBytes);
        found = sorikRescueOffset(ram, RamOffset);
        searched = true;
    });
    // A close asked for during the search has closed the port: the read must not follow.
    if (!ran || closeRequested())
        return;
    // searched lets the no-data message appear only after the search itself ran to its end.
    if (found) {
        RamOffset = *found;
        Label1->setText(QString::number(RamOffset));
        // The read starts at the found offset through Button1Click, which calls readButtonClick.
        Button1Click();
    } else if (searched) {
        ui().showMessage(tr("Keine Daten gefunden."));
    }
    BitBtn1->show();
}

TReadoutWindow* createSorikReadoutWindow(TfrmDatenModul& dm, QWidget* parent, ReadoutUi* ui) {
    auto* window = new Tfrm_Sorik_Auslesen(dm, parent, ui);
    frm_Sorik_Auslesen = window;
    return window;
}
