#include "NetLayer.h"

#include "Log.h"

#include <algorithm>
#include <boost/chrono.hpp>
#include <cassert>
#include <stdexcept>
#include <utility>

namespace dvx::com::irbt {

NetLayer::NetLayer(LinkSender* sender, std::size_t maxMessageSize)
    : sender(sender), maxMessageSize(maxMessageSize) {}

NetLayer::~NetLayer() {
    // A thread must never outlive the object it works on.
    if (sendingThread.joinable() || receivingThread.joinable() || commandingThread.joinable()) {
        interrupt();
    }
}

void NetLayer::start(NetReceiver* receiver_, NetCmdReceiver* receiverCmd_) {
    receiver = receiver_;
    receiverCmd = receiverCmd_;
    assert((receiver != nullptr) && "No callback for receiving results set!");
    assert((receiverCmd != nullptr) && "No callback for receiving cmds!");
    assert((sender != nullptr) && "No callback for sending data!");
    receivingThread = boost::thread(&NetLayer::receiving, this);
    sendingThread = boost::thread(&NetLayer::sending, this);
    commandingThread = boost::thread(&NetLayer::commanding, this);
}

void NetLayer::interrupt() {
    boost::thread* threads[] = {&sendingThread, &receivingThread, &commandingThread};
    for (boost::thread* thread : threads) {
        thread->interrupt();
    }
    for (boost::thread* thread : threads) {
        if (thread->joinable() && thread->get_id() != boost::this_thread::get_id()) {
            thread->join();
        }
    }
}

NetSender::Payload NetLayer::createPayload() {
    return Payload{std::make_unique<std::vector<uint8_t>>(), 2};
}

bool NetLayer::netSend(Payload payload) {
    boost::lock_guard<boost::mutex> lock(sendMutex);
    if (sendPending) {
        return false;
    }
    sendPayload = std::move(payload);
    sendPending = true;
    sendRequested.notify_all();
    return true;
}

void NetLayer::getByteCount(unsigned* sent, unsigned* received) const {
    *sent = bytesSent.load(std::memory_order_relaxed);
    *received = bytesReceived.load(std::memory_order_relaxed);
}

bool NetLayer::send(const NetFrame& frame) {
    const bool opening = frame.isTypeDat() && firstFramePending.load();
    if (opening) {
        // A request leaves only while no copy of the answer before is due, and not while a received frame is
        // still being answered: the acknowledge of a copy must not wait behind it.
        for (;;) {
            awaitQuiet();
            transmitSlot.acquire();
            if (quiet()) {
                break;
            }
            transmitSlot.release();
        }
    } else {
        transmitSlot.acquire();
    }
    struct Release {
        TransmitSlot& slot;
        ~Release() { slot.release(); }
    } transmitting{transmitSlot};
    std::vector<uint8_t> bytes;
    frame.unload(bytes);
    DVX_LOG(logDEBUG3) << "[ net tx ] " << frame;
    ackHolder.clear();
    const std::size_t wireBytes = bytes.size();
    if (frame.isTypeDat()) {
        // Noted as sent from here: the link layer refuses every frame that arrives while it sends, so a frame
        // that arrives later arrived after this one went out.
        const bool first = firstFramePending.exchange(false);
        const bool last = lastFramePending.exchange(false);
        if (first || last) {
            boost::lock_guard<boost::mutex> lock(finalMutex);
            const Time now = boost::chrono::steady_clock::now();
            requestOutAt = first ? now : requestOutAt;
            lastFrameAt = last ? now : lastFrameAt;
        }
    }
    sender->linkSend(&bytes);
    if (frame.isTypeAck()) {
        return true;
    }
    NetFrame ack;
    try {
        ack = ackHolder.getTimed(ackTimeout(wireBytes));
    } catch (const TimeoutException&) {
        DVX_LOG(logDEBUG3) << "[ net rx ] [ ACK Timeout Sending ]";
        return false;
    }
    if (ack.getPayload().empty() || ack.getPayload()[0] != NetFrame::ACK_ACK) {
        return false;
    }
    if (ack.getSeqNumber() != frame.getSeqNumber()) {
        DVX_LOG(logWARNING) << "[ net rx ] [ ACK wrong seqnumber " << unsigned{ack.getSeqNumber()}
                            << " != " << unsigned{frame.getSeqNumber()} << " ]";
        return false;
    }
    return true;
}

RepeatWatch::Clock::time_point NetLayer::lastFrameStart() {
    boost::lock_guard<boost::mutex> lock(finalMutex);
    return lastFrameAt;
}

bool NetLayer::answerArrived() {
    boost::lock_guard<boost::mutex> lock(finalMutex);
    return answerStarted;
}

bool NetLayer::sendRetrying(const NetFrame& frame, uint8_t retry, bool last) {
    long pause = FIRST_RETRY_PAUSE_MS;
    for (unsigned attempt = 0;; ++attempt) {
        if (last && !answerArrived()) {
            ++lastSends;
        }
        if ((last && answerArrived()) || send(frame) || (last && answerArrived())) {
            return true;
        }
        if (attempt >= retry) {
            return false;
        }
        if (last) {
            // The answer may begin during the pause; it ends the pause and the message counts as sent.
            boost::unique_lock<boost::mutex> lock(finalMutex);
            if (finalCond.wait_for(lock, boost::chrono::milliseconds(pause), [&] { return answerStarted; })) {
                return true;
            }
        } else {
            boost::this_thread::sleep_for(boost::chrono::milliseconds(pause));
        }
        // Doubling stops at 2^26 ms (under a day) so that large retry counts cannot overflow.
        pause = std::min(pause * 2, 1L << 26);
    }
}

void NetLayer::sendAck(NetFrame::ACKData code, uint8_t seqNumber) {
    NetFrame ack;
    ack.setFrameType(NetFrame::ACK);
    ack.setSeqNumber(seqNumber);
    ack.setPayload({static_cast<uint8_t>(code)});
    // Asks the peer to abandon the message it is sending.
    switch (code) {
    case NetFrame::ACK_CRC:
    case NetFrame::ACK_COBS:
    case NetFrame::ACK_SEQNUM:
    case NetFrame::ACK_VERSION:
    case NetFrame::ACK_RESERVED:
    case NetFrame::ACK_ADDRESS:
        ack.setInterrupt(true);
        break;
    default:
        break;
    }
    send(ack);
}

bool NetLayer::refuseHeader(const NetFrame& frame) {
    NetFrame::ACKData refusal;
    if (frame.isAddressed()) {
        refusal = NetFrame::ACK_ADDRESS;
    } else if (frame.getVersion() != 0) {
        refusal = NetFrame::ACK_VERSION;
    } else if (frame.getReserved() != 0) {
        refusal = NetFrame::ACK_RESERVED;
    } else {
        return false;
    }
    sendAck(refusal, frame.getSeqNumber());
    return true;
}

void NetLayer::sending() {
    try {
        for (;;) {
            Payload payload;
            {
                boost::unique_lock<boost::mutex> lock(sendMutex);
                while (!sendPending) {
                    sendRequested.wait(lock);
                }
                payload = std::move(sendPayload);
                sendPending = false;
            }
            std::vector<NetFrame> frames;
            if (payload.data) {
                frames =
                    NetFrame::createDat(static_cast<NetFrame::BufferSize>(bufferSize.load()), *payload.data);
            }
            {
                boost::lock_guard<boost::mutex> lock(finalMutex);
                lastFrameAt = Time();
                lastSends = 0;
                requestOutAt = Time();
            }
            payload.data.reset();
            bytesSent = 0;
            bytesReceived = 0;
            interruptReceived = false;
            upper().onNetSendedStarted();
            // The peer may still hold the fragments of a message broken off at a multiple of 16, and would
            // then take this message's first frame (sequence number 0) for the next fragment of that one:
            // wait until it has dropped them.
            if (!frames.empty() && peerFragmentsUntil != Time()) {
                boost::this_thread::sleep_until(peerFragmentsUntil);
            }
            peerFragmentsUntil = Time();
            firstFramePending = !frames.empty();
            bool sent = true;
            for (std::size_t i = 0; i < frames.size(); ++i) {
                const NetFrame& frame = frames[i];
                const bool last = i + 1 == frames.size();
                if (last) {
                    boost::lock_guard<boost::mutex> lock(finalMutex);
                    awaitingLastAck = true;
                    answerStarted = false;
                    lastAckArrived = false;
                    lastSeq = frame.getSeqNumber();
                    lastFramePending = true;
                }
                if (interruptReceived || !sendRetrying(frame, payload.retry, last)) {
                    sent = false;
                    // The peer holds the i frames acknowledged, perhaps this one too; when it expects
                    // sequence number 0 next, it keeps them until its time between fragments has run out.
                    if (frames.size() > 1 && ((i > 0 && i % 16 == 0) || (i + 1) % 16 == 0)) {
                        peerFragmentsUntil = boost::chrono::steady_clock::now() +
                                             boost::chrono::milliseconds(FRAGMENT_TIMEOUT_MS + PEER_SLACK_MS);
                    }
                    break;
                }
                bytesSent += static_cast<unsigned>(frame.getPayload().size());
                ++framesMoved;
            }
            // An empty message has no frame to send and counts as sent.
            if (sent) {
                upper().onNetSended();
            } else {
                upper().onNetError(NetReceiver::ERROR_SENDING);
            }
            {
                boost::lock_guard<boost::mutex> lock(finalMutex);
                awaitingLastAck = false;
                ++messagesFinished;
            }
            finalCond.notify_all();
        }
    } catch (const boost::thread_interrupted&) {
        DVX_LOG(logDEBUG2) << "[ net ] [ sending closed ]";
    }
}

void NetLayer::onLinkReceived(std::vector<uint8_t>* data) {
    assert((data != nullptr) && "data is null");
    NetFrame frame;
    try {
        frame.load(*data);
    } catch (const std::runtime_error&) {
        DVX_LOG(logWARNING) << "[ net rx ] [ Unable to decode Frame ]";
        return;
    }
    if (!receivedFrames.offer(Arrival{frame, boost::chrono::steady_clock::now()})) {
        DVX_LOG(logWARNING) << " [ net rx ] [ Unable to receive, there is an unhandled received msg] "
                            << frame;
    }
}

void NetLayer::onLinkError(LinkReceiver::ErrorType type) {
    switch (type) {
    case LinkReceiver::ERROR_NONE:
        break;
    case LinkReceiver::ERROR_CRC:
        DVX_LOG(logWARNING) << "[ net rx ] [ Error CRC ]";
        break;
    case LinkReceiver::ERROR_COBS:
        DVX_LOG(logWARNING) << "[ net rx ] [ Error COBS ]";
        break;
    case LinkReceiver::ERROR_PHYS:
        if (receiver != nullptr) {
            receiver->onNetError(NetReceiver::ERROR_CONNECTION);
        }
        break;
    default:
        assert((false) && "Unkown Type of Error catched");
    }
}

void NetLayer::receiving() {
    std::vector<NetFrame> fragments; // data frames of the message being received
    std::size_t collected = 0;       // their payload bytes
    try {
        for (;;) {
            Arrival arrival;
            if (fragments.empty()) {
                arrival = receivedFrames.get();
            } else {
                try {
                    arrival = receivedFrames.getTimed(FRAGMENT_TIMEOUT_MS);
                } catch (const TimeoutException&) {
                    DVX_LOG(logDEBUG3) << "[ net rx ] [ Timeout Receiving ]";
                    fragments.clear();
                    collected = 0;
                    remainderDue = true;
                    upper().onNetError(NetReceiver::ERROR_RECEIVING);
                    continue;
                }
            }
            const NetFrame& frame = arrival.frame;
            DVX_LOG(logDEBUG3) << "[ net rx ] " << frame;
            if (frame.isInterrupt()) {
                interruptReceived = true;
            }
            switch (frame.getFrameType()) {
            case NetFrame::ACK:
                noteAcknowledge(frame);
                ackHolder.put(frame);
                break;
            case NetFrame::CMD:
                handleCmd(frame);
                break;
            case NetFrame::INVALID:
                sendAck(NetFrame::ACK_TYPE, frame.getSeqNumber());
                break;
            case NetFrame::DAT:
                setReplying(true);
                receiveData(frame, arrival.at, fragments, collected);
                setReplying(false);
                break;
            }
        }
    } catch (const boost::thread_interrupted&) {
        DVX_LOG(logDEBUG2) << "[ net ] [ receiving closed ]";
    }
}

NetLayer::Copy NetLayer::repeatsDelivered(const NetFrame& frame, Time arrived) {
    if (!deliveredWatch.holds(frame)) {
        return COPY_NONE;
    }
    bool requestOut = false;
    {
        boost::lock_guard<boost::mutex> lock(finalMutex);
        // A request went out after the message delivered last arrived, before this frame: it may answer it.
        requestOut = requestOutAt != Time() && requestOutAt > deliveredAt && arrived >= requestOutAt;
    }
    // Only the first frame of a message has sequence number 0: another one cannot begin a new message.
    if (frame.getSeqNumber() != 0 || !requestOut) {
        deliveredWatch.copySeen(arrived);
        return COPY_CERTAIN;
    }
    // Also when the request asks again for something that never changes (the identity): the bytes answer it
    // either way, but the layer above must not count the peer's copy as a further answer.
    return COPY_POSSIBLE;
}

void NetLayer::noteDelivered(const NetFrame& last, Time arrived) {
    deliveredWatch.taken(last, arrived);
    deliveredWatch.acknowledged();
    {
        boost::lock_guard<boost::mutex> lock(finalMutex);
        deliveredAt = arrived;
    }
    noteQuiet();
}

void NetLayer::setReplying(bool busy) {
    {
        boost::lock_guard<boost::mutex> lock(finalMutex);
        replying = busy;
    }
    finalCond.notify_all();
}

void NetLayer::noteQuiet() {
    const Time until = deliveredWatch.quietUntil();
    {
        boost::lock_guard<boost::mutex> lock(finalMutex);
        quietUntil = until;
    }
    finalCond.notify_all();
}

bool NetLayer::quietLocked() const {
    return !replying && (quietUntil == Time() || boost::chrono::steady_clock::now() >= quietUntil);
}

bool NetLayer::quiet() {
    boost::lock_guard<boost::mutex> lock(finalMutex);
    return quietLocked();
}

void NetLayer::awaitQuiet() {
    boost::unique_lock<boost::mutex> lock(finalMutex);
    while (!quietLocked()) {
        if (replying) {
            finalCond.wait(lock);
        } else {
            finalCond.wait_until(lock, quietUntil);
        }
    }
}

void NetLayer::noteAcknowledge(const NetFrame& ack) {
    boost::lock_guard<boost::mutex> lock(finalMutex);
    if (awaitingLastAck && lastFrameAt != Time() && ack.getSeqNumber() == lastSeq &&
        !ack.getPayload().empty() && ack.getPayload()[0] == NetFrame::ACK_ACK) {
        lastAckArrived = true;
    }
}

void NetLayer::awaitRequestReported(Time arrived) {
    unsigned finished = 0;
    {
        boost::lock_guard<boost::mutex> lock(finalMutex);
        if (!awaitingLastAck || !lastAckArrived || lastFrameAt == Time() || arrived < lastFrameAt) {
            return;
        }
        finished = messagesFinished;
    }
    // The acknowledge arrived before this frame: the request is about to be reported as sent, and the message
    // beginning now is reported after it.
    awaitMessageFinished(finished);
}

void NetLayer::answerStandsForAcknowledge(Time arrived) {
    unsigned finished = 0;
    uint8_t seq = 0;
    {
        boost::lock_guard<boost::mutex> lock(finalMutex);
        // Only a frame that arrived after the last frame went out can answer it.
        if (!awaitingLastAck || answerStarted || lastFrameAt == Time() || arrived < lastFrameAt) {
            return;
        }
        answerStarted = true;
        finished = messagesFinished;
        seq = lastSeq;
    }
    finalCond.notify_all();
    DVX_LOG(logDEBUG3) << "[ net rx ] [ Answer started, taken as ACK ]";
    NetFrame ack;
    ack.setFrameType(NetFrame::ACK);
    ack.setSeqNumber(seq);
    ack.setPayload({static_cast<uint8_t>(NetFrame::ACK_ACK)});
    ackHolder.put(ack);
    // The answer is reported only after the request, so the layer above never sees it begin too early.
    awaitMessageFinished(finished);
}

void NetLayer::awaitMessageFinished(unsigned finished) {
    boost::unique_lock<boost::mutex> lock(finalMutex);
    finalCond.wait_for(lock, boost::chrono::milliseconds(COMMAND_ANSWER_TIMEOUT_MS),
                       [&] { return messagesFinished != finished; });
}

void NetLayer::receiveData(const NetFrame& frame, Time arrived, std::vector<NetFrame>& fragments,
                           std::size_t& collected) {
    const std::size_t k = fragments.size();
    const uint8_t seq = frame.getSeqNumber();
    const Copy copy = k == 0 ? repeatsDelivered(frame, arrived) : COPY_NONE;
    if (copy == COPY_CERTAIN) {
        sendAck(NetFrame::ACK_ACK, seq);
        deliveredWatch.acknowledged();
        noteQuiet();
        DVX_LOG(logDEBUG3) << "[ net rx ] [ Duplicat of delivered message, ignoring ]";
        return;
    }
    if (copy == COPY_POSSIBLE) {
        // Delivered, but marked: the layer above must not take it for an answer it cannot prove it to be.
        // It proves nothing about our request either, so it does not stand for a lost acknowledge.
        sendAck(NetFrame::ACK_ACK, seq);
        // A copy or a new message: either way the peer's attempts at it start from here.
        noteDelivered(frame, arrived);
        DVX_LOG(logDEBUG3) << "[ net rx ] [ Possible duplicat of delivered message ]";
        ++framesMoved;
        upper().onNetPossibleRepeat();
        upper().onNetReceivedStarted();
        upper().onNetReceived(std::make_unique<std::vector<uint8_t>>(frame.getPayload()));
        return;
    }
    auto abandon = [&] {
        sendAck(NetFrame::ACK_SEQNUM, seq);
        fragments.clear();
        collected = 0;
        // The peer may go on with the message we broke off (our refusal may be lost): a frame of it whose
        // sequence number wrapped to 0 would look like the beginning of a new message.
        remainderDue = true;
    };
    if (k > 0 && seq == (k - 1) % 16) {
        if (frame == fragments.back()) {
            sendAck(NetFrame::ACK_ACK, seq);
            DVX_LOG(logDEBUG3) << "[ net rx ] [ Duplicat, ignoring ]";
        } else {
            abandon();
            DVX_LOG(logDEBUG3) << "[ net rx ] [ Error Transmission, wrong Frame ]";
            upper().onNetError(NetReceiver::ERROR_RECEIVING);
        }
        return;
    }
    if (seq != k % 16) {
        abandon();
        upper().onNetError(NetReceiver::ERROR_RECEIVING);
        return;
    }
    if (k > 1 && seq == 0 && answersOwed > 0 &&
        arrived - previousFragmentAt >= boost::chrono::milliseconds(PEER_GIVE_UP_MS)) {
        // The sequence number wrapped to 0, as it does at the beginning of a message, while the peer has
        // another answer to send after this one: it may have given up the message being collected and begun
        // the next, which must not be joined to it. Giving up takes it this long at least from its first
        // attempt at the last fragment collected, which it made after we had the fragment before; sooner it
        // can only be the next fragment.
        abandon();
        DVX_LOG(logDEBUG3) << "[ net rx ] [ Error Transmission, fragment or new message ]";
        upper().onNetError(NetReceiver::ERROR_RECEIVING);
        return;
    }
    if (refuseHeader(frame)) {
        return;
    }
    // A peer must not make us collect without bound.
    if (frame.getPayload().size() > maxMessageSize - collected) {
        abandon();
        DVX_LOG(logWARNING) << "[ net rx ] [ Message larger than " << maxMessageSize << " Byte, dropped ]";
        upper().onNetError(NetReceiver::ERROR_RECEIVING);
        return;
    }
    // A message beginning now may be the rest of one whose reception broke off; it proves nothing.
    const bool remainder = k == 0 && std::exchange(remainderDue, false);
    if (k == 0 && answersOwed == 0 && !remainder) {
        answerStandsForAcknowledge(arrived);
    } else if (k == 0) {
        awaitRequestReported(arrived);
    }
    const auto negotiated = static_cast<NetFrame::BufferSize>(bufferSize.load());
    if (negotiated != NetFrame::BUFFER_128 && frame.isFragmented() &&
        frame.getPayload().size() < NetFrame::getBufferSize(negotiated)) {
        peerSizeLost = true;
    }
    sendAck(NetFrame::ACK_ACK, seq);
    bytesReceived += static_cast<unsigned>(frame.getPayload().size());
    ++framesMoved;
    collected += frame.getPayload().size();
    if (k == 0) {
        if (remainder) {
            upper().onNetPossibleRemainder();
        }
        upper().onNetReceivedStarted();
    }
    fragments.push_back(frame);
    previousFragmentAt = lastFragmentAt;
    lastFragmentAt = arrived;
    if (frame.isFragmented()) {
        return;
    }
    auto message = std::make_unique<std::vector<uint8_t>>();
    message->reserve(collected);
    for (const NetFrame& fragment : fragments) {
        message->insert(message->end(), fragment.getPayload().begin(), fragment.getPayload().end());
    }
    noteDelivered(fragments.back(), arrived);
    fragments.clear();
    collected = 0;
    upper().onNetReceived(std::move(message));
}

} // namespace dvx::com::irbt
