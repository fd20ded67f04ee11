// The net layer over the real link layer and the caller-supplied channel, against a device played by the test
// with its own link-frame coding (CRC-16/CCITT-FALSE and COBS written out here, independent of the
// library's).
#include "com/irbt/LinkLayer.h"
#include "com/irbt/NetLayer.h"
#include "com/irbt/PhysRawLayer.h"
#include "support/NetWire.h"

#include <gtest/gtest.h>

using namespace nettest;
using dvx::com::irbt::LinkLayer;
using dvx::com::irbt::NetLayer;
using dvx::com::irbt::PhysRawLayer;

namespace {

uint16_t crc16(const Bytes& data) {
    uint16_t crc = 0xFFFF;
    for (uint8_t byte : data) {
        crc ^= static_cast<uint16_t>(byte << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
        }
    }
    return crc;
}

// CRC (low byte first) and payload, COBS-encoded, then the delimiter.
Bytes linkFrame(const Bytes& payload) {
    const uint16_t crc = crc16(payload);
    Bytes plain{static_cast<uint8_t>(crc & 0xFF), static_cast<uint8_t>(crc >> 8)};
    plain.insert(plain.end(), payload.begin(), payload.end());
    plain.push_back(0);
    Bytes out;
    std::size_t i = 0;
    while (i < plain.size()) {
        std::size_t run = 0;
        while (i + run < plain.size() && plain[i + run] != 0 && run < 254) {
            ++run;
        }
        out.push_back(static_cast<uint8_t>(run + 1));
        out.insert(out.end(), plain.begin() + static_cast<std::ptrdiff_t>(i),
                   plain.begin() + static_cast<std::ptrdiff_t>(i + run));
        i += run + (run < 254 ? 1 : 0);
    }
    out.push_back(0);
    return out;
}

// Inverse of linkFrame for the frames the library sends (delimiter already removed); the payload.
std::optional<Bytes> payloadOf(const Bytes& frame) {
    Bytes plain;
    std::size_t i = 0;
    while (i < frame.size()) {
        const std::size_t code = frame[i];
        if (code == 0 || i + code > frame.size()) {
            return std::nullopt;
        }
        plain.insert(plain.end(), frame.begin() + static_cast<std::ptrdiff_t>(i + 1),
                     frame.begin() + static_cast<std::ptrdiff_t>(i + code));
        i += code;
        if (code < 255) {
            plain.push_back(0);
        }
    }
    if (plain.size() < 3) {
        return std::nullopt;
    }
    plain.pop_back();
    const Bytes payload(plain.begin() + 2, plain.end());
    if (crc16(payload) != (plain[0] | plain[1] << 8)) {
        return std::nullopt;
    }
    return payload;
}

struct Device {
    static bool send(void* context, const uint8_t* data, uint32_t length) {
        auto* device = static_cast<Device*>(context);
        {
            std::lock_guard<std::mutex> lock(device->mutex);
            for (uint32_t i = 0; i < length; ++i) {
                if (data[i] == 0) {
                    device->frames.push_back(std::move(device->partial));
                    device->partial.clear();
                } else {
                    device->partial.push_back(data[i]);
                }
            }
        }
        device->arrived.notify_all();
        return true;
    }
    static void interrupt(void*) {}

    // The next net frame the library sent, checked by the device's own decoder.
    std::optional<NetFrame> next(std::chrono::milliseconds timeout = 2000ms) {
        std::unique_lock<std::mutex> lock(mutex);
        if (!arrived.wait_for(lock, timeout, [&] { return !frames.empty(); })) {
            return std::nullopt;
        }
        const Bytes frame = std::move(frames.front());
        frames.pop_front();
        const auto payload = payloadOf(frame);
        EXPECT_TRUE(payload) << "undecodable link frame";
        NetFrame net;
        if (payload) {
            net.load(*payload);
        }
        return net;
    }

    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Bytes> frames;
    Bytes partial;
};

} // namespace

TEST(NetStack, MessagesCrossTheLinkLayerBothWays) {
    Device device;
    PhysRawLayer phys(dvx_com_rawphys_t{&device, &Device::send, &Device::interrupt});
    LinkLayer link(&phys);
    NetLayer net(&link);
    Recorder events;
    ASSERT_TRUE(phys.connect());
    net.start(&events, &events);
    link.start(&net);
    phys.setReceiver(&link);
    // The device answers after a short turnaround, as our link layer takes no frame while it is still
    // sending.
    auto deviceSend = [&](const NetFrame& frame, bool damaged = false) {
        std::this_thread::sleep_for(10ms);
        Bytes bytes = linkFrame(wireForm(frame));
        if (damaged) {
            bytes[3] = bytes[3] == 0xFF ? 0xFE : 0xFF;
        }
        phys.receiving(bytes.data(), bytes.size());
    };

    const Bytes request = pattern(300);
    ASSERT_TRUE(net.netSend(message(net, request)));
    Bytes got;
    while (got.size() < request.size()) {
        const auto frame = device.next();
        ASSERT_TRUE(frame);
        ASSERT_TRUE(frame->isTypeDat());
        got.insert(got.end(), frame->getPayload().begin(), frame->getPayload().end());
        deviceSend(makeFrame(NetFrame::ACK, frame->getSeqNumber(), {NetFrame::ACK_ACK}));
    }
    EXPECT_EQ(got, request);
    ASSERT_TRUE(events.waitFor(Recorder::Sended));

    // The answer's first fragment arrives damaged: no acknowledge, the device repeats it.
    const Bytes answer = pattern(200, 2);
    const NetFrame first = makeFrame(NetFrame::DAT, 0, Bytes(answer.begin(), answer.begin() + 128), true);
    deviceSend(first, true);
    EXPECT_FALSE(device.next(300ms)) << "a damaged frame is not acknowledged";
    // Like a device, the test repeats a data frame until it is acknowledged: our link layer drops a frame
    // that arrives while it is still busy sending, which a loaded machine can stretch past the turnaround.
    auto sendUntilAcknowledged = [&](const NetFrame& frame) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            deviceSend(frame);
            // A late acknowledge of an earlier copy is re-sent for each copy; skip those of other frames.
            while (auto reply = device.next(500ms)) {
                if (reply->getSeqNumber() == frame.getSeqNumber()) {
                    return reply;
                }
            }
        }
        return std::optional<NetFrame>{};
    };
    auto ack = sendUntilAcknowledged(first);
    ASSERT_TRUE(ack);
    EXPECT_EQ(*ack, makeFrame(NetFrame::ACK, 0, {NetFrame::ACK_ACK}));
    ack = sendUntilAcknowledged(makeFrame(NetFrame::DAT, 1, Bytes(answer.begin() + 128, answer.end())));
    ASSERT_TRUE(ack);
    EXPECT_EQ(*ack, makeFrame(NetFrame::ACK, 1, {NetFrame::ACK_ACK}));
    const auto received = events.waitFor(Recorder::Received);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->data, answer);

    phys.error();
    const auto error = events.waitFor(Recorder::Error);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, NetReceiver::ERROR_CONNECTION);
    net.interrupt();
}
