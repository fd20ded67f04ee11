// Modbus-RTU frames of the DVX bus: wire bytes, reception checks, text forms, and frame assembly by silence.
#include "com/modbus/ModbusFrame.h"
#include "com/modbus/ModbusPhys.h"

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>

using namespace dvx::com::modbus;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Builds a frame from address and function and replaces its payload with a copy of the given
// bytes.
std::shared_ptr<ModbusFrame> make(std::uint8_t address, std::uint8_t function, const Bytes& payload) {
    auto frame = std::make_shared<ModbusFrame>(address, function);
    *frame->getPayload() = payload;
    return frame;
}

Bytes unloaded(std::uint8_t address, std::uint8_t function, const Bytes& payload) {
    auto bytes = make(address, function, payload)->unload();
    return Bytes(bytes->begin(), bytes->end());
}

std::shared_ptr<PhysFrame> phys(const Bytes& bytes) {
    return std::make_shared<PhysFrame>(bytes.begin(), bytes.end());
}

std::string text(const std::shared_ptr<ModbusFrame>& frame) {
    std::ostringstream out;
    out << frame;
    return out.str();
}

// Returns the text of an exception of the expected type. Any other std::exception comes back
// prefixed with "other error: ", and a successful load returns "no error".
template <class Error> std::string loadError(const Bytes& bytes) {
    try {
        ModbusFrame::load(phys(bytes));
    } catch (const Error& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("other error: ") + e.what();
    }
    return "no error";
}

} // namespace

