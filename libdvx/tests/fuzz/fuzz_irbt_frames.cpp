// Decoding of peer input of the framed protocol: net frames, their printout and splitting, device answers as
// MessagePack, and application frames read back as MessagePack.
#include "MsgpackHelper.h"
#include "com/irbt/AppFrame.h"
#include "com/irbt/NetFrame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <vector>

using dvx::com::irbt::AppFrame;
using dvx::com::irbt::NetFrame;

namespace {

// Aborts, so the fuzzer records any broken property as a crash.
void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

// Every frame that loads must print, unload to the same bytes, and split into data frames that
// join back to the input.
void netFrame(const std::vector<uint8_t>& bytes) {
    NetFrame frame;
    try {
        frame.load(bytes);
    } catch (const std::runtime_error&) {
        // load may throw only for inputs shorter than 3 bytes.
        check(bytes.size() < 3);
        return;
    }
    std::ostringstream text;
    text << frame;
    // wire is filled beforehand and must still equal the input after unload, so unload has to
    // replace what the vector holds rather than append to it.
    std::vector<uint8_t> wire{1, 2, 3};
    frame.unload(wire);
    check(wire == bytes);

    // bytes[0] % 6 picks one of the six buffer-size codes from the input itself.
    const auto code = static_cast<NetFrame::BufferSize>(bytes[0] % 6);
    const auto frames = NetFrame::createDat(code, bytes);
    std::vector<uint8_t> joined;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Sequence numbers wrap at 16: the frame at index 17 carries 1.
        check(frames[i].getSeqNumber() == i % 16);
        // Every frame but the last is marked fragmented.
        check(frames[i].isFragmented() == (i + 1 < frames.size()));
        check(frames[i].getPayload().size() <= NetFrame::getBufferSize(code));
        joined.insert(joined.end(), frames[i].getPayload().begin(), frames[i].getPayload().end());
    }
    check(joined == bytes);
}

// Only unpack and type errors may leave MessagePack decoding or its printout.
void deviceAnswer(const std::vector<uint8_t>& bytes) {
    try {
        const msgpack::object_handle document = MsgpackHelper::open(&bytes);
        (void)MsgpackHelper::toString(document.get());
    } catch (const msgpack::unpack_error&) {
    } catch (const msgpack::type_error&) {
    }
}

// Command, argument and data taken from the input; the written frame must read back as the same array.
void appFrame(const std::vector<uint8_t>& bytes) {
    // The first two bytes are the command and argument lengths.
    if (bytes.size() < 2) {
        return;
    }
    // Lengths are clipped to the bytes present. For {5, 1, 'a', 'b'}, commandLength is min(5, 2) =
    // 2 and argumentLength is min(1, 0) = 0, so the command is "ab" and the argument is empty.
    const std::size_t commandLength = std::min<std::size_t>(bytes[0], bytes.size() - 2);
    const std::size_t argumentLength = std::min<std::size_t>(bytes[1], bytes.size() - 2 - commandLength);
    const auto begin = bytes.begin() + 2;
    const std::string command(begin, begin + static_cast<std::ptrdiff_t>(commandLength));
    const std::string argument(begin + static_cast<std::ptrdiff_t>(commandLength),
                               begin + static_cast<std::ptrdiff_t>(commandLength + argumentLength));
    std::vector<uint8_t> data{0xC4, 0x00}; // an empty bin element
    AppFrame frame(command, argument, &data);
    std::vector<uint8_t> out;
    frame.unload(out);
    const msgpack::object_handle document = MsgpackHelper::open(&out);
    const msgpack::object& root = document.get();
    check(root.type == msgpack::type::ARRAY);
    // Without an argument only the command is written, as a 1-element array. With one, the array
    // has 3 elements: command, argument and the bin data.
    check(root.via.array.size == (argument.empty() ? 1u : 3u));
    check(root.via.array.ptr[0].as<std::string>() == command);
    if (!argument.empty()) {
        check(root.via.array.ptr[1].as<std::string>() == argument);
        check(root.via.array.ptr[2].type == msgpack::type::BIN);
    }
}

} // namespace

// Every input goes through all three checks.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    netFrame(bytes);
    deviceAnswer(bytes);
    appFrame(bytes);
    return 0;
}
