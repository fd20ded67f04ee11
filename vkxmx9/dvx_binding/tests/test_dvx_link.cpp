// The link adapter object over the real device library and the emulated adapter: its infrared and Bluetooth
// channels carried to device simulators, its RS485 channel to a simulated Modbus bus of three devices.
#include "DvxComFixture.h"
#include "LinkDevicePeer.h"
#include "TVKX_DVX_Link.h"
#include "modbus_bus.h"

#include <QSignalSpy>

#include <algorithm>

using namespace dvxcomtest;
using namespace std::chrono_literals;

namespace {

constexpr quint64 IR_CPU = 0x00C0FFEE00000001ULL;
constexpr quint64 BT_CPU = 0x00C0FFEE00000002ULL;
constexpr quint64 ADAPTER = 0x1122334455667788ULL;
const QByteArray ADDRESS = "001A7DDA7113";
constexpr std::uint8_t requestSetBuzzer = 3;

// The device's "/bt_mac" holding an address, as the simulator's control line wants it.
std::string macFile(const QByteArray& mac) {
    return "file /bt_mac " + hex(char(0xA0 + mac.size()) + mac);
}

// The link object with its two connections, as the data module holds them.
struct LinkObject : ::testing::Test {
    void TearDown() override {
        link.reset(); // closes before the adapters and simulators go
    }
    // One adapter with a Bluetooth module; the link object opened on it.
    // Without real time the adapter's waits run on the emulator's virtual clock.
    std::shared_ptr<linkemu::Adapter> plug(linkemu::BtModuleConfig module = {}, bool realTime = true) {
        auto adapter = bus.add({.proc_id = ADAPTER, .hw_type = 2, .fw_version = 12});
        adapter->set_bt_module(module);
        link = std::make_unique<TVKX_DVX_Link>();
        link->SetIRCom(&ir);
        link->SetBTCom(&bt);
        link->SetCpuNumber(ADAPTER);
        bus.use_real_time(realTime);
        return adapter;
    }

    QCoreApplication& application = app(); // before the connections, which need its thread
    linkemu::Bus bus;
    TVKX_DVX_COM ir, bt;
    Recorder irEvents{ir}, btEvents{bt};
    std::unique_ptr<TVKX_DVX_Link> link;
};

// Buzzer modes the adapter was set to, with whether the adapter took the request.
std::vector<std::pair<int, bool>> buzzerRequests(const linkemu::Adapter& adapter) {
    std::vector<std::pair<int, bool>> modes;
    for (const linkemu::Event& e : adapter.events()) {
        if (e.kind == linkemu::Event::Control && e.setup[1] == requestSetBuzzer) {
            modes.emplace_back(e.data.empty() ? -1 : e.data[0], e.ok);
        }
    }
    return modes;
}

} // namespace

