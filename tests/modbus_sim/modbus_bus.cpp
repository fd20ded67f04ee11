/*
 * Simulates devices on a shared bus that answer framed requests carrying function 101. receive
 * logs each request and, under mutex_, handle checks the CRC and address, picks the answering
 * devices and builds their frames through answerFor. schedule then merges answers due at the same
 * moment and queues them in pending_ by due time. A worker thread started by the constructor runs
 * run(): it sleeps on cv_ and hands each due frame to the output callback with the lock released.
 * Device state in devices_ (files, pool membership, addresses) and the request log change only
 * under mutex_.
 */
#include "modbus_bus.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace modbus_sim {

namespace {

constexpr std::uint8_t kFunction = 101;
// The function code 101 with its top bit set (101 | 0x80 = 229).
constexpr std::uint8_t kError = 229;
constexpr std::uint8_t kScan = 251;
// Error codes in the error answer's payload.
constexpr std::uint8_t kIllegalFunction = 1;
constexpr std::uint8_t kIllegalData = 2;

// Lookup table for the reflected CRC-16 with polynomial 0xA001, one entry per low byte.
std::array<std::uint16_t, 256> makeTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t v = static_cast<std::uint16_t>(i);
        for (int k = 0; k < 8; ++k) {
            v = (v & 1) ? static_cast<std::uint16_t>((v >> 1) ^ 0xA001) : static_cast<std::uint16_t>(v >> 1);
        }
        table[i] = v;
    }
    return table;
}

// Reads p[at]..p[at+n-1] most significant first, so callers check the payload size before calling.
std::uint64_t be(const Bytes& p, std::size_t at, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) {
        v = v << 8 | p[at + i];
    }
    return v;
}

// Writes the lowest n bytes of v most significant first, so 0x1234 with n = 2 becomes 12 34.
void putBe(Bytes& out, std::uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) {
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}

