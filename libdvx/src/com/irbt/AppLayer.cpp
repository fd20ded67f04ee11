#include "AppLayer.h"

#include "Log.h"
#include "MsgpackHelper.h"

#include <boost/chrono.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <algorithm>
#include <cassert>
#include <stdexcept>
#include <utility>

namespace dvx::com::irbt {

dvx_com_id_t AppLayer::readIdentity(const msgpack::object& root) {
    if (root.type != msgpack::type::ARRAY || root.via.array.size < 4) {
        throw msgpack::type_error();
    }
    const msgpack::object* items = root.via.array.ptr;
    for (int i = 0; i < 3; ++i) {
        if (items[i].type != msgpack::type::POSITIVE_INTEGER || items[i].via.u64 > UINT32_MAX) {
            throw msgpack::type_error();
        }
    }
    if (items[3].type != msgpack::type::POSITIVE_INTEGER) {
        throw msgpack::type_error();
    }
    return dvx_com_id_t{static_cast<uint32_t>(items[0].via.u64), static_cast<uint32_t>(items[1].via.u64),
                        static_cast<uint32_t>(items[2].via.u64), items[3].via.u64};
}

AppLayer::AppLayer(DeviceComCallback* callback, NetSender* sender) : sender(sender), callback(callback) {
    assert((callback != nullptr) && "DeviceComCallback can't be null");
    assert((sender != nullptr) && "NetSender can't be null");
}

AppLayer::~AppLayer() {
    if (connectionThread.joinable()) {
        interrupt();
    }
}

void AppLayer::start() {
    connectionThread = boost::thread(&AppLayer::connection, this);
}

void AppLayer::interrupt() {
    {
        boost::lock_guard<boost::mutex> lock(exchangeMutex);
        closed = true;
        if (exchangeState != IDLE) {
            exchangeState = FAILED;
        }
        exchangeCond.notify_all();
    }
    connectionThread.interrupt();
    if (connectionThread.joinable() && connectionThread.get_id() != boost::this_thread::get_id()) {
        connectionThread.join();
    }
}

bool AppLayer::closing() {
    boost::lock_guard<boost::mutex> lock(exchangeMutex);
    return closed;
}

void AppLayer::setState(int state) {
    exchangeState = state;
    exchangeCond.notify_all();
}

AppLayer::Answers AppLayer::answersOf(const std::string& command) {
    if (command == "id") {
        return Answers::IDENTITY;
    }
    if (command == "r" || command == "ls") {
        return Answers::ANYTHING;
    }
    return Answers::NO_IDENTITY;
}

bool AppLayer::mayGive(const Request& request, bool identity) {
    switch (request.answers) {
    case Answers::IDENTITY:
        return identity;
    case Answers::NO_IDENTITY:
        return !identity;
    case Answers::ANYTHING:
        break;
    }
    return true;
}

void AppLayer::noteSends(Role role) {
    const unsigned sends = std::max(1u, sender->lastFrameSends());
    for (Request& request : requests) {
        if (request.role == role) {
            request.sends = std::max(request.sends, sends);
        }
    }
}

bool AppLayer::otherAnswersOwed() const {
    return std::any_of(requests.begin(), requests.end(), [](const Request& request) {
        return request.role == Role::EARLIER && request.answers != Answers::IDENTITY;
    });
}

void AppLayer::noteOwed() {
    // Answers due before the newest request under way (all of them while none is under way).
    std::size_t before = requests.size();
    for (std::size_t i = requests.size(); i-- > 0;) {
        if (requests[i].role != Role::EARLIER) {
            before = i;
            break;
        }
    }
    sender->setAnswersOwed(static_cast<unsigned>(before));
}

void AppLayer::retire(bool mayBeAtDevice) {
    for (auto it = requests.begin(); it != requests.end();) {
        if (it->role == Role::EARLIER) {
            ++it;
        } else if (mayBeAtDevice || it->role == Role::PROBE) {
            it->role = Role::EARLIER;
            ++it;
        } else {
            it = requests.erase(it);
        }
    }
    noteOwed();
}

void AppLayer::resumeWaiting() {
    if (exchangeState == RECEIVING) {
        setState(SENT);
    }
    answerDeadline = boost::chrono::steady_clock::now() + boost::chrono::milliseconds(ANSWER_START_MS);
    exchangeCond.notify_all();
}

bool AppLayer::accountFor(const std::vector<uint8_t>& message) {
    const bool identity = isIdentity(message);
    // The request under way can have its answer only once it is complete at the device; the identity request
    // deciding about it only once it went out.
    const bool currentAnswerable = exchangeState == RECEIVING && beganWhileWaiting;
    std::size_t found = requests.size();
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const Request& request = requests[i];
        const bool candidate = request.role == Role::EARLIER ||
                               (request.role == Role::CURRENT && currentAnswerable) ||
                               (request.role == Role::PROBE && !probeSending);
        if (candidate && mayGive(request, identity)) {
            found = i;
            break;
        }
    }
    if (found == requests.size() && currentAnswerable && !requests.empty() &&
        requests.front().role == Role::CURRENT) {
        // Not what the request asks for, but nothing else is owed: the device's own (unusable) answer to it.
        found = 0;
    }
    if (found == requests.size()) {
        DVX_LOG(logDEBUG2) << "[ app rx ] [ answer to no request, discarding ]";
        return false;
    }
    const Role role = requests[found].role;
    matchedSends = std::max(requests[found].sends, role == Role::EARLIER ? 1u : sender->lastFrameSends());
    requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(found) + 1);
    noteOwed();
    if (role != Role::EARLIER) {
        return true;
    }
    if (identity && askingIdentity && currentAnswerable) {
        // The identity never changes: whichever identity request it answers, it answers ours too. Ours stays
        // among the requests whose answers may come.
        return true;
    }
    DVX_LOG(logDEBUG2) << "[ app rx ] [ late answer of an earlier command, discarding ]";
    return false;
}

