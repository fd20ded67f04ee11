/*
 * Encodes and decodes link frames. encodeFrame puts the payload's CRC-16 in front, low byte first,
 * and COBS-encodes the result; decodeFrame undoes the COBS and checks the CRC over the rest. Both
 * work in place on the caller's vector.
 */
#include "LinkCodec.h"

#include <boost/crc.hpp>

#include <cstring>

namespace dvx::com::irbt::linkcodec {

namespace {
// Most data bytes one COBS code byte covers; the code 0xFF marks such a full run.
constexpr std::size_t maxRun = 254;
}

std::uint16_t crc16(const std::uint8_t* data, std::size_t length) {
    boost::crc_optimal<16, 0x1021, 0xFFFF, 0, false, false> crc;
    crc.process_bytes(data, length);
    return crc.checksum();
}

void cobsEncode(std::vector<std::uint8_t>& data) {
    const std::size_t n = data.size() + 1;
    // Each full run that consumes no zero adds one byte; all other code bytes take the place of a
    // consumed zero. Shifting the input right by this margin lets the output be written forwards
    // over it without ever overtaking the read position.
    const std::size_t margin = 1 + n / maxRun;
    data.reserve(n + margin);
    data.push_back(0);
    data.resize(n + margin);
    std::memmove(data.data() + margin, data.data(), n);

    std::size_t rd = margin;
    std::size_t wr = 0;
    const std::size_t end = margin + n;
    while (rd < end) {
        const std::size_t codePos = wr++;
        std::uint8_t code = 1;
        // A run ends at a zero or after 254 bytes; only a run ended by a zero consumes it. The
        // appended zero ensures the last run ends on one.
        while (rd < end && data[rd] != 0 && code < 0xFF) {
            data[wr++] = data[rd++];
            ++code;
        }
        data[codePos] = code;
        if (code != 0xFF) {
            ++rd; // the zero that ended the run
        }
    }
    data.resize(wr);
}

bool cobsDecode(std::vector<std::uint8_t>& frame) {
    const std::size_t len = frame.size();
    if (len == 0 || std::memchr(frame.data(), 0, len) != nullptr) {
        return false;
    }
    std::size_t rd = 0;
    std::size_t wr = 0;
    bool lastInsertedZero = false;
    while (rd < len) {
        const std::size_t code = frame[rd];
        // Example: code 5 at rd = 3 in a 7-byte frame gives 3 + 5 = 8 > 7, so the run would read
        // past the end.
        if (rd + code > len) {
            return false;
        }
        ++rd;
        for (std::size_t i = 1; i < code; ++i) {
            frame[wr++] = frame[rd++];
        }
        lastInsertedZero = code != 0xFF;
        if (lastInsertedZero) {
            frame[wr++] = 0;
        }
    }
    frame.resize(lastInsertedZero ? wr - 1 : wr);
    return true;
}

void encodeFrame(std::vector<std::uint8_t>& payload) {
    const std::uint16_t crc = crc16(payload.data(), payload.size());
    const std::uint8_t crcBytes[2] = {static_cast<std::uint8_t>(crc & 0xFF),
                                      static_cast<std::uint8_t>(crc >> 8)};
    // Makes room for the two CRC bytes and most of cobsEncode's growth before the insert at the
    // front.
    payload.reserve(payload.size() + 4 + payload.size() / maxRun);
    payload.insert(payload.begin(), crcBytes, crcBytes + 2);
    cobsEncode(payload);
}

DecodeResult decodeFrame(std::vector<std::uint8_t>& frame) {
    if (!cobsDecode(frame)) {
        return DecodeResult::CobsError;
    }
    // Fewer than two bytes cannot hold the CRC and count as a CRC error.
    if (frame.size() < 2) {
        return DecodeResult::CrcError;
    }
    // Low byte first, as encodeFrame wrote it: bytes 0x34, 0x12 give 0x1234.
    const std::uint16_t received = static_cast<std::uint16_t>(frame[0] + 256 * frame[1]);
    frame.erase(frame.begin(), frame.begin() + 2);
    return crc16(frame.data(), frame.size()) == received ? DecodeResult::Ok : DecodeResult::CrcError;
}

} // namespace dvx::com::irbt::linkcodec
