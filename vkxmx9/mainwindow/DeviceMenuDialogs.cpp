#include "DeviceMenuDialogs.h"

#include "ReadoutRegistry.h"
#include "ReadoutUi.h"
#include "TFrm_QV2_Messungen.h"
#include "TFrm_Sorik_Sensorabgleich.h"
#include "TReadoutWindow.h"
#include "TfrmDatenModul.h"
#include "TfrmKLVMenu.h"
#include "TfrmQuendaKopfdaten.h"
#include "TfrmTestgase.h"
#include "TfrmVortanInfo.h"
#include "Tfrm_Kopfdaten.h"
#include "Tfrm_QV2_programmieren.h"
#include "Tfrm_QV3_Auslesen.h"
#include "Tfrm_QV3_Programmieren.h"
#include "Tfrm_QV4_Menu.h"
#include "Tfrm_QV4_ProgrammierteMessungen.h"
#include "Tfrm_Settings.h"
#include "Tfrm_Sorik_Alarmschwellen.h"
#include "Tfrm_Tollex_Kopfdaten.h"
#include "Tfrm_Tollex_Menu2.h"
#include "Tfrm_Tollex_Menue.h"
#include "Tfrm_Tollex_ProgrammierteMessungen.h"
#include "Tfrm_Vortan_Geraetesetup.h"

#include "ReadoutSettings.h"
#include "irport.h"

#include <IniFile.h>

#include <QScopeGuard>

#include <memory>

