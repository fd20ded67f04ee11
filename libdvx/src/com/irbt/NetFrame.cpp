/*
 * Converts net frames to and from their two header bytes plus payload, builds command frames, cuts
 * messages into data frames and prints frames for the log. createDat numbers the frames 0 to 15 in
 * a cycle and marks every frame but the last as fragmented, so a receiver joins payloads until it
 * meets an unfragmented one. Printing reads only the frame's accessors and maps every byte a peer
 * can send to a name.
 */
#include "NetFrame.h"

#include <algorithm>
#include <cassert>
#include <iterator>
#include <stdexcept>

namespace dvx::com::irbt {

void NetFrame::load(const std::vector<uint8_t>& data) {
    // Besides both header bytes, at least one payload byte is needed; 2 bytes or fewer throw.
    if (data.size() < HEADER_SIZE + 1) {
        throw std::runtime_error("Data to small for NetFrame");
    }
    header0 = data[0];
    header1 = data[1];
    payload.assign(data.begin() + HEADER_SIZE, data.end());
}

void NetFrame::unload(std::vector<uint8_t>& data) const {
    data.clear();
    data.reserve(HEADER_SIZE + payload.size());
    data.push_back(header0);
    data.push_back(header1);
    data.insert(data.end(), payload.begin(), payload.end());
}

NetFrame NetFrame::createCmd(Cmd cmd, const std::vector<uint8_t>& arguments) {
    NetFrame frame;
    // All other header bits stay zero: sequence number 0, no flags, version 0.
    frame.setFrameType(CMD);
    frame.payload.reserve(1 + arguments.size());
    frame.payload.push_back(cmd);
    frame.payload.insert(frame.payload.end(), arguments.begin(), arguments.end());
    return frame;
}

std::size_t NetFrame::getBufferSize(BufferSize size) {
    assert((size <= BUFFER_4096) && "Unhandeld Buffersize");
    // Example: BUFFER_512 (2) gives 128 << 2 = 512 bytes; BUFFER_4096 (5) gives 4096.
    return std::size_t{128} << size;
}

std::vector<NetFrame> NetFrame::createDat(BufferSize size, const std::vector<uint8_t>& message) {
    const std::size_t chunk = getBufferSize(size);
    // Rounded up: 1300 bytes in chunks of 512 give 3 frames of 512, 512 and 276 bytes. An empty
    // message gives no frame.
    const std::size_t count = (message.size() + chunk - 1) / chunk;
    std::vector<NetFrame> frames(count);
    for (std::size_t i = 0; i < count; ++i) {
        NetFrame& frame = frames[i];
        // Sequence numbers wrap, so frame 17 carries 1.
        frame.setSeqNumber(static_cast<uint8_t>(i % 16));
        frame.setFragmented(i + 1 < count);
        const auto begin = message.begin() + static_cast<std::ptrdiff_t>(i * chunk);
        const auto end =
            message.begin() + static_cast<std::ptrdiff_t>(std::min((i + 1) * chunk, message.size()));
        frame.payload.assign(begin, end);
    }
    return frames;
}

namespace {

const char* typeName(NetFrame::FrameType type) {
    static const char* const names[] = {"DAT", "ACK", "CMD", "INVALID"};
    // Masked to two bits, so every type value indexes one of the four names.
    return names[type & 0x03];
}

const char* ackName(uint8_t code) {
    static const char* const names[] = {"NACK",   "CRC",     "TYPE",     "COBS",
                                        "SEQNUM", "VERSION", "RESERVED", "ADDRESS"};
    if (code == NetFrame::ACK_ACK) {
        return "ACK";
    }
    // Codes 8 to 127 and above 128 print as INVALID.
    return code < std::size(names) ? names[code] : "INVALID";
}

// Frames come from the peer: a command payload that is not [code, argument] prints as INVALID.
void printCommand(std::ostream& out, const std::vector<uint8_t>& payload) {
    if (payload.size() != 2) {
        out << "INVALID";
        return;
    }
    const unsigned argument = payload[1];
    switch (payload[0]) {
    case NetFrame::CMD_ANSWER:
        // Any argument other than CMD_ACCEPTED prints as NACK.
        out << (argument == NetFrame::CMD_ACCEPTED ? "ACK" : "NACK");
        break;
    case NetFrame::CMD_BAUD:
        out << "BAUD " << argument;
        break;
    case NetFrame::CMD_BUFFER:
        out << "BUFFER " << argument;
        break;
    case NetFrame::CMD_COM:
        out << "COM";
        break;
    default:
        out << "INVALID";
        break;
    }
}

} // namespace

std::ostream& operator<<(std::ostream& out, const NetFrame& frame) {
    const auto& payload = frame.getPayload();
    // unsigned{} prints the sequence number as a number rather than as a character.
    out << "[ t" << typeName(frame.getFrameType()) << " ,s" << unsigned{frame.getSeqNumber()} << ",f"
        << (frame.isFragmented() ? 1 : 0) << ",i" << (frame.isInterrupt() ? 1 : 0) << " ] [ ";
    switch (frame.getFrameType()) {
    case NetFrame::ACK:
        // Only the first payload byte of an acknowledge is shown.
        out << (payload.empty() ? "INVALID" : ackName(payload[0]));
        break;
    case NetFrame::CMD:
        printCommand(out, payload);
        break;
    default:
        // An empty data payload prints nothing between the brackets.
        if (!payload.empty()) {
            out << "BIN(" << payload.size() << ")";
        }
        break;
    }
    return out << " ]";
}

} // namespace dvx::com::irbt
