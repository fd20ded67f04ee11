// The device menu of the device frame: actions on the connected device through the port of the family's
// read-out window, after the device check, and the dialogs the entries open.
#include "TFrame_all.h"

#include "DeviceTexts.h"

#include "DataGrid.h"
#include "PagedSqlModel.h"
#include "DataModeScope.h"
#include "DatabaseError.h"
#include "DeviceMenu.h"
#include "FlowLayout.h"
#include "FrameRules.h"
#include "MemTable.h"
#include "ReadoutRegistry.h"
#include "RecordCopy.h"
#include "SorikAdjustment.h"
#include "TReadoutWindow.h"
#include "TfrmDatenModul.h"
#include "TfrmMain.h"
#include "WindowUi.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QProgressDialog>
#include <QSqlRecord>
#include <QScopeGuard>
#include <QToolButton>

#include <memory>
#include <typeinfo>

namespace {

using G = TVkxDeviceType_general;

// The transport of a borrowed read-out window; nullptr for a window that has none.
TIrPort* portOf(QWidget& window) {
    // qobject_cast gives null when the window is not a TReadoutWindow. Callers then skip their
    // port action quietly instead of touching a window of another class.
    auto* readout = qobject_cast<TReadoutWindow*>(&window);
    return readout ? &readout->IrPort1 : nullptr;
}

} // namespace

// findChild searches recursively by default. Entries inside the SYSTEMTEST1 and WeitereFunktionen1
// submenus are found as well as the top-level ones. The result is nullptr when the current
// family's menu left the entry out.
QAction* TFrame_all::menuEntry(const char* name) const {
    return PopupMenu1->findChild<QAction*>(QLatin1String(name));
}

