/*
 * Simulates a serial device that answers framed requests from its RAM and EEPROM. Each frame is a
 * 0x21 start byte, a length byte counting every byte after the start, a little-endian device
 * address, a command, a payload and a checksum. receiveTimed buffers incoming bytes, cuts out
 * whole frames, drops frames meant for other addresses and records the rest. answer dispatches
 * each recorded request to a handler registered per command. applyFault then delays or corrupts
 * the reply, consuming one queued fault per answer. Memory banks are 64 KiB each, created
 * zero-filled on first use, and an EEPROM bank can alias a RAM bank.
 */
#include "legacy_device.h"

namespace legacy_sim {

namespace {

constexpr std::uint8_t kStart = 0x21;

// The sum wraps modulo 256, e.g. bytes 05 01 00 1C give 0x22.
std::uint8_t checksumOf(std::string_view bytesAfterStart) {
    std::uint32_t sum = 0;
    for (unsigned char c : bytesAfterStart)
        sum += c;
    return static_cast<std::uint8_t>(sum % 256);
}

// Low byte first; reads at and at + 1, so the caller must make sure both exist.
std::uint16_t le16(const std::string& p, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[at]) |
                                      (static_cast<unsigned char>(p[at + 1]) << 8));
}

} // namespace

// Handlers return nullopt when the payload does not fit the command, and answer turns that into
// error frame 0x01.
LegacyDevice::LegacyDevice(Personality personality) : personality_(std::move(personality)) {
    // Software version text.
    setHandler(
        28, [](LegacyDevice& d, const Request&) { return std::optional(d.personality().softwareVersion); });
    // One EEPROM byte: bank, address low, address high.
    setHandler(2, [](LegacyDevice& d, const Request& r) -> std::optional<std::string> {
        if (r.payload.size() != 3)
            return std::nullopt;
        return std::string(
            1, static_cast<char>(d.eeprom(static_cast<std::uint8_t>(r.payload[0]), le16(r.payload, 1))));
    });
    // Write one EEPROM byte: bank, address low, address high, value.
    setHandler(1, [](LegacyDevice& d, const Request& r) -> std::optional<std::string> {
        if (r.payload.size() != 4)
            return std::nullopt;
        d.eeprom(static_cast<std::uint8_t>(r.payload[0]), le16(r.payload, 1)) =
            static_cast<std::uint8_t>(r.payload[3]);
        // An empty payload still produces a reply frame, five bytes after the start byte.
        return std::string();
    });
    // RAM block read: address low, address high, bank, count; the address carries into the next bank.
    setHandler(20, [](LegacyDevice& d, const Request& r) -> std::optional<std::string> {
        if (r.payload.size() != 4)
            return std::nullopt;
        // Bank and address form one flat address, so reading past 0xFFFF continues in the next
        // bank, e.g. bank 0 at 0xFFFF with count 2 reads 0:FFFF, then 1:0000.
        std::uint32_t flat =
            (static_cast<std::uint32_t>(static_cast<unsigned char>(r.payload[2])) << 16) | le16(r.payload, 0);
        // The count is one byte, so at most 255 bytes are read; a count of 0 returns an empty
        // payload.
        const auto count = static_cast<unsigned char>(r.payload[3]);
        std::string out;
        for (unsigned i = 0; i < count; ++i, ++flat)
            out.push_back(static_cast<char>(
                d.ram(static_cast<std::uint8_t>(flat >> 16), static_cast<std::uint16_t>(flat))));
        return out;
    });
    // RAM block write: address low, address high, bank, count, data.
    setHandler(21, [](LegacyDevice& d, const Request& r) -> std::optional<std::string> {
        // The size check comes first so payload[3] exists; the data must be exactly `count` bytes.
        if (r.payload.size() < 4 || r.payload.size() != 4u + static_cast<unsigned char>(r.payload[3]))
            return std::nullopt;
        std::uint32_t flat =
            (static_cast<std::uint32_t>(static_cast<unsigned char>(r.payload[2])) << 16) | le16(r.payload, 0);
        for (std::size_t i = 4; i < r.payload.size(); ++i, ++flat)
            d.ram(static_cast<std::uint8_t>(flat >> 16), static_cast<std::uint16_t>(flat)) =
                static_cast<std::uint8_t>(r.payload[i]);
        return std::string();
    });
}

