// The Modbus side of the link family and the com family, through the C interface only: an emulated adapter
// with an RS485 channel whose far end is the simulated bus of DVX devices.
#include "emulated_adapter.h"
#include "modbus_bus.h"
#include "support/CapiLogFile.h"
#include "support/ComEvents.h"

#include <libDVX.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using namespace dvxtest::com;
using dvxtest::CapiLogFile;

namespace {

// How long a connect callback may take to arrive after an open.
constexpr auto connectLimit = 15s;
// Two polls apart plus the answer time-out, with room for a loaded machine.
constexpr auto disconnectLimit = 20s;

// The bytes python3-msgpack packs for a Python expression: an independent encoder.
Bytes pythonPack(const std::string& expression) {
    std::string quoted; // one shell word
    for (char c : expression) {
        // Each ' becomes '\'' (close the quoted word, an escaped quote, reopen), so b'x' becomes
        // b'\''x'\''.
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    // Python evaluates the expression from argv[1], packs it with msgpack and prints hex, which is
    // read back and turned into bytes.
    const std::string command = "/usr/bin/python3 -c 'import msgpack,sys; "
                                "sys.stdout.write(msgpack.packb(eval(sys.argv[1])).hex())' '" +
                                quoted + "'";
    // pclose as the deleter closes the pipe on every path, and a null pipe skips the read loop.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string text;
    std::array<char, 256> chunk{};
    while (pipe && std::fgets(chunk.data(), chunk.size(), pipe.get()) != nullptr) {
        text += chunk.data();
    }
    return fromHex(text);
}

Bytes packFloat32(float value) {
    const auto bits = std::bit_cast<uint32_t>(value);
    // 0xCA is the MessagePack float 32 marker, followed by the big-endian IEEE bits; 1.0f gives CA
    // 3F 80 00 00.
    return {0xCA, uint8_t(bits >> 24), uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)};
}

// The measured values a device reports: channel 0 reads 1.0, channel 1 5.0, channel 2 3.0.
Bytes measuredValues() {
    // 0x83 starts a MessagePack map of three entries; each key, 0 to 2, is a positive fixint
    // followed by a float 32.
    Bytes out{0x83};
    const float values[] = {1.0f, 5.0f, 3.0f};
    for (uint8_t channel = 0; channel < 3; ++channel) {
        out.push_back(channel);
        const Bytes f = packFloat32(values[channel]);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

modbus_sim::Device device(uint64_t cpu, int slot) {
    modbus_sim::Device d;
    d.cpu = cpu;
    d.type = 100;
    // Serial 300 reads back as CD 01 2C, a MessagePack uint16. Files 1, 3, 4 and 5 are read as
    // USER.CAL, DEVICE.CFG, STATE.CFG and the empty OPTIONS.CFG. Channel 1 with gain 0 and channel
    // 3 with no measured value are there for refused zero adjustments.
    d.serial = 300;
    d.version = 3;
    d.address = 1; // what it was given on some other bus
    // The scan slot decides the order in which devices are found and so the address each receives:
    // slot 0 gets 10.
    d.scanSlot = slot;
    d.files[1] = {'u', 's', 'r'};
    d.files[3] = {'c', 'f', 'g'};
    d.files[4] = pattern(300);
    d.files[5] = {};
    d.meas[0] = measuredValues();
    d.adc[0] = {0x92, 0x01, 0x02};
    d.senseState = {0xA1, 0xA2};
    d.powerInfo = {0x50, 0x51};
    d.channelInfo[0] = {'C', '0'};
    d.channelInfo[5] = {'C', '5'};
    d.offsetGain[0] = {2.0f, 0.5f};
    d.offsetGain[1] = {2.0f, 0.0f};
    d.offsetGain[3] = {1.0f, 1.0f};
    return d;
}

// Scanned devices are found in slot order: 10, 11 and 12.
const uint64_t CPU[] = {0xA1, 0xB2, 0xC3};

// Joins two simulations: the RS485 bus's output is pushed into the adapter's RS485 channel, and
// whatever the library sends there is handed to the bus.
struct ModbusLink : ::testing::Test {
    linkemu::Bus emulated;
    modbus_sim::Bus bus;
    std::shared_ptr<linkemu::Adapter> adapter;
    CapiLogFile log{"capi_link_modbus"};
    dvx_link_handle_t* link = nullptr;
    std::vector<std::pair<dvx_com_handle_t*, std::unique_ptr<Events>>> connections;

    // An adapter of the hardware type with the three devices behind its RS485 channel.
    void plug(uint32_t hardwareType = 2) {
        // Real time is set before the adapter is added.
        emulated.use_real_time(true);
        adapter = emulated.add({.proc_id = 0x485, .hw_type = hardwareType, .fw_version = 12});
        // As a serial-to-USB bridge does, the adapter hands on what it received once the line is idle.
        adapter->set_flush_ms(5);
        for (int i = 0; i < 3; ++i) {
            bus.add(device(CPU[i], i));
        }
        // The bus holds only a weak pointer, so its callback does nothing once the adapter is gone
        // instead of keeping it alive.
        std::weak_ptr<linkemu::Adapter> weak = adapter;
        bus.setOutput([weak](const Bytes& bytes) {
            if (auto a = weak.lock()) {
                a->push_in(linkemu::Rs485, bytes);
            }
        });
        adapter->on_out(linkemu::Rs485, [this](const Bytes& bytes) { bus.receive(bytes); });
        // An ASSERT here returns only from plug, so callers then see link still null.
        link = dvx_link_open(adapter->proc_id());
        ASSERT_NE(link, nullptr);
    }
    // Scans the bus; the three devices must be found.
    void init() {
        plug();
        dvx_link_modbus_device_t found[4] = {};
        // Capacity 4 for three devices, so the count shows that no fourth device was found.
        ASSERT_EQ(dvx_link_modbus_init(link, found, 4), 3u);
    }
    // A connection to the device at the address, once its connect callback came.
    dvx_com_handle_t* connect(uint8_t address, Events** events = nullptr) {
        auto record = std::make_unique<Events>();
        dvx_com_handle_t* handle = dvx_com_open_link_modbus(record->record(), link, address);
        EXPECT_NE(handle, nullptr);
        // Addresses start at 10, so address minus 10 indexes CPU.
        const uint64_t cpu = CPU[address - 10];
        EXPECT_TRUE(record->waitFor("connect " + std::to_string(cpu), connectLimit));
        if (events != nullptr) {
            *events = record.get();
        }
        // The Events object stays in connections until the fixture ends, so its callbacks outlive
        // the handle. *events remains valid after the move because the unique_ptr keeps the object
        // where it is.
        connections.emplace_back(handle, std::move(record));
        return handle;
    }
    // Connections close before the link they use, and the bus output is cleared last so that no
    // callback reaches a released adapter.
    ~ModbusLink() override {
        for (auto& [handle, events] : connections) {
            if (handle != nullptr) {
                dvx_com_close(handle);
            }
        }
        if (link != nullptr) {
            dvx_link_close(link);
        }
        bus.setOutput(nullptr);
    }

    // Payloads of the requests the bus saw for an address, in order.
    std::vector<Bytes> requestsTo(uint8_t address) {
        std::vector<Bytes> out;
        for (const auto& seen : bus.requests()) {
            if (seen.bytes.size() >= 5 && seen.bytes[0] == address) {
                out.emplace_back(seen.bytes.begin() + 2, seen.bytes.end() - 2);
            }
        }
        return out;
    }
    // Requests of a sub-command other than the identity polls.
    std::size_t countSub(uint8_t address, uint8_t sub) {
        std::size_t n = 0;
        for (const Bytes& p : requestsTo(address)) {
            n += !p.empty() && p[0] == sub;
        }
        return n;
    }
    // A copy of the device's current state, found by address.
    modbus_sim::Device dev(uint8_t address) { return bus.device(address - 10u); }
};

Bytes read(dvx_com_handle_t* handle, const char* path) {
    return takeData(dvx_com_read(handle, path));
}

bool write(dvx_com_handle_t* handle, const char* path, const Bytes& bytes) {
    const uint8_t none = 0;
    // An empty payload is created directly with length 0 rather than through makeData.
    dvx_data_t* data = bytes.empty() ? dvx_data_create(&none, 0) : makeData(bytes);
    const bool ok = dvx_com_write(handle, path, data);
    dvx_data_close(data);
    return ok;
}

Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST_F(ModbusLink, InitAddressesTheDevicesOnceAndOpeningNeedsIt) {
    plug();
    dvx_link_modbus_device_t found[4] = {};
    // Opening before the bus was set up is refused before anything is built.
    Events early;
    EXPECT_EQ(dvx_com_open_link_modbus(early.record(), link, 10), nullptr);
    EXPECT_TRUE(log.has("this isn't a link with modbus, or not init yet"));

    // init sets the RS485 code to 2 and gives the three devices addresses 10 to 12, which the
    // devices themselves now hold.
    ASSERT_EQ(dvx_link_modbus_init(link, found, 4), 3u);
    EXPECT_EQ(adapter->rs485_code(), 2);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i].address, 10 + i);
        EXPECT_EQ(found[i].cpunumber, CPU[i]);
        EXPECT_EQ(found[i].device, 100u);
        EXPECT_EQ(found[i].serialnumber, 300u);
        EXPECT_EQ(dev(uint8_t(10 + i)).address, 10 + i);
    }
    EXPECT_EQ(found[3].address, 0);