// Builds the device menu anew for the current family. Each entry of DeviceMenu::entries() that
// DeviceMenu::present accepts for the family and the registered dialogs becomes a separator, a
// submenu or an action. Each carries the entry's object name, which menuEntry, SpeedButton4Click
// and retranslateDeviceMenu later look up.
void TFrame_all::buildDeviceMenu() {
    const G family = m_main.dataModule().Geraet->AktGeraeteTyp->DeviceType();
    const ReadoutRegistry& registry = m_main.readouts();
    // The registry is captured by reference; the lambda is only used while this function runs,
    // through present and the Vortan check at the end.
    const auto registered = [&registry](const QString& dialog) {
        return registry.findDialog(dialog) != nullptr;
    };
    // clear() only takes the actions out of the menu. The two deletions also free the actions and
    // submenus parented to it, so after a family change no stale named child is left for menuEntry
    // to find.
    PopupMenu1->clear();
    qDeleteAll(PopupMenu1->findChildren<QAction*>(Qt::FindDirectChildrenOnly));
    qDeleteAll(PopupMenu1->findChildren<QMenu*>(Qt::FindDirectChildrenOnly));
    // Turns a member function into a slot that runs it through the main window's guarded call. The
    // member pointer is copied into the slot, so the slot stays usable after this function
    // returns.
    const auto guarded = [this](auto member) {
        return [this, member] { m_main.guarded([this, member] { (this->*member)(); }); };
    };
    for (const DeviceMenu::Entry& e : DeviceMenu::entries()) {
        const QString name = QLatin1String(e.name);
        if (!DeviceMenu::present(name, family, registered))
            continue;
        QAction* action = nullptr;
        // An entry without a caption becomes a separator; it still gets the entry's object name at
        // the end of the loop.
        if (!e.caption) {
            action = PopupMenu1->addSeparator();
        } else if (name == QLatin1String("SYSTEMTEST1") || name == QLatin1String("WeitereFunktionen1")) {
            auto* sub = new QMenu(tr(e.caption), PopupMenu1);
            if (name == QLatin1String("SYSTEMTEST1")) {
                // Each system-test switch becomes an action named after the switch.
                // serviceSwitchClick looks up its address and value by that same name, and
                // retranslateDeviceMenu finds it through menuEntry.
                for (const DeviceMenu::ServiceSwitch& s : DeviceMenu::systemTestSwitches()) {
                    QAction* a = sub->addAction(tr(s.caption));
                    a->setObjectName(QLatin1String(s.name));
                    const QString switchName = QLatin1String(s.name);
                    connect(a, &QAction::triggered, this,
                            [this, switchName] { m_main.guarded([&] { serviceSwitchClick(switchName); }); });
                }
            } else {
                // The WeitereFunktionen1 submenu holds only the factor reset.
                // retranslateDeviceMenu sets the same caption text again by the object name given
                // here.
                QAction* a = sub->addAction(tr("Faktor für Betriebsgas auf \"1\" setzen"));
                a->setObjectName(QStringLiteral("FaktorfrBetriebsgasmanuellsetzen1"));
                connect(a, &QAction::triggered, this,
                        guarded(&TFrame_all::FaktorfrBetriebsgasmanuellsetzen1Click));
            }
            // addMenu returns the submenu's menu action, which then gets the entry's name. That
            // lets SpeedButton4Click hide or show the whole submenu through menuEntry.
            action = PopupMenu1->addMenu(sub);
        } else if (name == QLatin1String("Justage")) {
            // One item per sensor of the sensor definitions; each opens the adjustment for its sensor. Without
            // definitions one disabled item says why the menu is empty. The items follow the file as it is
            // when the menu opens.
            auto* sub = new QMenu(tr(e.caption), PopupMenu1);
            // fill clears before it adds, so running it again on every aboutToShow never
            // duplicates sensor items.
            const auto fill = [this, sub] {
                sub->clear();
                const QStringList sensors = sorikadjust::sensorNames();
                if (sensors.isEmpty()) {
                    // An empty sensor-file path means the file was not found; a found file without
                    // sensors gets the other text.
                    QAction* none = sub->addAction(sorikadjust::sensorFilePath().isEmpty()
                                                       ? tr("Keine Sensordatei SENSOR.DAT gefunden")
                                                       : tr("SENSOR.DAT enthält keine Sensoren"));
                    // The placeholder has no slot and is disabled, so it can only explain the
                    // empty list.
                    none->setObjectName(QStringLiteral("JustageKeineSensoren"));
                    none->setEnabled(false);
                }
                for (const QString& sensor : sensors) {
                    QAction* a = sub->addAction(sensor);
                    // Each item copies its sensor name. It opens the adjustment dialog without a
                    // borrowed read-out window and with type answer 0, passing only the sensor.
                    connect(a, &QAction::triggered, this, [this, sensor] {
                        m_main.guarded([&] {
                            openDialog(QStringLiteral("TFrm_Sorik_Sensorabgleich"), nullptr, 0, sensor);
                        });
                    });
                }
            };
            // Filled once now, so the submenu has items before it is first opened.
            fill();
            connect(sub, &QMenu::aboutToShow, this, fill);
            action = PopupMenu1->addMenu(sub);
        } else {
            // Known names get their own handler. Every other name falls back to openDialogEntry,
            // which opens the first registered dialog listed for that entry and family.
            action = PopupMenu1->addAction(tr(e.caption));
            std::function<void()> handler;
            if (name == QLatin1String("N11"))
                handler = guarded(&TFrame_all::N11Click);
            else if (name == QLatin1String("N21"))
                handler = guarded(&TFrame_all::N21Click);
            else if (name == QLatin1String("N31"))
                handler = guarded(&TFrame_all::N31Click);
            else if (name.endsWith(QLatin1String("PINCodendern1"), Qt::CaseInsensitive) ||
                     name == QLatin1String("KLVPasswortndern1"))
                handler = guarded(&TFrame_all::KLV_Pelkin_VortanPinCodendern1Click);
            else if (name == QLatin1String("programmierteMessungen1"))
                handler = guarded(&TFrame_all::programmierteMessungen1Click);
            else if (name == QLatin1String("erstelleMen1"))
                handler = guarded(&TFrame_all::erstelleMen1Click);
            else if (name == QLatin1String("Alarmschwellen_Sorik"))
                handler = guarded(&TFrame_all::Alarmschwellen_SorikClick);
            else if (name == QLatin1String("N45KPrfgasKonfigurationinVortanschreiben1"))
                handler = guarded(&TFrame_all::N45KPrfgasKonfigurationinVortanschreiben1Click);
            else
                handler = [this, name] { m_main.guarded([&] { openDialogEntry(name); }); };
            connect(action, &QAction::triggered, this, handler);
        }
        // Every kind of entry, separators included, is named here, after the branch that created
        // it.
        action->setObjectName(name);
    }
    // The toolbar's way to the Vortan set-up.
    if (registered(QStringLiteral("Tfrm_Vortan_Geraetesetup")) && !Alarmschwellen2) {
        Alarmschwellen2 = new QToolButton(Panel1);
        Alarmschwellen2->setObjectName(QStringLiteral("Alarmschwellen2"));
        Alarmschwellen2->setText(tr("Geräteeinstellungen Kal./Justage"));
        Alarmschwellen2->setVisible(false);
        connect(Alarmschwellen2, &QToolButton::clicked, this, [this] {
            m_main.guarded([this] { openDialogEntry(QStringLiteral("Alarmschwellen_Vortan")); });
        });
        // Only with a FlowLayout does the button get a place, right after the read-out button.
        // With another layout it stays a child of Panel1 outside the layout.
        if (auto* bar = dynamic_cast<FlowLayout*>(Panel1->layout()))
            bar->insertWidget(bar->indexOf(SpeedButton2) + 1, Alarmschwellen2);
    }
}

