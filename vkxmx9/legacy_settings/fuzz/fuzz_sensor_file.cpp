// Hostile sensor definition files: the bytes are the descrambled text of SENSOR.DAT. They are scrambled,
// written as the file and read back the way the adjustment window reads it: every section's definition is
// taken. Every path must end in definitions or in no file.
#include "SorikAdjustment.h"

#include "sensor_file.h"

#include "fuzz_input_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string scrambled = sensorfile::scramble(std::string(reinterpret_cast<const char*>(data), size));
    const QString file = fuzzInputFile(QStringLiteral("SENSOR.DAT"),
                                       reinterpret_cast<const std::uint8_t*>(scrambled.data()), scrambled.size());
    if (file.isEmpty())
        return 0;
    const std::optional<IniFile> ini = sorikadjust::loadSensorFile(file);
    if (!ini)
        return 0;
    int n = 0;
    for (const QString& section : ini->sections()) {
        if (++n > 256)
            break;
        sorikadjust::readDefinition(*ini, section);
    }
    return 0;
}