TEST_F(LinkObject, ListOpenAndRename) {
    EXPECT_TRUE(TVKX_DVX_Link::GetLinkList().empty());
    bus.add({.proc_id = 0xA1, .hw_type = 1, .fw_version = 11});
    bus.add({.proc_id = ADAPTER, .hw_type = 2, .fw_version = 12});
    auto list = TVKX_DVX_Link::GetLinkList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].CpuNumber, 0xA1u);
    EXPECT_FALSE(list[0].IsModbusDevice());
    EXPECT_TRUE(list[1].IsModbusDevice());
    EXPECT_EQ(list[1].Name, "Link");

    // Renaming a closed adapter opens it for the call and closes it again.
    TVKX_DVX_Link object;
    const QByteArray name(63, 'n');
    EXPECT_TRUE(object.SetLinkName(ADAPTER, name));
    EXPECT_FALSE(object.Connected());
    list = TVKX_DVX_Link::GetLinkList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].Name, QString::fromLatin1(name));
    EXPECT_FALSE(object.SetLinkName(0x99, "x")); // no such adapter

    // Opening hands the adapter to the connections; an unknown adapter is refused.
    EXPECT_THROW(object.SetCpuNumber(0x99), std::runtime_error);
    EXPECT_FALSE(object.Connected());
    TVKX_DVX_COM ir;
    object.SetIRCom(&ir);
    object.SetCpuNumber(ADAPTER);
    ASSERT_TRUE(object.Connected());
    EXPECT_EQ(object.CpuNumber(), ADAPTER);
    EXPECT_EQ(object.HardwareType(), 2u);
    EXPECT_EQ(object.FirmwareVersion(), 12u);
    EXPECT_NE(ir.LinkHandle(), nullptr);
    EXPECT_EQ(TVKX_DVX_Link::GetLinkList().size(), 1u); // an open adapter is not listed
    // The open adapter again: no second open.
    object.SetCpuNumber(ADAPTER);
    EXPECT_TRUE(object.Connected());
    EXPECT_TRUE(object.SetLinkName(ADAPTER, "Bench"));
    EXPECT_TRUE(object.Connected());
    EXPECT_EQ(object.GetActiveCom(), nullptr);

    object.CloseLink();
    EXPECT_FALSE(object.Connected());
    EXPECT_EQ(ir.LinkHandle(), nullptr); // the closed adapter's handle is gone everywhere
    EXPECT_THROW(ir.OpenCom(), std::runtime_error);
    ASSERT_EQ(TVKX_DVX_Link::GetLinkList().size(), 2u);
    EXPECT_EQ(TVKX_DVX_Link::GetLinkList()[1].Name, "Bench");
}

TEST_F(LinkObject, InfraredAndBluetoothThenCloseInOrder) {
    auto adapter = plug();
    LinkDevicePeer irPeer(adapter, IR_CPU, linkemu::Ir);
    LinkDevicePeer btPeer(adapter, BT_CPU, linkemu::Bt);

    link->DisconnectBT(); // closed: no library call
    EXPECT_TRUE(adapter->bt_commands().empty());
    link->ConnectIR();
    ASSERT_TRUE(waitFor([&] { return !irEvents.connects.empty(); }, 60));
    EXPECT_EQ(irEvents.connects[0], IR_CPU);
    link->ConnectIR(); // open already: unchanged
    EXPECT_EQ(link->GetActiveCom(), &ir);

    ASSERT_TRUE(link->ConnectBT(ADDRESS));
    ASSERT_TRUE(waitFor([&] { return !btEvents.connects.empty(); }, 60));
    EXPECT_EQ(btEvents.connects[0], BT_CPU);
    EXPECT_EQ(link->GetActiveCom(), &bt);

    // Every connection is closed while the adapter is still open: the finish buzzers of both reach it and
    // every request is taken; then it is released.
    adapter->clear_events();
    link->CloseLink();
    EXPECT_FALSE(link->Connected());
    EXPECT_FALSE(adapter->claimed());
    EXPECT_FALSE(ir.GetComState());
    EXPECT_FALSE(bt.GetComState());
    EXPECT_EQ(irEvents.disconnects, 1);
    EXPECT_EQ(btEvents.disconnects, 1);
    const auto buzzers = buzzerRequests(*adapter);
    EXPECT_GE(buzzers.size(), 2u);
    for (const auto& [mode, ok] : buzzers) {
        EXPECT_EQ(mode, DVX_LINK_BUZZER_FINISH);
        EXPECT_TRUE(ok);
    }
    for (const linkemu::Event& e : adapter->events()) {
        EXPECT_TRUE(e.kind != linkemu::Event::Control || e.ok);
    }
    EXPECT_EQ(link->GetActiveCom(), nullptr);
}

