// Fuzzes the parametrisation-file parser: every version of two device types and the measuring description,
// and a migration of the first version found, over the same bytes.
#include "libDVX.h"
#include "param/ConfigurationMigrator.h"
#include "param/ParametrizationParser.h"

#include <msgpack.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dvx_log_level("ERROR");
    dvx_log_file("/dev/null");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The whole input becomes one stream, which the parser and later the migrator both read.
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    ParametrizationParser parser(&stream);
    std::unique_ptr<ConfigurationSet> first;
    // Two devices times versions 1 to 3 give six attempts per input; a null set is skipped.
    for (unsigned device : {100u, 110u}) {
        for (unsigned version = 1; version <= 3; ++version) {
            try {
                std::unique_ptr<ConfigurationSet> set(parser.loadConfiguration(device, version));
                if (set) {
                    std::vector<uint8_t> bytes;
                    // Every allowed software option is enabled before both saves, and both outputs
                    // go into one vector that is then dropped.
                    set->setSoftwareOptionsEnabled(set->getSoftwareOptionKeysAllowed());
                    set->saveOption(bytes);
                    set->saveConfig(bytes);
                    // Keeps the first set parsed, starting from device 100 version 1; any later
                    // set is destroyed at the end of its iteration.
                    if (!first)
                        first = std::move(set);
                }
            } catch (const msgpack::type_error&) {
            }
        }
    }
    std::unique_ptr<MeasuringDescription> description(parser.loadMeasuringDescription());
    if (first) {
        try {
            ConfigurationMigrator migrator(&stream);
            // migrate may hand back the set it was given, which first still owns, so only a
            // different result is deleted.
            ConfigurationSet* result = migrator.migrate(first.get(), first->getVersion() + 2);
            if (result != first.get())
                delete result;
        } catch (const msgpack::type_error&) {
        } catch (const std::runtime_error&) { // a missing version, a failing script
        }
    }
    return 0;
}