    // A second init is refused and returns 0, and the refused early open recorded no callback at
    // all.
    EXPECT_EQ(dvx_link_modbus_init(link, found, 4), 0u);
    EXPECT_TRUE(log.has("modbus init already done"));
    EXPECT_TRUE(early.all().empty());
}

TEST_F(ModbusLink, AnAdapterWithoutRs485IsRefused) {
    // Hardware type 1 has no RS485 channel: init is refused and nothing reaches the bus.
    plug(1);
    dvx_link_modbus_device_t found[1] = {};
    EXPECT_EQ(dvx_link_modbus_init(link, found, 1), 0u);
    EXPECT_TRUE(log.has("ERROR") && log.has("this isn't a link with modbus")) << log.text();
    Events events;
    EXPECT_EQ(dvx_com_open_link_modbus(events.record(), link, 10), nullptr);
    EXPECT_TRUE(log.has("this isn't a link with modbus, or not init yet"));
    EXPECT_TRUE(bus.requests().empty());
}

TEST_F(ModbusLink, ListingsRecordsAndIdentity) {
    init();
    dvx_com_handle_t* com = connect(11);

    // Listings are compared with python's msgpack encoding of the expected name lists.
    EXPECT_EQ(takeData(dvx_com_ls(com, "/")),
              pythonPack("['sdcard/','sense/','modbus/','meas/','serial','dev_mode','actuator','mkfs']"));
    EXPECT_EQ(takeData(dvx_com_ls(com, "/sense")), pythonPack("['meas','ad','state','zero']"));
    EXPECT_EQ(takeData(dvx_com_ls(com, "/sdcard")),
              pythonPack("['USER.CAL','FACTORY.CAL','DEVICE.CFG','STATE.CFG','OPTIONS.CFG','UPDATE.IDX',"
                         "'UPDATE.BIN','EXT/']"));
    // Lowercase ext still finds EXT.
    EXPECT_EQ(takeData(dvx_com_ls(com, "/sdcard/ext")), pythonPack("['TOKEN.JWT']"));
    // /serial is a file and so has no listing, and /nothing does not exist.
    EXPECT_EQ(dvx_com_ls(com, "/serial"), nullptr);
    EXPECT_EQ(dvx_com_ls(com, "/nothing"), nullptr);

    dvx_com_fs_t fs;
    // Every byte is set to 0x55 so that each field checked must have been written by the call.
    std::memset(&fs, 0x55, sizeof fs);
    ASSERT_TRUE(dvx_com_fs(com, &fs, "/sdcard"));
    EXPECT_EQ(std::vector<int>({fs.isFolder, fs.isFile, fs.canRead, fs.canWrite, fs.isVirtual}),
              std::vector<int>({1, 0, 1, 0, 1}));
    // 8 items, the same as the /sdcard listing.
    EXPECT_EQ(fs.folderItems, 8u);
    EXPECT_EQ(fs.fileSize, 0u);
    EXPECT_EQ(fs.mtime, 0u);
    // /sense/zero is write-only.
    ASSERT_TRUE(dvx_com_fs(com, &fs, "/sense/zero"));
    EXPECT_EQ(std::vector<int>({fs.isFolder, fs.isFile, fs.canRead, fs.canWrite, fs.isVirtual}),
              std::vector<int>({0, 1, 0, 1, 1}));
    EXPECT_EQ(fs.folderItems, 0u);
    ASSERT_TRUE(dvx_com_fs(com, &fs, "/"));
    EXPECT_EQ(fs.folderItems, 8u);
    // A prefix of a name finds nothing.
    EXPECT_FALSE(dvx_com_fs(com, &fs, "/sense/zer"));

    dvx_com_id_t id{};
    ASSERT_TRUE(dvx_com_id(com, &id));
    EXPECT_EQ(id.cpunumber, CPU[1]);
    EXPECT_EQ(id.device, 100u);
    EXPECT_EQ(id.serialnumber, 300u);
    EXPECT_EQ(id.version, 3u);

    uint32_t sent = 7, received = 9;
    EXPECT_FALSE(dvx_com_bytecount(com, &sent, &received));
    EXPECT_EQ(sent + received, 16u);
    EXPECT_TRUE(dvx_com_modbus_reinit(com));
    // The reinit sends exactly one sub-command 10 request.
    EXPECT_EQ(countSub(11, 10), 1u);
    EXPECT_FALSE(log.has("ERROR")) << log.text();
}

