#pragma once
// The frame log "IRProtokoll.txt": one line per request, reply and failure, appended during each exchange.
// Passwords and PINs carried by frames are masked.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

class FrameLog {
public:
    explicit FrameLog(std::string path);
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // Secrets of the exchange about to run: decides what the request and reply lines mask.
    void setRequest(std::uint8_t command, std::string_view payload);
    void request(std::uint8_t command, std::string_view frame);
    void reply(std::string_view payload, std::uint8_t computed, std::uint8_t received);
    // A line as it stands (UTF-8 in, written in code page 1252).
    void line(std::string_view text);

    static constexpr const char* kFileName = "IRProtokoll.txt";

private:
    std::string path_;
    std::FILE* file_ = nullptr;
    std::size_t maskRequestFrom_ = std::string::npos; // payload offset from which request bytes are secret
    bool maskReply_ = false;
};
