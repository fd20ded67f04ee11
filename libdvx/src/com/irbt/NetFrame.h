#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace dvx::com::irbt {

// One frame of the net layer: two header bytes and a payload. Travels as the payload of one link frame.
class NetFrame {
public:
    enum FrameType : uint8_t { DAT = 0, ACK = 1, CMD = 2, INVALID = 3 };

    // Payload code of an acknowledge frame; only ACK counts as positive.
    enum ACKData : uint8_t {
        ACK_NACK = 0,
        ACK_CRC = 1,
        ACK_TYPE = 2,
        ACK_COBS = 3,
        ACK_SEQNUM = 4,
        ACK_VERSION = 5,
        ACK_RESERVED = 6,
        ACK_ADDRESS = 7,
        ACK_ACK = 128,
    };

    // First payload byte of a command frame; the second one is its argument.
    enum Cmd : uint8_t { CMD_ANSWER = 0, CMD_BAUD = 1, CMD_BUFFER = 2, CMD_COM = 3 };

    // Largest payload of one data frame: 128 << code bytes.
    enum BufferSize : uint8_t {
        BUFFER_128 = 0,
        BUFFER_256,
        BUFFER_512,
        BUFFER_1024,
        BUFFER_2048,
        BUFFER_4096
    };

    // Argument of a command answer that means "accepted".
    static constexpr uint8_t CMD_ACCEPTED = 128;
    static constexpr std::size_t HEADER_SIZE = 2;

    NetFrame() = default;
    virtual ~NetFrame() = default;
    NetFrame(const NetFrame&) = default;
    NetFrame& operator=(const NetFrame&) = default;
    NetFrame(NetFrame&&) = default;
    NetFrame& operator=(NetFrame&&) = default;

    // Fills the frame from received bytes; throws std::runtime_error on fewer than 3 bytes (frame unchanged).
    void load(const std::vector<uint8_t>& data);
    // Replaces the content of `data` with the wire form.
    void unload(std::vector<uint8_t>& data) const;

    static NetFrame createCmd(Cmd cmd, const std::vector<uint8_t>& arguments);
    // Cuts one message into data frames of at most getBufferSize(size) payload bytes each.
    static std::vector<NetFrame> createDat(BufferSize size, const std::vector<uint8_t>& message);
    static std::size_t getBufferSize(BufferSize size);

    FrameType getFrameType() const { return static_cast<FrameType>((header0 >> 4) & 0x03); }
    void setFrameType(FrameType type) {
        header0 = static_cast<uint8_t>((header0 & ~0x30) | ((static_cast<uint8_t>(type) & 0x03) << 4));
    }
    bool isTypeDat() const { return getFrameType() == DAT; }
    bool isTypeAck() const { return getFrameType() == ACK; }
    bool isTypeCmd() const { return getFrameType() == CMD; }

    uint8_t getSeqNumber() const { return header0 & 0x0F; }
    void setSeqNumber(uint8_t seq) { header0 = static_cast<uint8_t>((header0 & 0xF0) | (seq & 0x0F)); }

    bool isInterrupt() const { return (header1 & 0x01) != 0; }
    void setInterrupt(bool on) { setBit(header1, 0x01, on); }
    bool isAddressed() const { return (header1 & 0x02) != 0; }
    bool isFragmented() const { return (header1 & 0x04) != 0; }
    void setFragmented(bool on) { setBit(header1, 0x04, on); }

    uint8_t getVersion() const { return header0 >> 6; }
    uint8_t getReserved() const { return header1 >> 3; }

    std::vector<uint8_t>& getPayload() { return payload; }
    const std::vector<uint8_t>& getPayload() const { return payload; }
    void setPayload(const std::vector<uint8_t>& data) { payload = data; }

    bool operator==(const NetFrame& other) const = default;

private:
    static void setBit(uint8_t& byte, uint8_t mask, bool on) {
        byte = static_cast<uint8_t>(on ? (byte | mask) : (byte & ~mask));
    }

    uint8_t header0 = 0; // bits 0-3 sequence number, 4-5 frame type, 6-7 version
    uint8_t header1 = 0; // bit 0 interrupt, 1 addressed, 2 fragmented, 3-7 reserved
    std::vector<uint8_t> payload;
};

// One-line description of a frame for the log, e.g. "[ tDAT ,s3,f1,i0 ] [ BIN(512) ]".
std::ostream& operator<<(std::ostream& out, const NetFrame& frame);

} // namespace dvx::com::irbt