float beFloat(const Bytes& p, std::size_t at) {
    const auto bits = static_cast<std::uint32_t>(be(p, at, 4));
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void putFloat(Bytes& out, float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    putBe(out, bits, 4);
}

// MessagePack of a byte string (bin 8 or bin 16) or of an unsigned number (uint 32), written by hand.
Bytes packBin(const Bytes& data) {
    // bin 8 takes one length byte and serves up to 255 bytes; longer data uses bin 16 with a
    // two-byte length. 200 bytes become C4 C8 followed by the data.
    Bytes out;
    if (data.size() < 256) {
        out = {0xC4, static_cast<std::uint8_t>(data.size())};
    } else {
        out = {0xC5};
        putBe(out, data.size(), 2);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes packUint32(std::uint32_t v) {
    // MessagePack uint 32: marker byte, then four big-endian bytes.
    Bytes out{0xCE};
    putBe(out, v, 4);
    return out;
}

} // namespace

std::uint16_t Bus::crc(const std::uint8_t* data, std::size_t length) {
    static const auto table = makeTable();
    // Starts at 0xFFFF and processes one byte per table lookup.
    std::uint16_t c = 0xFFFF;
    for (std::size_t i = 0; i < length; ++i) {
        c = static_cast<std::uint16_t>((c >> 8) ^ table[(c ^ data[i]) & 0xFF]);
    }
    return c;
}

// Address, function, payload, then the CRC over all of them, high byte first; handle reads it back
// in the same order.
Bytes Bus::frame(std::uint8_t address, std::uint8_t function, const Bytes& payload) {
    Bytes f{address, function};
    f.insert(f.end(), payload.begin(), payload.end());
    const std::uint16_t c = crc(f.data(), f.size());
    f.push_back(static_cast<std::uint8_t>(c >> 8));
    f.push_back(static_cast<std::uint8_t>(c));
    return f;
}

// The worker thread starts here and keeps running until the destructor sets stop_.
Bus::Bus(std::uint32_t seed) : random_(seed), thread_([this] { run(); }) {}

// stop_ is set under the lock so run sees it after waking. Frames still in pending_ are dropped,
// not sent.
Bus::~Bus() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

// Returns the device's index in devices_.
std::size_t Bus::add(Device device) {
    std::lock_guard lock(mutex_);
    devices_.push_back(std::move(device));
    return devices_.size() - 1;
}

void Bus::setOutput(std::function<void(const Bytes&)> output) {
    std::lock_guard lock(mutex_);
    output_ = std::move(output);
}

void Bus::setScanSlots(unsigned slots, unsigned slotMs) {
    std::lock_guard lock(mutex_);
    // At least one slot, so the scan's random range 0..slots_-1 is never empty.
    slots_ = std::max(1u, slots);
    slotMs_ = slotMs;
}

std::vector<Seen> Bus::requests() {
    std::lock_guard lock(mutex_);
    return seen_;
}

void Bus::clearRequests() {
    std::lock_guard lock(mutex_);
    seen_.clear();
}

// schedule takes mutex_ itself, so it runs only after this block's lock is released.
void Bus::receive(const Bytes& request) {
    std::vector<Answer> answers;
    {
        std::lock_guard lock(mutex_);
        seen_.push_back({request, std::chrono::steady_clock::now()});
        handle(request, answers);
    }
    schedule(std::move(answers));
}

// Under the lock: what the devices put on the bus for one request.
void Bus::handle(const Bytes& request, std::vector<Answer>& answers) {
    // Fewer than 4 bytes cannot hold address, function and CRC. Every rejected request, here and
    // below, gets no answer at all.
    if (request.size() < 4) {
        return;
    }
    const std::size_t n = request.size();
    const std::uint8_t to = request[0];
    const std::uint16_t wire = static_cast<std::uint16_t>(request[n - 2] << 8 | request[n - 1]);
    const std::uint16_t good = crc(request.data(), n - 2);
    // The scan query is exactly 5 bytes: address 251, function 101, payload byte 9 and the CRC.
    const bool scanQuery = to == kScan && request[1] == kFunction && n == 5 && request[2] == 9;
    // The scan query is recognised by its complemented CRC; every other frame needs the plain one.
    if (wire != (scanQuery ? static_cast<std::uint16_t>(~good) : good) || request[1] != kFunction) {
        return;
    }
    // The payload between function code and CRC; p[0] is the sub-function.
    const Bytes p(request.begin() + 2, request.end() - 2);
    if (p.empty()) {
        return;
    }
    // Address 0 is broadcast and never answered. Sub-function 15 returns every device to the pool
    // and drops read positions and unfinished writes. Sub-function 12 with 5 payload bytes stores
    // p[4] as the baud code.
    if (to == 0) {
        if (p[0] == 15) {
            for (auto& d : devices_) {
                d.pooled = true;
                d.readPos.clear();
                d.writing.clear();
            }
        } else if (p[0] == 12 && p.size() == 5) {
            baudCode_ = p[4];
        }
        return;
    }

    struct Candidate {
        Device* device;
        unsigned delay;
    };
    std::vector<Candidate> candidates;
    // Each pooled, non-silent device takes its fixed scanSlot or a random slot, and only devices
    // in the earliest slot answer. Their delay is answerDelayMs + slot·slotMs_. The address is not
    // checked here, and two devices in the same slot answer together and collide in schedule.
    if (scanQuery) {
        unsigned earliest = ~0u;
        std::vector<std::pair<Device*, unsigned>> pooled;
        for (auto& d : devices_) {
            if (d.pooled && !d.silent) {
                const unsigned slot = d.scanSlot >= 0
                                          ? static_cast<unsigned>(d.scanSlot)
                                          : std::uniform_int_distribution<unsigned>(0, slots_ - 1)(random_);
                pooled.emplace_back(&d, slot);
                earliest = std::min(earliest, slot);
            }
        }
        for (auto& [d, slot] : pooled) {
            if (slot == earliest) {
                candidates.push_back({d, d->answerDelayMs + slot * slotMs_});
            }
        }
    } else {
        // Sub-function 11 (at least 9 bytes) and sub-function 8 (at least 10 bytes) carry an
        // 8-byte cpu id at p[1..8]. Only the device with that id answers, even when several share
        // the address. For other sub-functions a pooled device answers only 10.
        const bool namesCpu = (p[0] == 11 && p.size() >= 9) || (p[0] == 8 && p.size() >= 10);
        for (auto& d : devices_) {
            if (d.silent || d.address != to) {
                continue;
            }
            if (namesCpu) {
                if (be(p, 1, 8) == d.cpu) {
                    candidates.push_back({&d, d.answerDelayMs});
                }
            } else if (!d.pooled || p[0] == 10) {
                candidates.push_back({&d, d.answerDelayMs});
            }
        }
    }

    for (auto& c : candidates) {
        Device& d = *c.device;
        Bytes payload;
        bool reset = false;
        int newAddress = -1;
        const bool ok = answerFor(d, to, p, payload, reset, newAddress);
        // A non-zero truncateAnswers caps the payload length before framing, so the CRC still
        // matches the shortened frame.
        if (d.truncateAnswers > 0 && payload.size() > d.truncateAnswers) {
            payload.resize(d.truncateAnswers);
        }
        // Without an answerAddress override the answer carries the request's address, which is 251
        // for a scan.
        const std::uint8_t from = d.answerAddress >= 0 ? static_cast<std::uint8_t>(d.answerAddress) : to;
        const std::uint8_t function =
            !ok ? kError : (d.answerFunction >= 0 ? static_cast<std::uint8_t>(d.answerFunction) : kFunction);
        Bytes bytes = frame(from, function, payload);
        // Flips bits in the final CRC byte of the next garbleAnswers frames, so their CRC no
        // longer matches.
        if (d.garbleAnswers > 0) {
            --d.garbleAnswers;
            bytes.back() ^= 0x5A;
        }
        answers.push_back({c.delay, std::move(bytes)});
        // The new address and the reset take effect only after the frame is built, so the answer
        // still comes from the old address and state.
        if (newAddress >= 0) {
            d.address = static_cast<std::uint8_t>(newAddress);
        }
        if (reset) {
            d.pooled = true;
        }
    }
}

// The device's answer payload to a request for it; false: an error answer (payload = error code).
bool Bus::answerFor(Device& d, std::uint8_t /*to*/, const Bytes& p, Bytes& out, bool& afterwardsReset,
                    int& newAddress) {
    // A sub-function in d.refuse is refused before any state changes. Every other answer starts
    // with the echoed sub-function, except 24, which replaces the payload.
    const std::uint8_t sub = p[0];
    auto refuse = [&](std::uint8_t code) {
        out = {code};
        return false;
    };
    if (d.refuse.count(sub)) {
        return refuse(kIllegalFunction);
    }
    out = {sub};
    switch (sub) {
    case 1: { // FILE WRITE: flags, file, n, data
        // p[3] is the data length and must match the payload size. Flag bit 0 starts a new write,
        // and bit 1 moves the finished data into files; flags 3 write a whole file in one chunk. A
        // chunk without bit 0 and with no open write is refused.
        if (p.size() < 4 || p[3] + 4u != p.size()) {
            return refuse(kIllegalData);
        }
        const std::uint8_t flags = p[1], file = p[2];
        if (flags & 1) {
            d.writing[file].clear();
        } else if (!d.writing.count(file)) {
            return refuse(kIllegalData);
        }
        d.writing[file].insert(d.writing[file].end(), p.begin() + 4, p.end());
        if (flags & 2) {
            d.files[file] = d.writing[file];
            d.writing.erase(file);
        }
        return true;
    }
    case 2: { // FILE READ: from start, file
        // p[1] = 1 rewinds to the start. The answer holds the last flag, the file, the count and
        // at most fileChunk bytes. With 300 bytes and fileChunk 128 the reads return 128, 128 and
        // 44, the third marked last unless neverLastChunk is set.
        if (p.size() != 3 || !d.files.count(p[2])) {
            return refuse(kIllegalData);
        }
        const Bytes& content = d.files[p[2]];
        std::size_t& pos = d.readPos[p[2]];
        if (p[1] == 1) {
            pos = 0;
        }
        // The inner min keeps count at 0 once pos has reached the end.
        const std::size_t count = std::min(d.fileChunk, content.size() - std::min(pos, content.size()));
        const bool last = pos + count >= content.size() && !d.neverLastChunk;
        out.push_back(last ? 1 : 0);
        out.push_back(p[2]);
        out.push_back(static_cast<std::uint8_t>(count));
        out.insert(out.end(), content.begin() + static_cast<long>(pos),
                   content.begin() + static_cast<long>(pos + count));
        pos += count;
        return true;
    }
    case 3:
    case 4: { // ADC READ, MEAS READ: channel
        auto& values = sub == 3 ? d.adc : d.meas;
        if (p.size() != 2 || !values.count(p[1])) {
            return refuse(kIllegalData);
        }
        out.push_back(p[1]);
        out.insert(out.end(), values[p[1]].begin(), values[p[1]].end());
        return true;
    }
    case 5: { // CMP WRITE: item, length, data
        // p[1..4] is the item and p[5] the data length. Item 2 with data 01 clears all files and
        // marks the device formatted; item 6 stores the sense state. Every other item is refused.
        if (p.size() < 6 || p[5] + 6u != p.size()) {
            return refuse(kIllegalData);
        }
        const auto item = be(p, 1, 4);
        const Bytes data(p.begin() + 6, p.end());
        if (item == 2 && data == Bytes{1}) {
            d.files.clear();
            d.formatted = true;
        } else if (item == 6) {
            d.senseState = data;
        } else {
            return refuse(kIllegalData);
        }
        return true;
    }
    case 6: { // CMP READ: item
        if (p.size() != 5) {
            return refuse(kIllegalData);
        }
        const auto item = be(p, 1, 4);
        Bytes data;
        if (item == 2) {
            // MessagePack true (C3) or false (C2).
            data = {static_cast<std::uint8_t>(d.formatted ? 0xC3 : 0xC2)};
        } else if (item == 6) {
            data = d.senseState;
        } else if (item == 8) {
            data = d.powerInfo;
        } else {
            return refuse(kIllegalData);
        }
        out.push_back(static_cast<std::uint8_t>(data.size()));
        out.insert(out.end(), data.begin(), data.end());
        return true;
    }
    case 7: // SRN WRITE
        if (p.size() != 5) {
            return refuse(kIllegalData);
        }
        d.serial = static_cast<std::uint32_t>(be(p, 1, 4));
        return true;
    case 8: // ADDRESS WRITE: cpu, new address; answered from the old address
        if (p.size() != 10) {
            return refuse(kIllegalData);
        }
        // Only p[9] is used; the cpu id in p[1..8] was already matched in handle.
        newAddress = p[9];
        return true;
    case 9: // INFO
        // 24-byte payload: echo, address, 8-byte cpu, then 4-byte type, serial and version, and a
        // 2-byte extra.
        out.push_back(d.address);
        putBe(out, d.cpu, 8);
        putBe(out, d.type, 4);
        putBe(out, d.serial, 4);
        putBe(out, d.version, 4);
        putBe(out, d.extra, 2);
        return true;
    case 10: // INIT: re-initialised on its stored address, out of the pool
        d.pooled = false;
        return true;
    case 11: // INIT ALT: leaves the pool
        d.pooled = false;
        return true;
    case 13: // GAIN OFFSET WRITE: channel, offset, gain
        if (p.size() != 13) {
            return refuse(kIllegalData);
        }
        // Channel in p[1..4], then offset and gain as big-endian floats, kept per channel.
        d.offsetGain[static_cast<std::uint32_t>(be(p, 1, 4))] = {beFloat(p, 5), beFloat(p, 9)};
        return true;
    case 14: { // GAIN OFFSET READ: channel
        // A wrong size gives channel 0 but is refused on the next line anyway.
        const auto channel = p.size() == 5 ? static_cast<std::uint32_t>(be(p, 1, 4)) : 0;
        if (p.size() != 5 || !d.offsetGain.count(channel)) {
            return refuse(kIllegalData);
        }
        putBe(out, channel, 4);
        putFloat(out, d.offsetGain[channel].first);
        putFloat(out, d.offsetGain[channel].second);
        return true;
    }
    case 15: // RESET: answered, then the device restarts into the pool
        afterwardsReset = true;
        return true;
    case 19: // FILE DELETE
        // erase returns 0 when the file does not exist, so deleting a missing file is refused.
        if (p.size() != 2 || d.files.erase(p[1]) == 0) {
            return refuse(kIllegalData);
        }
        return true;
    case 20: { // CHANNEL INFO
        const auto channel = p.size() == 5 ? static_cast<std::uint32_t>(be(p, 1, 4)) : 0;
        if (p.size() != 5 || !d.channelInfo.count(channel)) {
            return refuse(kIllegalData);
        }
        // Length byte followed by the stored channel info.
        out.push_back(static_cast<std::uint8_t>(d.channelInfo[channel].size()));
        out.insert(out.end(), d.channelInfo[channel].begin(), d.channelInfo[channel].end());
        return true;
    }
    case 21:
        if (p.size() != 5) {
            return refuse(kIllegalData);
        }
        d.measuring = true;
        d.measArgument = static_cast<std::uint32_t>(be(p, 1, 4));
        return true;
    case 22:
        if (p.size() < 2 || p[1] + 2u != p.size()) {
            return refuse(kIllegalData);
        }
        // p[1] is the phase length and must match the payload size.
        d.measPhase.assign(p.begin() + 2, p.end());
        return true;
    case 23:
        d.measuring = false;
        return true;
    case 24: { // measurement data by position: one MessagePack value, no echo in front
        if (p.size() != 5) {
            return refuse(kIllegalData);
        }
        // A position inside measData returns up to 200 bytes as bin; a position at or past the end
        // returns the total size as uint 32. With 450 bytes, positions 0, 200 and 400 return 200,
        // 200 and 50 bytes, and position 450 returns 450.
        const auto pos = static_cast<std::size_t>(be(p, 1, 4));
        if (pos < d.measData.size()) {
            const std::size_t count = std::min<std::size_t>(200, d.measData.size() - pos);
            out = packBin(Bytes(d.measData.begin() + static_cast<long>(pos),
                                d.measData.begin() + static_cast<long>(pos + count)));
        } else {
            out = packUint32(static_cast<std::uint32_t>(d.measData.size()));
        }
        return true;
    }
    default:
        return refuse(kIllegalFunction);
    }
}

// Sorts by delay and merges equal delays with AND, padding the shorter frame with FF so its
// missing bytes leave the longer one unchanged. Each merged frame is queued at now + its delay.
void Bus::schedule(std::vector<Answer> answers) {
    if (answers.empty()) {
        return;
    }
    // Answers that start together overlap on the wire: the line carries the AND of both drivers' bits.
    std::sort(answers.begin(), answers.end(),
              [](const Answer& a, const Answer& b) { return a.delayMs < b.delayMs; });
    std::vector<Answer> wire;
    for (auto& a : answers) {
        if (!wire.empty() && wire.back().delayMs == a.delayMs) {
            Bytes& mixed = wire.back().bytes;
            mixed.resize(std::max(mixed.size(), a.bytes.size()), 0xFF);
            for (std::size_t i = 0; i < a.bytes.size(); ++i) {
                mixed[i] &= a.bytes[i];
            }
        } else {
            wire.push_back(std::move(a));
        }
    }
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex_);
        for (auto& a : wire) {
            pending_.emplace(now + std::chrono::milliseconds(a.delayMs), std::move(a.bytes));
        }
    }
    cv_.notify_all();
}

// Sleeps when nothing is pending, or until the earliest due time; the loop rechecks after every
// wake-up. output_ is copied and called with mutex_ released, so the callback may call back into
// the bus.
void Bus::run() {
    std::unique_lock lock(mutex_);
    while (!stop_) {
        if (pending_.empty()) {
            cv_.wait(lock);
            continue;
        }
        const auto due = pending_.begin()->first;
        if (std::chrono::steady_clock::now() < due) {
            cv_.wait_until(lock, due);
            continue;
        }
        Bytes bytes = std::move(pending_.begin()->second);
        pending_.erase(pending_.begin());
        auto output = output_;
        lock.unlock();
        if (output) {
            output(bytes);
        }
        lock.lock();
    }
}

} // namespace modbus_sim
