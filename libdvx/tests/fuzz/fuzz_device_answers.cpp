// The typed answers of a device, as the com family turns them into records: the identity of "id" and the file
// status of "fs". Whatever the device sends ends in a record, a refusal or a MessagePack error, and a refused
// status leaves the caller's record untouched.
#include "Log.h"
#include "MsgpackHelper.h"
#include "com/irbt/AppLayer.h"
#include "com/irbt/DeviceCom.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using dvx::com::irbt::AppLayer;
using dvx::com::irbt::DeviceCom;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Log::reportingLevel().store(logERROR), true);
    (void)quiet;
    const std::vector<std::uint8_t> bytes(data, data + size);
    msgpack::object_handle document;
    try {
        document = MsgpackHelper::open(&bytes);
    } catch (const msgpack::unpack_error&) {
        return 0;
    }
    try {
        (void)AppLayer::readIdentity(document.get());
    } catch (const msgpack::type_error&) {
    }
    dvx_com_fs_t before{};
    before.fileSize = 7;
    before.mtime = 9;
    dvx_com_fs_t fs = before;
    try {
        (void)DeviceCom::readFileStatus(document.get(), &fs);
    } catch (const msgpack::type_error&) {
        if (std::memcmp(&fs, &before, sizeof fs) != 0) {
            std::abort();
        }
    }
    return 0;
}
