// MessagePack access: unpacking bytes or a stream into a document, and key lookup in maps.
#pragma once

#include <msgpack.hpp>

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

class MsgpackHelper {
public:
    virtual ~MsgpackHelper() = default;

    // Deepest nesting of arrays and maps accepted; deeper data is refused like malformed data.
    static constexpr std::size_t maxDepth = 128;
    // Bytes read from a stream in one go; a longer first object is treated as incomplete.
    static constexpr std::size_t streamReadSize = 65532;

    // The first complete object at the start of the bytes; bytes behind it are ignored. Raises
    // msgpack::insufficient_bytes for empty or cut input and msgpack::parse_error (or another
    // msgpack::unpack_error) for malformed data. Declared element counts are checked against the input size
    // before anything is reserved.
    static msgpack::object_handle open(const std::vector<uint8_t>* bytes);
    static msgpack::object_handle open(const uint8_t* data, std::size_t length);

    // The first object of one read of at most streamReadSize bytes; when those bytes hold no complete object the
    // ERROR line "unable to unpack msgpack file" is written and the document has a nil root.
    static msgpack::object_handle open(std::istream* stream);

    // First pair whose key is a string with exactly these bytes, else null.
    static const msgpack::object_kv* findKey(const msgpack::object_map& map, const std::string& name);
    // First pair whose key is a positive integer equal to number, else null.
    static const msgpack::object_kv* findKey(const msgpack::object_map& map, unsigned long long number);

    // Text rendering of the object.
    static std::string toString(const msgpack::object& object);
};