// Rebuilds the read-out button's logger menu. For every family other than dtDRUCKLOGGER it stays
// empty after the clearing.
void TFrame_all::buildLoggerMenu() {
    PopupMenu2->clear();
    qDeleteAll(PopupMenu2->findChildren<QAction*>(Qt::FindDirectChildrenOnly));
    const G family = m_main.dataModule().Geraet->AktGeraeteTyp->DeviceType();
    if (family != G::dtDRUCKLOGGER)
        return;
    const ReadoutRegistry& registry = m_main.readouts();
    for (const DeviceMenu::LoggerEntry& e : DeviceMenu::loggerEntries()) {
        const QString name = QLatin1String(e.name);
        QAction* action = nullptr;
        if (!e.caption) {
            action = PopupMenu2->addSeparator();
        } else {
            // An entry naming a dialog needs that dialog registered; an entry without one needs a
            // read-out window registered for the family. Missing entries are left out, but
            // separators are always added.
            const bool present = e.dialog ? registry.findDialog(QLatin1String(e.dialog)) != nullptr
                                          : registry.find(family) != nullptr;
            if (!present)
                continue;
            action = PopupMenu2->addAction(tr(e.caption));
            connect(action, &QAction::triggered, this,
                    [this, name] { m_main.guarded([&] { loggerEntryClick(name); }); });
        }
        action->setObjectName(name);
    }
}

// The entry is found by name. Separators (no caption) and unknown names do nothing.
void TFrame_all::loggerEntryClick(const QString& entry) {
    for (const DeviceMenu::LoggerEntry& e : DeviceMenu::loggerEntries()) {
        if (entry != QLatin1String(e.name) || !e.caption)
            continue;
        // An entry without a dialog is the family's own read-out, started at once.
        if (!e.dialog) {
            showReadoutWindow(true);
            return;
        }
        const DeviceDialog* dialog = m_main.readouts().findDialog(QLatin1String(e.dialog));
        if (!dialog)
            return;
        // Only entries with a logger kind are read-outs and limited to one per frame; other
        // dialogs may open again.
        const bool readout = e.loggerKind != nullptr;
        // One read-out per frame: the open one comes to the front instead of a second read.
        if (readout && m_readoutWindow) {
            m_readoutWindow->show();
            m_readoutWindow->raise();
            m_readoutWindow->activateWindow();
            return;
        }
        // The call passes the data module, this frame, no borrowed window, type answer 0, no
        // sensor and the logger kind (empty for plain dialogs). The dialog sets openedWindow when
        // it leaves a window open.
        DeviceDialogCall call{
            m_main.dataModule(), this, nullptr, 0, {}, readout ? QLatin1String(e.loggerKind) : QString(), nullptr};
        (*dialog)(call);
        if (call.openedWindow) {
            // m_readoutWindow is a QPointer, so it turns null when the window is destroyed.
            // readoutClosed also runs on each save, so the list is refreshed without closing the
            // window.
            m_readoutWindow = call.openedWindow;
            connect(call.openedWindow, &QObject::destroyed, this, &TFrame_all::readoutClosed);
            // What the window stores shows in the list at once.
            if (auto* stored = qobject_cast<TReadoutWindow*>(call.openedWindow))
                connect(stored, &TReadoutWindow::measurementsSaved, this, &TFrame_all::readoutClosed);
        }
        return;
    }
}

