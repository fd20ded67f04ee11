// Fuzz target: whatever bytes a device sends back, an exchange ends in an accepted reply or a transfer
// error, never reads outside what arrived. The input's first byte picks the command, the rest is the reply.
#include "fuzz_scripted_port.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    fuzzport::VirtualHost host;
    auto backend = std::make_shared<fuzzport::ScriptedConverter>(
        std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    TIrPort port(host, backend);
    fuzzport::setUp(port, data[0]);
    try {
        port.set_IOString("");
        // An accepted reply is exactly the announced payload.
        if (port.IOString().size() + 6 > size - 1)
            __builtin_trap();
    } catch (const EUebertragungsfehler&) {
    }
    return 0;
}
