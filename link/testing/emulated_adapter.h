// Emulated link adapters for tests: the adapter's side of its USB protocol behind the library's USB
// backend. A test creates a linkemu::Bus (which puts itself in place of the USB bus for the whole test
// program), adds adapters, then calls the link_* functions as any caller does.
//
//   linkemu::Bus bus;
//   auto adapter = bus.add({.proc_id = 0x1122334455667788});
//   adapter->on_out(linkemu::Ir, [&](const std::vector<uint8_t>& frame) { adapter->push_in(linkemu::Ir,
//   reply); }); link_handle_t* h = link_connect(ctx, cb, 0x55667788, 0x11223344);
//
// Link the target `link_emulator` into the test program; it carries the library's own code, which then
// serves the program and every library it loads (libDVX, static program libraries) instead of liblink.so.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace linkemu {

// Channels (also the value of the read-poll request): infrared, Bluetooth, RS485 / firmware.
enum Channel { Ir = 0, Bt = 1, Rs485 = 2 };

inline constexpr char AdapterGuid[] = "{F2273C0D-3746-4E64-ADC5-87285C8EDD92}";

// CRC-16 of the firmware images: polynomial 0x1021, initial value 0xFFFF, no reflection, no final XOR.
uint16_t firmware_crc(const uint8_t* data, size_t size);

struct AdapterConfig {
    uint64_t proc_id = 1;
    uint32_t hw_type = 2;
    uint32_t fw_version = 12;
    // Device-interface GUID in the adapter's OS descriptors; empty: the device has none (not an adapter).
    std::string interface_guid = AdapterGuid;
    // Announce the GUID in Microsoft OS 2.0 descriptors (BOS) instead of the version 1.0 ones.
    bool os20_descriptors = false;
};

// The adapter's Bluetooth module. While it has no connection it takes text commands on the Bluetooth channel and
// answers them as the real module does; once connected the channel carries the bytes to and from the peer.
struct BtModuleConfig {
    // Lines of the inquiry answer ("AT+BINQ\r"), each sent with "\r\n" and followed by "\r\nOK\r\n".
    std::vector<std::string> inquiry_lines = {};
    bool inquiry_silent = false; // the inquiry gets no answer at all
    // Answer to "ATD <address>\r": CONNECT (and the module is connected), NO CARRIER, nothing, or CONNECT and
    // NO CARRIER together.
    enum Connect { Connects, NoCarrier, Silent, Both } connect = Connects;
    size_t answer_piece = 0;       // answers reach the host in pieces of this size, one per read (0: whole)
    bool keeps_connected = false;  // disconnect and reset are accepted, yet the module stays connected
    bool chatter = false;          // while unconnected, some text is waiting for every read
};

// One USB operation the library made, in order.
struct Event {
    enum Kind { Control, BulkOut, ReadStart, Wait, Abort, Reset } kind = Control;
    std::array<uint8_t, 8> setup{}; // Control: the SETUP bytes
    uint8_t endpoint = 0;           // BulkOut, ReadStart, Wait, Abort, Reset
    std::vector<uint8_t> data;      // Control: OUT data or the IN reply; BulkOut: the bytes accepted
    size_t length = 0;              // ReadStart: the requested length
    uint32_t wait_ms = 0;           // Wait: the time asked for
    bool ok = true;                 // Control and BulkOut: accepted; Wait: completed
};

class Bus;

class Adapter {
public:
    explicit Adapter(AdapterConfig config);

    uint64_t proc_id() const { return config_.proc_id; }

    // The other end of the channels: bytes the adapter holds for the host, bytes the host sent.
    void push_in(Channel channel, const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> take_out(Channel channel);
    // Called (outside the adapter's lock, on the writing thread) with every bulk write accepted on the
    // channel; a simulated device may answer with push_in.
    void on_out(Channel channel, std::function<void(const std::vector<uint8_t>&)> handler);

    // Behaviour.
    void set_busy(bool busy);           // claimed by another process
    void set_unplugged(bool unplugged); // every open and transfer fails
    void set_open_fails(bool fails);    // opening fails (not busy)
    void set_answer_polls(bool answer); // false: polls are accepted but never complete a read
    // true: a poll completes a read only when the adapter holds data for it, as a real adapter does on a
    // silent channel (the read then ends after its poll schedule); false: also with nothing (the default).
    void set_polls_need_data(bool need);
    // With real time: bytes held for a pending read go out as a short packet once no more came for this long,
    // as a serial-to-USB bridge flushes after its idle timer (0: only a full buffer or a poll completes a read).
    void set_flush_ms(uint32_t ms);
    void set_request_fails(uint8_t request, bool fails); // the adapter stalls this vendor request
    void set_reply_limit(uint8_t request, size_t bytes); // IN replies of this request cut to `bytes`
    void set_write_limit(size_t bytes); // bulk writes accept at most this many bytes each (0: none)
    void set_writes_fail(bool fails);
    void set_bt_status(uint32_t status);
    void set_fw_error(uint32_t code);
    void set_update_status(uint32_t status); // overrides the computed update status
    void set_bt_module(BtModuleConfig module);    // fits the Bluetooth module (none until then)
    // Carries the channel to a peer on a file descriptor (a pseudo-terminal of a device simulator): bytes the
    // host sends are written to it, bytes read from it are held for the host; on the Bluetooth channel of an
    // adapter with a module only while the module is connected. -1 ends carrying. The caller keeps the descriptor.
    void carry(Channel channel, int fd);
    // A device in reach of the Bluetooth module: "ATD <address>" connects the module to it, and the Bluetooth
    // channel then carries to and from its descriptor. Once any device is named this way, a call to an
    // address without one gets NO CARRIER. The caller keeps the descriptor open while the adapter lives.
    void bt_peer(const std::string& address, int fd);

    // State the host set.
    uint8_t led_mode(int led) const;
    uint8_t buzzer_mode() const;
    uint8_t ir_code() const;
    uint8_t rs485_code() const;
    uint32_t hw_type() const;
    std::array<uint8_t, 64> name() const;
    std::vector<uint8_t> firmware_image() const; // image bytes received since the last announcement
    uint32_t update_status() const; // 0 accepted, 1 incomplete, 2 CRC mismatch, 3 nothing announced

    // What the library did.
    std::vector<Event> events() const;
    void clear_events();
    // SETUP bytes of the adapter's vendor requests (0 to 14), in order.
    std::vector<std::array<uint8_t, 8>> vendor_setups() const;
    bool claimed() const;
    // Command lines the Bluetooth module received, without their "\r".
    std::vector<std::string> bt_commands() const;

private:
    friend class Bus;
    friend class EmulatedDevice;
    friend class EmulatedBackend;
    struct Impl;
    template <typename Body> auto locked(Body&& body) const;
    AdapterConfig config_;
    std::shared_ptr<Impl> impl_;
};

class Bus {
public:
    Bus();  // puts the emulated bus in place of the USB bus
    ~Bus(); // gives the real bus back
    Bus(const Bus&) = delete;
    Bus& operator=(const Bus&) = delete;

    std::shared_ptr<Adapter> add(AdapterConfig config = {});
    void remove(const std::shared_ptr<Adapter>& adapter); // unplugs it and takes it off the bus
    void set_list_fails(bool fails);                      // the device list cannot be built

    // Waits for read completion run on a virtual clock by default: an expired wait returns at once and
    // adds its time here. With real time, waits block until a peer thread's push_in or the time-out.
    void use_real_time(bool real);
    uint64_t virtual_ms() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

} // namespace linkemu