// Sets the texts again by object name. Entries absent from the current menus are skipped because
// the lookups return null, and separators are skipped by the caption test.
void TFrame_all::retranslateDeviceMenu() {
    for (const DeviceMenu::Entry& e : DeviceMenu::entries())
        if (QAction* a = e.caption ? menuEntry(e.name) : nullptr)
            a->setText(tr(e.caption));
    for (const DeviceMenu::ServiceSwitch& s : DeviceMenu::systemTestSwitches())
        if (QAction* a = menuEntry(s.name))
            a->setText(tr(s.caption));
    if (QAction* a = menuEntry("FaktorfrBetriebsgasmanuellsetzen1"))
        a->setText(tr("Faktor für Betriebsgas auf \"1\" setzen"));
    if (Alarmschwellen2)
        Alarmschwellen2->setText(tr("Geräteeinstellungen Kal./Justage"));
    for (const DeviceMenu::LoggerEntry& e : DeviceMenu::loggerEntries())
        if (QAction* a = e.caption ? PopupMenu2->findChild<QAction*>(QLatin1String(e.name)) : nullptr)
            a->setText(tr(e.caption));
}

// Visibility is reset on every click: without Shift the hidden entries and service buttons
// disappear again.
void TFrame_all::SpeedButton4Click(Qt::KeyboardModifiers modifiers) {
    const G family = m_main.dataModule().Geraet->AktGeraeteTyp->DeviceType();
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    if (family == G::dtVORTAN)
        for (const char* name : {"SYSTEMTEST1", "WeitereFunktionen1"})
            if (QAction* a = menuEntry(name))
                a->setVisible(shift);
    if (family == G::dtTOLLEX) {
        Button2->setVisible(shift);
        Button3->setVisible(shift);
    }
    // The menu opens at the button's bottom-left corner in screen coordinates.
    PopupMenu1->popup(SpeedButton4->mapToGlobal(QPoint(0, SpeedButton4->height())));
}

// Needs a current row and a successful commitEdits before anything is copied. The row is loaded
// again from the table by its IntIncNo, and each click appends one more record to the read-out
// table.
void TFrame_all::Button2Click() {
    const int row = DBGrid1->currentSourceRow();
    if (row < 0 || !commitEdits())
        return;
    TfrmDatenModul& dm = m_main.dataModule();
    PagedSqlModel* daten = m_main.Daten();
    SqlRow source(dm, daten->tableName());
    if (!source.load(QStringLiteral("IntIncNo"), daten->record(row).value(QStringLiteral("IntIncNo"))))
        return;
    MemTable& messungen = dm.Readout.Messungen;
    // The read-out table is opened on first use.
    if (!messungen.isOpen())
        messungen.open();
    messungen.append();
    MemTableRecord dest(messungen);
    CopyFieldValues(source, dest);
    messungen.post();
}

// Adapter for actions that ignore the type answer. Capturing action by reference is fine, since
// the call finishes before this returns.
bool TFrame_all::withCheckedDevice(const std::function<void(QWidget& window)>& action) {
    return withCheckedDevice([&action](QWidget& window, int) { action(window); });
}

