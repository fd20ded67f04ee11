#pragma once

#include "NetFrame.h"

#include <boost/chrono.hpp>
#include <cstdint>
#include <memory>
#include <vector>

namespace dvx::com::irbt {

// What the application layer uses of the net layer.
class NetSender {
public:
    using Time = boost::chrono::steady_clock::time_point;
    // The shortest time in which the peer gives up a frame it sends: three attempts, each waiting at least
    // 150 ms for the acknowledge, with pauses of 400 and 800 ms.
    static constexpr long PEER_GIVE_UP_MS = 3 * 150 + 400 + 800;
    // One outgoing message; the net layer owns it once netSend has accepted it.
    struct Payload {
        std::unique_ptr<std::vector<uint8_t>> data;
        uint8_t retry = 2; // repetitions of each data frame after its first failed attempt
    };

    // A fresh, empty message with the default retry count.
    virtual Payload createPayload() = 0;
    // Queues one message; false (and the message dropped) while another message is still pending.
    virtual bool netSend(Payload payload) = 0;
    // Back to 128-byte data frames.
    virtual void resetDefaults() = 0;
    // Asks the peer for another data-frame size; the outcome comes through NetCmdReceiver.
    virtual void setBuffer(NetFrame::BufferSize size) = 0;
    // True once after the peer showed that it no longer uses the negotiated data-frame size.
    virtual bool takeSizeLoss() = 0;
    // Counts data frames moved in either direction; a change shows that the peer is alive.
    virtual unsigned progress() = 0;
    // How many answers to earlier requests the peer still owes: a message beginning then is no answer to the
    // request under way and cannot stand for its lost acknowledge.
    virtual void setAnswersOwed(unsigned count) = 0;
    // When the last frame of the message taken last was handed out for the first time (the peer cannot have
    // the whole message earlier); Time() while it has not been.
    virtual Time lastFrameStart() = 0;
    // How often the last frame of the message taken last was handed out (a one-frame message sent again after
    // a lost acknowledge may be executed again by the peer).
    virtual unsigned lastFrameSends() { return 1; }
    virtual ~NetSender() = default;
};

// Notifications of the net layer to the application layer. Called on the net layer's threads, with no lock
// of the net layer held.
class NetReceiver {
public:
    enum ErrorType { ERROR_NONE = 0, ERROR_SENDING = 1, ERROR_RECEIVING = 2, ERROR_CONNECTION = 3 };

    virtual void onNetSendedStarted() = 0;
    virtual void onNetSended() = 0;
    // The message reported next (started and received) has the bytes of the one delivered before and may be
    // the peer's copy of it, sent again because it missed our acknowledge.
    virtual void onNetPossibleRepeat() {}
    // The message reported next began after the reception of another one broke off, while the peer may still
    // be sending that one: it may be its remainder (a fragment whose sequence number wrapped to 0).
    virtual void onNetPossibleRemainder() {}
    virtual void onNetReceivedStarted() = 0;
    // One complete incoming message; the callee owns it.
    virtual void onNetReceived(std::unique_ptr<std::vector<uint8_t>> message) = 0;
    virtual void onNetError(ErrorType type) = 0;
    virtual ~NetReceiver() = default;
};

// Outcome of a link command (setBuffer). Called on the net layer's commanding thread, with no lock of the
// net layer held.
class NetCmdReceiver {
public:
    enum CmdErrorType {
        CMD_ERROR_NONE = 0,
        CMD_ERROR_TIMEOUT = 1,
        CMD_ERROR_REFUSED = 2,
        CMD_ERROR_TRANSMISSION = 3
    };

    virtual void onNetCommandSuccess() = 0;
    virtual void onNetCommandError(CmdErrorType type) = 0;
    virtual ~NetCmdReceiver() = default;
};

} // namespace dvx::com::irbt
