#pragma once

#include "BlockingHolder.h"
#include "LinkLayer.h"
#include "NetFrame.h"
#include "NetSender.h"

#include <atomic>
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
    bool sendRetrying(const NetFrame& frame, uint8_t retry);
    // Sends the command frame with up to COMMAND_RETRY repetitions, paused as for data frames; called and
    // returning with `lock` (on commandMutex) held. True when the peer acknowledged or already answered it.
    bool transmitCommand(const NetFrame& frame, boost::unique_lock<boost::mutex>& lock);
    void sendAck(NetFrame::ACKData code, uint8_t seqNumber);
    // Answers a frame with the addressed bit, a version or reserved bits set (checked in this order) with the
    // matching refusal; false when the header is sound.
    bool refuseHeader(const NetFrame& frame);

    void sending();
    void receiving();
    void receiveData(const NetFrame& frame, std::vector<NetFrame>& fragments, std::size_t& collected);
    void commanding();
    void handleCmd(const NetFrame& frame);

    int commandState = COMMAND_IDLE;
    NetReceiver* receiver = nullptr;
    NetCmdReceiver* receiverCmd = nullptr;
    LinkSender* sender;
    std::atomic<uint8_t> bufferSize{NetFrame::BUFFER_128};
    std::atomic<bool> interruptReceived{false};
    BlockingHolder<NetFrame> receivedHolder;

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

    boost::thread sendingThread;
    boost::thread receivingThread;
    boost::thread commandingThread;
    boost::mutex transmitMutex;
    boost::mutex commandMutex;
    boost::condition_variable commandCond;
};

} // namespace dvx::com::irbt
