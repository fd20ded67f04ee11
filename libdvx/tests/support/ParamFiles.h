// The parametrisation files of tests/param_files, and small ones packed on the spot by python3-msgpack.
#pragma once

#include "SourcePath.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace dvxtest {

inline std::string paramFile(const std::string& name) {
    return besideSource(__FILE__, ("../../../tests/param_files/" + name).c_str()).lexically_normal().string();
}

// The bytes python3-msgpack packs from a Python expression (dicts keep their order, bytes become bin);
// k(name) is the key of a name.
inline std::vector<uint8_t> packPython(const std::string& expression) {
    std::string command = "/usr/bin/python3 -c 'import msgpack,sys,zlib; k=lambda s: zlib.crc32(s.encode()); "
                          "sys.stdout.buffer.write(msgpack.packb(";
    for (char c : expression) {
        if (c == '\'')
            command += "'\\''";
        else
            command += c;
    }
    command += "))'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("popen failed");
    std::vector<uint8_t> bytes;
    uint8_t buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
        bytes.insert(bytes.end(), buffer, buffer + n);
    if (pclose(pipe) != 0)
        throw std::runtime_error("python3 could not pack: " + expression);
    return bytes;
}

} // namespace dvxtest
