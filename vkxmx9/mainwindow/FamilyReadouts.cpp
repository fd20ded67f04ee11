#include "FamilyReadouts.h"

#include "DeviceMenuDialogs.h"

#include "ReadoutRegistry.h"
#include "TReadoutWindow.h"
#include "TfrmQuendaAuslesen.h"
#include "Tfrm_Mirva_Auslesen.h"
#include "Tfrm_Sorik_Auslesen.h"
#include "Tfrm_Tollex_Auslesen.h"
#include "Tfrm_Vortan_Auslesen.h"

namespace {

TIrPort& portOf(QWidget& window) {
    return static_cast<TReadoutWindow&>(window).IrPort1;
}

void startRead(QWidget& window) {
    static_cast<TReadoutWindow&>(window).readButtonClick();
}

} // namespace

void registerFamilyReadouts(ReadoutRegistry& registry, ReadoutUi* ui) {
    // The type queries of the device check ask the port directly: a failed exchange raises, so the frame
    // tells a transfer error apart from a device of another family.
    registry.add(TVkxDeviceType_general::dtSORIK,
                 ReadoutEntry{[ui](TfrmDatenModul& dm, QWidget* parent) -> QWidget* {
                                  return createSorikReadoutWindow(dm, parent, ui);
                              },
                              startRead,
                              {},
                              // A Sorik answers to the type query with "20".
                              [](QWidget& window) { return portOf(window).QV_CheckeGeraet("20") ? 1 : 0; }});
    // The R593-platform families share one window; the pressure loggers open their converters themselves.
    const auto r593 = [&](TVkxDeviceType_general family, R593Kind kind) {
        ReadoutEntry entry{[ui, kind](TfrmDatenModul& dm, QWidget* parent) -> QWidget* {
                               return createVortanReadoutWindow(dm, kind, parent, ui);
                           },
                           startRead,
                           {},
                           {}};
        if (kind != R593Kind::QV4)
            entry.deviceType = [kind](QWidget& window) {
                TIrPort& port = portOf(window);
                return (kind == R593Kind::Vortan ? port.Vortan_Typ(true) : port.Pelkin_Typ(true)) ? 1 : 0;
            };
        registry.add(family, std::move(entry));
    };
    r593(TVkxDeviceType_general::dtVORTAN, R593Kind::Vortan);
    r593(TVkxDeviceType_general::dtPELKIN, R593Kind::Pelkin);
    r593(TVkxDeviceType_general::dtDRUCKLOGGER, R593Kind::QV4);
    registry.add(TVkxDeviceType_general::dtTOLLEX,
                 ReadoutEntry{[ui](TfrmDatenModul& dm, QWidget* parent) -> QWidget* {
                                  return createTollexReadoutWindow(dm, parent, ui);
                              },
                              startRead,
                              {},
                              [](QWidget& window) { return int(portOf(window).Tollex_Typ(true)); }});
    registry.add(TVkxDeviceType_general::dtQUENDA,
                 ReadoutEntry{[ui](TfrmDatenModul& dm, QWidget* parent) -> QWidget* {
                                  return createQuendaReadoutWindow(dm, parent, ui);
                              },
                              startRead,
                              {},
                              [](QWidget& window) { return int(portOf(window).Quenda_Typ(true)); }});
    registry.add(TVkxDeviceType_general::dtMIRVA_ETHAN_TEST,
                 ReadoutEntry{[ui](TfrmDatenModul& dm, QWidget* parent) -> QWidget* {
                                  return createMirvaReadoutWindow(dm, parent, ui);
                              },
                              startRead,
                              {},
                              [](QWidget& window) { return int(portOf(window).Mirva_Typ(true)); }});

    registerDeviceMenuDialogs(registry, ui);
}
