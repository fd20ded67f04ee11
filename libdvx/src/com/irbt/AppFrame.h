#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace dvx::com::irbt {

// One command of the application layer, sent to the device as one MessagePack array:
// [command], [command, argument] or [command, argument, data].
class AppFrame {
public:
    static constexpr uint8_t DEFAULT_RETRY = 2;

    AppFrame() = default;
    explicit AppFrame(std::string command);
    AppFrame(std::string command, std::string argument);
    // `data` is not owned: it must outlive the send. It must already be one MessagePack value.
    AppFrame(std::string command, std::string argument, std::vector<uint8_t>* data);
    virtual ~AppFrame() = default;

    void setCommand(const std::string& value) { command = value; }
    void setArgument(const std::string& value) { argument = value; }
    void setData(std::vector<uint8_t>* value) {
        data = value;
        hasData = true;
    }
    std::string getCommand() const { return command; }
    std::string getArgument() const { return argument; }
    std::vector<uint8_t>* getData() const { return data; }
    uint8_t getRetry() const { return retry; }
    void setRetry(uint8_t value) { retry = value; }

    // Replaces the content of `out` with the MessagePack form of the frame. The data goes out only with an
    // argument, appended unchanged as the third array element.
    void unload(std::vector<uint8_t>& out) const;

private:
    std::string command;
    std::string argument;
    std::vector<uint8_t>* data = nullptr;
    uint8_t retry = DEFAULT_RETRY;
    bool hasData = false;
};

// "[ command ]" and, with an argument, " [ argument ]"; data and retry count are not printed.
std::ostream& operator<<(std::ostream& out, const AppFrame& frame);

} // namespace dvx::com::irbt
