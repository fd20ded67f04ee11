/*
 * Checks the frame type of the net layer by itself. The checks cover loading and writing its two
 * header bytes and payload, the setters that mask their fields, and equality. They also cover
 * splitting a message into data frames by buffer size, and the printed form. The helpers printed
 * and loaded wrap the stream operator and load, so each check is one expression.
 */
#include "com/irbt/NetFrame.h"

#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>

using dvx::com::irbt::NetFrame;
using Bytes = std::vector<uint8_t>;

namespace {

// Renders a frame through its stream operator, which gives the text the Printout cases compare
// against.
std::string printed(const NetFrame& frame) {
    std::ostringstream out;
    out << frame;
    return out.str();
}

// Builds a frame from its wire bytes; a short input throws here and ends the calling test.
NetFrame loaded(const Bytes& bytes) {
    NetFrame frame;
    frame.load(bytes);
    return frame;
}

} // namespace

TEST(NetFrame, LoadsHeaderBitsAndPayloadAndRefusesShortData) {
    // 0xE5: version 3, type 2, seq 5; 0xFF: reserved 31, fragmented, addressed, interrupt.
    const NetFrame frame = loaded({0xE5, 0xFF, 0x42});
    EXPECT_EQ(frame.getVersion(), 3);
    EXPECT_EQ(frame.getFrameType(), NetFrame::CMD);
    EXPECT_EQ(frame.getSeqNumber(), 5);
    EXPECT_EQ(frame.getReserved(), 31);
    EXPECT_TRUE(frame.isFragmented());
    EXPECT_TRUE(frame.isAddressed());
    EXPECT_TRUE(frame.isInterrupt());
    EXPECT_EQ(frame.getPayload(), Bytes{0x42});

    // This frame is loaded first so that the failing load below can be shown to leave its earlier
    // content untouched.
    NetFrame kept = loaded({0x10, 0x00, 0x80});
    EXPECT_THROW(
        {
            try {
                // The two header bytes alone are refused: a load needs more than two bytes.
                kept.load({0x00, 0x00});
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Data to small for NetFrame");
                // Rethrowing after the message check lets EXPECT_THROW still see the exception's
                // type.
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(kept, loaded({0x10, 0x00, 0x80})) << "a failed load leaves no partial content";
}

TEST(NetFrame, SettersMaskTheirFieldsAndUnloadReplacesContent) {
    NetFrame frame;
    EXPECT_TRUE(frame.isTypeDat());
    frame.setSeqNumber(18);
    // The type field has two bits, so 5 is masked to 1, which is ACK. The same masking turns
    // sequence 18 into 18 & 15 = 2.
    frame.setFrameType(static_cast<NetFrame::FrameType>(5));
    frame.setFragmented(true);
    frame.setInterrupt(true);
    frame.setPayload({0xAA, 0xBB});
    EXPECT_EQ(frame.getSeqNumber(), 2);
    EXPECT_EQ(frame.getFrameType(), NetFrame::ACK);
    Bytes out{9, 9, 9, 9, 9, 9, 9};
    // unload replaces the seven bytes in out instead of appending to them. 0x12 carries type 1 and
    // sequence 2, and 0x05 is the fragmented bit (0x04) plus the interrupt bit (0x01).
    frame.unload(out);
    EXPECT_EQ(out, (Bytes{0x12, 0x05, 0xAA, 0xBB}));
    frame.setFragmented(false);
    frame.setInterrupt(false);
    frame.unload(out);
    EXPECT_EQ(out, (Bytes{0x12, 0x00, 0xAA, 0xBB}));
    // createCmd gives a command frame (0x20) whose payload is the command code followed by its
    // argument.
    EXPECT_EQ(NetFrame::createCmd(NetFrame::CMD_BUFFER, {5}), loaded({0x20, 0x00, 0x02, 0x05}));
}

TEST(NetFrame, EqualityCoversBothHeaderBytesAndPayload) {
    const NetFrame a = loaded({0x03, 0x04, 1, 2});
    EXPECT_EQ(a, loaded({0x03, 0x04, 1, 2}));
    // Each of these frames differs from a in one byte: the second header byte, then the first,
    // then the payload.
    EXPECT_NE(a, loaded({0x03, 0x05, 1, 2}));
    EXPECT_NE(a, loaded({0x04, 0x04, 1, 2}));
    EXPECT_NE(a, loaded({0x03, 0x04, 1, 3}));
}

TEST(NetFrame, BufferSizesAndSplitting) {
    const std::size_t sizes[] = {128, 256, 512, 1024, 2048, 4096};
    for (int code = 0; code <= 5; ++code) {
        const auto buffer = static_cast<NetFrame::BufferSize>(code);
        const std::size_t s = sizes[code];
        ASSERT_EQ(NetFrame::getBufferSize(buffer), s);
        // An empty message gives no frames at all.
        EXPECT_TRUE(NetFrame::createDat(buffer, {}).empty());

        const auto one = NetFrame::createDat(buffer, Bytes(s, 7));
        ASSERT_EQ(one.size(), 1u);
        EXPECT_FALSE(one[0].isFragmented());
        EXPECT_EQ(one[0].getPayload().size(), s);

        // One byte over the buffer size needs a second frame, and only the last frame is not
        // fragmented.
        const auto two = NetFrame::createDat(buffer, Bytes(s + 1, 7));
        ASSERT_EQ(two.size(), 2u);
        EXPECT_TRUE(two[0].isFragmented());
        EXPECT_EQ(two[0].getPayload().size(), s);
        EXPECT_FALSE(two[1].isFragmented());
        EXPECT_EQ(two[1].getPayload().size(), 1u);
    }

    // Each 128-byte block is filled with its own index, so every frame's payload shows which block
    // it carries.
    Bytes message(17 * 128);
    for (std::size_t i = 0; i < message.size(); ++i) {
        message[i] = static_cast<uint8_t>(i / 128);
    }
    const auto frames = NetFrame::createDat(NetFrame::BUFFER_128, message);
    ASSERT_EQ(frames.size(), 17u);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        Bytes wire;
        frames[i].unload(wire);
        EXPECT_EQ(wire[0], i % 16) << "data type, version 0, sequence wraps after 15";
        EXPECT_EQ(wire[1], i < 16 ? 0x04 : 0x00);
        EXPECT_EQ(frames[i].getPayload(), Bytes(128, static_cast<uint8_t>(i)));
    }
}

TEST(NetFrame, Printout) {
    struct Case {
        Bytes wire;
        const char* text;
    };
    const Case cases[] = {
        {[] {
             Bytes b{0x03, 0x04};
             b.resize(514, 0);
             return b;
         }(),
         "[ tDAT ,s3,f1,i0 ] [ BIN(512) ]"},
        {{0x17, 0x01, 0x04}, "[ tACK ,s7,f0,i1 ] [ SEQNUM ]"},
        {{0x10, 0x00, 0x80}, "[ tACK ,s0,f0,i0 ] [ ACK ]"},
        {{0x10, 0x00, 0x00}, "[ tACK ,s0,f0,i0 ] [ NACK ]"},
        {{0x10, 0x00, 0x07}, "[ tACK ,s0,f0,i0 ] [ ADDRESS ]"},
        {{0x10, 0x00, 0x08}, "[ tACK ,s0,f0,i0 ] [ INVALID ]"},
        {{0x20, 0x00, 0x02, 0x05}, "[ tCMD ,s0,f0,i0 ] [ BUFFER 5 ]"},
        {{0x20, 0x00, 0x01, 0x07}, "[ tCMD ,s0,f0,i0 ] [ BAUD 7 ]"},
        {{0x20, 0x00, 0x00, 0x80}, "[ tCMD ,s0,f0,i0 ] [ ACK ]"},
        {{0x20, 0x00, 0x00, 0x00}, "[ tCMD ,s0,f0,i0 ] [ NACK ]"},
        {{0x20, 0x00, 0x03, 0x00}, "[ tCMD ,s0,f0,i0 ] [ COM ]"},
        {{0x20, 0x00, 0x09, 0x00}, "[ tCMD ,s0,f0,i0 ] [ INVALID ]"},
        // A command frame from the peer without its argument byte must not be read past its end.
        {{0x20, 0x00, 0x02}, "[ tCMD ,s0,f0,i0 ] [ INVALID ]"},
        {{0x32, 0x00, 0x01, 0x02}, "[ tINVALID ,s2,f0,i0 ] [ BIN(2) ]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printed(loaded(c.wire)), c.text);
    }
    // A default frame is a data frame with sequence 0 and no payload, so nothing stands between
    // its payload brackets.
    EXPECT_EQ(printed(NetFrame()), "[ tDAT ,s0,f0,i0 ] [  ]");
}
