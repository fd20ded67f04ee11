#include "DeviceMenuDialogs.h"

#include "ReadoutRegistry.h"
#include "ReadoutUi.h"
#include "TReadoutWindow.h"
#include "TfrmDatenModul.h"
#include "Tfrm_Kopfdaten.h"
#include "Tfrm_Settings.h"

// Each dialog is shown modally with the call's data module and parent; dialogs that work on the device use
// call.readoutWindow's port (a TReadoutWindow, opened and checked by the frame) and call.typeAnswer.
void registerDeviceMenuDialogs(ReadoutRegistry& registry, ReadoutUi* ui) {
    // Read-out settings of the current family ("Einstellungen").
    registry.addDialog(QStringLiteral("Tfrm_Settings"), [ui](DeviceDialogCall& call) {
        Tfrm_Settings dialog(call.dm, call.parent, ui);
        (ui ? *ui : ReadoutUi::standard()).execDialog(dialog);
    });

    // Settings windows of the Tollex.

    // Set-up windows of the Vortan.

    // Data loggers.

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