// Which node a path names, told apart by what it reads.
TEST_F(ModbusLink, PathsResolveWithoutRegardToCaseAndStrictly) {
    init();
    dvx_com_handle_t* com = connect(10);
    // Names tells which node a path reached by what it reads; for Nothing, the read, the write and
    // the remove must all fail.
    enum class Names { Root, DeviceCfg, Serial, Nothing };
    struct Case {
        const char* path;
        Names names;
    };
    const Case cases[] = {
        {"/", Names::Root},
        {"", Names::Nothing},
        {"//", Names::Nothing},
        {"/SDCARD/device.cfg", Names::DeviceCfg},
        {"sdcard/DEVICE.CFG", Names::DeviceCfg},
        {"/sdcard/DEVICE.CFG/", Names::DeviceCfg},
        {"//sdcard//DEVICE.CFG", Names::DeviceCfg},
        {"/serial", Names::Serial},
        {"/SERIAL", Names::Serial},
        // A part that names nothing is not skipped: a mistyped path must not reach another file.
        {"/xyz/serial", Names::Nothing},
        {"/sdcard/backup/DEVICE.CFG", Names::Nothing},
        {"/sdcard/xyz", Names::Nothing},
        {"/serial/x", Names::Nothing},
        {"/sdcard/DEVICE.CF", Names::Nothing},
    };
    // bin8 of the three bytes "cfg", and uint16 300.
    const Bytes deviceCfg{0xC4, 0x03, 'c', 'f', 'g'};
    const Bytes serial{0xCD, 0x01, 0x2C};
    const Bytes someFile = pythonPack("b'x'");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        dvx_com_fs_t fs{};
        const bool found = dvx_com_fs(com, &fs, c.path);
        EXPECT_EQ(found, c.names != Names::Nothing);
        switch (c.names) {
        case Names::Root:
            EXPECT_TRUE(fs.isFolder);
            EXPECT_EQ(fs.folderItems, 8u);
            break;
        case Names::DeviceCfg:
            EXPECT_EQ(read(com, c.path), deviceCfg);
            break;
        case Names::Serial:
            EXPECT_EQ(read(com, c.path), serial);
            break;
        case Names::Nothing:
            EXPECT_EQ(dvx_com_read(com, c.path), nullptr);
            EXPECT_FALSE(write(com, c.path, someFile));
            EXPECT_FALSE(dvx_com_remove(com, c.path));
            break;
        }
    }
    // Nothing that names nothing reached the device's files.
    EXPECT_EQ(countSub(10, 1) + countSub(10, 19), 0u);
    EXPECT_EQ(dev(10).files.at(3), (Bytes{'c', 'f', 'g'}));
}