// Returns true only when the action ran. The checks run in this order: busy flag, registry entry,
// open read-out window, window creation, device query.
bool TFrame_all::withCheckedDevice(const std::function<void(QWidget& window, int typeAnswer)>& action) {
    // The exchanges keep the window responsive: a second action must not start on the same port meanwhile.
    if (m_deviceActionRunning)
        return false;
    m_deviceActionRunning = true;
    // The guard clears the flag on every way out, including an exception from the action.
    const auto idle = qScopeGuard([this] { m_deviceActionRunning = false; });
    TfrmDatenModul& dm = m_main.dataModule();
    const ReadoutEntry* entry = m_main.readouts().find(dm.Geraet->AktGeraeteTyp->DeviceType());
    // The device can only be asked when the entry has deviceType or deviceAccepted.
    if (!entry || (!entry->deviceAccepted && !entry->deviceType)) {
        m_main.ui().showMessage(tr("Das Auslesen dieser Geräteart ist in dieser Programmversion noch nicht "
                                   "verfügbar."));
        return false;
    }
    if (m_readoutWindow) {
        // The open read-out window holds the port: the action could only fail on it.
        m_main.ui().showMessage(tr("Die Schnittstelle wird vom geöffneten Auslesefenster benutzt. Bitte "
                                   "schließen Sie zuerst das Auslesefenster."));
        m_readoutWindow->show();
        m_readoutWindow->raise();
        m_readoutWindow->activateWindow();
        return false;
    }
    std::unique_ptr<QWidget> window;
    try {
        // The window is created without a parent; the unique_ptr owns it.
        window.reset(entry->create(dm, nullptr));
    } catch (const DatabaseError& e) {
        m_main.reportDatabaseError(e);
        return false;
    } catch (const std::exception& e) {
        showException(QString::fromLatin1(typeid(e).name()), deviceText(e.what()));
        return false;
    }
    if (!window)
        return false;
    // With delete-on-close on, close() would free the window and the unique_ptr would free it a
    // second time. Because closeWindow is declared after window, it runs before the unique_ptr
    // deletes the window.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // The window is closed (and freed) when this function leaves, also when the action throws.
    const auto closeWindow = qScopeGuard([&window] { window->close(); });
    int answer = 0;
    try {
        // deviceType gives a type code, where 0 means not of the family. With only deviceAccepted,
        // a yes becomes 1 and a no 0. For example, an accepted device calls the action with answer
        // 1.
        answer = entry->deviceType ? entry->deviceType(*window) : (entry->deviceAccepted(*window) ? 1 : 0);
    } catch (const std::exception&) {
        m_main.ui().showMessage(tr("IR-Kommunikationsfehler!"));
        return false;
    }
    if (answer == 0) {
        GeraetIstKein();
        return false;
    }
    // An exception from the action leaves through here; the guards still close the window and
    // clear the busy flag.
    action(*window, answer);
    return true;
}

// False only when nothing is registered under the name; the dialog's own outcome is not reported.
bool TFrame_all::openDialog(const QString& className, QWidget* readoutWindow, int typeAnswer,
                            const QString& sensor) {
    const DeviceDialog* dialog = m_main.readouts().findDialog(className);
    if (!dialog)
        return false;
    DeviceDialogCall call{m_main.dataModule(), this, readoutWindow, typeAnswer, sensor, {}, nullptr};
    (*dialog)(call);
    return true;
}

void TFrame_all::openDialogEntry(const QString& entry) {
    const G family = m_main.dataModule().Geraet->AktGeraeteTyp->DeviceType();
    // The first registered dialog in the family's list is opened. When none is registered, nothing
    // happens and no message is shown.
    for (const QString& dialog : DeviceMenu::dialogsOf(entry, family))
        if (openDialog(dialog))
            return;
}

void TFrame_all::N11Click() {
    const G family = m_main.dataModule().Geraet->AktGeraeteTyp->DeviceType();
    // The device is checked first: a device of another family is told so, also where the family has no
    // head data.
    withCheckedDevice([&](QWidget& window, int answer) {
        // Vortan, Pelkin and KLV with type answer 61 get a message instead of a head-data dialog.
        if (family == G::dtVORTAN || family == G::dtPELKIN || (family == G::dtKLV && answer == 61)) {
            m_main.ui().showMessage(tr("Funktion wird vom Gerät noch nicht unterstützt."));
            return;
        }
        // An empty name means no head-data dialog for this family and answer, and nothing is
        // shown.
        const QString dialog = DeviceMenu::headDataDialog(family, answer);
        if (!dialog.isEmpty())
            openDialog(dialog, &window, answer);
    });
}