// A frame on the wire is the address, the function, the payload and two CRC bytes. Only address
// 251 with the one-byte payload {9} gets the complemented CRC; a longer payload or address 250
// keeps the plain one.
TEST(ModbusFrame, WireVectors) {
    struct Case {
        const char* what;
        std::uint8_t address;
        Bytes payload;
        Bytes wire;
    };
    const Case cases[] = {
        {"INFO to 12", 12, {9}, {0x0C, 0x65, 0x09, 0x95, 0x5A}},
        {"scan INFO to 251, CRC complemented", 251, {9}, {0xFB, 0x65, 0x09, 0x98, 0x14}},
        {"longer payload to 251 keeps the CRC", 251, {9, 0}, {0xFB, 0x65, 0x09, 0x00, 0x4F, 0x27}},
        {"INFO to 250 keeps the CRC", 250, {9}, {0xFA, 0x65, 0x09, 0xA7, 0xBA}},
        {"FILE READ of DEVICE.CFG from the start", 12, {2, 1, 3}, {0x0C, 0x65, 0x02, 0x01, 0x03, 0x9C, 0xCA}},
        {"SRN WRITE 258", 12, {7, 0, 0, 1, 2}, {0x0C, 0x65, 0x07, 0x00, 0x00, 0x01, 0x02, 0x64, 0xEB}},
        {"RESET broadcast", 0, {15}, {0x00, 0x65, 0x0F, 0x94, 0x1A}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(unloaded(c.address, 101, c.payload), c.wire) << c.what;
    }
    // The error answer of a device: function 229 with a correct CRC.
    EXPECT_EQ(loadError<modbus_code_error>({0x05, 0xE5, 0x6B, 0xC3}), "modbus error code");
}

// 0x4B37 is the CRC-16/MODBUS check value. calcCrc returns the same CRC with its two bytes
// swapped, and for no data it returns the initial value 0xFFFF, which the swap leaves unchanged.
TEST(ModbusFrame, CrcIsModbusWithItsBytesSwapped) {
    const std::string check = "123456789";
    EXPECT_EQ(ModbusFrame::crc16(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()), 0x4B37);
    EXPECT_EQ(ModbusFrame::calcCrc(phys(Bytes(check.begin(), check.end()))), 0x374B);
    EXPECT_EQ(ModbusFrame::calcCrc(phys({})), 0xFFFF);
}

// Four bytes is the smallest frame: address, function and two CRC bytes. Three bytes is a frame
// error.
TEST(ModbusFrame, ReceivedFramesAreChecked) {
    // Exactly four bytes: an empty payload.
    auto frame = ModbusFrame::load(phys({0x0C, 0x65, 0x9B, 0xC4}));
    EXPECT_EQ(frame->getAddress(), 12);
    EXPECT_EQ(frame->getCommand(), 101);
    EXPECT_TRUE(frame->getPayload()->empty());
    frame = ModbusFrame::load(phys({0x0C, 0x65, 0x02, 0x01, 0x03, 0x9C, 0xCA}));
    EXPECT_EQ(*frame->getPayload(), (Bytes{2, 1, 3}));

    EXPECT_EQ(loadError<modbus_frame_error>({0x0C, 0x65, 0x94}), "Data to small for ModbusFrame");
    // The usual Modbus byte order (CRC low byte first) is refused, and so is the complemented form.
    EXPECT_EQ(loadError<modbus_crc_error>({0x0C, 0x65, 0x02, 0x01, 0x03, 0xCA, 0x9C}), "invalid crc");
    EXPECT_EQ(loadError<modbus_crc_error>({0xFB, 0x65, 0x09, 0x98, 0x14}), "invalid crc");
    // An error answer with a broken CRC is a CRC error, not an error answer.
    EXPECT_EQ(loadError<modbus_crc_error>({0x05, 0xE5, 0x6B, 0xC4}), "invalid crc");
}

TEST(ModbusFrame, PayloadLimit) {
    // 252 payload bytes plus address, function and CRC make the largest frame, 256 bytes; one more
    // payload byte throws on unload.
    EXPECT_EQ(unloaded(1, 101, Bytes(252, 0xAA)).size(), 256u);
    try {
        make(1, 101, Bytes(253, 0xAA))->unload();
        FAIL() << "no error";
    } catch (const modbus_frame_error& e) {
        EXPECT_STREQ(e.what(), "payload is to large");
    }
}

// For function 101 the first payload byte selects the DVX name, and that byte is not printed. Any
// other function prints its number and the payload length, "[ 4 ]", and 229 prints only "DVX
// ERROR". Code 21 falls into the unknown name, and an empty payload gives plain "DVX".
TEST(ModbusFrame, TextForms) {
    const std::pair<std::shared_ptr<ModbusFrame>, std::string> cases[] = {
        {make(12, 101, {2, 1, 3}), "[ addr 12 ] [ DVX FILE READ ] [ 0x1 0x3 ]"},
        {make(5, 3, {1, 2, 3, 4}), "[ addr 5 ] [ 3 ] [ 4 ]"},
        {make(5, 229, {1}), "[ addr 5 ] [ DVX ERROR ]"},
        {make(251, 101, {9}), "[ addr 251 ] [ DVX INFO ] [ ]"},
        {make(10, 101, {20, 0, 0, 0, 255}), "[ addr 10 ] [ DVX CHANNEL INFO ] [ 0x0 0x0 0x0 0xFF ]"},
        {make(10, 101, {21, 0, 0, 0, 1}), "[ addr 10 ] [ DVX UNBEKANNT ] [ 0x0 0x0 0x0 0x1 ]"},
        {make(10, 101, {}), "[ addr 10 ] [ DVX ] [ ]"},
        // File contents never reach the log: flags, file and length only.
        {make(10, 101, {1, 3, 8, 4, 'a', 'b', 'c', 'd'}),
         "[ addr 10 ] [ DVX FILE WRITE ] [ 0x3 0x8 0x4 (4 data bytes) ]"},
        {make(10, 101, {2, 1, 8, 2, 'x', 'y'}),
         "[ addr 10 ] [ DVX FILE READ ] [ 0x1 0x8 0x2 (2 data bytes) ]"},
    };
    for (const auto& [frame, expected] : cases) {
        EXPECT_EQ(text(frame), expected);
    }
}

namespace {

// The physical layer's frame assembly with bytes fed by the test.
class FedPhys : public ModbusPhys, public PhysReceiver {
public:
    FedPhys() { setReceiver(this); }
    ~FedPhys() override { interrupt(); }
    void write(std::shared_ptr<PhysFrame>) override {}
    void onPhysReceived(std::shared_ptr<PhysFrame> frame) override {
        std::lock_guard lock(mutex);
        frames.emplace_back(frame->begin(), frame->end());
        cond.notify_all();
    }
    void onPhysError(ErrorType) override {}
    void feed(const Bytes& bytes) { onRead(bytes.data(), static_cast<int>(bytes.size())); }
    std::vector<Bytes> waitFrames(std::size_t count,
                                  std::chrono::milliseconds limit = std::chrono::seconds(2)) {
        std::unique_lock lock(mutex);
        // After the time limit, whatever has been collected is returned even if it is fewer frames
        // than asked for; callers compare the contents.
        cond.wait_for(lock, limit, [&] { return frames.size() >= count; });
        return frames;
    }

protected:
    bool physConnect() override { return true; }
    void physInterrupt() override {}

private:
    std::mutex mutex;
    std::condition_variable cond;
    std::vector<Bytes> frames;
};

} // namespace

// A 3 ms pause is shorter than the 20 ms gap, so {1, 2} and {3} form one frame. 120 ms of silence
// splits {4} and {5}.
TEST(ModbusPhys, SilenceOf20msClosesAFrame) {
    FedPhys phys;
    ASSERT_TRUE(phys.connect());
    phys.feed({1, 2});
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    phys.feed({3});
    EXPECT_EQ(phys.waitFrames(1), (std::vector<Bytes>{{1, 2, 3}}));
    // Well past the gap: two frames.
    phys.feed({4});
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    phys.feed({5});
    EXPECT_EQ(phys.waitFrames(3), (std::vector<Bytes>{{1, 2, 3}, {4}, {5}}));
    phys.interrupt();
    phys.interrupt(); // nothing left to join
}

// 256 bytes, the largest frame, is delivered whole. A 300-byte burst is dropped completely, so the
// next frame after the 60 ms silence, {7, 8}, is the second one delivered.
TEST(ModbusPhys, BurstLongerThanAnyFrameIsDropped) {
    FedPhys phys;
    ASSERT_TRUE(phys.connect());
    phys.feed(Bytes(256, 0x11));
    EXPECT_EQ(phys.waitFrames(1).at(0).size(), 256u);
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    phys.feed(Bytes(300, 0x22));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    phys.feed({7, 8});
    const auto frames = phys.waitFrames(2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1], (Bytes{7, 8}));
}
