#pragma once

#include "BlockingHolder.h"
#include "LinkLayer.h"
#include "NetFrame.h"
#include "NetSender.h"
#include "RepeatWatch.h"
#include "TransmitSlot.h"

#include <atomic>
#include <boost/chrono.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>
#include <cstddef>
#include <cstdint>

namespace dvx::com::irbt {

// Third layer of the framed protocol: cuts messages into numbered data frames, sends them stop-and-wait with
// acknowledges and retries, acknowledges, checks and reassembles incoming frames, and carries the link
// commands (buffer size). Runs a sending, a receiving and a commanding thread.
class NetLayer : public NetSender, public LinkReceiver {
public:
    // Largest message accepted from the peer; a longer one is refused and reported as a receive error.
    static constexpr std::size_t MAX_MESSAGE_SIZE = std::size_t{64} << 20;
    static constexpr long FRAGMENT_TIMEOUT_MS = 3000;
    // Allowance for the peer's frame arriving late and its clock running late against ours.
    static constexpr long PEER_SLACK_MS = 500;
    static constexpr long COMMAND_ANSWER_TIMEOUT_MS = 1000;
    static constexpr long FIRST_RETRY_PAUSE_MS = 400;
    static constexpr uint8_t COMMAND_RETRY = 2;

    explicit NetLayer(LinkSender* sender, std::size_t maxMessageSize = MAX_MESSAGE_SIZE);
    // Stops the threads if the owner has not done so.
    ~NetLayer() override;
    NetLayer(const NetLayer&) = delete;
    NetLayer& operator=(const NetLayer&) = delete;

    void start(NetReceiver* receiver, NetCmdReceiver* receiverCmd);
    // Ends the sending, receiving and commanding threads and waits for them.
    void interrupt();

    Payload createPayload() override;
    bool netSend(Payload payload) override;
    void resetDefaults() override;
    void setBuffer(NetFrame::BufferSize size) override;

    // Payload bytes sent and received in the exchange under way.
    void getByteCount(unsigned* sent, unsigned* received) const;

    void onLinkReceived(std::vector<uint8_t>* data) override;
    void onLinkError(LinkReceiver::ErrorType type) override;

    // Milliseconds to wait for the acknowledge of a frame of `wireBytes` bytes (header and payload).
    static long ackTimeout(std::size_t wireBytes) { return static_cast<long>(wireBytes / 10 + 150); }
    // True once after the peer's data frames showed that it no longer uses the negotiated frame size (it lost
    // it, for example by a restart); the size should then be negotiated again.
    bool takeSizeLoss() override { return peerSizeLost.exchange(false); }
    unsigned progress() override { return framesMoved.load(std::memory_order_relaxed); }
    void setAnswersOwed(unsigned count) override { answersOwed = count; }
    Time lastFrameStart() override;
    unsigned lastFrameSends() override { return lastSends.load(); }

private:
    enum CommandState {
        COMMAND_IDLE = 0,
        COMMAND_REQUESTED,
        COMMAND_SENT,
        COMMAND_ACCEPTED,
        COMMAND_REFUSED
    };

    // The layers above, as the worker threads call them: an interruption requested meanwhile (while a thread
    // waited for a lock, which is no interruption point) ends the thread instead of calling up.
    NetReceiver& upper() {
        boost::this_thread::interruption_point();
        return *receiver;
    }
    NetCmdReceiver& upperCmd() {
        boost::this_thread::interruption_point();
        return *receiverCmd;
    }

    bool send(const NetFrame& frame);
    // `last`: the frame is the last one of its message, so the peer's answer may stand in for its
    // acknowledge.
    bool sendRetrying(const NetFrame& frame, uint8_t retry, bool last);
    bool answerArrived();
    // Sends the command frame with up to COMMAND_RETRY repetitions, paused as for data frames; called and
    // returning with `lock` (on commandMutex) held. True when the peer acknowledged or already answered it.
    bool transmitCommand(const NetFrame& frame, boost::unique_lock<boost::mutex>& lock);
    void sendAck(NetFrame::ACKData code, uint8_t seqNumber);
    // Answers a frame with the addressed bit, a version or reserved bits set (checked in this order) with the
    // matching refusal; false when the header is sound.
    bool refuseHeader(const NetFrame& frame);

