// Received link frames from a hostile or broken peer: the byte stream goes through the frame splitter
// into the link layer, and the codec must round-trip whatever it accepts.
#include "Log.h"
#include "com/irbt/FrameAssembler.h"
#include "com/irbt/LinkCodec.h"
#include "com/irbt/LinkLayer.h"

#include <cstdlib>

using namespace dvx::com::irbt;

namespace {

struct Sink : LinkReceiver {
    void onLinkReceived(std::vector<std::uint8_t>* data) override {
        if (data->size() > FrameAssembler::maxFrameLength) {
            std::abort();
        }
    }
    void onLinkError(ErrorType) override {}
};

struct NoSend : PhysSender {
    void physSend(std::vector<std::uint8_t>*) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Log::reportingLevel().store(logERROR), true);
    (void)quiet;

    // One frame as received (delimiter removed).
    std::vector<std::uint8_t> frame(data, data + size);
    if (linkcodec::decodeFrame(frame) == linkcodec::DecodeResult::Ok) {
        std::vector<std::uint8_t> again = frame;
        linkcodec::encodeFrame(again);
        if (linkcodec::decodeFrame(again) != linkcodec::DecodeResult::Ok || again != frame) {
            std::abort();
        }
    }

    // Any bytes as a payload must survive encoding.
    std::vector<std::uint8_t> payload(data, data + size);
    linkcodec::encodeFrame(payload);
    if (linkcodec::decodeFrame(payload) != linkcodec::DecodeResult::Ok ||
        payload != std::vector<std::uint8_t>(data, data + size)) {
        std::abort();
    }

    // The bytes as a received stream, in chunks whose sizes come from the data itself.
    NoSend phys;
    LinkLayer link(&phys);
    Sink sink;
    link.start(&sink);
    FrameAssembler assembler;
    auto now = FrameAssembler::Clock::now();
    std::size_t pos = 0;
    while (pos < size) {
        const std::size_t chunk = std::min<std::size_t>(size - pos, 1 + data[pos] % 64);
        assembler.receive(data + pos, chunk, now, &link);
        now += std::chrono::milliseconds(data[pos] * 8);
        pos += chunk;
    }
    return 0;
}
