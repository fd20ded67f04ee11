/*
 * Emulates the adapter's USB side for tests. A Bus installs an EmulatedBackend whose list and open
 * hand the library EmulatedDevice objects, and each device shares one Adapter::Impl that holds the
 * adapter's whole state. Control transfers go through answer, which serves the Microsoft OS
 * descriptors built here or the vendor requests. Bulk writes land in a firmware image, the
 * emulated Bluetooth module, or a per-channel out buffer plus a test handler and peer descriptor.
 * IN reads are pending slots that try_complete fills from pushed or carried bytes, or flushes on a
 * poll request. Every step is recorded as an Event, and time stays virtual unless use_real_time is
 * set, so a timed-out wait returns at once and adds its timeout to virtual_ms.
 */
#include "emulated_adapter.h"

#include "usb_backend.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace linkemu {

// MSB-first CRC over the bytes with polynomial 0x1021, starting from 0xFFFF. Each byte is XORed
// into the high half, then shifted through eight rounds. An empty input returns 0xFFFF unchanged.
uint16_t firmware_crc(const uint8_t* data, size_t size) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= uint16_t(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = uint16_t(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

namespace {

// Vendor request number that the OS descriptors advertise. Control requests carrying it with the
// matching index are answered from these descriptors rather than by vendor().
constexpr uint8_t OsVendorCode = 0x5A;

// Appends the low `bytes` bytes of value, least significant first. For example, 0x0100 with 2
// bytes appends 00 01.
void put_le(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}
// Reads four bytes at p as a little-endian value. The caller must supply at least four bytes.
uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// Each char becomes two bytes: the char as an unsigned byte, then a zero high byte. So "AB" gives
// 41 00 42 00; only single-byte characters come out as their intended UTF-16 units.
std::vector<uint8_t> utf16(const std::string& text) {
    std::vector<uint8_t> out;
    for (char c : text)
        put_le(out, uint8_t(c), 2);
    return out;
}

// The leading 18 is the descriptor length: 2 header bytes, plus 14 bytes for the seven UTF-16
// characters, plus the vendor code and a zero byte. The 0x03 marks a string descriptor.
std::vector<uint8_t> os_string_descriptor() {
    std::vector<uint8_t> d{18, 0x03};
    std::vector<uint8_t> signature = utf16("MSFT100");
    d.insert(d.end(), signature.begin(), signature.end());
    d.push_back(OsVendorCode);
    d.push_back(0);
    return d;
}

// The name holds 21 characters including its NUL, so it is 42 bytes. The value is the GUID
// followed by two NULs, ending the multi-string.
std::vector<uint8_t> extended_properties(const std::string& guid) {
    std::vector<uint8_t> name = utf16(std::string("DeviceInterfaceGUIDs") + '\0');
    std::vector<uint8_t> value = utf16(guid + '\0' + '\0');
    std::vector<uint8_t> d;
    // The total length covers the 10-byte header, 14 bytes of fixed property fields (4 size, 4
    // type, 2 name length, 4 value length), and the name and value.
    put_le(d, 10 + 14 + name.size() + value.size(), 4);
    put_le(d, 0x0100, 2);
    put_le(d, 5, 2);
    put_le(d, 1, 2);
    // The property section's own length is the same sum without the 10-byte header.
    put_le(d, 14 + name.size() + value.size(), 4);
    put_le(d, 7, 4); // REG_MULTI_SZ
    put_le(d, name.size(), 2);
    d.insert(d.end(), name.begin(), name.end());
    put_le(d, value.size(), 4);
    d.insert(d.end(), value.begin(), value.end());
    return d;
}

// Builds a 5-byte BOS header whose total length is 33 (5 + 28) with one capability, then a 28-byte
// platform capability. That capability holds 4 header bytes, a 16-byte UUID, a 4-byte version, the
// 2-byte set length, the vendor code and a zero.
std::vector<uint8_t> bos_descriptor(uint16_t set_length) {
    static constexpr uint8_t Os20Uuid[16] = {0xDF, 0x60, 0xDD, 0xD8, 0x89, 0x45, 0xC7, 0x4C,
                                             0x9C, 0xD2, 0x65, 0x9D, 0x9E, 0x64, 0x8A, 0x9F};
    // 5 + 28 must stay equal to the bytes appended below, or the host reads a wrong BOS length.
    std::vector<uint8_t> d{5, 0x0F, 5 + 28, 0, 1, 28, 0x10, 0x05, 0};
    d.insert(d.end(), Os20Uuid, Os20Uuid + 16);
    put_le(d, 0x06030000, 4); // Windows 8.1 and later
    put_le(d, set_length, 2);
    d.push_back(OsVendorCode);
    d.push_back(0);
    return d;
}

// Set header, configuration and function subsets for interface 0, compatible ID, interface GUIDs.
std::vector<uint8_t> os20_descriptor_set(const std::string& guid) {
    std::vector<uint8_t> name = utf16(std::string("DeviceInterfaceGUIDs") + '\0');
    std::vector<uint8_t> value = utf16(guid + '\0' + '\0');
    std::vector<uint8_t> property;
    // The property header is 10 bytes: length, type, data type, name length and value length, two
    // bytes each.
    put_le(property, 10 + name.size() + value.size(), 2);
    put_le(property, 0x04, 2);
    put_le(property, 7, 2);
    put_le(property, name.size(), 2);
    property.insert(property.end(), name.begin(), name.end());
    put_le(property, value.size(), 2);
    property.insert(property.end(), value.begin(), value.end());
    // A 20-byte compatible-ID feature: its length, type 3, then "WINUSB" zero-padded to eight
    // bytes and an eight-byte zero sub-ID.
    std::vector<uint8_t> compatible{20, 0, 3, 0, 'W', 'I', 'N', 'U', 'S', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The function subset's 8-byte header plus the features it contains.
    const size_t function_length = 8 + compatible.size() + property.size();
    // The set header (10) plus the configuration subset header (8) plus the function subset.
    const size_t total = 10 + 8 + function_length;
    std::vector<uint8_t> d;
    put_le(d, 10, 2);
    put_le(d, 0, 2);
    put_le(d, 0x06030000, 4);
    put_le(d, total, 2);
    // Type 1 is the configuration subset, whose length spans everything after the set header. Type
    // 2 is the function subset, which spans its own features.
    for (uint16_t type : {1, 2}) {
        put_le(d, 8, 2);
        put_le(d, type, 2);
        put_le(d, 0, 2);
        put_le(d, type == 1 ? total - 10 : function_length, 2);
    }
    d.insert(d.end(), compatible.begin(), compatible.end());
    d.insert(d.end(), property.begin(), property.end());
    return d;
}

// An Event with only its kind set; callers fill in the rest.
Event event(Event::Kind kind) {
    Event e;
    e.kind = kind;
    return e;
}

} // namespace

// Shared by the Bus and every EmulatedDevice and backend it creates, so devices keep working on it
// after the Bus stops listing their adapter.
struct Bus::State {
    std::mutex mutex;
    std::vector<std::pair<std::string, std::shared_ptr<Adapter>>> adapters;
    bool list_fails = false;
    // Read without the mutex by read_wait, hence atomic.
    std::atomic<bool> real_time{false};
    // Sum of the timeouts of the waits that timed out while real time was off.
    std::atomic<uint64_t> virtual_ms{0};
    // Numbers the paths "emu-1", "emu-2" and so on; it only grows, so a removed adapter's path is
    // never handed out again.
    int next_id = 1;
};

// All adapter state, guarded by mutex except the peer descriptors and the thread flags. Arrays of
// three are indexed by channel: OUT endpoint minus 0x01 and IN endpoint minus 0x81.
struct Adapter::Impl {
    // One pending IN transfer. buffer is the caller's memory, written when the read completes.
    struct Read {
        bool active = false;
        bool done = false;
        uint8_t* buffer = nullptr;
        size_t length = 0;
        size_t count = 0;
    };

    mutable std::mutex mutex;
    std::condition_variable completed;
    AdapterConfig config;
    // busy makes every claim report Busy. unplugged fails transfers and wakes waiters.
    // answer_polls off makes request 10 succeed without completing anything.
    bool busy = false, unplugged = false, open_fails = false, answer_polls = true, writes_fail = false;
    bool polls_need_data = false;
    // When non-zero and real time is on, held bytes complete a read short after this many
    // milliseconds.
    uint32_t flush_ms = 0;
    // Requests listed here stall before any other check.
    std::set<uint8_t> failing_requests;
    // Caps IN replies per request number, for request type 0xC0 only.
    std::map<uint8_t, size_t> reply_limits;
    // Bulk writes accept at most this many bytes and report that count.
    size_t write_limit = SIZE_MAX;
    uint32_t bt_status = 0, fw_error = 0;
    // When set, status_of_update returns it in place of the computed status.
    std::optional<uint32_t> update_override;
    uint8_t led[2] = {}, buzzer = 0, ir = 0, rs485 = 0;
    std::array<uint8_t, 64> name{};
    bool announced = false;
    uint32_t update_size = 0, update_crc = 0;
    std::vector<uint8_t> image;
    // Bytes waiting to be delivered to reads, per channel.
    std::deque<uint8_t> in[3];
    std::vector<uint8_t> out[3];
    // Test callbacks for written bytes; bulk_write calls them outside the mutex.
    std::function<void(const std::vector<uint8_t>&)> handlers[3];
    Read reads[3];
    // Number of devices currently holding the claim; claim() keeps it at 0 or 1.
    int claims = 0;
    std::vector<Event> events;
    std::optional<BtModuleConfig> module;
    std::string bt_line;                 // command text not yet ended by "\r"
    std::deque<std::string> bt_pending;  // answer pieces not yet sent, one per read
    std::vector<std::string> bt_commands;
    // The peer descriptors; guarded by peer_mutex, which a write to a peer holds, so that carrying can end while
    // the host is sending.
    std::mutex peer_mutex;
    // -1 means no peer on that channel.
    int carry_fd[3] = {-1, -1, -1};
    std::atomic<bool> carrying[3] = {false, false, false};
    std::thread carriers[3];
    // Devices in reach of the Bluetooth module by address, and the one it is connected to (-1: none).
    std::map<std::string, int> bt_peers;
    int bt_peer = -1;
    std::atomic<bool> peers_running{true};
    std::vector<std::thread> peer_readers;

    // Carrier and peer reader threads run carry_loop on this object, so they must all be joined
    // before the members go away.
    ~Impl() {
        for (int channel = 0; channel < 3; ++channel)
            stop_carrying(channel);
        // Peer readers share one flag; clearing it lets each of them leave its loop within one 20
        // ms poll.
        peers_running = false;
        for (std::thread& t : peer_readers)
            t.join();
    }

    // Status 1 is the connected state; set_bt_status or a successful ATD sets it.
    bool module_connected() const { return bt_status == 1; }
    // The module takes the Bluetooth channel's bytes as commands while it has no connection.
    bool module_listens(int channel) const { return channel == Bt && module && !module_connected(); }

    // A module configured with keeps_connected ignores disconnect requests 5 and 9.
    void drop_bt() {
        if (!(module && module->keeps_connected)) {
            bt_status = 0;
            bt_peer = -1;
        }
    }

    // Splits the written bytes into commands at "\r" and drops "\n". So "AT+BINQ\r\n" runs one
    // command, while bytes after the last "\r" stay in bt_line for the next write.
    void module_input(const std::vector<uint8_t>& bytes) {
        for (uint8_t c : bytes) {
            if (c == '\r') {
                // std::exchange hands over the finished line and leaves bt_line empty for the next
                // command.
                module_command(std::exchange(bt_line, {}));
            } else if (c != '\n') {
                bt_line.push_back(char(c));
            }
        }
    }

    // Each command is logged, then its answer is queued in pieces for later reads. Only called
    // while a module is configured.
    void module_command(const std::string& line) {
        bt_commands.push_back(line);
        std::string answer;
        if (line == "AT+BINQ") {
            // A silent inquiry queues nothing, so reads see only chatter or time out.
            if (module->inquiry_silent)
                return;
            answer = "\r\n";
            for (const std::string& entry : module->inquiry_lines)
                answer += entry + "\r\n";
            answer += "\r\nOK\r\n";
        } else if (line.rfind("ATD ", 0) == 0) {
            switch (module->connect) {
            case BtModuleConfig::Connects:
                // With no peers registered, any address connects. Otherwise the text after "ATD "
                // must match a registered address exactly.
                if (!bt_peers.empty()) {
                    // Only a device in reach answers the call.
                    const auto peer = bt_peers.find(line.substr(4));
                    if (peer == bt_peers.end()) {
                        answer = "\r\nNO CARRIER\r\n";
                        break;
                    }
                    bt_peer = peer->second;
                }
                bt_status = 1;
                answer = "\r\nCONNECT " + line.substr(4) + "\r\n";
                break;
            case BtModuleConfig::NoCarrier:
                answer = "\r\nNO CARRIER\r\n";
                break;
            case BtModuleConfig::Silent:
                return;
            case BtModuleConfig::Both:
                answer = "\r\nCONNECT\r\nNO CARRIER\r\n";
                break;
            }
        } else {
            answer = "\r\nERROR\r\n";
        }
        // answer_piece 0 means one piece. For example, "\r\nOK\r\n" (6 bytes) with piece 4 queues
        // "\r\nOK" and "\r\n".
        const size_t piece = module->answer_piece ? module->answer_piece : answer.size();
        for (size_t at = 0; at < answer.size(); at += piece)
            bt_pending.push_back(answer.substr(at, piece));
    }

    // What the module has for a read that starts now: the next answer piece, or its chatter.
    void module_output() {
        // One queued piece per read start, so a split answer takes several reads to arrive.
        if (!bt_pending.empty()) {
            const std::string piece = bt_pending.front();
            bt_pending.pop_front();
            in[Bt].insert(in[Bt].end(), piece.begin(), piece.end());
        } else if (module->chatter && !module_connected()) {
            static constexpr char noise[] = "~\r\n";
            in[Bt].insert(in[Bt].end(), noise, noise + sizeof noise - 1);
        }
    }

    // Carries bytes from a peer descriptor into a channel's in buffer until running clears. The 20
    // ms poll timeout bounds how long stopping takes.
    void carry_loop(int channel, int fd, const std::atomic<bool>& running) {
        uint8_t buffer[4096];
        while (running) {
            pollfd p{fd, POLLIN, 0};
            // A timeout or an interrupted poll simply rechecks running.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) {
                // A peer that went away: nothing to carry until it is back.
                if (!(n < 0 && errno == EINTR))
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            // Taken only after the read, so the adapter is never locked while waiting on the peer.
            std::lock_guard lock(mutex);
            // A device is heard over Bluetooth only through the module's connection, to it.
            if (channel == Bt && module && (!module_connected() || (!bt_peers.empty() && fd != bt_peer)))
                continue;
            in[channel].insert(in[channel].end(), buffer, buffer + n);
            // A non-poll completion: a pending read finishes only once it can be filled
            // completely.
            try_complete(channel, false);
            completed.notify_all();
        }
    }

    // Stops and joins the old carrier first, so at most one thread reads a channel. A negative fd
    // only clears the channel.
    void start_carrying(int channel, int fd) {
        stop_carrying(channel);
        {
            std::lock_guard lock(peer_mutex);
            carry_fd[channel] = fd;
        }
        if (fd < 0)
            return;
        carrying[channel] = true;
        carriers[channel] = std::thread([this, channel, fd] { carry_loop(channel, fd, carrying[channel]); });
    }

    // Must not be called with mutex held: the joined thread takes mutex to deliver bytes.
    void stop_carrying(int channel) {
        carrying[channel] = false;
        if (carriers[channel].joinable())
            carriers[channel].join();
        // Clearing the fd under peer_mutex waits out any bulk_write still writing to it.
        std::lock_guard lock(peer_mutex);
        carry_fd[channel] = -1;
    }

    // Completes a pending read when the buffer can be filled or, on a poll, with whatever is held.
    void try_complete(int channel, bool poll) {
        // For example, with a read of 64 and 10 bytes held, a plain attempt waits, while a poll
        // completes it with count 10. A poll with nothing held completes with count 0.
        Read& r = reads[channel];
        if (!r.active || r.done || (!poll && in[channel].size() < r.length))
            return;
        // Copies into the caller's buffer and removes the delivered bytes, so later bytes stay
        // queued for the next read.
        r.count = std::min(in[channel].size(), r.length);
        std::copy_n(in[channel].begin(), r.count, r.buffer);
        in[channel].erase(in[channel].begin(), in[channel].begin() + long(r.count));
        r.done = true;
        completed.notify_all();
    }

    // Returns 3 before any announcement, 1 while the image size differs from the announced size,
    // then 0 or 2 depending on whether the CRC matches.
    uint32_t status_of_update() const {
        if (update_override)
            return *update_override;
        if (!announced)
            return 3;
        if (image.size() != update_size)
            return 1;
        // Only the low 16 bits of the announced CRC are compared, since firmware_crc yields 16
        // bits.
        return firmware_crc(image.data(), image.size()) == (update_crc & 0xFFFF) ? 0 : 2;
    }

    // The adapter's vendor requests: false stalls the request; IN replies go to `reply`.
    bool vendor(bool in_dir, uint8_t request, uint16_t value, uint16_t index,
                const std::vector<uint8_t>& data, std::vector<uint8_t>& reply) {
        // Forced stalls win over every other rule, including an otherwise valid request.
        if (failing_requests.count(request))
            return false;
        // Requests 11 to 14 exist only on firmware version 11 and later.
        const bool fw11 = config.fw_version >= 11;
        auto out_ok = [&](uint16_t v, uint16_t i, size_t len) {
            return !in_dir && value == v && index == i && data.size() == len;
        };
        // `(field = data[0], true)` assigns within the && chain only when every earlier check
        // passed.
        switch (request) {
        case 0:
            if (!in_dir || index != 0)
                return false;
            if (value == 0)
                put_le(reply, config.fw_version, 4);
            else if (value == 2)
                put_le(reply, config.hw_type, 4);
            else if (value == 3)
                put_le(reply, config.proc_id, 8);
            else
                return false;
            return true;
        case 1:
            if (!in_dir || index != 0 || value > 1)
                return false;
            // An 8-byte reply: value 0 gives the firmware error, value 1 the Bluetooth status,
            // then four zero bytes.
            put_le(reply, value == 0 ? fw_error : bt_status, 4);
            put_le(reply, 0, 4);
            return true;
        case 2:
            if (!in_dir && value == 0 && index <= 1 && data.size() == 1) {
                led[index] = data[0];
                return true;
            }
            return false;
        case 3:
            return out_ok(0, 0, 1) && (buzzer = data[0], true);
        case 4:
            return out_ok(0, 0, 1) && (ir = data[0], true);
        case 5:
            return out_ok(1, 0, 0) && (drop_bt(), true);
        case 8:
            // The announcement carries the size, then the CRC, as little-endian 32-bit words. It
            // restarts the image, and bulk_write then routes endpoint 0x03 bytes into it until the
            // announced size is reached.
            if (out_ok(0, 0, 8)) {
                announced = true;
                update_size = le32(data.data());
                update_crc = le32(data.data() + 4);
                image.clear();
                return true;
            }
            if (in_dir && value == 0 && index == 1) {
                put_le(reply, status_of_update(), 4);
                put_le(reply, 0, 4);
                return true;
            }
            return false;
        case 9:
            return out_ok(0, 0, 0) && (drop_bt(), true);
        case 10:
            if (in_dir || value > 2 || index != 0 || !data.empty())
                return false;
            // Value selects the channel. Under polls_need_data, a poll on an empty channel
            // succeeds but leaves the read pending.
            if (answer_polls && (!polls_need_data || !in[value].empty()))
                try_complete(value, true);
            return true;
        case 11:
            // Only hardware type 2 accepts this request; request 12 can change that type at run
            // time.
            return fw11 && config.hw_type == 2 && out_ok(0, 0, 1) && (rs485 = data[0], true);
        case 12:
            // Changing hw_type here also changes whether bulk_write accepts non-image data on the
            // Rs485 channel.
            return fw11 && out_ok(0, 0, 4) && (config.hw_type = le32(data.data()), true);
        case 13:
            if (!(fw11 && out_ok(0, 0, 64)))
                return false;
            // data has exactly 64 bytes, checked by out_ok, so it fills name exactly.
            std::copy(data.begin(), data.end(), name.begin());
            return true;
        case 14:
            if (!fw11 || !in_dir || value != 0 || index != 0)
                return false;
            reply.assign(name.begin(), name.end());
            return true;
        default:
            return false;
        }
    }
};

// One opening of an emulated adapter, as the library sees it.
class EmulatedDevice final : public linklib::UsbDevice {
public:
    // Shares the adapter's Impl and the bus state, so a device outlives its adapter's removal from
    // the bus.
    EmulatedDevice(std::shared_ptr<Adapter::Impl> adapter, std::shared_ptr<Bus::State> bus)
        : a_(std::move(adapter)), bus_(std::move(bus)) {}

    // Releases this opener's claim so another device can claim the adapter.
    ~EmulatedDevice() override {
        std::lock_guard lock(a_->mutex);
        if (claimed_)
            --a_->claims;
    }

    // Only one claim at a time across all devices: a second claim, even from the same device,
    // reports Busy.
    linklib::ClaimResult claim() override {
        std::lock_guard lock(a_->mutex);
        if (a_->unplugged)
            return linklib::ClaimResult::Failed;
        if (a_->busy || a_->claims > 0)
            return linklib::ClaimResult::Busy;
        ++a_->claims;
        claimed_ = true;
        return linklib::ClaimResult::Ok;
    }

    // Logs every transfer as an Event, including failed ones, with the 8-byte SETUP packet in
    // little-endian field order.
    int control(uint8_t type, uint8_t request, uint16_t value, uint16_t index, uint8_t* data,
                uint16_t length) override {
        std::lock_guard lock(a_->mutex);
        Event e = event(Event::Control);
        e.setup = {type,
                   request,
                   uint8_t(value),
                   uint8_t(value >> 8),
                   uint8_t(index),
                   uint8_t(index >> 8),
                   uint8_t(length),
                   uint8_t(length >> 8)};
        // Bit 7 of the request type selects the direction. OUT data is read from the caller's
        // buffer only when length is non-zero, so data may be null then.
        const bool in_dir = type & 0x80;
        if (!in_dir && length)
            e.data.assign(data, data + length);
        std::vector<uint8_t> reply;
        bool ok = !a_->unplugged && answer(type, request, value, index, e.data, reply);
        if (ok && in_dir) {
            // IN replies are cut to the requested length, then to any reply limit. A reply of 8
            // with length 4 and limit 2 returns 2 bytes.
            size_t n = std::min<size_t>(reply.size(), length);
            if (auto limit = a_->reply_limits.find(request); limit != a_->reply_limits.end() && type == 0xC0)
                n = std::min(n, limit->second);
            std::copy_n(reply.begin(), n, data);
            e.data.assign(reply.begin(), reply.begin() + long(n));
        }
        e.ok = ok;
        a_->events.push_back(e);
        // An IN transfer returns the bytes copied; an OUT transfer returns the full length.
        return ok ? int(in_dir ? e.data.size() : length) : -1;
    }

    // The mutex is released before the handler and peer write, so a handler may call Adapter
    // accessors, which lock the same non-recursive mutex.
    long bulk_write(uint8_t endpoint, const uint8_t* data, size_t length) override {
        std::function<void(const std::vector<uint8_t>&)> handler;
        std::vector<uint8_t> accepted;
        bool to_peer = false;
        int bt_peer = -1;
        {
            std::lock_guard lock(a_->mutex);
            Event e = event(Event::BulkOut);
            e.endpoint = endpoint;
            // OUT endpoints 0x01 to 0x03 map to channels 0 to 2.
            const int channel = endpoint - 1;
            // While an announced update is incomplete, endpoint 0x03 feeds the image and bypasses
            // the hardware-type check below.
            const bool image = endpoint == 0x03 && a_->announced && a_->image.size() < a_->update_size;
            if (a_->unplugged || a_->writes_fail || channel < 0 || channel > 2 ||
                (channel == Rs485 && !image && a_->config.hw_type != 2)) {
                e.ok = false;
                a_->events.push_back(e);
                return -1;
            }
            // A short write: at most write_limit bytes are taken and reported.
            accepted.assign(data, data + std::min(length, a_->write_limit));
            e.data = accepted;
            a_->events.push_back(e);
            // Image bytes and module commands are not passed to handlers or peers.
            if (image) {
                a_->image.insert(a_->image.end(), accepted.begin(), accepted.end());
            } else if (a_->module_listens(channel)) {
                a_->out[channel].insert(a_->out[channel].end(), accepted.begin(), accepted.end());
                a_->module_input(accepted);
            } else {
                a_->out[channel].insert(a_->out[channel].end(), accepted.begin(), accepted.end());
                handler = a_->handlers[channel];
                to_peer = true;
                if (channel == Bt)
                    bt_peer = a_->bt_peer;
            }
        }
        // No handler call for an empty write.
        if (handler && !accepted.empty())
            handler(accepted);
        // Held across the writes so stop_carrying cannot clear the descriptor midway.
        std::lock_guard peer_lock(a_->peer_mutex);
        // A Bluetooth write goes to the connected peer when there is one, otherwise to the carried
        // descriptor, if any.
        const int peer = !to_peer ? -1 : bt_peer >= 0 ? bt_peer : a_->carry_fd[endpoint - 1];
        // Loops over partial writes and retries on EINTR; any other failure drops the rest
        // silently.
        for (size_t at = 0; peer >= 0 && at < accepted.size();) {
            const ssize_t n = ::write(peer, accepted.data() + at, accepted.size() - at);
            if (n > 0)
                at += size_t(n);
            else if (!(n < 0 && errno == EINTR))
                break;
        }
        // The peer outcome does not affect the reported count.
        return long(accepted.size());
    }

    // Fails when a read is already pending on the endpoint; a timed-out read stays pending until
    // read_abort.
    bool read_start(uint8_t endpoint, uint8_t* buffer, size_t length) override {
        std::lock_guard lock(a_->mutex);
        // IN endpoints 0x81 to 0x83 map to channels 0 to 2.
        const int channel = endpoint - 0x81;
        if (a_->unplugged || channel < 0 || channel > 2)
            return false;
        Adapter::Impl::Read& r = a_->reads[channel];
        if (r.active)
            return false;
        Event e = event(Event::ReadStart);
        e.endpoint = endpoint;
        e.length = length;
        a_->events.push_back(e);
        r = {true, false, buffer, length, 0};
        // A queued module answer piece or chatter joins the in buffer before the completion
        // attempt, so it can satisfy this read.
        if (channel == Bt && a_->module)
            a_->module_output();
        // Completes immediately if enough bytes are already held; otherwise carriers, push_in, or
        // a poll request must complete it later.
        a_->try_complete(channel, false);
        return true;
    }

    // In virtual time nothing is waited for: a read not already done times out at once. In real
    // time it waits up to timeout_ms on the completed condition.
    linklib::WaitResult read_wait(uint8_t endpoint, uint32_t timeout_ms, size_t& count) override {
        std::unique_lock lock(a_->mutex);
        const int channel = endpoint - 0x81;
        if (channel < 0 || channel > 2 || !a_->reads[channel].active)
            return linklib::WaitResult::Failed;
        Adapter::Impl::Read& r = a_->reads[channel];
        if (bus_->real_time) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
            // Bytes are held when a flush delay is set and the channel has something queued.
            auto held = [&] { return a_->flush_ms > 0 && !a_->in[channel].empty(); };
            // Wakes early on completion, unplug, or the first held bytes.
            a_->completed.wait_until(lock, deadline, [&] { return r.done || a_->unplugged || held(); });
            if (!r.done && !a_->unplugged && held()) {
                // Bytes that keep arriving go into the same packet; then what is held goes out short.
                const auto flush = std::min(deadline, std::chrono::steady_clock::now() +
                                                          std::chrono::milliseconds(a_->flush_ms));
                a_->completed.wait_until(lock, flush, [&] { return r.done || a_->unplugged; });
                if (!r.done && !a_->unplugged)
                    a_->try_complete(channel, true);
            }
        }
        // The wait is logged whether or not it completed.
        Event e = event(Event::Wait);
        e.endpoint = endpoint;
        e.wait_ms = timeout_ms;
        e.ok = r.done;
        a_->events.push_back(e);
        // Only a completed read frees the slot. A timed-out read stays active, so later bytes can
        // still complete it into the caller's buffer.
        if (r.done) {
            r.active = false;
            count = r.count;
            return linklib::WaitResult::Completed;
        }
        if (a_->unplugged)
            return linklib::WaitResult::Failed;
        // For example, three 100 ms waits that time out add 300 to virtual_ms.
        if (!bus_->real_time)
            bus_->virtual_ms += timeout_ms;
        return linklib::WaitResult::TimedOut;
    }

    // Abort records the event and clears the read slot; reset only records.
    void read_abort(uint8_t endpoint) override { record(Event::Abort, endpoint, true); }
    void reset_pipe(uint8_t endpoint) override { record(Event::Reset, endpoint, false); }

private:
    // Serves the OS descriptors when an interface GUID is configured, choosing the 2.0 set or the
    // string-and-properties form by os20_descriptors. Other vendor-type requests go to vendor(),
    // and everything else stalls.
    bool answer(uint8_t type, uint8_t request, uint16_t value, uint16_t index,
                const std::vector<uint8_t>& data, std::vector<uint8_t>& reply) {
        const bool os10 = !a_->config.interface_guid.empty() && !a_->config.os20_descriptors;
        const bool os20 = !a_->config.interface_guid.empty() && a_->config.os20_descriptors;
        // GET_DESCRIPTOR for string index 0xEE.
        if (type == 0x80 && request == 6 && value == 0x03EE && index == 0 && os10) {
            reply = os_string_descriptor();
            return true;
        }
        // GET_DESCRIPTOR for the BOS descriptor. Its set length is taken from building the real
        // set, so the two always agree.
        if (type == 0x80 && request == 6 && value == 0x0F00 && index == 0 && os20) {
            reply = bos_descriptor(uint16_t(os20_descriptor_set(a_->config.interface_guid).size()));
            return true;
        }
        if (type == 0xC0 && request == OsVendorCode && value == 0 && index == 7 && os20) {
            reply = os20_descriptor_set(a_->config.interface_guid);
            return true;
        }
        // Request type 0xC1 is a vendor request addressed to an interface, which is why the claim
        // state matters here.
        if (type == 0xC1 && request == OsVendorCode && value == 0 && index == 5 && os10) {
            // An interface held by another opener cannot be addressed.
            if (a_->busy || (a_->claims > 0 && !claimed_))
                return false;
            reply = extended_properties(a_->config.interface_guid);
            return true;
        }
        // Request type 0xC0 is vendor IN and 0x40 is vendor OUT.
        if (type == 0xC0 || type == 0x40)
            return a_->vendor(type == 0xC0, request, value, index, data, reply);
        return false;
    }

    // Records an event for the endpoint; with cancel, it also empties the matching IN slot so a
    // new read can start.
    void record(Event::Kind kind, uint8_t endpoint, bool cancel) {
        std::lock_guard lock(a_->mutex);
        Event e = event(kind);
        e.endpoint = endpoint;
        a_->events.push_back(e);
        // OUT endpoints give a negative or out-of-range channel here and leave the slots alone.
        const int channel = endpoint - 0x81;
        if (cancel && channel >= 0 && channel <= 2)
            a_->reads[channel] = {};
    }

    std::shared_ptr<Adapter::Impl> a_;
    std::shared_ptr<Bus::State> bus_;
    // Whether this device holds the adapter's claim; the destructor and the extended-properties
    // request consult it.
    bool claimed_ = false;
};

// Serves the library's list and open from the bus state.
class EmulatedBackend final : public linklib::UsbBackend {
public:
    explicit EmulatedBackend(std::shared_ptr<Bus::State> state) : state_(std::move(state)) {}

    // paths is emptied even when the listing fails. Paths come out in the order adapters were
    // added.
    bool list(std::vector<std::string>& paths) override {
        std::lock_guard lock(state_->mutex);
        paths.clear();
        if (state_->list_fails)
            return false;
        for (auto& [path, adapter] : state_->adapters)
            paths.push_back(path);
        return true;
    }

    std::unique_ptr<linklib::UsbDevice> open(const std::string& path) override;

private:
    std::shared_ptr<Bus::State> state_;
};

// ---- Adapter ----

Adapter::Adapter(AdapterConfig config) : config_(config), impl_(std::make_shared<Impl>()) {
    // The Impl gets its own copy, so run-time changes such as request 12 touch only the Impl's
    // config.
    impl_->config = std::move(config);
}

// Every accessor works under the adapter's lock.
template <typename Body> auto Adapter::locked(Body&& body) const {
    // Returns whatever body returns, so accessors can copy state out while locked.
    std::lock_guard lock(impl_->mutex);
    return body(*impl_);
}

// Wakes waiters even without completion, so a real-time wait can notice held bytes for flushing.
void Adapter::push_in(Channel channel, const std::vector<uint8_t>& bytes) {
    locked([&](Impl& a) {
        a.in[channel].insert(a.in[channel].end(), bytes.begin(), bytes.end());
        a.try_complete(channel, false);
        a.completed.notify_all();
    });
}
// Returns the written bytes and empties the buffer, so each byte is reported once.
std::vector<uint8_t> Adapter::take_out(Channel channel) {
    return locked([&](Impl& a) { return std::exchange(a.out[channel], {}); });
}
// The handler runs on the writing thread, outside the adapter mutex.
void Adapter::on_out(Channel channel, std::function<void(const std::vector<uint8_t>&)> handler) {
    locked([&](Impl& a) { a.handlers[channel] = std::move(handler); });
}
void Adapter::set_busy(bool busy) {
    locked([&](Impl& a) { a.busy = busy; });
}
void Adapter::set_unplugged(bool unplugged) {
    // The notify lets real-time waits end and return Failed.
    locked([&](Impl& a) {
        a.unplugged = unplugged;
        a.completed.notify_all();
    });
}
void Adapter::set_open_fails(bool fails) {
    locked([&](Impl& a) { a.open_fails = fails; });
}
void Adapter::set_answer_polls(bool answer) {
    locked([&](Impl& a) { a.answer_polls = answer; });
}
void Adapter::set_polls_need_data(bool need) {
    locked([&](Impl& a) { a.polls_need_data = need; });
}
void Adapter::set_request_fails(uint8_t request, bool fails) {
    locked([&](Impl& a) {
        // Both branches are cast to void so the conditional has one type.
        fails ? void(a.failing_requests.insert(request)) : void(a.failing_requests.erase(request));
    });
}
// Applies only to requests sent with type 0xC0.
void Adapter::set_reply_limit(uint8_t request, size_t bytes) {
    locked([&](Impl& a) { a.reply_limits[request] = bytes; });
}
void Adapter::set_write_limit(size_t bytes) {
    locked([&](Impl& a) { a.write_limit = bytes; });
}
void Adapter::set_flush_ms(uint32_t ms) {
    locked([&](Impl& a) { a.flush_ms = ms; });
}
void Adapter::set_writes_fail(bool fails) {
    locked([&](Impl& a) { a.writes_fail = fails; });
}
void Adapter::set_bt_status(uint32_t status) {
    locked([&](Impl& a) { a.bt_status = status; });
}
void Adapter::set_fw_error(uint32_t code) {
    locked([&](Impl& a) { a.fw_error = code; });
}
void Adapter::set_update_status(uint32_t status) {
    locked([&](Impl& a) { a.update_override = status; });
}
void Adapter::set_bt_module(BtModuleConfig module) {
    locked([&](Impl& a) { a.module = std::move(module); });
}
// Not under locked: start_carrying may join a carrier that is waiting for the mutex.
void Adapter::carry(Channel channel, int fd) {
    impl_->start_carrying(channel, fd);
}
// Registers the address for ATD and starts a reader that runs until the Impl is destroyed. Its
// bytes reach the Bluetooth channel only while that fd is the connected peer.
void Adapter::bt_peer(const std::string& address, int fd) {
    locked([&](Impl& a) { a.bt_peers[address] = fd; });
    Impl* impl = impl_.get();
    // The raw pointer is enough because ~Impl joins this thread.
    impl->peer_readers.emplace_back([impl, fd] { impl->carry_loop(Bt, fd, impl->peers_running); });
}
std::vector<std::string> Adapter::bt_commands() const {
    return locked([](Impl& a) { return a.bt_commands; });
}
uint8_t Adapter::led_mode(int led) const {
    // `led & 1` keeps the index inside the two LEDs.
    return locked([&](Impl& a) { return a.led[led & 1]; });
}
uint8_t Adapter::buzzer_mode() const {
    return locked([](Impl& a) { return a.buzzer; });
}
uint8_t Adapter::ir_code() const {
    return locked([](Impl& a) { return a.ir; });
}
uint8_t Adapter::rs485_code() const {
    return locked([](Impl& a) { return a.rs485; });
}
uint32_t Adapter::hw_type() const {
    return locked([](Impl& a) { return a.config.hw_type; });
}
std::array<uint8_t, 64> Adapter::name() const {
    return locked([](Impl& a) { return a.name; });
}
std::vector<uint8_t> Adapter::firmware_image() const {
    return locked([](Impl& a) { return a.image; });
}
uint32_t Adapter::update_status() const {
    return locked([](Impl& a) { return a.status_of_update(); });
}
std::vector<Event> Adapter::events() const {
    return locked([](Impl& a) { return a.events; });
}
void Adapter::clear_events() {
    locked([](Impl& a) { a.events.clear(); });
}
std::vector<std::array<uint8_t, 8>> Adapter::vendor_setups() const {
    // Keeps only vendor control transfers (types 0x40 and 0xC0) with request numbers up to 14, in
    // the order they happened.
    return locked([](Impl& a) {
        std::vector<std::array<uint8_t, 8>> setups;
        for (const Event& e : a.events)
            if (e.kind == Event::Control && (e.setup[0] == 0x40 || e.setup[0] == 0xC0) && e.setup[1] <= 14)
                setups.push_back(e.setup);
        return setups;
    });
}
bool Adapter::claimed() const {
    return locked([](Impl& a) { return a.claims > 0; });
}

// ---- Bus ----

std::unique_ptr<linklib::UsbDevice> EmulatedBackend::open(const std::string& path) {
    // Lock order is bus, then adapter.
    std::lock_guard lock(state_->mutex);
    for (auto& [p, adapter] : state_->adapters) {
        if (p != path)
            continue;
        std::lock_guard adapter_lock(adapter->impl_->mutex);
        if (adapter->impl_->unplugged || adapter->impl_->open_fails)
            return nullptr;
        // Unplugged or failing adapters give null, and the library treats that as an open failure.
        return std::make_unique<EmulatedDevice>(adapter->impl_, state_);
    }
    return nullptr;
}

// The Bus's lifetime bounds the installed emulated backend.
Bus::Bus() : state_(std::make_shared<State>()) {
    linklib::install_backend(std::make_shared<EmulatedBackend>(state_));
}

// Passing null puts the libusb backend back.
Bus::~Bus() {
    linklib::install_backend(nullptr);
}

std::shared_ptr<Adapter> Bus::add(AdapterConfig config) {
    auto adapter = std::make_shared<Adapter>(std::move(config));
    std::lock_guard lock(state_->mutex);
    // The path becomes the device path that list reports.
    state_->adapters.emplace_back("emu-" + std::to_string(state_->next_id++), adapter);
    return adapter;
}

void Bus::remove(const std::shared_ptr<Adapter>& adapter) {
    // Unplugged first, so devices already open start failing even though they still hold the
    // adapter.
    adapter->set_unplugged(true);
    std::lock_guard lock(state_->mutex);
    std::erase_if(state_->adapters, [&](const auto& entry) { return entry.second == adapter; });
}

void Bus::set_list_fails(bool fails) {
    std::lock_guard lock(state_->mutex);
    state_->list_fails = fails;
}

// Switches read_wait between real waiting and virtual time.
void Bus::use_real_time(bool real) {
    state_->real_time = real;
}
// Only waits that timed out in virtual mode count.
uint64_t Bus::virtual_ms() const {
    return state_->virtual_ms;
}

} // namespace linkemu