std::unique_ptr<std::vector<uint8_t>> AppLayer::send(const AppFrame& frame) {
    if (sender->takeSizeLoss() && !linkFailed) {
        // The device answers in smaller frames than agreed (it lost the agreement): agree again first, else
        // every later transfer would crawl in the smallest frames.
        DVX_LOG(logINFO) << "[ app ] [ device lost the buffer size, negotiating again ]";
        sender->resetDefaults();
        assignBufferSize();
    }
    boost::unique_lock<boost::mutex> lock(exchangeMutex);
    while (exchangeState != IDLE && !closed) {
        exchangeCond.wait(lock);
    }
    if (closed || linkFailed) {
        // Closing or a failed channel: nothing can be exchanged any more, so fail at once.
        return nullptr;
    }
    // Whatever way this exchange ends (also by an interruption of the caller), the slot is freed for the next
    // one.
    struct SlotRelease {
        AppLayer* layer;
        ~SlotRelease() {
            layer->answer.reset();
            layer->doubtful.reset();
            layer->setState(IDLE);
        }
    } release{this};

    if (answersOf(frame.getCommand()) != Answers::IDENTITY && otherAnswersOwed()) {
        // An earlier answer may still come and could not be told from this request's: the device answers an
        // identity request only after it, so everything before the identity's answer is known to be earlier.
        // Identities the device may still repeat settle nothing; each further identity request uses up one of
        // those repeats, so a few rounds always get there unless the link fails them.
        int failedRounds = 0;
        for (int round = 0;
             round < SETTLE_ROUNDS && failedRounds < 3 && otherAnswersOwed() && !closed && !linkFailed;
             ++round) {
            DVX_LOG(logDEBUG2) << "[ app tx ] [ earlier answers may come, asking for the identity first ]";
            if (!exchange(AppFrame("id"), lock)) {
                ++failedRounds;
            }
        }
        if (otherAnswersOwed() || closed || linkFailed) {
            DVX_LOG(logINFO) << "[ app rx ] [ Command unsuccessfull ] [ earlier answers unsettled ]";
            return nullptr;
        }
    }
    return exchange(frame, lock);
}

