// mx9-sensorfile: makes the sensor definition file SENSOR.DAT from the plain sensor definitions (an INI text,
// one section per sensor) and turns a SENSOR.DAT back into them, with the program's key.
//
//   mx9-sensorfile scramble PLAIN-FILE SENSOR.DAT
//   mx9-sensorfile descramble SENSOR.DAT PLAIN-FILE
//
// The target is written beside itself under a temporary name and put in place only when complete.
#include "sensor_file.h"

#include <IniFile.h>

#include <QByteArray>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int usage() {
    std::cerr << "usage: mx9-sensorfile scramble PLAIN-FILE SENSOR.DAT\n"
                 "       mx9-sensorfile descramble SENSOR.DAT PLAIN-FILE\n";
    return 2;
}

// The whole of a regular file no larger than the sensor file's limit.
std::optional<std::string> readSource(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        std::cerr << "mx9-sensorfile: " << path << ": " << std::strerror(errno) << '\n';
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) {
        std::cerr << "mx9-sensorfile: " << path << ": not a regular file\n";
        return std::nullopt;
    }
    if (static_cast<std::uint64_t>(st.st_size) > sensorfile::kMaxFileBytes) {
        std::cerr << "mx9-sensorfile: " << path << ": larger than " << sensorfile::kMaxFileBytes << " bytes\n";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        std::cerr << "mx9-sensorfile: " << path << ": cannot be read\n";
        return std::nullopt;
    }
    if (bytes.size() > sensorfile::kMaxFileBytes) {
        std::cerr << "mx9-sensorfile: " << path << ": larger than " << sensorfile::kMaxFileBytes << " bytes\n";
        return std::nullopt;
    }
    return bytes;
}

bool writeTarget(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".tmp-mx9-sensorfile";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::cerr << "mx9-sensorfile: " << temporary << ": cannot be written\n";
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::cerr << "mx9-sensorfile: " << path << ": " << std::strerror(errno) << '\n';
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return usage();
    const std::string mode = argv[1];
    if (mode != "scramble" && mode != "descramble")
        return usage();
    const std::optional<std::string> source = readSource(argv[2]);
    if (!source)
        return 1;
    std::string target;
    if (mode == "scramble") {
        // The sensors as the program will list them, read by the program's own INI reader.
        const QStringList sensors = IniFile::fromText(QByteArray::fromStdString(*source)).sections();
        if (sensors.isEmpty()) {
            std::cerr << "mx9-sensorfile: " << argv[2] << ": no sensor section ([NAME]) found\n";
            return 1;
        }
        target = sensorfile::scramble(*source);
        for (const QString& name : sensors)
            std::cout << name.toStdString() << '\n';
    } else {
        target = sensorfile::descramble(*source);
    }
    return writeTarget(argv[3], target) ? 0 : 1;
}
