// The Modbus transport over an emulated link adapter's RS485 channel, with the simulated bus behind it.
#include "com/link/LinkDeviceWinusb.h"
#include "com/link/LinkFinderWinusb.h"
#include "com/modbus/ModbusAppLayer.h"
#include "com/modbus/ModbusDiscover.h"
#include "com/modbus/ModbusPhysLink.h"
#include "support/ErrorText.h"
#include "support/LogCapture.h"
#include "support/ModbusBusFixture.h"

#include "emulated_adapter.h"

#include <gtest/gtest.h>

using namespace dvx::com::modbus;
using dvxtest::modbusDevice;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

// An adapter with an RS485 channel whose far end is the simulated bus: every frame the library writes reaches
// the bus at once, and each answer is handed to the adapter whole.
struct AdapterBus {
    // Wiring order: the adapter and the simulated devices come first, then both directions of the
    // channel, and only then the finder and connect.
    explicit AdapterBus(const std::vector<modbus_sim::Device>& devices) {
        emulated.use_real_time(true);
        // This is the only adapter on the emulated bus, so the finder loop below ends with device
        // owning it. If there were several, each reset would delete the device held before it.
        adapter = emulated.add({.proc_id = 0x485, .hw_type = 2, .fw_version = 12});
        for (const auto& d : devices) {
            bus.add(d);
        }
        // The bus holds its output callback, so the callback takes a weak pointer and pushes
        // nothing once the adapter is gone.
        std::weak_ptr<linkemu::Adapter> weak = adapter;
        bus.setOutput([weak](const Bytes& bytes) {
            if (auto a = weak.lock()) {
                a->push_in(linkemu::Rs485, bytes);
            }
        });
        // The handler captures this, so AdapterBus must stay where it was built. The handler
        // forwards each RS485 write to the simulated bus.
        adapter->on_out(linkemu::Rs485, [this](const Bytes& bytes) { bus.receive(bytes); });
        LinkFinderWinusb finder;
        for (LinkDevice* found : finder.getList()) {
            device.reset(found);
        }
        device->connect();
    }
    // Teardown order: interrupt and free the transmitter, disconnect the device, then clear the
    // bus output. Members are destroyed afterwards, in reverse order of declaration.
    ~AdapterBus() {
        if (transmitter) {
            transmitter->interrupt();
        }
        transmitter.reset();
        device->disconnect();
        // Clearing the output means the simulated bus no longer pushes into the adapter while
        // members are destroyed.
        bus.setOutput(nullptr);
    }
    // The transport is built separately, so a test can work on the device without a transmitter,
    // as the disconnected-write test does.
    void startTransport() {
        transmitter = std::make_unique<ModbusTransmitter>(std::make_shared<ModbusPhysLink>(device.get()));
    }

    linkemu::Bus emulated;
    std::shared_ptr<linkemu::Adapter> adapter;
    modbus_sim::Bus bus;
    std::unique_ptr<LinkDevice> device;
    std::unique_ptr<ModbusTransmitter> transmitter;
};

// Ignores received frames and records only the kinds of error reported.
class Receiver : public PhysReceiver {
public:
    void onPhysReceived(std::shared_ptr<PhysFrame>) override {}
    void onPhysError(ErrorType kind) override { errors.push_back(kind); }
    std::vector<ErrorType> errors;
};

} // namespace

TEST(ModbusPhysLink, ScanAndExchangesThroughTheRs485Channel) {
    auto first = modbusDevice(1, 0xAB);
    first.scanSlot = 0;
    first.files[4] = Bytes(300, 0x44);
    auto second = modbusDevice(2, 0xCD);
    second.scanSlot = 1;
    AdapterBus a({first, second});
    a.startTransport();

    const auto found = ModbusDiscover(a.transmitter.get()).discover(8);
    ASSERT_EQ(found.size(), 2u);
    // The devices created with modbusDevice(1, …) and modbusDevice(2, …) are found at addresses 10
    // and 11. readInfo then uses 11 and gets the second device's cpu number, 0xCD.
    EXPECT_EQ(found[0].address, 10);
    EXPECT_EQ(found[0].cpunumber, 0xABu);
    EXPECT_EQ(found[1].address, 11);
    EXPECT_EQ(found[1].cpunumber, 0xCDu);

    ModbusAppLayer::modbus_info_t info = ModbusAppLayer::readInfo(a.transmitter.get(), 11);
    EXPECT_EQ(info.cpunumber, 0xCDu);
    // The wire bytes of the scan query, as the adapter received them.
    const auto seen = a.bus.requests();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].bytes, (Bytes{0x00, 0x65, 0x0F, 0x94, 0x1A}));
    EXPECT_EQ(seen[1].bytes, (Bytes{0xFB, 0x65, 0x09, 0x98, 0x14}));
}

TEST(ModbusPhysLink, WriteOnADisconnectedAdapterIsLoggedAndReported) {
    dvxtest::LogCapture log;
    AdapterBus a({});
    // With the device disconnected, the write below cannot go out. It must be reported to the
    // receiver as ERROR_SEND and logged.
    a.device->disconnect();
    ModbusPhysLink phys(a.device.get());
    Receiver receiver;
    phys.setReceiver(&receiver);
    const Bytes info{0x0C, 0x65, 0x09, 0x95, 0x5A};
    phys.write(std::make_shared<PhysFrame>(info.begin(), info.end()));
    EXPECT_EQ(receiver.errors, std::vector<PhysReceiver::ErrorType>{PhysReceiver::ERROR_SEND});
    EXPECT_TRUE(log.contains("ERROR")) << log.text();
    EXPECT_TRUE(log.contains("usblink_error (not connected)")) << log.text();
    // Reconnected before the fixture's destructor disconnects it again.
    a.device->connect();
}

TEST(ModbusPhysLink, UnpluggedAdapterFailsExchangesAtOnce) {
    dvxtest::LogCapture log;
    AdapterBus a({modbusDevice(12, 1)});
    a.startTransport();
    EXPECT_EQ(ModbusAppLayer::readInfo(a.transmitter.get(), 12).cpunumber, 1u);

    // A write the adapter refuses ends its exchange at once; the next one goes through again.
    a.adapter->set_writes_fail(true);
    // A refused write must end the exchange at once rather than after a reply timeout, so under a
    // second counts as a pass.
    auto start = Clock::now();
    EXPECT_EQ(dvxtest::errorText<modbus_error>([&] { ModbusAppLayer::readInfo(a.transmitter.get(), 12); }),
              "unable to send modbus frame");
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
    a.adapter->set_writes_fail(false);
    EXPECT_EQ(ModbusAppLayer::readInfo(a.transmitter.get(), 12).cpunumber, 1u);

    a.adapter->set_unplugged(true);
    // Waits 300 ms after unplugging before timing the next exchange.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    start = Clock::now();
    try {
        ModbusAppLayer::readInfo(a.transmitter.get(), 12);
        FAIL() << "no error";
    } catch (const modbus_timeout_error&) {
        FAIL() << "a failed channel looked like a silent device";
    } catch (const modbus_error& e) {
        EXPECT_STREQ(e.what(), "modbus channel failed");
    }
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 1.0);
    EXPECT_TRUE(log.contains("ERROR")) << log.text();
    a.adapter->set_unplugged(false);
}
