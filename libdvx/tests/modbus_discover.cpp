// The bus scan against the simulated bus: numbering from 10, collisions, garbled answers, the repeat cap.
#include "com/modbus/ModbusAppLayer.h"
#include "com/modbus/ModbusDiscover.h"
#include "support/LogCapture.h"
#include "support/ModbusBusFixture.h"

#include <gtest/gtest.h>

#include <set>

using namespace dvx::com::modbus;
using dvxtest::ModbusBusFixture;
using dvxtest::modbusDevice;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

namespace {

modbus_sim::Device pooledDevice(std::uint8_t stored, std::uint64_t cpu, int slot) {
    auto d = modbusDevice(stored, cpu);
    d.scanSlot = slot;
    return d;
}

std::vector<std::pair<unsigned, std::uint64_t>>
addressesAndCpus(const std::vector<dvx_link_modbus_device_t>& found) {
    std::vector<std::pair<unsigned, std::uint64_t>> out;
    for (const auto& d : found) {
        out.emplace_back(d.address, d.cpunumber);
    }
    return out;
}

} // namespace

TEST(ModbusDiscover, EmptyBusAndZeroCapacityStillResetTheBus) {
    for (unsigned capacity : {8u, 0u}) {
        ModbusBusFixture f;
        const auto start = Clock::now();
        EXPECT_TRUE(ModbusDiscover(f.transmitter.get()).discover(capacity).empty());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        EXPECT_GE(seconds, capacity == 0 ? 1.0 : 4.0);
        EXPECT_EQ(f.payloadsTo(0), (std::vector<Bytes>{{15}}));
    }
}

TEST(ModbusDiscover, ThreeDevicesGetTenElevenTwelveInTheOrderTheyAnswer) {
    // Stored addresses 30, 11 and 1; answer slots make the order 30, 11, 1.
    ModbusBusFixture f({pooledDevice(1, 0xC3, 2), pooledDevice(30, 0xC1, 0), pooledDevice(11, 0xC2, 1)});
    const auto found = ModbusDiscover(f.transmitter.get()).discover(8);
    EXPECT_EQ(addressesAndCpus(found),
              (std::vector<std::pair<unsigned, std::uint64_t>>{{10, 0xC1}, {11, 0xC2}, {12, 0xC3}}));
    EXPECT_EQ(found[0].device, 100u);
    EXPECT_EQ(found[0].serialnumber, 0xC1u);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto d = f.bus.device(i);
        EXPECT_FALSE(d.pooled);
        EXPECT_EQ(d.address, d.cpu == 0xC1 ? 10 : d.cpu == 0xC2 ? 11 : 12);
    }
    // The device that already had its future address got INIT ALT but no ADDRESS WRITE.
    EXPECT_TRUE(f.lastRequest(11, 11).has_value());
    EXPECT_FALSE(f.lastRequest(11, 8).has_value());
    EXPECT_EQ(f.lastRequest(30, 8), (Bytes{8, 0, 0, 0, 0, 0, 0, 0, 0xC1, 10}));
    // Four scan queries: the fourth went unanswered and ended the scan.
    EXPECT_EQ(f.payloadsTo(251).size(), 4u);
    // The numbered devices now answer on their new addresses.
    EXPECT_EQ(ModbusAppLayer::readInfo(f.transmitter.get(), 12).cpunumber, 0xC3u);
}

// Devices fresh from the factory report addresses above the assignable range, up to the scan address itself.
TEST(ModbusDiscover, DevicesReportingAddressesUpToTheScanAddressAreNumbered) {
    ModbusBusFixture f({pooledDevice(5, 0xA5, 0), pooledDevice(247, 0xA7, 1), pooledDevice(251, 0xAB, 2)});
    const auto found = ModbusDiscover(f.transmitter.get()).discover(8);
    EXPECT_EQ(addressesAndCpus(found),
              (std::vector<std::pair<unsigned, std::uint64_t>>{{10, 0xA5}, {11, 0xA7}, {12, 0xAB}}));
    EXPECT_EQ(f.lastRequest(251, 8), (Bytes{8, 0, 0, 0, 0, 0, 0, 0, 0xAB, 12}));
    for (const auto& [address, cpu] : addressesAndCpus(found)) {
        EXPECT_EQ(ModbusAppLayer::readInfo(f.transmitter.get(), static_cast<std::uint8_t>(address)).cpunumber,
                  cpu);
    }
}

