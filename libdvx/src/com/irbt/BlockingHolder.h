#pragma once

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <cstddef>
#include <deque>
#include <stdexcept>

namespace dvx::com::irbt {

class TimeoutException : public std::runtime_error {
public:
    TimeoutException() : std::runtime_error("BlockingHolder TimeoutException") {}
};

// A slot that hands one item from one thread to another. Waits are boost interruption points.
template <typename T> class BlockingHolder {
public:
    // Stores the item only when the slot is empty; reports whether it did.
    bool offer(const T& value) {
        boost::lock_guard<boost::mutex> lock(mutex);
        if (full) {
            return false;
        }
        store(value);
        return true;
    }

    // Stores the item, replacing one that was not taken yet.
    void put(const T& value) {
        boost::lock_guard<boost::mutex> lock(mutex);
        store(value);
    }

    void clear() {
        boost::lock_guard<boost::mutex> lock(mutex);
        full = false;
    }

    T get() {
        boost::unique_lock<boost::mutex> lock(mutex);
        while (!full) {
            stored.wait(lock);
        }
        full = false;
        return item;
    }

    // Like get, but throws TimeoutException when the slot stays empty for `milliseconds`.
    T getTimed(long milliseconds) {
        const auto deadline = boost::chrono::steady_clock::now() + boost::chrono::milliseconds(milliseconds);
        boost::unique_lock<boost::mutex> lock(mutex);
        while (!full) {
            if (stored.wait_until(lock, deadline) == boost::cv_status::timeout && !full) {
                throw TimeoutException();
            }
        }
        full = false;
        return item;
    }

private:
    void store(const T& value) {
        item = value;
        full = true;
        stored.notify_all();
    }

    bool full = false;
    T item{};
    boost::mutex mutex;
    boost::condition_variable stored;
};

// A bounded first-in first-out line that hands items from one thread to another, in order. Waits are boost
// interruption points.
template <typename T> class BlockingQueue {
public:
    explicit BlockingQueue(std::size_t capacity) : capacity(capacity) {}

    // Appends the item unless the line is full; reports whether it did.
    bool offer(const T& value) {
        {
            boost::lock_guard<boost::mutex> lock(mutex);
            if (items.size() >= capacity) {
                return false;
            }
            items.push_back(value);
        }
        stored.notify_all();
        return true;
    }

    T get() {
        boost::unique_lock<boost::mutex> lock(mutex);
        while (items.empty()) {
            stored.wait(lock);
        }
        return take();
    }

    // Like get, but throws TimeoutException when the line stays empty for `milliseconds`.
    T getTimed(long milliseconds) {
        const auto deadline = boost::chrono::steady_clock::now() + boost::chrono::milliseconds(milliseconds);
        boost::unique_lock<boost::mutex> lock(mutex);
        while (items.empty()) {
            if (stored.wait_until(lock, deadline) == boost::cv_status::timeout && items.empty()) {
                throw TimeoutException();
            }
        }
        return take();
    }

private:
    T take() {
        T item = std::move(items.front());
        items.pop_front();
        return item;
    }

    const std::size_t capacity;
    std::deque<T> items;
    boost::mutex mutex;
    boost::condition_variable stored;
};

} // namespace dvx::com::irbt
