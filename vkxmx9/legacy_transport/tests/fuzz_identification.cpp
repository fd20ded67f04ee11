// Identification of the older devices: the classifiers of serial-number and version texts, and the
// identification exchanges with whatever a device answers to them. The input's first byte picks the exchange;
// the rest is the device's answer to every request, its first 16 bytes also the serial number and version
// texts. Every path ends in a type or a transfer error.
#include "fuzz_scripted_port.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string reply(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string serNr = reply.substr(0, 8);
    const std::string version = reply.size() > 8 ? reply.substr(8, 8) : std::string();
    TIrPort::TVkx_DeviceType typ;
    TIrPort::ErmittleGeraeteTyp(serNr, version, typ);
    (void)TIrPort::ErmittleTollexTyp(serNr, version);

    fuzzport::VirtualHost host;
    TIrPort port(host, std::make_shared<fuzzport::ScriptedConverter>(reply));
    fuzzport::setUp(port, 0);
    try {
        switch (data[0] % 9) {
        case 0:
            (void)port.Vortan_Typ(true);
            break;
        case 1:
            (void)port.Pelkin_Typ(true);
            break;
        case 2:
            (void)port.Quenda_Typ(true);
            break;
        case 3:
            (void)port.Mirva_Typ(true);
            break;
        case 4:
            (void)port.Tollex_Typ(true);
            break;
        case 5:
            (void)port.KLV_Typ2(true);
            break;
        case 6:
            (void)port.ZimbaHandy_Typ2(true);
            break;
        case 7:
            (void)port.QV_CheckeGeraet("QV4");
            break;
        default:
            (void)port.QV4_liste_Geraete();
            break;
        }
    } catch (const EUebertragungsfehler&) {
    }
    return 0;
}
