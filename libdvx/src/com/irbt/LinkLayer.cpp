/*
 * Moves link frames between the net layer and the channel. linkSend encodes the payload, waits
 * until sendSpacing has passed since the last send of any LinkLayer in the process, and hands the
 * frame to the channel. onPhysReceived decodes a frame and passes up either the payload or a COBS
 * or CRC error. Both take the TransmitSlot, so a frame that arrives during a send is dropped.
 */
#include "LinkLayer.h"

#include "LinkCodec.h"
#include "Log.h"

#include <boost/thread/thread.hpp>

#include <cassert>
#include <chrono>
#include <limits>

namespace dvx::com::irbt {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto sendSpacing = std::chrono::microseconds(200000);

// Time of the last send anywhere in the process (steady-clock ticks); starts at the first send.
constexpr Clock::rep unset = std::numeric_limits<Clock::rep>::min();
std::atomic<Clock::rep> lastSendTime{unset};

// The first caller stores the present time, so even the first send of the process waits the full
// spacing. When threads race, compare_exchange keeps one value, and a loser gets the winner's time
// loaded into time by the failed exchange.
Clock::time_point lastSend() {
    Clock::rep time = lastSendTime.load();
    if (time == unset) {
        const Clock::rep now = Clock::now().time_since_epoch().count();
        if (lastSendTime.compare_exchange_strong(time, now)) {
            time = now;
        }
    }
    return Clock::time_point(Clock::duration(time));
}

} // namespace

LinkLayer::LinkLayer(PhysSender* phys) : phys(phys) {}

void LinkLayer::start(LinkReceiver* newReceiver) {
    receiver.store(newReceiver);
}

void LinkLayer::linkSend(std::vector<std::uint8_t>* data) {
    assert((data != NULL) && ("data is null"));
    TransmitSlot::Hold sending(slot);
    linkcodec::encodeFrame(*data);

    // Example: the last send was 50 ms ago, so this one sleeps 150 ms first.
    const auto elapsed = Clock::now() - lastSend();
    if (elapsed < sendSpacing) {
        // Rounded up to whole milliseconds so the spacing is never cut short.
        const auto rest = std::chrono::ceil<std::chrono::milliseconds>(sendSpacing - elapsed);
        boost::this_thread::sleep_for(boost::chrono::milliseconds(rest.count()));
    }
    DVX_LOG(logDEBUG4) << "[ link tx] [ BIN(" << data->size() << ") ]";
    phys->physSend(data);
    // Stamped after physSend returns, so the spacing counts from the end of a send.
    lastSendTime.store(Clock::now().time_since_epoch().count());
}

void LinkLayer::onPhysReceived(std::vector<std::uint8_t>* data) {
    assert((data != NULL) && ("data is null"));
    TransmitSlot::Hold receiving(slot, true);
    // The slot is busy with a send: the frame is dropped, not queued.
    if (!receiving.ownsSlot()) {
        DVX_LOG(logDEBUG4) << "[ link rx] [ receiving while sending ]";
        return;
    }
    DVX_LOG(logDEBUG4) << "[ link rx] [ BIN(" << data->size() << ") ]";
    // Loaded once, so one frame's result goes to a single receiver even if start() changes it
    // meanwhile.
    LinkReceiver* const up = receiver.load();
    switch (linkcodec::decodeFrame(*data)) {
    case linkcodec::DecodeResult::Ok:
        if (up != nullptr) {
            up->onLinkReceived(data);
        }
        break;
    case linkcodec::DecodeResult::CobsError:
        if (up != nullptr) {
            up->onLinkError(LinkReceiver::ERROR_COBS);
        }
        break;
    case linkcodec::DecodeResult::CrcError:
        if (up != nullptr) {
            up->onLinkError(LinkReceiver::ERROR_CRC);
        }
        break;
    }
}

void LinkLayer::onPhysError(PhysReceiver::ErrorType type) {
    switch (type) {
    case PhysReceiver::ERROR_NONE:
        // No error: nothing to pass up.
        return;
    case PhysReceiver::ERROR_CHANNEL:
        if (LinkReceiver* up = receiver.load()) {
            up->onLinkError(LinkReceiver::ERROR_PHYS);
        }
        return;
    }
    assert((false) && ("Unhandled error type"));
}

} // namespace dvx::com::irbt
