#include "FamilyReadouts.h"

#include "ReadoutRegistry.h"
#include "TReadoutWindow.h"
#include "Tfrm_Mirva_Auslesen.h"
#include "Tfrm_Sorik_Auslesen.h"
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
    registry.add(TVkxDeviceType_general::dtMIRVA_ETHAN_TEST,
                 ReadoutEntry{[ui](TfrmDatenModul& dm, QWidget* parent) -> QWidget* {
                                  return createMirvaReadoutWindow(dm, parent, ui);
                              },
                              [](QWidget& window) { static_cast<TReadoutWindow&>(window).readButtonClick(); },
                              [](QWidget& window) { return static_cast<Tfrm_Mirva_Auslesen&>(window).checkDevice(); }});
}