TEST_F(LinkObject, CloseGoesOnWhenBluetoothStaysConnected) {
    auto adapter = plug({.keeps_connected = true});
    LinkDevicePeer irPeer(adapter, IR_CPU, linkemu::Ir);
    LinkDevicePeer btPeer(adapter, BT_CPU, linkemu::Bt);
    link->ConnectIR();
    ASSERT_TRUE(link->ConnectBT(ADDRESS));
    ASSERT_TRUE(waitFor([&] { return !btEvents.connects.empty() && !irEvents.connects.empty(); }, 60));
    EXPECT_THROW(link->CloseLink(), EBTDisconnectException);
    // Infrared was closed before, and the adapter after the failure all the same.
    EXPECT_FALSE(ir.GetComState());
    EXPECT_FALSE(bt.GetComState());
    EXPECT_FALSE(link->Connected());
    EXPECT_FALSE(adapter->claimed());
}

TEST_F(LinkObject, BluetoothWithoutModuleFailsTwiceWithoutException) {
    auto adapter = plug({.connect = linkemu::BtModuleConfig::NoCarrier}, false);
    EXPECT_FALSE(link->ConnectBT(ADDRESS));
    EXPECT_EQ(adapter->bt_commands(), (std::vector<std::string>(2, "ATD " + ADDRESS.toStdString())));
    EXPECT_FALSE(bt.GetComState());
}

namespace {
// The connect through infrared: the infrared peer reports `mac` and is in `mode`.
struct ThroughInfrared : LinkObject {
    void start(const QByteArray& mac, int mode, bool serviceReset, bool vanished = false,
               std::chrono::milliseconds irWait = 8s) {
        adapter = plug();
        irPeer = std::make_unique<LinkDevicePeer>(adapter, IR_CPU, linkemu::Ir);
        btPeer = std::make_unique<LinkDevicePeer>(adapter, BT_CPU, linkemu::Bt);
        ASSERT_EQ(irPeer->sim.control(macFile(mac)), "ok");
        ASSERT_EQ(irPeer->sim.control("file /dev_mode 0" + std::to_string(mode)), "ok");
        if (vanished) {
            ASSERT_EQ(irPeer->sim.control("vanish"), "ok");
        }
        timeouts = std::make_unique<QSignalSpy>(&bt, &TVKX_DVX_COM::OnBtIrTimeOUT);
        link->IRConnectWait = irWait;
        link->ConnectBT(serviceReset);
        EXPECT_TRUE(link->GetBTConnectRun());
    }
    void finish() {
        ASSERT_TRUE(waitFor([&] { return !link->GetBTConnectRun(); }, 90));
    }

    std::shared_ptr<linkemu::Adapter> adapter;
    std::unique_ptr<LinkDevicePeer> irPeer, btPeer;
    std::unique_ptr<QSignalSpy> timeouts;
};
} // namespace

TEST_F(ThroughInfrared, ServiceResetThenBluetooth) {
    start(ADDRESS, 6, true);
    link->ConnectBT(true); // refused while the first runs
    finish();
    ASSERT_TRUE(waitFor([&] { return !btEvents.connects.empty(); }, 60));
    EXPECT_EQ(btEvents.connects[0], BT_CPU);
    EXPECT_EQ(link->Mac(), ADDRESS);
    EXPECT_EQ(irPeer->sim.control("get /dev_mode"), "ok 08");
    const auto commands = adapter->bt_commands();
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const std::string& c) { return c == "ATD " + ADDRESS.toStdString(); }),
              1);
    EXPECT_FALSE(ir.GetComState()); // the thread's own infrared connection is gone
    EXPECT_EQ(link->GetActiveCom(), &bt);
    EXPECT_EQ(timeouts->count(), 0);
}

TEST_F(ThroughInfrared, DeviceInServiceModeKeepsItsMode) {
    start(ADDRESS, 4, true);
    finish();
    ASSERT_TRUE(waitFor([&] { return !btEvents.connects.empty(); }, 60));
    EXPECT_EQ(irPeer->sim.control("get /dev_mode"), "ok 04");
}