TEST_F(ModbusLink, FlashFilesReadWriteAndRemove) {
    init();
    Events* events = nullptr;
    dvx_com_handle_t* com = connect(12, &events);

    // OPTIONS.CFG, backed by the empty file 5, reads as a bin8 of length 0.
    EXPECT_EQ(read(com, "/sdcard/OPTIONS.CFG"), (Bytes{0xC4, 0x00}));
    EXPECT_EQ(read(com, "/sdcard/STATE.CFG"), concat({0xC5, 0x01, 0x2C}, pattern(300)));
    // The device refuses a file it does not have: nil, as a missing file reads on other devices.
    EXPECT_EQ(read(com, "/sdcard/FACTORY.CAL"), (Bytes{0xC0}));

    const Bytes ten = pattern(10, 3);
    // The bin header is stripped, so the device's file 6 holds only the ten bytes.
    EXPECT_TRUE(write(com, "/sdcard/UPDATE.IDX", concat({0xC4, 10}, ten)));
    EXPECT_EQ(dev(12).files.at(6), ten);
    // A MessagePack string is accepted too, and the file holds its five characters.
    EXPECT_TRUE(write(com, "/sdcard/ext/token.jwt", pythonPack("'a.b.c'")));
    EXPECT_EQ(dev(12).files.at(8), (Bytes{'a', '.', 'b', '.', 'c'}));
    const Bytes big = pattern(600, 5);
    // 0x0258 in the bin16 header is 600, and the round trip returns the same bytes.
    EXPECT_TRUE(write(com, "/sdcard/UPDATE.BIN", concat({0xC5, 0x02, 0x58}, big)));
    EXPECT_EQ(read(com, "/sdcard/UPDATE.BIN"), concat({0xC5, 0x02, 0x58}, big));

    struct Refused {
        const char* name;
        Bytes bytes;
        const char* logged;
    };
    // 0xC1 is never used in MessagePack; 0x07 and 0x2A are positive fixints, not binary; the empty
    // payload has no byte to unpack.
    const Refused refused[] = {
        {"never MessagePack", {0xC1, 0x01}, "unable to unpack msgpack (parse error)"},
        {"an integer", {0x07}, "msgpack type error"},
        {"raw bytes read as an integer", {0x2A, 'a', 'b'}, "msgpack type error"},
        {"nothing", {}, "unable to unpack msgpack (insufficient bytes)"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        // Counts taken before and after show that each refusal logs once, raises one "error 2"
        // event and sends no write request.
        const int logged = log.count(std::string("[ ERROR ] ") + r.logged);
        const std::size_t errors = events->count("error 2");
        const std::size_t writes = countSub(12, 1);
        EXPECT_FALSE(write(com, "/sdcard/DEVICE.CFG", r.bytes));
        EXPECT_EQ(log.count(std::string("[ ERROR ] ") + r.logged), logged + 1) << log.text();
        EXPECT_EQ(events->count("error 2"), errors + 1);
        EXPECT_EQ(countSub(12, 1), writes);
    }
    EXPECT_EQ(dev(12).files.at(3), (Bytes{'c', 'f', 'g'}));

    // Files without the right, and folders.
    EXPECT_EQ(dvx_com_read(com, "/dev_mode"), nullptr);
    EXPECT_EQ(dvx_com_read(com, "/meas/ctrl"), nullptr);
    EXPECT_EQ(dvx_com_read(com, "/actuator"), nullptr);
    EXPECT_EQ(dvx_com_read(com, "/sdcard"), nullptr);
    EXPECT_FALSE(write(com, "/sense/meas", {0x01}));
    EXPECT_FALSE(write(com, "/sdcard", pythonPack("b'x'")));
    // The actuator accepts a write.
    EXPECT_TRUE(write(com, "/actuator", {0x01}));

    // Removing the serial or a folder is refused without any request reaching the device.
    EXPECT_FALSE(dvx_com_remove(com, "/serial"));
    EXPECT_FALSE(dvx_com_remove(com, "/sdcard"));
    EXPECT_EQ(countSub(12, 19), 0u);
    EXPECT_TRUE(dvx_com_remove(com, "/sdcard/USER.CAL"));
    // A remove sends sub-command 19 with the file number, 1 for USER.CAL.
    EXPECT_EQ(requestsTo(12).back(), (Bytes{19, 1}));
    EXPECT_FALSE(dev(12).files.count(1));
    // The device refuses to remove a file it no longer has.
    EXPECT_FALSE(dvx_com_remove(com, "/sdcard/USER.CAL"));
    EXPECT_TRUE(log.has("modbus error ("));
    // The device's refusal is logged but raises no "error 3"; the lost-device test shows that
    // event for a missing device.
    EXPECT_EQ(events->count("error 3"), 0u);
}

TEST_F(ModbusLink, ZeroAdjustment) {
    init();
    dvx_com_handle_t* com = connect(10);
    using Offsets = std::map<uint32_t, std::pair<float, float>>;
    // The whole map is compared, so every other channel must stay untouched.
    const Offsets before = dev(10).offsetGain;

    // Offset 2.0, gain 0.5, measured 1.0, target 0.0.
    EXPECT_TRUE(write(com, "/sense/zero", pythonPack("{0: 0.0}")));
    Offsets expected = before;
    expected[0] = {0.0f, 0.5f};
    EXPECT_EQ(dev(10).offsetGain, expected);
    // One zero-adjustment request for the single channel.
    EXPECT_EQ(countSub(10, 13), 1u);

    struct Refused {
        const char* name;
        const char* map;
        const char* logged;
    };
    const Refused refused[] = {
        {"channel the device does not measure", "{3: 0}", "channel not measured"},
        {"gain 0", "{1: 0.0}", "zero adjustment refused"},
        {"target of another type", "{0: 'x'}", "msgpack type error"},
        {"negative channel", "{-1: 0.0}", "msgpack type error"},
        {"no map", "[0.0]", "msgpack type error"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        const int logged = log.count(std::string("[ ERROR ] ") + r.logged);
        EXPECT_FALSE(write(com, "/sense/zero", pythonPack(r.map)));
        EXPECT_EQ(log.count(std::string("[ ERROR ] ") + r.logged), logged + 1) << log.text();
    }
    // All five refusals happen before any request is sent, so the count stays at 1.
    EXPECT_EQ(dev(10).offsetGain, expected);
    EXPECT_EQ(countSub(10, 13), 1u);

    // Channels in ascending order; one that fails ends the write, those before stay adjusted.
    EXPECT_FALSE(write(com, "/sense/zero", pythonPack("{3: 0, 0: 2.0}")));
    // Channel 0 comes first and ends with offset 2.0 before channel 3 fails.
    expected[0] = {2.0f, 0.5f};
    EXPECT_EQ(dev(10).offsetGain, expected);
}

TEST_F(ModbusLink, SerialFormatMeasurementAndChannelFiles) {
    init();
    dvx_com_handle_t* com = connect(11);
    EXPECT_EQ(read(com, "/serial"), (Bytes{0xCD, 0x01, 0x2C}));
    // 70000 does not fit a uint16, so the read returns the wider encoding that python also gives.
    EXPECT_TRUE(write(com, "/serial", pythonPack("70000")));
    EXPECT_EQ(dev(11).serial, 70000u);
    EXPECT_EQ(read(com, "/serial"), pythonPack("70000"));
    // 2**32 does not fit 32 bits, so the serial is left unchanged.
    EXPECT_FALSE(write(com, "/serial", pythonPack("2**32")));
    EXPECT_EQ(dev(11).serial, 70000u);

    // /mkfs reads as MessagePack true.
    EXPECT_EQ(read(com, "/mkfs"), (Bytes{0xC3}));
    const std::size_t cmpWrites = countSub(11, 5);
    // Writing 1 is accepted but formats nothing: no sub-command 5 request is sent and file 3
    // remains. A string and nil are refused.
    EXPECT_TRUE(write(com, "/mkfs", pythonPack("1")));
    EXPECT_FALSE(write(com, "/mkfs", pythonPack("'format'")));
    EXPECT_FALSE(write(com, "/mkfs", {0xC0}));
    EXPECT_EQ(countSub(11, 5), cmpWrites);
    EXPECT_TRUE(dev(11).files.count(3));

    // An integer starts measuring with itself as the argument, 'start' also starts it, nil stops
    // it, and an empty payload is refused.
    EXPECT_TRUE(write(com, "/meas/ctrl", pythonPack("7")));
    EXPECT_TRUE(dev(11).measuring);
    EXPECT_EQ(dev(11).measArgument, 7u);
    EXPECT_TRUE(write(com, "/meas/ctrl", pythonPack("'start'")));
    EXPECT_TRUE(dev(11).measuring);
    EXPECT_TRUE(write(com, "/meas/ctrl", {0xC0}));
    EXPECT_FALSE(dev(11).measuring);
    EXPECT_FALSE(write(com, "/meas/ctrl", {}));

    EXPECT_EQ(read(com, "/modbus/channel"), (Bytes{'C', '0'}));
    // Writing 5 selects channel 5, whose info then reads back.
    EXPECT_TRUE(write(com, "/modbus/channel", pythonPack("5")));
    EXPECT_EQ(read(com, "/modbus/channel"), (Bytes{'C', '5'}));
    EXPECT_EQ(read(com, "/modbus/power"), (Bytes{0x50, 0x51}));
    EXPECT_EQ(read(com, "/sense/state"), (Bytes{0xA1, 0xA2}));
    // The sense state is stored as the raw bytes given.
    EXPECT_TRUE(write(com, "/sense/state", {0xB1}));
    EXPECT_EQ(dev(11).senseState, (Bytes{0xB1}));
    EXPECT_EQ(read(com, "/sense/meas"), measuredValues());
    EXPECT_EQ(read(com, "/sense/ad"), (Bytes{0x92, 0x01, 0x02}));
}

TEST_F(ModbusLink, DeviceModesAndFormatting) {
    init();
    // Modes that do nothing on this bus, and values that are no mode.
    dvx_com_handle_t* first = connect(10);
    // Mode 6 is accepted without a request, while -1 and a string are refused.
    EXPECT_TRUE(write(first, "/dev_mode", pythonPack("6")));
    EXPECT_FALSE(write(first, "/dev_mode", pythonPack("-1")));
    EXPECT_FALSE(write(first, "/dev_mode", pythonPack("'reset'")));
    EXPECT_EQ(countSub(10, 15), 0u);
    // The guard value formats: the device's files are gone.
    EXPECT_TRUE(write(first, "/mkfs", pythonPack("0x4D4B4653")));
    EXPECT_TRUE(dev(10).files.empty());

    // Reset, halt and service reset restart the device.
    const std::pair<uint8_t, int> modes[] = {{10, 2}, {11, 3}, {12, 8}};
    for (const auto& [address, mode] : modes) {
        SCOPED_TRACE(mode);
        dvx_com_handle_t* com = address == 10 ? first : connect(address);
        EXPECT_TRUE(write(com, "/dev_mode", pythonPack(std::to_string(mode))));
        EXPECT_EQ(requestsTo(address).back(), (Bytes{15}));
    }
}

TEST_F(ModbusLink, ADeviceGoneFromTheBusIsReportedAndBackAgain) {
    init();
    Events* events = nullptr;
    dvx_com_handle_t* com = connect(11, &events);
    // Slot 1 is address 11; silent makes it stop answering.
    bus.edit(1, [](modbus_sim::Device& d) { d.silent = true; });
    // The polls notice the silence and report a disconnect within disconnectLimit.
    ASSERT_TRUE(events->waitFor("disconnect", disconnectLimit));
    // A read fails while the device is gone, with exactly one "error 3".
    EXPECT_EQ(dvx_com_read(com, "/serial"), nullptr);
    EXPECT_EQ(events->count("error 3"), 1u);
    bus.edit(1, [](modbus_sim::Device& d) { d.silent = false; });
    // The third argument, 2, waits for the second connect event.
    EXPECT_TRUE(events->waitFor("connect " + std::to_string(CPU[1]), connectLimit, 2));
    EXPECT_EQ(read(com, "/serial"), (Bytes{0xCD, 0x01, 0x2C}));
    // 178 is CPU[1], 0xB2.
    EXPECT_EQ(events->all(),
              (std::vector<std::string>{"connect 178", "disconnect", "error 3", "connect 178"}));
}

TEST_F(ModbusLink, ClosingInsideTheConnectCallback) {
    init();
    Events events;
    std::atomic<dvx_com_handle_t*> opened{nullptr};
    std::atomic<bool> closed{false};
    // The hook closes the connection from inside its own connect callback.
    events.onConnectHook = [&](uint64_t) {
        // The callback can come before the open function has returned.
        while (opened.load() == nullptr) {
            std::this_thread::sleep_for(1ms);
        }
        dvx_com_close(opened.load());
        closed = true;
    };
    // Stores the handle the hook is waiting for.
    opened = dvx_com_open_link_modbus(events.record(), link, 12);
    ASSERT_NE(opened.load(), nullptr);
    ASSERT_TRUE(events.waitFor("connect " + std::to_string(CPU[2]), connectLimit));
    EXPECT_TRUE(closed);
    // The device is no longer polled.
    std::this_thread::sleep_for(100ms);
    const std::size_t polls = countSub(12, 9);
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(countSub(12, 9), polls);
    EXPECT_FALSE(log.has("ERROR")) << log.text();
}
