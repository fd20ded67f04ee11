#include "FamilyReadouts.h"

#include "ReadoutRegistry.h"
#include "TReadoutWindow.h"
#include "Tfrm_Sorik_Auslesen.h"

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
}
