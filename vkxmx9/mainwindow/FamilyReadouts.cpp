/*
 * Fills a ReadoutRegistry with the read-out windows of each device family. File readers are keyed
 * by InstrumentWindow: each pairs a factory that opens its window with Origin::Files with
 * functions that pass an instrument file (TKAVTFile) or a memory-stick file (VkxFile) to that
 * window. Live entries are keyed by TVkxDeviceType_general: each pairs a factory with startRead
 * and, for most families, a device check that queries the window's IrPort1 and answers with an
 * int. Every factory captures the ui pointer, and the device-menu dialogs are registered into the
 * same registry at the end.
 */
#include "FamilyReadouts.h"

#include "DeviceMenuDialogs.h"

#include "ReadoutRegistry.h"
#include "SorikReadout.h"
#include "TReadoutWindow.h"
#include "TfrmKLV_ZimbaAuslesen.h"
#include "TfrmQuendaAuslesen.h"
#include "Tfrm_Mirva_Auslesen.h"
#include "Tfrm_Sorik_Auslesen.h"
#include "Tfrm_Tollex_Auslesen.h"
#include "Tfrm_Vortan_Auslesen.h"

#include <memory>

namespace {

// These casts rely on every window handed to them being a TReadoutWindow.
TIrPort& portOf(QWidget& window) {
    return static_cast<TReadoutWindow&>(window).IrPort1;
}

void startRead(QWidget& window) {
    static_cast<TReadoutWindow&>(window).readButtonClick();
}

// The file structures hold QString, while the window read calls here take std::string; characters
// outside Latin-1 are not kept by this conversion.
std::string latin1(const QString& s) {
    return s.toLatin1().toStdString();
}

// The windows that read instrument files and memory-stick files, created without their port.
void registerFileReadouts(ReadoutRegistry& registry, ReadoutUi* ui) {
    using Origin = TReadoutWindow::Origin;
    // Builds the file reader for the two R593 windows. Both use one window class, with the kind
    // chosen per entry, and only the KLV kind gets a memory-stick reader.
    const auto r593 = [&](InstrumentWindow window, R593Kind kind) {
        FileReadoutEntry entry{
            [ui, kind](TfrmDatenModul& dm, QWidget* parent) -> QWidget* {
                auto* w =
                    new Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen(dm, kind, parent, ui, {}, Origin::Files);
                // Each factory also stores the new window in the global pointer of its class,
                // besides returning it.
                frm_Vortan_Pelkin_QV4_QP7100NL_Auslesen = w;
                return w;
            },
            [](QWidget& window, const TKAVTFile& f, const KavtDispatch&) {
                static_cast<Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen&>(window).readInstrumentFile(
                    f.KAVT_EPROM, f.KAVT_RAM, latin1(f.KAVT_SWVersion));
            },
            {}};
        // The Pelkin entry keeps its stick reader empty, so no memory-stick file is handed to that
        // window.
        if (kind == R593Kind::KLV)
            entry.readStickFile = [](QWidget& window, const VkxFile& f) {
                auto& w = static_cast<Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen&>(window);
                // The revision number becomes decimal text, e.g. revision 3 gives "3".
                w.DateiRev = std::to_string(f.revision);
                w.DateiSerNr = f.serialNo;
                w.DateiSWVers = f.softwareVersion;
                w.DateiHeaderStr = f.header;
                w.DateiDatenStr = f.data;
                w.DateiErgStr = f.results;
                w.PostCode = f.barcode;
                w.Pruefer = f.tester;
                w.DatenAusDatei_USB = true;
                // Button1Click comes last, so that it runs with every copied field and the flag
                // already set.
                w.Button1Click();
            };
        registry.addFileReader(window, std::move(entry));
    };
    r593(InstrumentWindow::R593Klv, R593Kind::KLV);
    r593(InstrumentWindow::R593Pelkin, R593Kind::Pelkin);
    // KLV files: the window gets the device type the file's serial number and version name.
    registry.addFileReader(InstrumentWindow::KlvZimba,
                           {[ui](TfrmDatenModul& dm, QWidget* parent) -> QWidget* {
                                return frmKLV_ZimbaAuslesen = new TfrmKLV_ZimbaAuslesen(
                                           dm, KlvZimbaFamily::KLV, parent, ui, Origin::Files);
                            },
                            [](QWidget& window, const TKAVTFile& f, const KavtDispatch&) {
                                // Serial number and version are converted once and used both to
                                // find the type and for the read call.
                                const std::string serial = latin1(f.KAVT_Seriennummer);
                                const std::string version = latin1(f.KAVT_SWVersion);
                                TIrPort::TVkx_DeviceType type;
                                // ErmittleGeraeteTyp fills type from the serial number and version
                                // strings.
                                TIrPort::ErmittleGeraeteTyp(serial, version, type);
                                static_cast<TfrmKLV_ZimbaAuslesen&>(window).readInstrumentFile(
                                    type, f.KAVT_EPROM, f.KAVT_RAM, serial, version);
                            },
                            {}});
    registry.addFileReader(InstrumentWindow::Quenda,
                           {[ui](TfrmDatenModul& dm, QWidget* parent) -> QWidget* {
                                return frmQuendaAuslesen =
                                           new TfrmQuendaAuslesen(dm, parent, ui, Origin::Files);
                            },
                            [](QWidget& window, const TKAVTFile& f, const KavtDispatch&) {
                                static_cast<TfrmQuendaAuslesen&>(window).readInstrumentFile(
                                    f.KAVT_EPROM, f.KAVT_RAM, latin1(f.KAVT_SWVersion));
                            },
                            {}});
    registry.addFileReader(InstrumentWindow::Mirva,
                           {[ui](TfrmDatenModul& dm, QWidget* parent) -> QWidget* {
                                return frm_Mirva_Auslesen =
                                           new Tfrm_Mirva_Auslesen(dm, parent, ui, Origin::Files);
                            },
                            [](QWidget& window, const TKAVTFile& f, const KavtDispatch&) {
                                static_cast<Tfrm_Mirva_Auslesen&>(window).readInstrumentFile(
                                    f.KAVT_EPROM, f.KAVT_RAM, latin1(f.KAVT_SWVersion));
                            },
                            {}});
    registry.addFileReader(
        InstrumentWindow::Tollex,
        {[ui](TfrmDatenModul& dm, QWidget* parent) -> QWidget* {
             return frm_Tollex_Auslesen = new Tfrm_Tollex_Auslesen(dm, parent, ui, Origin::Files);
         },
         [](QWidget& window, const TKAVTFile& f, const KavtDispatch& d) {
             // This is the only reader that uses the KavtDispatch, taking its tollexType; the
             // other readers ignore it.
             static_cast<Tfrm_Tollex_Auslesen&>(window).readInstrumentFile(
                 d.tollexType, f.KAVT_EPROM, f.KAVT_RAM, latin1(f.KAVT_SWVersion));
         },
         [](QWidget& window, const VkxFile& f) {
             // The designated initializers map the stick file's fields to the window's names (data
             // to samples, tester to inspector), and they must follow the declaration order of
             // that struct.
             static_cast<Tfrm_Tollex_Auslesen&>(window).readUsbFile({.revision = f.revision,
                                                                     .softwareVersion = f.softwareVersion,
                                                                     .serialNo = f.serialNo,
                                                                     .header = f.header,
                                                                     .samples = f.data,
                                                                     .results = f.results,
                                                                     .barcode = f.barcode,
                                                                     .inspector = f.tester,
                                                                     .menuName = f.menuName});
         }});
}

} // namespace

