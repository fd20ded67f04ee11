#include "MsgpackHelper.h"

#include "Log.h"

#include <cstring>
#include <sstream>

namespace {

// Walks the first object without building it and refuses input that declares more elements than it has bytes
// left: every element takes at least one byte, so such input can never be complete, and the real unpacker would
// reserve room for all declared elements as soon as it meets a header.
class ElementBudget : public msgpack::null_visitor {
public:
    explicit ElementBudget(std::size_t length) : remaining_(length) {}

    bool start_array(uint32_t count) { return take(count); }
    bool start_map(uint32_t count) { return take(2 * static_cast<std::size_t>(count)); }
    bool overdrawn() const { return overdrawn_; }

private:
    bool take(std::size_t count) {
        if (count > remaining_) {
            overdrawn_ = true;
            return false;
        }
        remaining_ -= count;
        return true;
    }

    std::size_t remaining_;
    bool overdrawn_ = false;
};

} // namespace

msgpack::object_handle MsgpackHelper::open(const uint8_t* data, std::size_t length) {
    const char* bytes = reinterpret_cast<const char*>(data);
    if (length == 0)
        throw msgpack::insufficient_bytes("insufficient bytes");

    ElementBudget budget(length);
    std::size_t scanned = 0;
    msgpack::parse(bytes, length, scanned, budget);
    if (budget.overdrawn())
        throw msgpack::insufficient_bytes("insufficient bytes");

    // Per-kind limits bounded by the input as a second guard; the depth bound protects recursive readers.
    std::size_t offset = 0;
    msgpack::unpack_limit limit(length, length / 2, length, length, length, maxDepth);
    return msgpack::unpack(bytes, length, offset, nullptr, nullptr, limit);
}

msgpack::object_handle MsgpackHelper::open(const std::vector<uint8_t>* bytes) {
    return open(bytes->data(), bytes->size());
}

msgpack::object_handle MsgpackHelper::open(std::istream* stream) {
    std::vector<uint8_t> buffer(streamReadSize);
    stream->read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    buffer.resize(static_cast<std::size_t>(stream->gcount()));
    try {
        return open(&buffer);
    } catch (const msgpack::insufficient_bytes&) {
        DVX_LOG(logERROR) << "unable to unpack msgpack file";
        return msgpack::object_handle();
    }
}

const msgpack::object_kv* MsgpackHelper::findKey(const msgpack::object_map& map, const std::string& name) {
    for (uint32_t i = 0; i < map.size; ++i) {
        const msgpack::object_kv& pair = map.ptr[i];
        if (pair.key.type == msgpack::type::STR && pair.key.via.str.size == name.size() &&
            (name.empty() || std::memcmp(pair.key.via.str.ptr, name.data(), name.size()) == 0))
            return &pair;
    }
    return nullptr;
}

const msgpack::object_kv* MsgpackHelper::findKey(const msgpack::object_map& map, unsigned long long number) {
    for (uint32_t i = 0; i < map.size; ++i) {
        const msgpack::object_kv& pair = map.ptr[i];
        if (pair.key.type == msgpack::type::POSITIVE_INTEGER && pair.key.via.u64 == number)
            return &pair;
    }
    return nullptr;
}

std::string MsgpackHelper::toString(const msgpack::object& object) {
    std::ostringstream text;
    text << object;
    return text.str();
}
