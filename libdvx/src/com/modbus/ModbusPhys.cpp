/*
 * Cuts the byte stream of a physical channel into frames. onRead queues incoming bytes under
 * queueMutex and signals queueCond. A receive thread, started by connect once the channel is up,
 * splits the queue at silent gaps and hands each frame to the receiver. interrupt stops that
 * thread.
 */
#include "ModbusPhys.h"

#include "Log.h"

namespace dvx::com::modbus {

ModbusPhys::~ModbusPhys() {
    // The owner interrupts first; a receive thread left running would use a freed object.
    if (receiveThread.joinable() && receiveThread.get_id() != boost::this_thread::get_id()) {
        receiveThread.interrupt();
        receiveThread.join();
    }
    receiveThread.detach();
}

bool ModbusPhys::connect() {
    if (!physConnect()) {
        return false;
    }
    receiveThread = boost::thread(&ModbusPhys::receiving, this);
    return true;
}

void ModbusPhys::interrupt() {
    // Requesting interruption before stopping the channel makes the receive thread's next wait or
    // interruption point throw and end, so the join returns.
    receiveThread.interrupt();
    physInterrupt();
    if (receiveThread.joinable()) {
        receiveThread.join();
    }
}

void ModbusPhys::onRead(const unsigned char* data, int count) {
    if (count <= 0) {
        return;
    }
    boost::lock_guard<boost::mutex> lock(queueMutex);
    queue.insert(queue.end(), data, data + count);
    queueCond.notify_one();
}

void ModbusPhys::receiving() {
    const auto gap = boost::chrono::milliseconds(frameGapMs);
    while (!boost::this_thread::interruption_requested()) {
        auto frame = std::make_shared<PhysFrame>();
        std::size_t dropped = 0;
        {
            boost::unique_lock<boost::mutex> lock(queueMutex);
            while (queue.empty()) {
                queueCond.wait(lock);
            }
            // A frame grows while bytes keep arriving within frameGapMs. A wake without timeout,
            // or one that brought bytes, continues the same frame.
            for (;;) {
                boost::this_thread::interruption_point();
                if (!queue.empty()) {
                    // Bytes past maxFrameSize are still drained so the next frame starts clean,
                    // but the whole oversized frame is then discarded.
                    if (frame->size() < maxFrameSize) {
                        frame->push_back(queue.front());
                    } else {
                        ++dropped;
                    }
                    queue.pop_front();
                    continue;
                }
                if (queueCond.wait_for(lock, gap) == boost::cv_status::timeout && queue.empty()) {
                    break;
                }
            }
        }
        if (dropped > 0) {
            DVX_LOG(logWARNING) << "[ modbus ] [ rx ] [ pyhs ] [ " << frame->size() + dropped
                                << " ] frame too long, dropped";
            continue;
        }
        DVX_LOG(logDEBUG3) << "[ modbus ] [ rx ] [ pyhs ] [ " << frame->size() << " ]";
        // The frame is handed over outside the lock, so onRead can keep queueing while the
        // receiver works.
        if (receiver != nullptr) {
            receiver->onPhysReceived(std::move(frame));
        }
    }
}

} // namespace dvx::com::modbus
