// Received net frames as a hostile or broken peer sends them, through a running net layer: fragmented
// messages are reassembled (against a small size limit), and the answers to a buffer command that is waiting
// for one are taken apart. The input's first byte asks for a buffer size (bit 0) and picks it; the rest are
// frames, each preceded by its length byte. Acknowledge frames are left out: they carry no message and no
// answer.
#include "Log.h"
#include "com/irbt/NetFrame.h"
#include "com/irbt/NetLayer.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <vector>

using namespace dvx::com::irbt;

namespace {

constexpr std::size_t kMaxMessage = 1024;

// The link below the net layer: acknowledges the net layer's own command at once and counts the frames the
// net layer sends back (each received frame other than an acknowledge draws exactly one).
class Peer : public LinkSender {
public:
    NetLayer* net = nullptr;

    void linkSend(std::vector<std::uint8_t>* data) override {
        NetFrame frame;
        frame.load(*data);
        if (frame.getFrameType() == NetFrame::CMD) {
            NetFrame ack;
            ack.setFrameType(NetFrame::ACK);
            ack.setPayload({NetFrame::ACK_ACK});
            std::vector<std::uint8_t> wire;
            ack.unload(wire);
            net->onLinkReceived(&wire);
            std::lock_guard lock(mutex);
            commandSent = true;
        } else {
            std::lock_guard lock(mutex);
            ++answers;
        }
        cond.notify_all();
    }

    template <class Pred>
    bool waitUntil(Pred pred, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex);
        return cond.wait_for(lock, limit, pred);
    }

    std::mutex mutex;
    std::condition_variable cond;
    bool commandSent = false;
    std::size_t answers = 0;
};

class Upper : public NetReceiver, public NetCmdReceiver {
public:
    void onNetSendedStarted() override {}
    void onNetSended() override {}
    void onNetReceivedStarted() override {}
    void onNetReceived(std::unique_ptr<std::vector<std::uint8_t>> message) override {
        if (!message || message->size() > kMaxMessage) {
            std::abort();
        }
    }
    void onNetError(ErrorType) override {}
    void onNetCommandSuccess() override {}
    void onNetCommandError(CmdErrorType) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Log::reportingLevel().store(logERROR), true);
    (void)quiet;
    if (size == 0) {
        return 0;
    }
    Peer peer;
    Upper upper;
    NetLayer net(&peer, kMaxMessage);
    peer.net = &net;
    net.start(&upper, &upper);
    // Hands a frame to the net layer and waits for the answer it draws. The net layer takes one received
    // frame at a time and drops one that comes while it still holds the previous one, so a frame offered
    // after the acknowledge of our command (which draws no answer) is offered again until it is answered.
    const auto deliver = [&](std::vector<std::uint8_t> frame, bool repeat) {
        std::size_t before;
        {
            std::lock_guard lock(peer.mutex);
            before = peer.answers;
        }
        for (int attempt = 0; attempt < (repeat ? 5000 : 1); ++attempt) {
            net.onLinkReceived(&frame);
            if (peer.waitUntil([&] { return peer.answers > before; },
                               repeat ? std::chrono::milliseconds(1) : std::chrono::milliseconds(5000))) {
                return;
            }
        }
    };
    if (data[0] & 1) {
        net.setBuffer(static_cast<NetFrame::BufferSize>((data[0] >> 1) % 6));
        peer.waitUntil([&] { return peer.commandSent; });
        // A frame of the invalid type changes nothing and is answered: once it is, the slot is free.
        deliver({0x30, 0x00, 0x00}, true);
    }
    std::size_t pos = 1;
    while (pos < size) {
        const std::size_t length = std::min<std::size_t>(data[pos], size - pos - 1);
        std::vector<std::uint8_t> frame(data + pos + 1, data + pos + 1 + length);
        pos += 1 + length;
        NetFrame decoded;
        try {
            decoded.load(frame);
        } catch (const std::runtime_error&) {
            net.onLinkReceived(&frame); // refused before it reaches the receiving thread
            continue;
        }
        if (decoded.getFrameType() != NetFrame::ACK) {
            deliver(std::move(frame), false);
        }
    }
    net.interrupt();
    return 0;
}
