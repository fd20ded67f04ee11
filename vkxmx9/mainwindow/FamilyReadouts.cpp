#include "FamilyReadouts.h"

#include "ReadoutRegistry.h"
#include "TReadoutWindow.h"
#include "TfrmKLV_ZimbaAuslesen.h"
#include "Tfrm_Mirva_Auslesen.h"
#include "Tfrm_Sorik_Auslesen.h"
#include "Tfrm_Vortan_Auslesen.h"
#include "Tfrm_Tollex_Auslesen.h"
#include "TfrmQuendaAuslesen.h"

void registerFamilyReadouts(ReadoutRegistry& registry, ReadoutUi* ui) {
    registry.add(TVkxDeviceType_general::dtSORIK,
                 ReadoutEntry{[ui](TfrmDatenModul& dm, QWidget* parent) -> QWidget* {
                                  return createSorikReadoutWindow(dm, parent, ui);
                              },
                              [](QWidget& window) { static_cast<TReadoutWindow&>(window).readButtonClick(); },
                              // A Sorik answers to the type query with "20".
                              [](QWidget& window) {
                                  return static_cast<Tfrm_Sorik_Auslesen&>(window).Check_Quenda("20");
                              }});
    // The R593-platform families share one window; the pressure loggers open their converters themselves.
    const auto r593 = [&](TVkxDeviceType_general family, R593Kind kind) {
        ReadoutEntry entry{[ui, kind](TfrmDatenModul& dm, QWidget* parent) -> QWidget* {
                               return createVortanReadoutWindow(dm, kind, parent, ui);
                           },
                           [](QWidget& window) { static_cast<TReadoutWindow&>(window).readButtonClick(); },
                           {}};
        if (kind != R593Kind::QV4)
            entry.deviceAccepted = [kind](QWidget& window) {
                TIrPort& port = static_cast<TReadoutWindow&>(window).IrPort1;
                return kind == R593Kind::Vortan ? port.Vortan_Typ(true) : port.Pelkin_Typ(true);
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
                              [](QWidget& window) { static_cast<TReadoutWindow&>(window).readButtonClick(); },
                              [](QWidget& window) { return static_cast<Tfrm_Tollex_Auslesen&>(window).checkDevice(); }});
    registry.add(TVkxDeviceType_general::dtQUENDA,
                 ReadoutEntry{[ui](TfrmDatenModul& dm, QWidget* parent) -> QWidget* {
                                  return createQuendaReadoutWindow(dm, parent, ui);
                              },
                              [](QWidget& window) { static_cast<TReadoutWindow&>(window).readButtonClick(); },
                              [](QWidget& window) { return static_cast<TfrmQuendaAuslesen&>(window).checkDevice(); }});
    // KLV and Zimba share one window; it asks the device type itself.
    const auto klvZimba = [&](TVkxDeviceType_general type, KlvZimbaFamily family) {
        registry.add(type, ReadoutEntry{[ui, family](TfrmDatenModul& dm, QWidget* parent) -> QWidget* {
                                            return createKlvZimbaReadoutWindow(dm, family, parent, ui);
                                        },
                                        [](QWidget& window) { static_cast<TReadoutWindow&>(window).readButtonClick(); },
                                        [](QWidget& window) {
                                            return static_cast<TfrmKLV_ZimbaAuslesen&>(window).checkDevice();
                                        }});
    };
    klvZimba(TVkxDeviceType_general::dtKLV, KlvZimbaFamily::KLV);
    klvZimba(TVkxDeviceType_general::dtZIMBA_handy, KlvZimbaFamily::Zimba);
    registry.add(TVkxDeviceType_general::dtMIRVA_ETHAN_TEST,
                 ReadoutEntry{[ui](TfrmDatenModul& dm, QWidget* parent) -> QWidget* {
                                  return createMirvaReadoutWindow(dm, parent, ui);
                              },
                              [](QWidget& window) { static_cast<TReadoutWindow&>(window).readButtonClick(); },
                              [](QWidget& window) { return static_cast<Tfrm_Mirva_Auslesen&>(window).checkDevice(); }});
}
