#include "DeviceMenuDialogs.h"

#include "ReadoutRegistry.h"
#include "ReadoutUi.h"
#include "Tfrm_QV4_Menu.h"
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
    registry.addDialog(QStringLiteral("Tfrm_QV4_Menu"), [ui](DeviceDialogCall& call) {
        Tfrm_QV4_Menu dialog(call.parent, ui);
        (ui ? *ui : ReadoutUi::standard()).execDialog(dialog);
    });

    // Head data and settings of the other families.
}