    void sending();
    void receiving();
    void receiveData(const NetFrame& frame, Time arrived, std::vector<NetFrame>& fragments,
                     std::size_t& collected);
    // A frame equal to the last frame of the message delivered last, sent again by a peer that missed our
    // acknowledge; it must neither be delivered again nor be taken for the answer to a later request.
    // It is certainly such a copy when it arrives before our next request went out (the peer cannot have
    // answered that yet) or cannot begin a message; otherwise it may as well be the answer to that request
    // with the same bytes: it is then delivered marked as a possible copy, never dropped for its timing.
    enum Copy { COPY_NONE, COPY_CERTAIN, COPY_POSSIBLE };
    Copy repeatsDelivered(const NetFrame& frame, Time arrived);
    // The message ending with `last`, arrived at `arrived` and acknowledged, is being delivered.
    void noteDelivered(const NetFrame& last, Time arrived);
    // After our acknowledge of the message delivered last (or of a copy of it): the next request waits while
    // a copy may still come, so that the copy arrives before the request and is known for one.
    void noteQuiet();
    // Sending thread: waits until no copy of the message delivered last is due any more and no received frame
    // is being answered; quiet() tells whether that holds now.
    void awaitQuiet();
    bool quiet();
    bool quietLocked() const; // under finalMutex
    void setReplying(bool busy);

    // The first frame of an incoming message while the last frame of our message still waits for its
    // acknowledge: the peer answers only a complete message, so the acknowledge was lost on the way. Hands
    // the sending thread that acknowledge and waits until it has reported the message as sent.
    void answerStandsForAcknowledge(Time arrived);
    // The receiving thread took an acknowledge frame.
    void noteAcknowledge(const NetFrame& ack);
    // A message begins while the acknowledge of our request's last frame has arrived but the request is not
    // reported as sent yet (the two came together): waits until it is, so that the message is not taken for
    // one that began before the request was complete.
    void awaitRequestReported(Time arrived);
    // Waits (a while at most) until the sending thread has reported a message beyond the `finished` ones.
    void awaitMessageFinished(unsigned finished);
    void commanding();
    void handleCmd(const NetFrame& frame);

    int commandState = COMMAND_IDLE;
    NetReceiver* receiver = nullptr;
    NetCmdReceiver* receiverCmd = nullptr;
    LinkSender* sender;
    std::atomic<uint8_t> bufferSize{NetFrame::BUFFER_128};
    std::atomic<bool> interruptReceived{false};
    // Frames from the channel with the time they arrived. The channel's thread hands over every frame of one
    // read back to back (a peer's acknowledge and the first frame of its answer often share one), and the
    // receiving thread may be waiting out the link's spacing meanwhile: they wait here in order.
    struct Arrival {
        NetFrame frame;
        Time at;
    };
    static constexpr std::size_t RECEIVED_FRAMES_HELD = 16;
    BlockingQueue<Arrival> receivedFrames{RECEIVED_FRAMES_HELD};

    bool sendPending = false;
    Payload sendPayload;
    boost::mutex sendMutex;
    boost::condition_variable sendRequested;

    BlockingHolder<NetFrame> ackHolder;
    int commandCode = NetFrame::CMD_BUFFER;
    uint8_t commandArgument = 0;
    std::atomic<unsigned> bytesSent{0};
    std::atomic<unsigned> bytesReceived{0};
    const std::size_t maxMessageSize;
    std::atomic<bool> peerSizeLost{false};
    std::atomic<unsigned> framesMoved{0};
    std::atomic<unsigned> answersOwed{0};
    std::atomic<bool> firstFramePending{false}; // the next data frame handed out begins a message
    std::atomic<bool> lastFramePending{false};  // the next data frame handed out ends it

    // The message under way and the end of its transmission, shared by the sending and receiving threads.
    boost::mutex finalMutex;
    boost::condition_variable finalCond;
    bool awaitingLastAck = false;       // the last frame of the message under way waits for its acknowledge
    bool answerStarted = false;         // the peer began its answer meanwhile
    bool lastAckArrived = false;        // the peer's acknowledge of that last frame arrived
    uint8_t lastSeq = 0;                // sequence number of that last frame
    Time lastFrameAt;                   // when the last frame of the message under way first went out
    std::atomic<unsigned> lastSends{0}; // how often that frame went out
    // Sending thread only: until when the peer may keep the fragments of a message broken off where it
    // expects sequence number 0 next.
    Time peerFragmentsUntil;
    Time requestOutAt;             // when the first frame of the message taken last was handed out
    Time quietUntil;               // no request leaves before then (a copy of the last answer may come)
    bool replying = false;         // the receiving thread is answering a data frame
    unsigned messagesFinished = 0; // messages it has reported as sent or failed

    // The message delivered last and the command answer taken last (receiving thread only).
    RepeatWatch deliveredWatch; // its last frame
    Time deliveredAt;           // when its last frame arrived
    RepeatWatch answerWatch;
    // A reception broke off while the peer may still be sending the rest of that message.
    bool remainderDue = false;
    Time lastFragmentAt;     // when the last fragment collected first arrived
    Time previousFragmentAt; // and the one before it

    boost::thread sendingThread;
    boost::thread receivingThread;
    boost::thread commandingThread;
    TransmitSlot transmitSlot; // one frame transmission at a time, including the wait for its acknowledge
    boost::mutex commandMutex;
    boost::condition_variable commandCond;
};

} // namespace dvx::com::irbt
