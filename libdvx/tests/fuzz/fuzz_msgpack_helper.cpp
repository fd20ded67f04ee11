// Fuzzes MessagePack access and the data family's unpacking over arbitrary bytes.
#include "MsgpackHelper.h"
#include "libDVX.h"

#include <cstddef>
#include <cstdint>
#include <sstream>

namespace {

// Recurses into map values only. Each level looks up a string key and an integer key and throws
// the results away, so only a crash or hang counts.
void walk(const msgpack::object& object) {
    if (object.type != msgpack::type::MAP)
        return;
    MsgpackHelper::findKey(object.via.map, std::string("name"));
    MsgpackHelper::findKey(object.via.map, 7ULL);
    for (uint32_t i = 0; i < object.via.map.size; ++i)
        walk(object.via.map.ptr[i].val);
}

} // namespace

// Logging at ERROR to /dev/null keeps the library's messages out of the fuzzer's output.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    dvx_log_level("ERROR");
    dvx_log_file("/dev/null");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    try {
        msgpack::object_handle document = MsgpackHelper::open(&bytes);
        walk(document.get());
        MsgpackHelper::toString(document.get());
    } catch (const msgpack::unpack_error&) {
    }

    // The same bytes again, read through a stream instead of a vector.
    std::istringstream stream(std::string(reinterpret_cast<const char*>(data), size));
    try {
        msgpack::object_handle document = MsgpackHelper::open(static_cast<std::istream*>(&stream));
        MsgpackHelper::toString(document.get());
    } catch (const msgpack::unpack_error&) {
    }

    // An empty input still passes a non-null pointer, the address of none, along with size 0.
    static const uint8_t none = 0;
    dvx_data_t* record = dvx_data_create(size ? data : &none, size);
    // Converts back to MessagePack only if the first conversion succeeded; the record is closed
    // either way.
    if (dvx_data_msgpack2bin(record))
        dvx_data_bin2msgpack(record);
    dvx_data_close(record);
    return 0;
}
