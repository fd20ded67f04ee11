/*
 * Turns one application-layer command into MessagePack bytes and into log text. The constructors
 * store a command, an optional argument and an optional data pointer that is not owned. unload
 * replaces a caller's vector with a one-, two- or three-element array through a packer that
 * appends to that vector. operator<< prints only the command and argument.
 */
#include "AppFrame.h"

#include <msgpack.hpp>
#include <utility>

namespace dvx::com::irbt {

namespace {

// msgpack packer target that appends to a byte vector.
struct VectorBuffer {
    std::vector<uint8_t>& bytes;
    // The packer calls write for each chunk it produces, so the bytes land in out in packing
    // order.
    void write(const char* buf, std::size_t len) { bytes.insert(bytes.end(), buf, buf + len); }
};

// A string header carrying the length is written first, then the raw bytes. The length is narrowed
// to uint32_t.
void packString(msgpack::packer<VectorBuffer>& packer, const std::string& text) {
    packer.pack_str(static_cast<uint32_t>(text.size()));
    packer.pack_str_body(text.data(), static_cast<uint32_t>(text.size()));
}

} // namespace

AppFrame::AppFrame(std::string command) : command(std::move(command)) {}

AppFrame::AppFrame(std::string command, std::string argument)
    : command(std::move(command)), argument(std::move(argument)) {}

AppFrame::AppFrame(std::string command, std::string argument, std::vector<uint8_t>* data)
    : command(std::move(command)), argument(std::move(argument)), data(data), hasData(true) {}

void AppFrame::unload(std::vector<uint8_t>& out) const {
    out.clear();
    VectorBuffer buffer{out};
    msgpack::packer<VectorBuffer> packer(buffer);
    // Without an argument the frame is just [command], even when data was set.
    if (argument.empty()) {
        packer.pack_array(1);
        packString(packer, command);
        return;
    }
    // Data attached as a null pointer counts as no data rather than announcing a third element.
    const bool withData = hasData && data != nullptr;
    packer.pack_array(withData ? 3 : 2);
    packString(packer, command);
    packString(packer, argument);
    if (withData) {
        // The data is appended without being packed, right after the header that announced three
        // elements. Its bytes therefore have to be exactly one MessagePack value, or the array is
        // incomplete.
        out.insert(out.end(), data->begin(), data->end());
    }
}

std::ostream& operator<<(std::ostream& out, const AppFrame& frame) {
    out << "[ " << frame.getCommand() << " ]";
    if (const std::string argument = frame.getArgument(); !argument.empty()) {
        out << " [ " << argument << " ]";
    }
    return out;
}

} // namespace dvx::com::irbt
