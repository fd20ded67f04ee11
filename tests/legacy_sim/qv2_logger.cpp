#include "qv2_logger.h"

#include "pty_device.h"

#include <chrono>
#include <cstdio>
#include <poll.h>
#include <unistd.h>

namespace legacy_sim {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// The logger is slow: the command bytes must come 100 ms apart. Arrival is only seen when this thread reads a
// byte, and a late read makes the following gap look short, so byte k of the frame must not be read sooner
// than k * 100 ms less this slack after the earliest moment the frame's first byte can have come: the last
// time this thread found the line empty before it. A read can only come late, never early, so neither a late
// read of the first byte (this thread held back on a busy machine) nor of any other counts against the host,
// while a host that does not pace still fails.
constexpr double kCommandPaceMs = 100;
constexpr double kPaceSlackMs = 150;
// How long the logger waits for an echo or acknowledgement.
constexpr int kEchoTimeoutMs = 1000;

std::string digits(std::size_t value, int width) {
    char text[8];
    std::snprintf(text, sizeof text, "%0*zu", width, value);
    return text;
}

} // namespace

Qv2Logger::Qv2Logger(Qv2State state, unsigned baud) : state_(std::move(state)), baud_(baud) {
    slavePath_ = openRawPty(master_, slaveKeep_);
    thread_ = std::thread([this] { run(); });
}

Qv2Logger::~Qv2Logger() {
    stop_ = true;
    thread_.join();
    ::close(slaveKeep_);
    ::close(master_);
}

std::vector<Qv2Command> Qv2Logger::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

std::string Qv2Logger::replies() const {
    std::lock_guard lock(mutex_);
    return replies_;
}

bool Qv2Logger::readByte(char& c, int timeoutMs) {
    const auto start = Clock::now();
    while (!stop_) {
        const int left = timeoutMs - static_cast<int>(msSince(start));
        if (left <= 0)
            return false;
        // Taken before the poll: an empty poll says the line was empty at some moment after this one, while a
        // time taken after it can be later than a byte that came while this thread was held back.
        const auto before = Clock::now();
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, left < 20 ? left : 20) > 0 && (p.revents & POLLIN) && ::read(master_, &c, 1) == 1)
            return true;
        lastEmpty_ = before;
    }
    return false;
}

// Each byte goes out at the line rate and waits for its echo.
bool Qv2Logger::sendEchoed(const std::string& bytes) {
    for (char c : bytes) {
        std::this_thread::sleep_for(std::chrono::microseconds(10'000'000 / baud_));
        if (::write(master_, &c, 1) != 1)
            return false;
        char echo = 0;
        if (!readByte(echo, kEchoTimeoutMs))
            return false;
        std::lock_guard lock(mutex_);
        replies_ += echo;
        if (echo != c)
            return false;
    }
    return true;
}

bool Qv2Logger::sendChunk(const std::string& chunk, bool last) {
    for (std::size_t i = 0; i < chunk.size(); ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(10'000'000 / baud_));
        if (::write(master_, &chunk[i], 1) != 1)
            return false;
        // A logger may pause inside a chunk.
        if (i == chunk.size() / 2 && chunkGapMs_ > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(chunkGapMs_.load()));
    }
    const std::string expected = last ? chunk.substr(0, 1) : std::string(3, ' ');
    for (char want : expected) {
        char got = 0;
        if (!readByte(got, kEchoTimeoutMs))
            return false;
        std::lock_guard lock(mutex_);
        replies_ += got;
        if (got != want)
            return false;
    }
    return true;
}

