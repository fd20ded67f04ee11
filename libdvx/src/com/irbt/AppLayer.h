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
    // The shortest time in which the device gives up a message whose frames never arrive.
    static constexpr long PEER_GIVE_UP_MS = NetSender::PEER_GIVE_UP_MS;
    // How often the device sends a message again when our acknowledge of it is lost (its default retry).
    static constexpr int DEVICE_REPEATS = 2;
    // Identity requests at most sent before a command while earlier answers may still come.
    static constexpr int SETTLE_ROUNDS = 2 * DEVICE_REPEATS + 2;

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
    void onNetPossibleRemainder() override;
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

    // What the answer to a request can look like: the identity asks for an identity record; a read or a
    // listing may hand back any bytes; every other answer (a boolean, a map, nil) is never an identity
    // record.
    enum class Answers { IDENTITY, ANYTHING, NO_IDENTITY };
    // A request whose answer the device may still send: one given up earlier, the request under way, or an
    // identity request sent to decide about the request under way. The device answers in the order it took
    // the requests, so a message answers the first of these that can give it or a later one, never an
    // earlier one: every request before the one it answers has had its answer or never gets it.
    enum class Role { EARLIER, CURRENT, PROBE };
    struct Request {
        Answers answers;
        Role role;
        unsigned sends = 1; // how often its last frame went out: a one-frame request may be executed as often
    };
    static Answers answersOf(const std::string& command);
    // Under exchangeMutex, the request of that role just transmitted: notes how often its last frame went
    // out.
    void noteSends(Role role);
    static bool mayGive(const Request& request, bool identity);

    void connection();
    // After a failure of the channel: reports the disconnect once the error report has returned.
    void endAfterLinkFailure();
    bool closing();
    void setState(int state);
    // Under exchangeMutex: one exchange of `frame` on the slot already held. Leaves the state at RECEIVED or
    // FAILED and the frame's request among the earlier ones when its answer may still come.
    std::unique_ptr<std::vector<uint8_t>> exchange(const AppFrame& frame,
                                                   boost::unique_lock<boost::mutex>& lock);
    // Under exchangeMutex, the request sent: waits until its answer arrived, or did not begin within
    // `startMs` (counted again from the end of each message that was no answer), or (with `untilDoubt`) a
    // possible repeat of the previous answer was kept aside.
    void awaitAnswer(boost::unique_lock<boost::mutex>& lock, long startMs, bool untilDoubt);
    // Under exchangeMutex: whether an earlier request may still be answered with bytes that are no identity;
    // such an answer could not be told from the answer to a request that is no identity request.
    bool otherAnswersOwed() const;
    // Under exchangeMutex: a message the net layer delivered as new, taken for the request it can answer;
    // true when that is the exchange under way (or, for an identity, an identity request under way).
    bool accountFor(const std::vector<uint8_t>& message);
    // Under exchangeMutex: requests of the exchange that ended stay as earlier ones when their answers may
    // still come.
    void retire(bool mayBeAtDevice);
    // Under exchangeMutex: tells the net layer how many answers are due before the newest request's.
    void noteOwed();
    // Under exchangeMutex: a message that was not the answer ended; the answer may begin from now on.
    void resumeWaiting();
    static bool isIdentity(const std::vector<uint8_t>& message);
    // Under exchangeMutex, the request sent and no answer taken: decides by an identity request whether the
    // message kept aside as a possible repeat was this request's answer, or takes the answer that comes
    // before the identity. Null when nothing can be proven.
    std::unique_ptr<std::vector<uint8_t>> settleDoubt(boost::unique_lock<boost::mutex>& lock);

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
    // Under exchangeMutex: the requests whose answers may still come, in the order they were sent.
    std::deque<Request> requests;
    boost::chrono::steady_clock::time_point answerDeadline;
    bool sendingFailed = false; // the request under way was not acknowledged
    // Under exchangeMutex: the message being reported may repeat the one before; it may be the rest of a
    // message whose reception broke off; such a possible repeat received while a request waits for its
    // answer; an identity request deciding about it is under way; when the answer taken last began.
    bool possibleRepeat = false;
    bool possibleRemainder = false;
    std::unique_ptr<std::vector<uint8_t>> doubtful;
    bool askingIdentity = false; // the exchange under way asks for the identity
    bool probing = false;
    bool probeSending = false;          // that identity request is still being transmitted
    bool lastDeliveredIdentity = false; // the message the net layer delivered last was an identity
    // Copies of the identity delivered last that the device may still send (none after any other message).
    int identityCopiesLeft = 0;
    // How often the request the message accounted last answers may have been executed by the device.
    unsigned matchedSends = 1;
    bool beganWhileWaiting =
        false; // the message being received began while the request waited for its answer
    boost::chrono::steady_clock::time_point answerBegan;
};

} // namespace dvx::com::irbt