// Returns a reference so callers can write through it; the first access to a bank allocates all
// 65536 bytes as zero.
std::uint8_t& LegacyDevice::ram(std::uint8_t bank, std::uint16_t address) {
    auto& b = ram_[bank];
    if (b.empty())
        b.resize(65536);
    return b[address];
}

std::uint8_t& LegacyDevice::eeprom(std::uint8_t bank, std::uint16_t address) {
    // An aliased bank reads and writes the RAM bank, and its own EEPROM bank is never created.
    if (const auto alias = eepromAliases_.find(bank); alias != eepromAliases_.end())
        return ram(alias->second, address);
    auto& b = eeprom_[bank];
    if (b.empty())
        b.resize(65536);
    return b[address];
}

void LegacyDevice::fillRam(std::uint8_t bank, std::uint16_t address, std::string_view bytes) {
    std::uint32_t flat = (static_cast<std::uint32_t>(bank) << 16) | address;
    for (unsigned char c : bytes) {
        ram(static_cast<std::uint8_t>(flat >> 16), static_cast<std::uint16_t>(flat)) = c;
        ++flat;
    }
}

// The length byte is payload + 5, and the checksum covers every byte from the length byte through
// the payload.
std::string LegacyDevice::replyFrame(std::uint16_t address, std::uint8_t command, std::string_view payload) {
    std::string frame;
    frame.push_back(static_cast<char>(kStart));
    frame.push_back(static_cast<char>(payload.size() + 5));
    frame.push_back(static_cast<char>(address & 0xFF));
    frame.push_back(static_cast<char>(address >> 8));
    frame.push_back(static_cast<char>(command));
    frame.append(payload);
    frame.push_back(static_cast<char>(checksumOf(std::string_view(frame).substr(1))));
    return frame;
}

// A fixed 9-byte frame: the error marker in the command position, the two error bytes and two zero
// bytes.
std::string LegacyDevice::errorFrame(std::uint16_t address, std::uint8_t error1, std::uint8_t error2) {
    std::string frame;
    frame.push_back(static_cast<char>(kStart));
    frame.push_back(static_cast<char>(9));
    frame.push_back(static_cast<char>(address & 0xFF));
    frame.push_back(static_cast<char>(address >> 8));
    frame.push_back(static_cast<char>(kErrorMarker));
    frame.push_back(static_cast<char>(error1));
    frame.push_back(static_cast<char>(error2));
    frame.push_back(0);
    frame.push_back(0);
    return frame;
}

// Joins all reply bytes and ignores their delays.
std::string LegacyDevice::receive(std::string_view bytes) {
    std::string out;
    for (const auto& o : receiveTimed(bytes))
        out += o.bytes;
    return out;
}

void LegacyDevice::setLateReplies(double probability, int minMs, int maxMs, std::uint32_t seed) {
    lateProbability_ = probability;
    lateMinMs_ = minMs;
    lateMaxMs_ = maxMs;
    // Reseeding makes the sequence of delays repeatable for a given seed.
    random_.seed(seed);
}

int LegacyDevice::randomDelay() {
    // With a probability of 0 or less, no random number is drawn. Otherwise, a draw below the
    // probability gives a delay uniform in [minMs, maxMs], inclusive at both ends.
    if (lateProbability_ <= 0 || std::uniform_real_distribution<double>(0, 1)(random_) >= lateProbability_)
        return 0;
    return std::uniform_int_distribution<int>(lateMinMs_, lateMaxMs_)(random_);
}

