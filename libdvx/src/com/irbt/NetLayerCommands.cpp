// Link commands of the net layer: the command slot, the commanding thread and the peer's command frames.
#include "NetLayer.h"

#include "Log.h"

#include <boost/chrono.hpp>
#include <cassert>

namespace dvx::com::irbt {

void NetLayer::setBuffer(NetFrame::BufferSize size) {
    boost::unique_lock<boost::mutex> lock(commandMutex);
    while (commandState != COMMAND_IDLE) {
        commandCond.wait(lock);
    }
    commandCode = NetFrame::CMD_BUFFER;
    commandState = COMMAND_REQUESTED;
    commandArgument = size;
    commandCond.notify_all();
}

void NetLayer::resetDefaults() {
    boost::lock_guard<boost::mutex> lock(commandMutex);
    bufferSize = NetFrame::BUFFER_128;
    peerSizeLost = false;
}

void NetLayer::commanding() {
    try {
        // The slot starts idle (constructor); a request made before this thread runs is kept.
        boost::unique_lock<boost::mutex> lock(commandMutex);
        for (;;) {
            while (commandState != COMMAND_REQUESTED) {
                commandCond.wait(lock);
            }
            NetFrame frame;
            frame.setFrameType(NetFrame::CMD);
            const auto code = static_cast<uint8_t>(commandCode);
            const uint8_t argument = commandArgument;
            frame.setPayload({code, argument});
            commandState = COMMAND_SENT;

            const bool transmitted = transmitCommand(frame, lock);

            NetCmdReceiver::CmdErrorType error = NetCmdReceiver::CMD_ERROR_NONE;
            if (!transmitted) {
                DVX_LOG(logDEBUG2) << "[ net tx ] [ Cmd Error Transmission ]";
                error = NetCmdReceiver::CMD_ERROR_TRANSMISSION;
            } else {
                const auto deadline = boost::chrono::steady_clock::now() +
                                      boost::chrono::milliseconds(COMMAND_ANSWER_TIMEOUT_MS);
                bool timedOut = false;
                while (commandState == COMMAND_SENT && !timedOut) {
                    timedOut = commandCond.wait_until(lock, deadline) == boost::cv_status::timeout;
                }
                if (timedOut) {
                    DVX_LOG(logDEBUG4) << "[ net rx ] [ Cmd Timeout Sending ]";
                    error = NetCmdReceiver::CMD_ERROR_TIMEOUT;
                } else if (commandState == COMMAND_REFUSED) {
                    DVX_LOG(logDEBUG4) << "[ net rx ] [ Cmd unsopported ]";
                    error = NetCmdReceiver::CMD_ERROR_REFUSED;
                } else {
                    assert((code == NetFrame::CMD_BUFFER) && "Unkownd CMD Type");
                    bufferSize = argument;
                }
            }

            // The slot is free again before the outcome is reported, and no lock is held during the report,
            // so a receiver that waits for its own locks while calling setBuffer cannot deadlock with us.
            commandState = COMMAND_IDLE;
            commandCond.notify_all();
            lock.unlock();
            if (error == NetCmdReceiver::CMD_ERROR_NONE) {
                upperCmd().onNetCommandSuccess();
            } else {
                upperCmd().onNetCommandError(error);
            }
            lock.lock();
        }
    } catch (const boost::thread_interrupted&) {
        DVX_LOG(logDEBUG2) << "[ net ] [ commanding closed ]";
    }
}

bool NetLayer::transmitCommand(const NetFrame& frame, boost::unique_lock<boost::mutex>& lock) {
    long pause = FIRST_RETRY_PAUSE_MS;
    for (unsigned attempt = 0;; ++attempt) {
        // The slot stays busy (state SENT) while the frame is on its way; the mutex is released so that the
        // receiving thread can take an early answer without stalling the acknowledges we wait for.
        lock.unlock();
        const bool acknowledged = send(frame);
        lock.lock();
        // An answer proves that the peer has the command although its acknowledge went missing. Sending the
        // command again would draw a second answer, which the next command would take for its own.
        if (acknowledged || commandState != COMMAND_SENT) {
            return true;
        }
        if (attempt >= COMMAND_RETRY) {
            return false;
        }
        const auto resume = boost::chrono::steady_clock::now() + boost::chrono::milliseconds(pause);
        while (commandState == COMMAND_SENT &&
               commandCond.wait_until(lock, resume) == boost::cv_status::no_timeout) {
        }
        if (commandState != COMMAND_SENT) {
            return true;
        }
        pause *= 2;
    }
}

void NetLayer::handleCmd(const NetFrame& frame) {
    const Time arrived = RepeatWatch::Clock::now();
    const uint8_t seq = frame.getSeqNumber();
    if (seq != 0) {
        sendAck(NetFrame::ACK_SEQNUM, seq);
        return;
    }
    if (refuseHeader(frame)) {
        return;
    }
    sendAck(NetFrame::ACK_ACK, 0);
    // The peer sends its answer again when it missed our acknowledge; by then the next command may wait for
    // its own answer, which the copy must not stand for.
    if (answerWatch.isCopy(frame, arrived)) {
        DVX_LOG(logDEBUG3) << "[ net rx ] [ Cmd answer repeated, ignoring ]";
        return;
    }

    boost::lock_guard<boost::mutex> lock(commandMutex);
    if (commandState != COMMAND_SENT) {
        DVX_LOG(logWARNING) << "[ net rx ] [ Cmd ACK discarded ]";
        return;
    }
    const auto& payload = frame.getPayload();
    if (payload.size() != 2) {
        DVX_LOG(logWARNING) << "[ net rx ] [ Cmd payload size error ]";
        return;
    }
    if (payload[0] != NetFrame::CMD_ANSWER) {
        DVX_LOG(logINFO) << "[ net rx ] [ Cmd unhandeld ]";
        return;
    }
    answerWatch.taken(frame, arrived);
    commandState = payload[1] == NetFrame::CMD_ACCEPTED ? COMMAND_ACCEPTED : COMMAND_REFUSED;
    commandCond.notify_all();
}

} // namespace dvx::com::irbt
