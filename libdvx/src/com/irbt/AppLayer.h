#pragma once

#include "AppFrame.h"
#include "NetSender.h"
#include "com/DeviceComInterface.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <boost/chrono.hpp>
#include <cstdint>
#include <deque>
#include <memory>
#include <msgpack.hpp>
#include <vector>

namespace dvx::com::irbt {

// Top layer of the framed protocol: one command at a time as one net message, waiting for the device's
// answer; a supervisor thread pings the device with "id", negotiates the data-frame size and reports connect
// and disconnect through the callback.
class AppLayer : public NetReceiver, public NetCmdReceiver {
public:
    static constexpr long ANSWER_START_MS = 2000;
    static constexpr long BUFFER_ANSWER_MS = 2000;
    static constexpr long IDLE_MS = 2000;
    static constexpr long RECONNECT_PAUSE_MS = 100;
    // How long the device may still send the answer to a request whose answer did not begin in time: it may
    // first finish the repeats of an earlier answer, then try this one three times.
    static constexpr long OWED_ANSWER_MS = 6000;
    // The shortest time in which the device gives up a message whose frames never arrive: three attempts,
    // each waiting at least 150 ms for the acknowledge, with pauses of 400 and 800 ms.
    static constexpr long PEER_GIVE_UP_MS = 3 * 150 + 400 + 800;

    AppLayer(DeviceComCallback* callback, NetSender* sender);
    // Stops the supervisor if the owner has not done so.
    ~AppLayer() override;
    AppLayer(const AppLayer&) = delete;
    AppLayer& operator=(const AppLayer&) = delete;

    void start();
    // Ends the supervisor and makes every waiting and later send return null at once.
    void interrupt();
    // False from a failure of the channel on.
    bool isConnected() const { return connected.load() && !linkFailed.load(); }

    // The device's answer (owned by the caller), or null when none came.
    std::unique_ptr<std::vector<uint8_t>> send(const AppFrame& frame);

    void onNetPossibleRepeat() override;
    void onNetSendedStarted() override;
    void onNetSended() override;
    void onNetReceivedStarted() override;
    void onNetReceived(std::unique_ptr<std::vector<uint8_t>> message) override;
    void onNetError(NetReceiver::ErrorType type) override;
    void onNetCommandSuccess() override;
    void onNetCommandError(NetCmdReceiver::CmdErrorType type) override;

    // CPU number of the answering device; throws when none answers or the answer is not an identity.
    uint64_t connectionPing();
    // The record of an identity answer [device, version, serial number, CPU number]; throws
    // msgpack::type_error for anything else (not an array, fewer than four elements, numbers negative or too
    // large).
    static dvx_com_id_t readIdentity(const msgpack::object& root);
    bool assignBufferSize();

private:
    enum ExchangeState { IDLE = 0, SENDING, SENT, RECEIVING, RECEIVED, FAILED };

    void connection();
    // After a failure of the channel: reports the disconnect once the error report has returned.
    void endAfterLinkFailure();
    bool closing();
    // Under exchangeMutex: whether the message beginning now is the late answer to an earlier request.
    bool lateAnswerDue();
    // Under exchangeMutex: that late answer has ended (delivered or broken off).
    void settleLateAnswer();
    void setState(int state);
    // Under exchangeMutex: the device still owes an answer; a message beginning soon is not ours.
    void oweAnswer();
    static bool isIdentity(const std::vector<uint8_t>& message);
    // Under exchangeMutex, the request sent and no answer taken: decides by an identity request whether the
    // message kept aside as a possible repeat was this request's answer, or takes the answer that comes
    // before the identity. Null when nothing can be proven. `identityAsked`: the request itself asks for the
    // identity.
    std::unique_ptr<std::vector<uint8_t>> settleDoubt(boost::unique_lock<boost::mutex>& lock,
                                                      bool identityAsked);

    int exchangeState = IDLE;
    NetSender* sender;
    DeviceComCallback* callback;
    std::unique_ptr<std::vector<uint8_t>> answer;
    boost::thread connectionThread;
    boost::mutex successMutex;
    boost::mutex exchangeMutex;
    boost::condition_variable exchangeCond;
    boost::condition_variable successCond;
    boost::mutex bufferMutex;
    boost::condition_variable bufferCond;
    int bufferResult = 0;
    std::atomic<bool> connected{false};
    // Set by interrupt (closing) or by a connection error: no exchange can succeed any more.
    bool closed = false;
    std::atomic<bool> linkFailed{false};
    bool failureReported = false; // guarded by successMutex
    // Under exchangeMutex: requests the device has but whose answers are still owed (when each was given up),
    // whether the message being received is one of these answers, and when the current answer must begin.
    std::deque<boost::chrono::steady_clock::time_point> owed;
    bool lateAnswer = false;
    boost::chrono::steady_clock::time_point answerDeadline;
    // Under exchangeMutex: the message being reported may repeat the one before; such a message received
    // while a request waits for its answer; an identity request deciding about it is under way; when the
    // answer taken last began.
    bool possibleRepeat = false;
    std::unique_ptr<std::vector<uint8_t>> doubtful;
    bool askingIdentity = false; // the exchange under way asks for the identity
    bool probing = false;
    bool probeSending = false;  // that identity request is still being transmitted
    bool discardedLate = false; // a message was taken for an owed answer while the request waited for its own
    boost::chrono::steady_clock::time_point answerBegan;
};

} // namespace dvx::com::irbt
