#include "DeviceMenuDialogs.h"

#include "ReadoutRegistry.h"
#include "ReadoutUi.h"
#include "TReadoutWindow.h"
#include "TfrmDatenModul.h"
#include "TfrmTestgase.h"
#include "TfrmVortanInfo.h"
#include "Tfrm_Kopfdaten.h"
#include "Tfrm_QV4_Menu.h"
#include "Tfrm_Settings.h"
#include "Tfrm_Tollex_Kopfdaten.h"
#include "Tfrm_Tollex_Menu2.h"
#include "Tfrm_Tollex_Menue.h"
#include "Tfrm_Tollex_ProgrammierteMessungen.h"
#include "Tfrm_Vortan_Geraetesetup.h"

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
