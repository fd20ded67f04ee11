// Reads a parametrisation file: per device type and version the hardware and software options with their
// rules and configuration entries, the translation languages and the migration script; and the measuring
// description of the device family. Nothing is cached: every load reads the whole stream again from its first
// byte.
#pragma once

#include "param/ConfigurationSet.h"
#include "param/MeasuringDescription.h"

#include <msgpack.hpp>

#include <istream>
#include <memory>

class ParametrizationParser {
public:
    // The stream stays the caller's and must stay open while the parser is used.
    explicit ParametrizationParser(std::istream* stream) : stream_(stream) {}
    virtual ~ParametrizationParser() = default;

    // The whole file as one document. Throws std::runtime_error "unable to load param file" (no stream) or
    // "unable to unpack param file" (empty or cut data, more elements declared than bytes present), and
    // msgpack's unpack errors for malformed data.
    msgpack::object_handle parseParam();

    // The set of one device type in one version, owned by the caller; null after an ERROR line when the file
    // cannot be read or lacks the device or version. Entries whose values do not convert to their type raise
    // msgpack::type_error; nothing built for the call is kept then.
    ConfigurationSet* loadConfiguration(unsigned int device, unsigned int version);

    // The measuring description, owned by the caller; null after an ERROR line when the file cannot be read
    // or has no "measuring" map.
    MeasuringDescription* loadMeasuringDescription();

private:
    // The root map of the whole file, kept alive by the document; null after the ERROR line when the file
    // cannot be read or its root is no map.
    const msgpack::object_map* loadRoot(msgpack::object_handle& document);

    std::istream* stream_;
};