std::unique_ptr<std::vector<uint8_t>> AppLayer::exchange(const AppFrame& frame,
                                                         boost::unique_lock<boost::mutex>& lock) {
    answer.reset();
    doubtful.reset();
    exchangeState = SENDING;
    sendingFailed = false;
    const Answers answers = answersOf(frame.getCommand());
    askingIdentity = answers == Answers::IDENTITY;
    DVX_LOG(logINFO) << "[ app tx ] " << frame;
    const auto started = boost::posix_time::microsec_clock::local_time();

    NetSender::Payload payload = sender->createPayload();
    frame.unload(*payload.data);
    payload.retry = frame.getRetry();
    requests.push_back(Request{answers, Role::CURRENT});
    noteOwed();
    const bool accepted = sender->netSend(std::move(payload));
    if (!accepted) {
        exchangeState = FAILED;
    } else {
        while (exchangeState == SENDING) {
            exchangeCond.wait(lock);
        }
        noteSends(Role::CURRENT);
    }
    // Bytes equal to the previous answer may be the device's copy of it: only an identity answer can show
    // that they were this request's own.
    const bool settle = !askingIdentity;
    awaitAnswer(lock, ANSWER_START_MS, settle);
    std::unique_ptr<std::vector<uint8_t>> result;
    if (exchangeState == SENT && settle && doubtful) {
        result = settleDoubt(lock);
    } else {
        result = std::move(answer);
    }
    // A request the device may have (its last frame went out) may still be answered, also when we gave up.
    retire(accepted && !(sendingFailed && sender->lastFrameStart() == NetSender::Time()));
    if (exchangeState != RECEIVED) {
        exchangeState = FAILED;
    }
    if (result) {
        DVX_LOG(logINFO) << "[ app rx ] [ Command success ] ["
                         << boost::posix_time::to_simple_string(
                                boost::posix_time::microsec_clock::local_time() - started)
                         << "]";
        boost::lock_guard<boost::mutex> success(successMutex);
        successCond.notify_all();
    } else {
        DVX_LOG(logINFO) << "[ app rx ] [ Command unsuccessfull ]";
    }
    return result;
}

void AppLayer::awaitAnswer(boost::unique_lock<boost::mutex>& lock, long startMs, bool untilDoubt) {
    answerDeadline = boost::chrono::steady_clock::now() + boost::chrono::milliseconds(startMs);
    for (;;) {
        if (exchangeState == RECEIVING) {
            exchangeCond.wait(lock); // a message that began is awaited to its end
        } else if (exchangeState == SENT && !(untilDoubt && doubtful)) {
            // The deadline moves when a message that was no answer ended.
            if (exchangeCond.wait_until(lock, answerDeadline) == boost::cv_status::timeout &&
                boost::chrono::steady_clock::now() >= answerDeadline) {
                return;
            }
        } else {
            return;
        }
    }
}