void TFrame_all::N21Click() {
    withCheckedDevice([this](QWidget& window) {
        TIrPort* port = portOf(window);
        if (!port)
            return;
        // Only window classes with a port reach this; the message reports the port call's result.
        m_main.ui().showMessage(port->Datum_Uhrzeit_Setzen() ? tr("Datum/Uhrzeit gesetzt")
                                                             : tr("Fehler beim Setzen von Datum/Uhrzeit!"));
    });
}

void TFrame_all::N31Click() {
    // Nothing touches the device (or its port) before the user agreed.
    if (!m_main.ui().askDelete(tr("Achtung! Alle Daten im Speicher werden gelöscht.")))
        return;
    const G family = m_main.dataModule().Geraet->AktGeraeteTyp->DeviceType();
    withCheckedDevice([&](QWidget& window) {
        TIrPort* port = portOf(window);
        if (!port)
            return;
        // The newer platforms clear with a shorter reply wait.
        constexpr int kClearWaitMs = 50000;
        // Tollex, Vortan and Pelkin clear with the variant that takes an explicit wait
        // (kClearWaitMs); the other families use the plain call.
        const bool cleared = family == G::dtTOLLEX || family == G::dtVORTAN || family == G::dtPELKIN
                                 ? port->Speicher_loeschen2(kClearWaitMs)
                                 : port->Speicher_loeschen();
        m_main.ui().showMessage(cleared ? tr("Datenspeicher gelöscht") : tr("Fehler bei Speicherlöschung!"));
    });
}

void TFrame_all::KLV_Pelkin_VortanPinCodendern1Click() {
    withCheckedDevice([this](QWidget& window, int answer) { changePin(window, answer); });
}

// The device's current PIN, read through the KLV or the other protocol, is offered as the default
// text.
void TFrame_all::changePin(QWidget& window, int typeAnswer) {
    TIrPort* port = portOf(window);
    if (!port)
        return;
    const bool klv = m_main.dataModule().Geraet->AktGeraeteTyp->DeviceType() == G::dtKLV;
    const std::string current = klv ? port->lesePasswort() : port->lesePasswortVortan();
    const QString prompt = klv ? QStringLiteral("0000 - 9999 (") + tr("----") + QStringLiteral("=PIN OFF)")
                               : QStringLiteral("0000 - 9999");
    const std::optional<QString> pin =
        m_main.ui().askText(this, tr("PIN Code ändern"), prompt, QString::fromLatin1(current));
    // A cancelled input ends without touching the device.
    if (!pin)
        return;
    // What is wrong is said: a PIN has four digits, leading zeros included.
    const QString invalidPin = tr("PIN ungültig! Muss im Bereich 0000 - 9999 liegen.") + QLatin1Char('\n') +
                               tr("Die PIN hat genau vier Ziffern, z. B. 0012 statt 12.");
    switch (DeviceMenu::classifyPin(*pin)) {
    case DeviceMenu::PinAnswer::Valid: {
        const std::string digits = pin->toStdString();
        // "PIN gesetzt" only when the device took it.
        const bool written =
            klv ? port->setzePasswort(digits) &&
                      port->SchreibeByteInEPROM(DeviceMenu::kPinActiveBank, DeviceMenu::kPinActiveAddress, 1)
                : port->setzePasswortVortan(digits);
        m_main.ui().showMessage(written ? tr("PIN gesetzt") : tr("IR-Kommunikationsfehler!"));
        return;
    }
    case DeviceMenu::PinAnswer::Off:
        // Switching off is allowed only on a KLV whose type answer does not require a PIN; every
        // other case gets the invalid-PIN text.
        if (!klv || DeviceMenu::pinRequired(typeAnswer)) {
            m_main.ui().showMessage(invalidPin);
            return;
        }
        // The stored PIN stays; only its use is switched off.
        if (!port->SchreibeByteInEPROM(DeviceMenu::kPinActiveBank, DeviceMenu::kPinActiveAddress, 0))
            m_main.ui().showMessage(tr("IR-Kommunikationsfehler!"));
        return;
    case DeviceMenu::PinAnswer::Invalid:
        m_main.ui().showMessage(invalidPin);
        return;
    }
}