std::vector<Outgoing> LegacyDevice::receiveTimed(std::string_view bytes) {
    // Bytes that do not yet complete a frame stay in pending_ for the next call.
    pending_.append(bytes);
    std::vector<Outgoing> out;
    for (;;) {
        // Skip anything before a start byte.
        const auto start = pending_.find(static_cast<char>(kStart));
        if (start == std::string::npos) {
            pending_.clear();
            break;
        }
        pending_.erase(0, start);
        if (pending_.size() < 2)
            break;
        const auto length = static_cast<unsigned char>(pending_[1]);
        // A length below 5 cannot hold the address and command, so only this start byte is dropped
        // and the search resumes from the next 0x21.
        if (length < 5) {
            pending_.erase(0, 1);
            continue;
        }
        // A whole frame is length + 1 bytes, since the start byte is not counted.
        if (pending_.size() < length + 1u)
            break;
        const std::string frame = pending_.substr(0, length + 1u);
        pending_.erase(0, length + 1u);
        Request request;
        request.address = static_cast<std::uint16_t>(static_cast<unsigned char>(frame[2]) |
                                                     (static_cast<unsigned char>(frame[3]) << 8));
        request.command = static_cast<std::uint8_t>(frame[4]);
        request.payload = frame.substr(5, length - 5u);
        const bool checksumOk = checksumOf(std::string_view(frame).substr(1, length - 1u)) ==
                                static_cast<unsigned char>(frame[length]);
        // Address 0 is accepted as well as the device's own. Frames for other addresses are
        // neither recorded nor answered, even when their checksum is wrong.
        if (request.address != 0 && request.address != personality_.address)
            continue; // another device's frame
        requests_.push_back(request);
        // Replies with no bytes, from a Silence fault, send nothing.
        if (Outgoing reply = answer(request, checksumOk); !reply.bytes.empty())
            out.push_back(std::move(reply));
    }
    return out;
}

Outgoing LegacyDevice::answer(const Request& request, bool checksumOk) {
    // Replies always carry the device's own address, even when the request was sent to address 0.
    const std::uint16_t address = personality_.address;
    std::string reply;
    // A bad checksum puts 0x08 in the first error byte, and an unknown command puts 0x02 in the
    // second.
    if (!checksumOk) {
        reply = errorFrame(address, 0x08, 0);
    } else if (auto it = handlers_.find(request.command); it != handlers_.end()) {
        if (auto payload = it->second(*this, request))
            reply = replyFrame(address, request.command, *payload);
        else
            reply = errorFrame(address, 0x01, 0); // payload does not fit the command
    } else {
        reply = errorFrame(address, 0, 0x02);
    }
    return applyFault(std::move(reply), address, request.command);
}

Outgoing LegacyDevice::applyFault(std::string reply, std::uint16_t address, std::uint8_t command) {
    // The delay is drawn before the fault queue is checked, so a Silence fault still uses up a
    // random draw.
    const int delay = randomDelay();
    if (faults_.empty())
        return {std::move(reply), delay};
    // Faults apply in queue order, one per answered request, whatever the command.
    const Fault fault = faults_.front();
    faults_.pop_front();
    switch (fault.kind) {
    case Fault::BadChecksum:
        reply.back() = static_cast<char>(reply.back() + 1);
        return {std::move(reply), delay};
    case Fault::ErrorFrame:
        return {errorFrame(address, fault.error1, fault.error2), delay};
    case Fault::ShortHead:
        return {reply.substr(0, 3), delay};
    case Fault::ShortBody:
        // Drops the last two bytes but keeps at least five, e.g. a 6-byte reply becomes 5 bytes.
        return {reply.substr(0, std::max<std::size_t>(5, reply.size() - 2)), delay};
    case Fault::Silence:
        return {};
    case Fault::BadLength: {
        // Keeps the first five bytes, sets an impossible length of 3, restores the request's
        // command even over an error marker, and pads with four zero bytes.
        std::string head = reply.substr(0, 5);
        head[1] = 3;
        head[4] = static_cast<char>(command);
        return {head + std::string(4, '\0'), delay};
    }
    case Fault::TrailingJunk:
        // Three extra start bytes follow the reply, so a reader sees the start of another frame.
        return {reply + std::string("\x21\x21\x21", 3), delay};
    }
    // Reached only for a fault kind not handled above; the reply is sent unchanged.
    return {std::move(reply), delay};
}

} // namespace legacy_sim