bool AppLayer::isIdentity(const std::vector<uint8_t>& message) {
    try {
        std::vector<uint8_t> copy = message;
        msgpack::object_handle document = MsgpackHelper::open(&copy);
        readIdentity(document.get());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::unique_ptr<std::vector<uint8_t>> AppLayer::settleDoubt(boost::unique_lock<boost::mutex>& lock) {
    // Nothing earlier is owed (else the message would not have been kept aside): the device sends copies of
    // its previous answer, then the answer to our request, then the answer to an identity request sent now.
    // The first message with other bytes is therefore either our answer or the identity; if it is the
    // identity, our answer had the bytes of the previous one, unless the device gave our answer up after all
    // its attempts were lost, which takes it longer than the identity took to begin.
    std::unique_ptr<std::vector<uint8_t>> candidate = std::move(doubtful);
    const NetSender::Time requestAt = sender->lastFrameStart();
    DVX_LOG(logDEBUG2) << "[ app rx ] [ answer in doubt, asking for the identity ]";
    NetSender::Payload payload = sender->createPayload();
    AppFrame("id").unload(*payload.data);
    if (!sender->netSend(std::move(payload))) {
        return nullptr;
    }
    requests.push_back(Request{Answers::IDENTITY, Role::PROBE});
    noteOwed();
    probing = true;
    probeSending = true;
    awaitAnswer(lock, 2 * ANSWER_START_MS, false);
    probing = false;
    // The next exchange must not take the end of this request's transmission for its own.
    while (probeSending && !closed && !linkFailed) {
        exchangeCond.wait(lock);
    }
    noteSends(Role::PROBE);
    std::unique_ptr<std::vector<uint8_t>> reply = std::move(answer);
    if (!reply) {
        return nullptr;
    }
    if (!isIdentity(*reply)) {
        return reply; // our answer; the identity follows
    }
    // The identity: our request and everything before it has had its answer.
    requests.erase(std::remove_if(requests.begin(), requests.end(),
                                  [](const Request& request) { return request.role == Role::PROBE; }),
                   requests.end());
    noteOwed();
    if (!candidate) {
        return nullptr;
    }
    if (answerBegan - requestAt >= boost::chrono::milliseconds(PEER_GIVE_UP_MS)) {
        DVX_LOG(logDEBUG2) << "[ app rx ] [ identity too late to prove the answer, discarding ]";
        return nullptr;
    }
    return candidate;
}

void AppLayer::onNetPossibleRepeat() {
    boost::lock_guard<boost::mutex> lock(exchangeMutex);
    possibleRepeat = true;
}

void AppLayer::onNetPossibleRemainder() {
    boost::lock_guard<boost::mutex> lock(exchangeMutex);
    possibleRemainder = true;
}

void AppLayer::onNetSendedStarted() {
    boost::lock_guard<boost::mutex> lock(exchangeMutex);
    DVX_LOG(logDEBUG2) << "[ net tx ] [ started ]";
}

void AppLayer::onNetSended() {
    boost::lock_guard<boost::mutex> lock(exchangeMutex);
    DVX_LOG(logDEBUG2) << "[ net tx ] [ finished ]";
    if (probeSending) {
        probeSending = false;
        exchangeCond.notify_all();
        return;
    }
    if (exchangeState == SENDING) {
        setState(SENT);
    } else {
        DVX_LOG(logDEBUG2) << "[ app tx ] [ discard tx finished ]";
    }
}

void AppLayer::onNetReceivedStarted() {
    boost::lock_guard<boost::mutex> lock(exchangeMutex);
    DVX_LOG(logDEBUG2) << "[ net rx ] [ started ]";
    if (possibleRepeat) {
        return; // decided when its bytes are there
    }
    // Only after the whole request was acknowledged: a frame arriving earlier is a stale repeat of an older
    // answer, not the answer to this request. Whose answer it is shows when its bytes are there.
    beganWhileWaiting = exchangeState == SENT;
    if (exchangeState == SENT) {
        answerBegan = boost::chrono::steady_clock::now();
        setState(RECEIVING);
    } else {
        DVX_LOG(logDEBUG2) << "[ app rx ] [ discard rx start ]";
    }
}

void AppLayer::onNetReceived(std::unique_ptr<std::vector<uint8_t>> message) {
    boost::lock_guard<boost::mutex> lock(exchangeMutex);
    DVX_LOG(logDEBUG2) << "[ net rx ] [ finished ]";
    const bool identity = isIdentity(*message);
    const bool afterIdentity = std::exchange(lastDeliveredIdentity, identity);
    if (!identity) {
        identityCopiesLeft = 0; // the device repeats a message only before it sends the next one
    }
    if (possibleRemainder) {
        // Perhaps the rest of a message whose beginning was lost: no answer to anything.
        possibleRemainder = false;
        possibleRepeat = false;
        DVX_LOG(logDEBUG2) << "[ app rx ] [ possible remainder of a broken answer, discarding ]";
        resumeWaiting();
        return;
    }
    if (possibleRepeat && identity && afterIdentity && identityCopiesLeft == 0) {
        // The device has sent the previous identity as often as it ever repeats a message: this one answers
        // a later identity request and is accounted for like any new message.
        possibleRepeat = false;
        if (exchangeState == SENT) {
            answerBegan = boost::chrono::steady_clock::now();
            beganWhileWaiting = true;
            setState(RECEIVING);
        }
    }
    if (possibleRepeat) {
        possibleRepeat = false;
        if (identity && afterIdentity) {
            --identityCopiesLeft;
        }
        if (exchangeState == SENT && askingIdentity && !probing && identity) {
            // Whatever request of ours it answers, an identity is the answer to one that asks for it.
            answerBegan = boost::chrono::steady_clock::now();
            answer = std::move(message);
            setState(RECEIVED);
            return;
        }
        // Never taken for an answer as it stands; kept while a request waits for its answer, when no earlier
        // answer may still come (else nothing could prove it this request's).
        const bool onlyCurrent = requests.size() == 1 && requests.front().role == Role::CURRENT;
        if ((exchangeState == SENDING || exchangeState == SENT) && !probing && onlyCurrent) {
            DVX_LOG(logDEBUG2) << "[ app rx ] [ possible repeat of the previous answer, kept aside ]";
            doubtful = std::move(message);
            exchangeCond.notify_all();
        } else {
            DVX_LOG(logDEBUG2) << "[ app rx ] [ discard possible repeat ]";
        }
        return;
    }
    const bool ours = accountFor(*message) && exchangeState == RECEIVING;
    beganWhileWaiting = false;
    if (identity) {
        // Every execution of that request gives an identity, each sent up to DEVICE_REPEATS times more.
        identityCopiesLeft = static_cast<int>(matchedSends) * (1 + DEVICE_REPEATS) - 1;
    }
    if (ours) {
        answer = std::move(message);
        setState(RECEIVED);
    } else {
        if (exchangeState != RECEIVING) {
            DVX_LOG(logDEBUG2) << "[ app rx ] [ discard rx finished ]";
        }
        resumeWaiting();
    }
}

void AppLayer::onNetError(NetReceiver::ErrorType type) {
    switch (type) {
    case NetReceiver::ERROR_NONE:
        return;
    case NetReceiver::ERROR_SENDING:
    case NetReceiver::ERROR_RECEIVING: {
        boost::lock_guard<boost::mutex> lock(exchangeMutex);
        DVX_LOG(logDEBUG2) << (type == NetReceiver::ERROR_SENDING ? "[ net ] [ error sending ]"
                                                                  : "[ net ] [ error receiving ]");
        if (type == NetReceiver::ERROR_SENDING && probeSending) {
            // The identity request may have reached the device all the same: its answer is still waited for.
            probeSending = false;
            exchangeCond.notify_all();
            return;
        }
        if (type == NetReceiver::ERROR_SENDING && exchangeState == SENDING) {
            sendingFailed = true;
        }
        // While the request is still going out, no answer can have begun: a reception error then concerns
        // stale frames. Ending the exchange there would leave the net layer sending this request, and its
        // completion would be taken for the next exchange's.
        if (exchangeState != IDLE && !(type == NetReceiver::ERROR_RECEIVING && exchangeState == SENDING)) {
            setState(FAILED);
        }
        return;
    }
    case NetReceiver::ERROR_CONNECTION: {
        {
            boost::lock_guard<boost::mutex> lock(exchangeMutex);
            DVX_LOG(logDEBUG2) << "[ net ] [ error connection ]";
            if (linkFailed.exchange(true)) {
                return; // reported already
            }
            if (exchangeState != IDLE) {
                setState(FAILED);
            }
        }
        // Outside the lock, so that the caller's function may use the connection.
        callback->onDeviceError(DVX_COM_ERROR_CONNECTION);
        {
            // The supervisor now reports the disconnect and ends.
            boost::lock_guard<boost::mutex> success(successMutex);
            failureReported = true;
            successCond.notify_all();
        }
        return;
    }
    }
    assert((false) && "Unkown Type of Error catched");
}

void AppLayer::onNetCommandSuccess() {
    boost::lock_guard<boost::mutex> lock(bufferMutex);
    if (bufferResult != 0) {
        DVX_LOG(logWARNING) << "Command success discarded";
        return;
    }
    bufferResult = 1;
    bufferCond.notify_all();
}

void AppLayer::onNetCommandError(NetCmdReceiver::CmdErrorType type) {
    boost::lock_guard<boost::mutex> lock(bufferMutex);
    if (bufferResult != 0) {
        DVX_LOG(logWARNING) << "Command error discarded";
        return;
    }
    switch (type) {
    case NetCmdReceiver::CMD_ERROR_NONE:
        break;
    case NetCmdReceiver::CMD_ERROR_TIMEOUT:
    case NetCmdReceiver::CMD_ERROR_TRANSMISSION:
        bufferResult = 3;
        break;
    case NetCmdReceiver::CMD_ERROR_REFUSED:
        bufferResult = 2;
        break;
    default:
        assert((false) && "Unkown Type of Error catched");
    }
    bufferCond.notify_all();
}

uint64_t AppLayer::connectionPing() {
    AppFrame frame("id");
    std::unique_ptr<std::vector<uint8_t>> reply;
    if (connected) {
        for (int attempt = 0; attempt < 3 && !reply; ++attempt) {
            reply = send(frame);
        }
    } else {
        frame.setRetry(0);
        reply = send(frame);
    }
    if (!reply) {
        throw std::runtime_error("no answer");
    }
    msgpack::object_handle document = MsgpackHelper::open(reply.get());
    return readIdentity(document.get()).cpunumber;
}

bool AppLayer::assignBufferSize() {
    boost::unique_lock<boost::mutex> lock(bufferMutex);
    for (int code = NetFrame::BUFFER_4096; code >= NetFrame::BUFFER_256; --code) {
        const auto size = static_cast<NetFrame::BufferSize>(code);
        bufferResult = 0;
        sender->setBuffer(size);
        const auto deadline =
            boost::chrono::steady_clock::now() + boost::chrono::milliseconds(BUFFER_ANSWER_MS);
        bool timedOut = false;
        while (bufferResult == 0) {
            if (bufferCond.wait_until(lock, deadline) == boost::cv_status::timeout) {
                timedOut = true;
                break;
            }
        }
        if (timedOut) {
            DVX_LOG(logWARNING) << "[ app ] [ Command without result ]";
            return false;
        }
        if (bufferResult == 1) {
            DVX_LOG(logINFO) << "[ net ] [ Buffer " << NetFrame::getBufferSize(size) << " Byte ]";
            return true;
        }
        if (bufferResult == 3) {
            return false;
        }
    }
    return true;
}

void AppLayer::endAfterLinkFailure() {
    {
        boost::unique_lock<boost::mutex> lock(successMutex);
        successCond.wait(lock, [&] { return failureReported; });
    }
    if (connected) {
        connected = false;
        callback->onDeviceDisconnect();
    }
}

void AppLayer::connection() {
    uint64_t lastCpu = 0;
    for (;;) {
        boost::this_thread::interruption_point();
        if (linkFailed) {
            endAfterLinkFailure();
            return;
        }
        uint64_t cpu = 0;
        bool answered = true;
        try {
            cpu = connectionPing();
        } catch (const std::exception&) {
            answered = false;
        }
        if (!answered) {
            if (closing()) {
                return; // the ping failed because the layer is being stopped: no report
            }
            if (linkFailed) {
                endAfterLinkFailure();
                return;
            }
            if (connected) {
                connected = false;
                callback->onDeviceDisconnect();
                sender->resetDefaults();
            }
        } else {
            if (connected && cpu != lastCpu) {
                // Another device took the place of the previous one.
                connected = false;
                callback->onDeviceDisconnect();
            }
            lastCpu = cpu;
            if (!connected && assignBufferSize()) {
                connected = true;
                callback->onDeviceConnect(cpu);
            }
        }
        if (connected) {
            // A successful exchange, or data frames moving in a long one, show that the device is alive: wait
            // another full interval instead of queueing a ping behind the transfer.
            boost::unique_lock<boost::mutex> lock(successMutex);
            unsigned seen = sender->progress();
            while (!failureReported) {
                if (successCond.wait_for(lock, boost::chrono::milliseconds(IDLE_MS)) ==
                    boost::cv_status::no_timeout) {
                    continue;
                }
                const unsigned now = sender->progress();
                if (now == seen) {
                    break;
                }
                seen = now;
            }
        } else {
            boost::this_thread::sleep_for(boost::chrono::milliseconds(RECONNECT_PAUSE_MS));
        }
    }
}

} // namespace dvx::com::irbt