void registerFamilyReadouts(ReadoutRegistry& registry, ReadoutUi* ui) {
    // The file readers, keyed by InstrumentWindow, are registered first; the live entries below
    // are keyed by device family.
    registerFileReadouts(registry, ui);
    // The type queries of the device check ask the port directly: a failed exchange raises, so the frame
    // tells a transfer error apart from a device of another family.
    registry.add(TVkxDeviceType_general::dtSORIK,
                 ReadoutEntry{[ui](TfrmDatenModul& dm, QWidget* parent) -> QWidget* {
                                  return createSorikReadoutWindow(dm, parent, ui);
                              },
                              startRead,
                              {},
                              // A Sorik answers to the type query with "20", and so does a QV2a logger:
                              // the serial number tells them apart.
                              [](QWidget& window) { return isSorikDevice(portOf(window)) ? 1 : 0; }});
    // The R593-platform families share one window; the pressure loggers open their converters themselves.
    const auto r593 = [&](TVkxDeviceType_general family, R593Kind kind) {
        // The device check, the fourth slot, starts empty and is filled below for every kind but
        // QV4, so the pressure loggers (dtDRUCKLOGGER) are registered without one.
        ReadoutEntry entry{[ui, kind](TfrmDatenModul& dm, QWidget* parent) -> QWidget* {
                               return createVortanReadoutWindow(dm, kind, parent, ui);
                           },
                           startRead,
                           {},
                           {}};
        if (kind != R593Kind::QV4)
            entry.deviceType = [kind](QWidget& window) {
                TIrPort& port = portOf(window);
                // Only Vortan and Pelkin reach this lambda; the port's true or false answer
                // becomes 1 or 0.
                return (kind == R593Kind::Vortan ? port.Vortan_Typ(true) : port.Pelkin_Typ(true)) ? 1 : 0;
            };
        registry.add(family, std::move(entry));
    };
    r593(TVkxDeviceType_general::dtVORTAN, R593Kind::Vortan);
    r593(TVkxDeviceType_general::dtPELKIN, R593Kind::Pelkin);
    r593(TVkxDeviceType_general::dtDRUCKLOGGER, R593Kind::QV4);
    // The Tollex, Quenda and Mirva checks cast the port's type answer straight to int and return
    // it unchanged.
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
    // KLV and Zimba share one window; the device check answers with the sub type.
    const auto klvZimba = [&](KlvZimbaFamily family) {
        return ReadoutEntry{[ui, family](TfrmDatenModul& dm, QWidget* parent) -> QWidget* {
                                return createKlvZimbaReadoutWindow(dm, family, parent, ui);
                            },
                            startRead,
                            {},
                            [family](QWidget& window) {
                                TIrPort& port = portOf(window);
                                const TIrPort::TVkx_DeviceType t = family == KlvZimbaFamily::KLV
                                                                       ? port.KLV_Typ2(true)
                                                                       : port.ZimbaHandy_Typ2(true);
                                // Example: MainType 2 and Sub_Type 61 give 61; a zero in either
                                // field gives 0.
                                return t.MainType != 0 && t.Sub_Type != 0 ? int(t.Sub_Type) : 0;
                            }};
    };
    // The KLV entry is kept as a value so that its extra fields can be set before it is
    // registered; Zimba's entry is registered exactly as built.
    ReadoutEntry klv = klvZimba(KlvZimbaFamily::KLV);
    // The pressure testers of sub type 61 keep their measurements in the R593 layout: that window reads them
    // on the KLV's port, which is opened for it.
    klv.readElsewhere = [](int subType) { return subType == 61; };
    // The unique_ptr deletes the window if portOf or set_Initialisieren throws; the caller gets
    // the window only after its port has been set up.
    klv.createElsewhere = [ui](TfrmDatenModul& dm, QWidget* parent) -> QWidget* {
        std::unique_ptr<QWidget> window(createVortanReadoutWindow(dm, R593Kind::KLV, parent, ui));
        portOf(*window).set_Initialisieren(true);
        return window.release();
    };
    registry.add(TVkxDeviceType_general::dtKLV, std::move(klv));
    registry.add(TVkxDeviceType_general::dtZIMBA_handy, klvZimba(KlvZimbaFamily::Zimba));
    registry.add(TVkxDeviceType_general::dtMIRVA_ETHAN_TEST,
                 ReadoutEntry{[ui](TfrmDatenModul& dm, QWidget* parent) -> QWidget* {
                                  return createMirvaReadoutWindow(dm, parent, ui);
                              },
                              startRead,
                              {},
                              [](QWidget& window) { return int(portOf(window).Mirva_Typ(true)); }});

    // The dialogs go into the same registry after all the read-out entries, with the same ui.
    registerDeviceMenuDialogs(registry, ui);
}