// Uses the same busy flag and window lifetime as withCheckedDevice. It always uses the Tollex
// registry entry and its own type query. Answers 1 and 2 open the dialog, 0 means not a Tollex,
// and any other value is unsuitable.
void TFrame_all::programmierteMessungen1Click() {
    TfrmDatenModul& dm = m_main.dataModule();
    const ReadoutEntry* entry = m_main.readouts().find(G::dtTOLLEX);
    if (!entry || m_deviceActionRunning)
        return;
    m_deviceActionRunning = true;
    const auto idle = qScopeGuard([this] { m_deviceActionRunning = false; });
    std::unique_ptr<QWidget> window(entry->create(dm, nullptr));
    if (!window)
        return;
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    const auto closeWindow = qScopeGuard([&window] { window->close(); });
    TIrPort* port = portOf(*window);
    if (!port)
        return;
    int answer = 0;
    try {
        answer = port->Tollex_Typ(true);
    } catch (const std::exception&) {
        m_main.ui().showMessage(tr("IR-Kommunikationsfehler!"));
        return;
    }
    if (answer == 1 || answer == 2)
        openDialog(QStringLiteral("Tfrm_Tollex_ProgrammierteMessungen"), window.get(), answer);
    else if (answer == 0)
        GeraetIstKein();
    else
        m_main.ui().showMessage(tr("Ungeeignetes Gerät. "));
}

void TFrame_all::erstelleMen1Click() {
    withCheckedDevice([this](QWidget& window, int answer) {
        // An empty dialog name for this type answer opens nothing.
        const QString dialog = DeviceMenu::tollexMenuDialog(answer);
        if (!dialog.isEmpty())
            openDialog(dialog, &window, answer);
    });
}

void TFrame_all::Alarmschwellen_SorikClick() {
    withCheckedDevice([this](QWidget& window, int answer) {
        openDialog(QStringLiteral("Tfrm_Sorik_Alarmschwellen"), &window, answer);
    });
}

// Unknown names do nothing. A known switch writes its value at its address in the service bank,
// then restarts the device.
void TFrame_all::serviceSwitchClick(const QString& name) {
    for (const DeviceMenu::ServiceSwitch& s : DeviceMenu::systemTestSwitches()) {
        if (name != QLatin1String(s.name))
            continue;
        // s is captured by reference, which holds because withCheckedDevice runs the action before
        // it returns.
        withCheckedDevice([&](QWidget& window) {
            TIrPort* port = portOf(window);
            if (!port)
                return;
            if (!port->SchreibeByteInEPROM(DeviceMenu::kServiceBank, s.address, s.value)) {
                m_main.ui().showMessage(tr(s.failure));
                return;
            }
            // The device takes the switch on its restart; the restart's answer does not matter.
            try {
                port->R593_SoftReset();
            } catch (const std::exception&) {
            }
        });
        return;
    }
}

void TFrame_all::FaktorfrBetriebsgasmanuellsetzen1Click() {
    withCheckedDevice([this](QWidget& window) {
        TIrPort* port = portOf(window);
        if (!port)
            return;
        // The factor is written as the real value 1.0, then the device restarts as for the service
        // switches.
        if (!port->SchreibeRealInEPROM(DeviceMenu::kServiceBank, DeviceMenu::kOperatingGasFactorAddress,
                                       1.0)) {
            m_main.ui().showMessage(tr("Fehler beim Setzen des Faktors!"));
            return;
        }
        try {
            port->R593_SoftReset();
        } catch (const std::exception&) {
        }
    });
}