// Each dialog is shown modally with the call's data module and parent; dialogs that work on the device use
// call.readoutWindow's port (a TReadoutWindow, opened and checked by the frame) and call.typeAnswer.
void registerDeviceMenuDialogs(ReadoutRegistry& registry, ReadoutUi* ui) {
    // Read-out settings of the current family ("Einstellungen").
    registry.addDialog(QStringLiteral("Tfrm_Settings"), [ui](DeviceDialogCall& call) {
        Tfrm_Settings dialog(call.dm, call.parent, ui);
        (ui ? *ui : ReadoutUi::standard()).execDialog(dialog);
    });

    // Settings windows of the Tollex, on the port of the checked device's read-out window.
    using TollexOpen = void (*)(TIrPort&, TransportHost&, ReadoutUi&, QWidget*);
    const auto tollex = [&registry, ui](const char* className, TollexOpen open) {
        registry.addDialog(QString::fromLatin1(className), [ui, open](DeviceDialogCall& call) {
            auto* window = qobject_cast<TReadoutWindow*>(call.readoutWindow);
            if (!window)
                return;
            ReadoutUi& modal = ui ? *ui : ReadoutUi::standard();
            ReadoutTransportHost host(modal);
            open(window->IrPort1, host, modal, call.parent);
        });
    };
    tollex("Tfrm_Tollex_Menue", &showTollexMenue);
    tollex("Tfrm_Tollex_Menu2", &showTollexMenu2);
    tollex("Tfrm_Tollex_Kopfdaten", &showTollexKopfdaten);
    tollex("Tfrm_Tollex_ProgrammierteMessungen", &showTollexProgrammierteMessungen);

    // Set-up windows of the Vortan. Each opens its own port (the set-up) or the family's read-out port (the
    // information text); the test-gas editor works on the database only.
    registry.addDialog(QStringLiteral("Tfrm_Vortan_Geraetesetup"), [ui](DeviceDialogCall& call) {
        Tfrm_Vortan_Geraetesetup dialog(call.dm, call.parent, ui);
        (ui ? *ui : ReadoutUi::standard()).execDialog(dialog);
    });
    registry.addDialog(QStringLiteral("TfrmTestgase"), [ui](DeviceDialogCall& call) {
        TfrmTestgase dialog(call.dm, call.parent, ui);
        (ui ? *ui : ReadoutUi::standard()).execDialog(dialog);
    });
    registry.addDialog(QStringLiteral("TfrmVortanInfo"), [ui](DeviceDialogCall& call) {
        TfrmVortanInfo dialog(call.dm, call.parent, ui);
        (ui ? *ui : ReadoutUi::standard()).execDialog(dialog);
    });

    // Data loggers.
    registry.addDialog(QStringLiteral("Tfrm_QV4_Menu"), [ui](DeviceDialogCall& call) {
        Tfrm_QV4_Menu dialog(call.parent, ui);
        (ui ? *ui : ReadoutUi::standard()).execDialog(dialog);
    });
    // The QV2a/QV3 read-out stays open beside the frame (a window of its own, freed when closed) and starts
    // reading the loggers of the chosen kind at once.
    registry.addDialog(QStringLiteral("Tfrm_QV3_Auslesen"), [ui](DeviceDialogCall& call) {
        QWidget* owner = call.parent ? call.parent->window() : nullptr;
        openQvLoggerReadout(call.dm, call.loggerKind, owner, ui);
        // The read may already have closed the window (no logger found).
        call.openedWindow = frm_QV3_Auslesen.data();
    });
    registry.addDialog(QStringLiteral("Tfrm_QV3_Programmieren"),
                       [ui](DeviceDialogCall& call) { openQvLoggerProgramming(call.dm, call.parent, ui); });
    registry.addDialog(QStringLiteral("Tfrm_QV4_ProgrammierteMessungen"),
                       [ui](DeviceDialogCall& call) { openQv4Programming(call.parent, ui); });

    // QV2 loggers: read-out ("Auslesen QV2") and programming ("Programmiere QV2"), each on its own echo port.
    registry.addDialog(QStringLiteral("TFrm_QV2_Messungen"), [ui](DeviceDialogCall& call) {
        call.openedWindow = showQv2Readout(call.dm, call.parent, ui);
    });
    registry.addDialog(QStringLiteral("Tfrm_QV2_programmieren"),
                       [ui](DeviceDialogCall& call) { openQv2Programming(call.dm, call.parent, ui); });

    // Settings windows of the KLV, the Quenda and the Sorik, on the checked device's port.
    const auto onPort = [ui](auto show) {
        return [ui, show](DeviceDialogCall& call) {
            auto* window = qobject_cast<TReadoutWindow*>(call.readoutWindow);
            if (!window)
                return;
            show(call, *window, ui ? *ui : ReadoutUi::standard());
        };
    };
    // The KLV menu is opened without a device check: it creates the KLV read-out window for its port and
    // closes it again at the end.
    registry.addDialog(QStringLiteral("TfrmKLVMenu"), [ui, &registry](DeviceDialogCall& call) {
        ReadoutUi& modal = ui ? *ui : ReadoutUi::standard();
        std::unique_ptr<QWidget> owned;
        auto* window = qobject_cast<TReadoutWindow*>(call.readoutWindow);
        if (!window) {
            const ReadoutEntry* entry = registry.find(TVkxDeviceType_general::dtKLV);
            if (!entry)
                return;
            owned.reset(entry->create(call.dm, nullptr));
            window = qobject_cast<TReadoutWindow*>(owned.get());
            if (!window)
                return;
            owned->setAttribute(Qt::WA_DeleteOnClose, false);
        }
        const auto closeWindow = qScopeGuard([&owned] {
            if (owned)
                owned->close();
        });
        TfrmKLVMenu d(window->IrPort1, window->Host, modal, call.parent);
        modal.execDialog(d);
    });
    registry.addDialog(QStringLiteral("TfrmQuendaKopfdaten"),
                       onPort([](DeviceDialogCall& call, TReadoutWindow& w, ReadoutUi& modal) {
                           IniFile ini(call.dm.IniDateiFileName);
                           TfrmQuendaKopfdaten d(w.IrPort1, w.Host, modal, ini,
                                                 call.dm.Geraet->AktGeraeteTyp->Name_internal().toUpper(),
                                                 call.parent);
                           modal.execDialog(d);
                       }));
    registry.addDialog(QStringLiteral("Tfrm_Sorik_Alarmschwellen"),
                       onPort([](DeviceDialogCall& call, TReadoutWindow& w, ReadoutUi& modal) {
                           Tfrm_Sorik_Alarmschwellen d(w.IrPort1, w.Host, modal, call.parent);
                           modal.execDialog(d);
                       }));
    registry.addDialog(QStringLiteral("Tfrm_Sorik_Kopfdaten"),
                       onPort([](DeviceDialogCall& call, TReadoutWindow& w, ReadoutUi& modal) {
                           Tfrm_Sorik_Kopfdaten d(w.IrPort1, w.Host, modal, call.parent);
                           modal.execDialog(d);
                       }));
    // The sensor adjustment has a port of its own, set up from the family's section of SET.INI; it is
    // closed when the window ends.
    registry.addDialog(QStringLiteral("TFrm_Sorik_Sensorabgleich"), [ui](DeviceDialogCall& call) {
        ReadoutUi& modal = ui ? *ui : ReadoutUi::standard();
        ReadoutTransportHost host(modal);
        TIrPort port(host);
        const QString section = QStringLiteral("SORIK");
        applyReadoutSection(port, IniFile(call.dm.IniDateiFileName), section,
                            readoutSectionDefaults(ReadoutWindowKind::Sorik, section));
        TFrm_Sorik_Sensorabgleich d(port, host, modal, call.dm, call.sensor, call.parent);
        modal.execDialog(d);
    });

    // Head data and settings of the other families.
    // Footer text of a KLV, Quenda or Tollex through the checked device's port.
    registry.addDialog(QStringLiteral("Tfrm_Kopfdaten"), [ui](DeviceDialogCall& call) {
        auto* window = qobject_cast<TReadoutWindow*>(call.readoutWindow);
        if (!window)
            return;
        const TVkxDeviceType& typ = *call.dm.Geraet->AktGeraeteTyp;
        const FooterFamily family = typ.DeviceType() == TVkxDeviceType_general::dtKLV
                                        ? FooterFamily::KLV
                                        : FooterFamily::QuendaTollex;
        ReadoutUi& modal = ui ? *ui : ReadoutUi::standard();
        Tfrm_Kopfdaten dialog(window->IrPort1, family, typ.Name_public(), modal, call.parent);
        modal.execDialog(dialog);
    });
}