TEST(ModbusDiscover, CapacityLimitsTheScan) {
    ModbusBusFixture f({pooledDevice(1, 0xA, 0), pooledDevice(2, 0xB, 1)});
    const auto found = ModbusDiscover(f.transmitter.get()).discover(1);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].cpunumber, 0xAu);
    EXPECT_EQ(f.payloadsTo(251).size(), 1u);
}

TEST(ModbusDiscover, GarbledCycleIsRepeatedWithoutARecord) {
    auto d = pooledDevice(5, 0xD, 0);
    d.garbleAnswers = 1;
    ModbusBusFixture f({d});
    const auto found = ModbusDiscover(f.transmitter.get()).discover(8);
    EXPECT_EQ(addressesAndCpus(found), (std::vector<std::pair<unsigned, std::uint64_t>>{{10, 0xD}}));
    EXPECT_EQ(f.payloadsTo(251).size(), 3u); // garbled, answered, silence
}

TEST(ModbusDiscover, BusThatAlwaysCollidesEndsAtTheCap) {
    dvxtest::LogCapture log;
    // The first device answers alone; the other two always pick the same slot.
    ModbusBusFixture f({pooledDevice(3, 0xE1, 0), pooledDevice(4, 0xE2, 1), pooledDevice(5, 0xE3, 1)});
    const auto found = ModbusDiscover(f.transmitter.get()).discover(8);
    EXPECT_EQ(addressesAndCpus(found), (std::vector<std::pair<unsigned, std::uint64_t>>{{10, 0xE1}}));
    EXPECT_EQ(f.payloadsTo(251).size(), 1u + ModbusDiscover::maxFailedCycles);
    EXPECT_TRUE(log.contains("WARNING")) << log.text();
    EXPECT_TRUE(log.contains("failed cycles")) << log.text();
}

TEST(ModbusDiscover, RandomSlotsSortOutCollisions) {
    std::vector<modbus_sim::Device> devices;
    for (std::uint64_t i = 0; i < 4; ++i) {
        devices.push_back(pooledDevice(1, 0xF0 + i, -1));
    }
    ModbusBusFixture f(devices);
    f.bus.setScanSlots(8, 10);
    const auto found = ModbusDiscover(f.transmitter.get()).discover(8);
    ASSERT_EQ(found.size(), 4u);
    std::set<std::uint64_t> cpus;
    for (std::size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].address, 10 + i);
        cpus.insert(found[i].cpunumber);
    }
    EXPECT_EQ(cpus.size(), 4u);
}

TEST(ModbusDiscover, DeviceReportingAnUnusableAddressDoesNotEndTheScan) {
    dvxtest::LogCapture log;
    // Address 0 would make INIT ALT a broadcast; the answer counts as garbled until the cap.
    ModbusBusFixture f({pooledDevice(0, 0x99, 0)});
    EXPECT_TRUE(ModbusDiscover(f.transmitter.get()).discover(8).empty());
    EXPECT_TRUE(log.contains("failed cycles")) << log.text();
    // The transmitter serves a second scan once the device is sane.
    f.bus.edit(0, [](auto& d) { d.address = 7; });
    const auto found = ModbusDiscover(f.transmitter.get()).discover(8);
    EXPECT_EQ(addressesAndCpus(found), (std::vector<std::pair<unsigned, std::uint64_t>>{{10, 0x99}}));
}

TEST(ModbusDiscover, DeviceErrorAnswerLeavesTheScan) {
    auto d = pooledDevice(5, 0x42, 0);
    d.refuse = {11};
    ModbusBusFixture f({d});
    EXPECT_THROW(ModbusDiscover(f.transmitter.get()).discover(8), modbus_code_error);
}