void TFrame_all::N45KPrfgasKonfigurationinVortanschreiben1Click() {
    // The family is checked before any question or device check.
    if (m_main.dataModule().Geraet->AktGeraeteTyp->DeviceType() != G::dtVORTAN)
        return;
    // The table goes only into a device that says it is a Vortan.
    withCheckedDevice([this](QWidget& window) {
        const QString question =
            tr("Die Valmor GmbH hat die Prüfgas Konzentrationen des 4-Komponenten und \r\n"
                           "des 5-Komponenten Prüfgases vereinheitlicht.\r\n"
                           "Die vereinheitlichten Konzentrationen lauten:\r\n"
                           "CH4 2,2Vol%\r\n"
                           "CO 150 ppm\r\n"
                           "CO2 2,5 Vol%\r\n"
                           "O2 15 Vol%\r\n"
                           "H2S 25 ppm\r\n"
                           "Diese Konzentrationen müssen im Vortan hinterlegt sein, \r\n"
                           "damit ein Test mit dem Gerät als bestanden gewertet wird. \r\n"
                           "Klicken Sie auf „OK“ um die Testgaskonzentration in das Gerät zu schreiben. \r\n"
                           "Dieser Vorgang dauert einige Minuten.");
        if (!m_main.ui().askYesNo(question))
            return;
        // The progress dialog is created once and kept for later runs. Without a cancel button the
        // write cannot be stopped. With autoClose and autoReset off, reaching the maximum neither
        // hides nor resets it, and a minimum duration of 0 shows it at once.
        if (!JvProgressDialog1) {
            JvProgressDialog1 = new QProgressDialog(this, Qt::WindowStaysOnTopHint);
            JvProgressDialog1->setCancelButton(nullptr);
            JvProgressDialog1->setAutoClose(false);
            JvProgressDialog1->setAutoReset(false);
            JvProgressDialog1->setMinimumDuration(0);
        }
        JvProgressDialog1->setWindowTitle(tr("Datenübertragung"));
        JvProgressDialog1->setRange(0, 100);
        JvProgressDialog1->setValue(0);
        JvProgressDialog1->show();
        bool written = false;
        // An exception from the port counts as a failed write and gets the retry message.
        try {
            written = writeTestGases(window);
        } catch (const std::exception&) {
            written = false;
        }
        // Hidden, not deleted, so the next run reuses it.
        JvProgressDialog1->hide();
        m_main.ui().showMessage(written
                                    ? tr("Konzentrationen erfolgreich im Gerät hinterlegt.")
                                    : tr("Fehler beim übertragen der Daten!!! Bitte den Vorgang "
                                         "wiederholen."));
    });
}

// Only a TReadoutWindow has the port and host that data mode needs; any other window fails at
// once.
bool TFrame_all::writeTestGases(QWidget& window) {
    auto* readout = qobject_cast<TReadoutWindow*>(&window);
    if (!readout)
        return false;
    TIrPort* port = &readout->IrPort1;
    // Data mode at the device's fastest speed; it ends (and the speed returns to 9600) however the run ends.
    DataModeScope dataMode(*port);
    constexpr int kDataModeSettleMs = 50;
    dataMode.enter(&readout->Host, kDataModeSettleMs);
    JvProgressDialog1->setValue(0);
    const std::vector<DeviceMenu::TestGasValue> values = DeviceMenu::testGasTable();
    // A block is three values per test-gas sensor. The progress updates after each full block,
    // skipping a 0 from testGasProgressAfter. For example, with 15 values per block, i = 14 and i
    // = 29 end blocks 0 and 1.
    constexpr std::size_t kPerBlock = DeviceMenu::kTestGasSensors * 3;
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!port->SchreibeRealInEPROM(DeviceMenu::kTestGasBank, values[i].address, values[i].value))
            return false;
        if ((i + 1) % kPerBlock == 0)
            if (const int progress = DeviceMenu::testGasProgressAfter(static_cast<int>(i / kPerBlock)))
                JvProgressDialog1->setValue(progress);
    }
    // On success data mode is left explicitly before the bar shows 100.
    dataMode.leave();
    JvProgressDialog1->setValue(100);
    return true;
}