TEST_F(ThroughInfrared, WithoutAddressTheInfraredConnectionOpens) {
    start("ffffffffffff", 6, false);
    finish();
    EXPECT_TRUE(adapter->bt_commands().empty());
    EXPECT_TRUE(ir.GetComState());
    ASSERT_TRUE(waitFor([&] { return !irEvents.connects.empty(); }, 60));
    EXPECT_EQ(link->GetActiveCom(), &ir);
}

TEST_F(ThroughInfrared, AnswerWithinTheWaitProceeds) {
    // The device answers after a tenth of the wait (room for the library's reconnect attempts).
    start(ADDRESS, 6, false, true, 30s);
    std::this_thread::sleep_for(link->IRConnectWait / 10);
    ASSERT_EQ(irPeer->sim.control("appear"), "ok");
    finish();
    EXPECT_EQ(timeouts->count(), 0);
    ASSERT_TRUE(waitFor([&] { return !btEvents.connects.empty(); }, 60));
    EXPECT_EQ(irPeer->sim.control("get /dev_mode"), "ok 06"); // no service reset asked for
}

TEST_F(ThroughInfrared, NoAnswerWithinTheWaitGivesUp) {
    start(ADDRESS, 6, false, true, 4s);
    finish();
    ASSERT_TRUE(waitFor([&] { return timeouts->count() == 1; }, 10));
    EXPECT_EQ(timeouts->at(0).at(1).toString(), "IR-Timeout!");
    EXPECT_TRUE(adapter->bt_commands().empty());
    EXPECT_FALSE(ir.GetComState());
    EXPECT_EQ(link->GetActiveCom(), nullptr);
}

TEST_F(ThroughInfrared, CloseEndsARunningConnect) {
    start(ADDRESS, 6, false, true);
    link->CloseLink(); // waits for the thread, which is still waiting for infrared
    EXPECT_FALSE(link->GetBTConnectRun());
    EXPECT_FALSE(adapter->claimed());
    EXPECT_TRUE(adapter->bt_commands().empty());
}

namespace {
// The Modbus bus with three devices behind the adapter's RS485 channel.
struct LinkObjectModbus : LinkObject {
    void SetUp() override {
        adapter = plug();
        adapter->set_flush_ms(5);
        for (std::uint32_t i = 0; i < 3; ++i) {
            modbus_sim::Device d;
            d.cpu = 0xA1 + i;
            d.type = 100;
            d.serial = 300 + i;
            d.version = 3;
            d.address = 1;
            d.scanSlot = int(i); // found in this order
            modbus.add(d);
        }
        std::weak_ptr<linkemu::Adapter> weak = adapter;
        modbus.setOutput([weak](const modbus_sim::Bytes& bytes) {
            if (auto a = weak.lock()) {
                a->push_in(linkemu::Rs485, bytes);
            }
        });
        adapter->on_out(linkemu::Rs485, [this](const modbus_sim::Bytes& bytes) { modbus.receive(bytes); });
    }
    void TearDown() override {
        LinkObject::TearDown();
        modbus.setOutput(nullptr);
    }

    modbus_sim::Bus modbus;
    std::shared_ptr<linkemu::Adapter> adapter;
    TVKX_DVX_COM mod;
    Recorder modEvents{mod};
};
} // namespace