std::string Qv2Logger::data(const std::string& name, const std::string& parameters) {
    const auto u = [](std::uint8_t b) { return std::string(1, static_cast<char>(b)); };
    if (name == "LY")
        return state_.identification;
    if (name == "LS")
        return u(state_.serial0) + u(state_.serial1);
    if (name == "LU")
        return u(state_.intervalCode);
    if (name == "LG")
        return u(state_.deviceNumber);
    if (name == "LB")
        return u(state_.battery);
    if (name == "LT")
        return u(state_.weekday);
    if (name == "LD")
        return std::string(reinterpret_cast<const char*>(state_.clock), 5);
    const std::size_t n = parameters.empty() ? 0 : static_cast<unsigned char>(parameters[0]);
    if (name == "LI")
        return n < state_.headers.size() ? state_.headers[n] : std::string(15, '\xFF');
    if (name == "LK")
        return n < state_.samples.size() ? state_.samples[n] : std::string();
    // Programming: the logger keeps what it is told.
    if (name == "PU" && !parameters.empty())
        state_.intervalCode = static_cast<std::uint8_t>(parameters[0]);
    if (name == "PT" && !parameters.empty())
        state_.weekday = static_cast<std::uint8_t>(parameters[0]);
    if (name == "PD" && parameters.size() == 5)
        for (int i = 0; i < 5; ++i)
            state_.clock[i] = static_cast<std::uint8_t>(parameters[static_cast<std::size_t>(i)]);
    return {};
}

bool Qv2Logger::answer(const std::string& name, const std::string& parameters) {
    const std::string count = breakHead_.exchange(false) ? std::string("0x1") : digits(parameters.size(), 3);
    const std::string head = std::string("\xFF") + name + "\xFF" + count + "\xFF";
    if (!sendEchoed(head))
        return false;
    if (!sendEchoed(parameters + "\xFF"))
        return false;
    std::string payload;
    {
        std::lock_guard lock(mutex_);
        payload = data(name, parameters);
    }
    if (!sendEchoed(digits(payload.size(), 5)) || !sendEchoed("\xFF"))
        return false;
    for (std::size_t at = 0; at < payload.size(); at += 20) {
        const std::string chunk = payload.substr(at, 20);
        if (!sendChunk(chunk, at + 20 >= payload.size()))
            return false;
    }
    if (!sendEchoed("\xFF"))
        return false;
    // The host repeats the first seven bytes of its command, then takes the final byte.
    const std::string repeat = std::string("\xFF") + name + "\xFF" + digits(parameters.size(), 3);
    for (char want : repeat) {
        char got = 0;
        if (!readByte(got, kEchoTimeoutMs) || got != want)
            return false;
    }
    char last = 0;
    const char done = '\x06';
    std::this_thread::sleep_for(std::chrono::microseconds(10'000'000 / baud_));
    if (::write(master_, &done, 1) != 1 || !readByte(last, kEchoTimeoutMs))
        return false;
    std::lock_guard lock(mutex_);
    replies_ += last;
    return last == '\xFF';
}

void Qv2Logger::run() {
    while (!stop_) {
        // A command frame, byte by byte, each after the logger's pause.
        char c = 0;
        if (!readByte(c, 100) || c != '\xFF')
            continue;
        const auto first = lastEmpty_;
        double span = 0;
        std::string frame(1, c);
        bool ok = true;
        auto next = [&](char& b) {
            if (!readByte(b, 1000)) {
                ok = false;
                return;
            }
            span = msSince(first);
            if (span < static_cast<double>(frame.size()) * kCommandPaceMs - kPaceSlackMs)
                ok = false;
            frame += b;
        };
        for (int i = 0; i < 6 && ok; ++i)
            next(c);
        if (!ok || frame[3] != '\xFF') {
            ++dropped_;
            continue;
        }
        unsigned p = 0;
        for (int i = 4; i < 7; ++i) {
            if (frame[static_cast<std::size_t>(i)] < '0' || frame[static_cast<std::size_t>(i)] > '9')
                ok = false;
            p = p * 10 + static_cast<unsigned>(frame[static_cast<std::size_t>(i)] - '0');
        }
        for (unsigned i = 0; i < p + 1 && ok; ++i)
            next(c);
        if (!ok || frame.back() != '\xFF') {
            ++dropped_;
            continue;
        }
        const std::string name = frame.substr(1, 2);
        const std::string parameters = frame.substr(7, p);
        if (!answer(name, parameters)) {
            ++dropped_;
            continue;
        }
        std::lock_guard lock(mutex_);
        commands_.push_back({name, parameters, span / static_cast<double>(frame.size() - 1)});
    }
}

} // namespace legacy_sim