TEST_F(LinkObjectModbus, ScanConnectAndClose) {
    TVKX_DVX_MOD_Device first{100, 300, 10, 0xA1};
    EXPECT_THROW(link->ConnectMOD(first), std::runtime_error);
    EXPECT_THROW(link->ReConnectMOD(), std::runtime_error);

    const auto found = link->DiscoverMODDevices(1); // room for all whatever the count
    ASSERT_EQ(found.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(found[i].address, 10 + i);
        EXPECT_EQ(found[i].serialnumber, 300 + i);
        EXPECT_EQ(found[i].cpunumber, 0xA1 + i);
        EXPECT_EQ(found[i].device, 100u);
    }
    EXPECT_TRUE(link->DiscoverMODDevices(20).empty()); // once per opened adapter

    link->SetMODCom(&mod);
    link->ConnectMOD(found[1]);
    ASSERT_TRUE(waitFor([&] { return !modEvents.connects.empty(); }, 60));
    EXPECT_EQ(modEvents.connects[0], 0xA2u);
    EXPECT_EQ(mod.modAddress(), 11);
    EXPECT_EQ(mod.ConnectionType(), LINK_TYPE_MOD);
    ASSERT_EQ(link->ModList().size(), 1u);
    EXPECT_EQ(link->ModList().at(301), &mod);
    EXPECT_EQ(link->GetActiveCom(), &mod);

    link->DisconnectMOD(999); // not listed: nothing
    EXPECT_TRUE(mod.GetComState());
    link->DisconnectMOD(301);
    EXPECT_FALSE(mod.GetComState());
    link->ReConnectMOD();
    ASSERT_TRUE(mod.GetComState());
    EXPECT_EQ(mod.modAddress(), 11);
    ASSERT_TRUE(waitFor([&] { return modEvents.connects.size() == 2; }, 60));

    // A reset over the bus: the device answers the reset and restarts into the bus's pool, so its polls go
    // unanswered; the plain INIT on its stored address re-initialises it and it connects again. Disconnect
    // and connect belong to the reset and are not reported.
    mod.ResetWait = 40s;
    modbus.clearRequests();
    EXPECT_TRUE(mod.Reset(TVKX_DVX_COM::DEV_MODE_RESET));
    EXPECT_TRUE(mod.ConnectedWithDevice());
    EXPECT_FALSE(modbus.device(1).pooled);
    std::vector<std::uint8_t> toDevice; // sub-commands other than the INFO polls sent to its address
    for (const modbus_sim::Seen& seen : modbus.requests()) {
        if (seen.bytes.size() > 4 && seen.bytes[0] == 11 && seen.bytes[2] != 9) {
            toDevice.push_back(seen.bytes[2]);
        }
    }
    EXPECT_EQ(toDevice, (std::vector<std::uint8_t>{15, 10})); // RESET, then INIT
    waitFor([] { return false; }, 1);
    EXPECT_EQ(modEvents.connects.size(), 2u);
    EXPECT_EQ(modEvents.disconnects, 1);

    // A device that no longer answers: the disconnect comes, the INIT goes unanswered and the reset fails.
    modbus.edit(1, [](modbus_sim::Device& d) { d.silent = true; });
    try {
        mod.Reset(TVKX_DVX_COM::DEV_MODE_RESET);
        ADD_FAILURE() << "the re-initialisation of a silent device succeeded";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Reinitialization faild!");
    }
    EXPECT_FALSE(mod.ConnectedWithDevice());
    waitFor([] { return false; }, 1);
    EXPECT_EQ(modEvents.connects.size(), 2u);
    EXPECT_EQ(modEvents.disconnects, 1);

    // The reset after formatting reopens the adapter (the link object and its other connections adopt the new
    // handle), scans the bus again and reconnects to the first device found, quietly.
    EXPECT_TRUE(mod.ResetModAfterMkfs(TVKX_DVX_COM::DEV_MODE_RESET));
    EXPECT_TRUE(link->Connected());
    EXPECT_TRUE(adapter->claimed());
    EXPECT_NE(mod.LinkHandle(), nullptr);
    EXPECT_EQ(ir.LinkHandle(), mod.LinkHandle());
    EXPECT_TRUE(mod.GetComState());
    EXPECT_TRUE(mod.ConnectedWithDevice());
    EXPECT_EQ(mod.modAddress(), 10);
    waitFor([] { return false; }, 1);
    EXPECT_EQ(modEvents.connects.size(), 2u);

    link->CloseLink();
    EXPECT_FALSE(mod.GetComState());
    EXPECT_FALSE(adapter->claimed());
}
