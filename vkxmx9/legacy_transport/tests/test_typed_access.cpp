// Typed EEPROM and RAM access against the simulated device: byte orders, bank carries, block plans and
// progress events.
#include "sim_device.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(TypedConversions, ByteOrders) {
    EXPECT_EQ(TIrPort::IrdaCharToWord(bytes({0xFF, 0xFF})), 65535);
    EXPECT_EQ(TIrPort::IrdaCharToInteger(bytes({0xFF, 0xFF})), -1);
    EXPECT_EQ(TIrPort::IrdaCharToAdresse(bytes({0x34, 0x12})), 0x1234);
    EXPECT_EQ(TIrPort::IrdaCharToCardinal(bytes({0x78, 0x56, 0x34, 0x12})), 0x12345678u);
    // 1.0f is 0x3F800000; -2.5f is 0xC0200000; little-endian on the line.
    EXPECT_EQ(TIrPort::IrdaRealToChar(1.0f), bytes({0x00, 0x00, 0x80, 0x3F}));
    EXPECT_EQ(TIrPort::IrdaCharToReal(bytes({0x00, 0x00, 0x20, 0xC0})), -2.5f);
    EXPECT_EQ(TIrPort::IrdaIntegerToChar(-2), bytes({0xFE, 0xFF}));
    EXPECT_EQ(TIrPort::IrdaWordToChar(0xABCD), bytes({0xCD, 0xAB}));
    // Texts shorter than the width are refused, never read past.
    EXPECT_THROW(TIrPort::IrdaCharToWord(bytes({1})), EConvertError);
    EXPECT_THROW(TIrPort::IrdaCharToReal(bytes({1, 2, 3})), EConvertError);
}

TEST(TypedEeprom, NumbersAndTheirByteOrders) {
    SimDevice sim;
    auto& d = sim.device;
    d.eeprom(3, 10) = 0xFF, d.eeprom(3, 11) = 0xFF;
    for (int k = 0; k < 4; ++k)
        d.eeprom(3, static_cast<std::uint16_t>(20 + k)) = static_cast<std::uint8_t>(bytes({0, 0, 1, 2})[k]);
    // 16-bit reads of the last address of a bank wrap to address 0 of the same bank.
    d.eeprom(3, 0xFFFF) = 0x34, d.eeprom(3, 0) = 0x12;
    const std::string real = TIrPort::IrdaRealToChar(-1.25f);
    for (int k = 0; k < 4; ++k)
        d.eeprom(3, static_cast<std::uint16_t>(30 + k)) = static_cast<std::uint8_t>(real[k]);

    EXPECT_EQ(sim.port.LeseWordAusEPROM(3, 10), 65535);
    EXPECT_EQ(sim.port.LeseIntegerAusEPROM(3, 10), -1);
    EXPECT_EQ(sim.port.LeseCardinalAusEprom(3, 20), 258u);
    EXPECT_EQ(sim.port.LeseWordAusEPROM(3, 0xFFFF), 0x1234);
    EXPECT_EQ(sim.port.LeseRealAusEPROM(3, 30), -1.25f);
    EXPECT_EQ(sim.payloads(2).front(), bytes({3, 10, 0})); // bank first, then the address

    EXPECT_TRUE(sim.port.SchreibeRealInEPROM(4, 100, 0.1));
    EXPECT_EQ(sim.port.LeseRealAusEPROM(4, 100), 0.1f);
    EXPECT_TRUE(sim.port.SchreibeIntegerInEPROM(4, 200, -3));
    EXPECT_EQ(sim.port.LeseIntegerAusEPROM(4, 200), -3);
    EXPECT_EQ(sim.payloads(1).front(), bytes({4, 100, 0, 0xCD}));
}

TEST(TypedEeprom, TextsAcrossTheEndOfABank) {
    SimDevice sim;
    auto& d = sim.device;
    d.eeprom(0, 0xFFFE) = 3;
    d.eeprom(0, 0xFFFF) = 'A';
    d.eeprom(1, 0) = 'B';
    d.eeprom(1, 1) = 'C';
    EXPECT_EQ(sim.port.LeseStringAusEPROM(0, 0xFFFE, 0), "ABC");
    EXPECT_EQ(sim.payloads(2), (std::vector<std::string>{bytes({0, 0xFE, 0xFF}), bytes({0, 0xFF, 0xFF}),
                                                         bytes({1, 0, 0}), bytes({1, 1, 0})}));

    // A written text continues where the read finds it, in the next bank.
    EXPECT_TRUE(sim.port.SchreibeStringInEPROM(5, 0xFFFF, "xy", false));
    EXPECT_EQ(d.eeprom(5, 0xFFFF), 'x');
    EXPECT_EQ(d.eeprom(6, 0), 'y');
    EXPECT_EQ(d.eeprom(5, 0), 0);
    EXPECT_EQ(sim.port.LeseStringAusEPROM(5, 0xFFFF, 2), "xy");
}

TEST(TypedEeprom, EmptyTextsAndFailures) {
    SimDevice sim;
    sim.device.clearRequests();
    EXPECT_TRUE(sim.port.SchreibeStringInEPROM(0, 50, "", false));
    EXPECT_TRUE(sim.requests().empty());
    sim.device.eeprom(0, 60) = 7;
    EXPECT_TRUE(sim.port.SchreibeStringInEPROM(0, 60, "", true));
    EXPECT_EQ(sim.payloads(1), std::vector<std::string>{bytes({0, 60, 0, 0})});
    EXPECT_EQ(sim.port.LeseStringAusEPROM(0, 60, 0), "");

    // A device that stops answering: reads raise their own texts, writes report false.
    sim.port.set_max_Versuche(1);
    sim.fake->adapter(0).device = nullptr;
    const auto message = [&](auto f) {
        try {
            f();
        } catch (const EUebertragungsfehler& e) {
            return std::string(e.what());
        }
        return std::string("none");
    };
    EXPECT_EQ(message([&] { sim.port.LeseWordAusEPROM(0, 0); }), "ERROR read Word");
    EXPECT_EQ(message([&] { sim.port.LeseIntegerAusEPROM(0, 0); }), "ERROR read Integer");
    EXPECT_EQ(message([&] { sim.port.LeseRealAusEPROM(0, 0); }), "ERROR read Real");
    EXPECT_EQ(message([&] { sim.port.LeseByteAusEPROM(0, 0); }), "Übertragungsfehler");
    EXPECT_FALSE(sim.port.SchreibeByteInEPROM(0, 0, 1));
    EXPECT_FALSE(sim.port.SchreibeWordInEPROM(0, 0, 1));
    EXPECT_FALSE(sim.port.SchreibeStringInEPROM(0, 0, "abc", true));
}

TEST(TypedRam, BlockPlansAndProgress) {
    struct Case {
        std::uint32_t count;
        std::vector<int> blocks;
        std::vector<int> events;
    };
    const Case cases[] = {
        {500, {240, 240, 20}, {0, 33, 67, 100}},
        {480, {240, 240}, {0, 33, 67, 100}},
        {0, {}, {0, 100}},
        {7, {7}, {0, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        SimDevice sim;
        std::string pattern;
        for (std::uint32_t i = 0; i < 600; ++i)
            pattern += static_cast<char>(i * 7);
        sim.device.fillRam(0, 0x1000, pattern);
        std::vector<int> events;
        sim.port.OnProcess = [&](TIrPort&, int percent) { events.push_back(percent); };
        EXPECT_EQ(sim.port.Lese_aus_RAM(0x1000, 0, c.count), pattern.substr(0, c.count));
        EXPECT_EQ(events, c.events);
        std::vector<int> blocks;
        for (const auto& p : sim.payloads(20))
            blocks.push_back(static_cast<unsigned char>(p[3]));
        EXPECT_EQ(blocks, c.blocks);
    }
}

TEST(TypedRam, AddressCarriesIntoTheBank) {
    SimDevice sim;
    sim.device.fillRam(3, 0x0010, "hello");
    EXPECT_EQ(sim.port.Lese_aus_RAM(0x10010, 2, 5), "hello");
    EXPECT_EQ(sim.payloads(20).front(), bytes({0x10, 0x00, 3, 5}));

    // A block that starts at or below 0xFFFF is sent whole; the carry happens before the next block.
    sim.device.clearRequests();
    sim.port.Lese_aus_RAM(0xFFF0, 0, 300);
    EXPECT_EQ(sim.payloads(20),
              (std::vector<std::string>{bytes({0xF0, 0xFF, 0, 240}), bytes({0xE0, 0x00, 1, 60})}));
}

// Only a reply of exactly the asked size is taken: a longer one, however valid, may answer another request.
TEST(TypedAccess, ReplyOfAnotherSizeIsATransferError) {
    for (const int extra : {-7, -1, 1}) {
        SCOPED_TRACE(extra);
        SimDevice sim;
        sim.port.set_max_Versuche(2);
        sim.device.setHandler(20, [extra](legacy_sim::LegacyDevice&, const legacy_sim::Request& r) {
            return std::optional(std::string(static_cast<unsigned char>(r.payload[3]) + extra, 'x'));
        });
        sim.device.setHandler(2, [extra](legacy_sim::LegacyDevice&, const legacy_sim::Request&) {
            return std::optional(std::string(std::max(0, 1 + extra), 'x'));
        });
        EXPECT_THROW(sim.port.Lese_aus_RAM(0, 0, 10), EUebertragungsfehler);
        EXPECT_EQ(sim.payloads(20).size(), 2u);
        EXPECT_THROW(sim.port.LeseByteAusEPROM(0, 0), EUebertragungsfehler);
        EXPECT_EQ(sim.payloads(2).size(), 2u);
    }
}

// A count read from device memory cannot make a read reach beyond the 24-bit address space: refused before
// anything is sent.
TEST(TypedRam, ReadsBeyondTheAddressSpaceAreRefused) {
    SimDevice sim;
    sim.device.fillRam(255, 0xFFF0, std::string(16, 'z'));
    EXPECT_EQ(sim.port.Lese_aus_RAM(0xFFF0, 255, 16), std::string(16, 'z'));
    sim.device.clearRequests();
    EXPECT_THROW(sim.port.Lese_aus_RAM(0xFFF0, 255, 17), EUebertragungsfehler);
    EXPECT_THROW(sim.port.Lese_aus_RAM(0, 0, 0xFFFFFFFF), EUebertragungsfehler);
    EXPECT_THROW(sim.port.Lese_aus_RAM(-1, 0, 1), EUebertragungsfehler);
    EXPECT_TRUE(sim.requests().empty());
}

// The frame log cannot be written: an EEPROM write reports False as its failures do, a read raises.
TEST(TypedEeprom, FrameLogErrorMakesAWriteFalse) {
    SimDevice sim;
    sim.port.ProtokollOn = true;
    sim.port.ProtokollOrdner = "/nonexistent-mx9-folder";
    EXPECT_FALSE(sim.port.SchreibeByteInEPROM(0, 1, 2));
    EXPECT_FALSE(sim.port.SchreibeWordInEPROM(0, 1, 2));
    EXPECT_FALSE(sim.port.SchreibeStringInEPROM(0, 1, "ab", true));
    EXPECT_THROW(sim.port.LeseByteAusEPROM(0, 1), EInOutError);
}

TEST(TypedRam, WritesInBlocksAndRestoresTheWait) {
    SimDevice sim;
    std::vector<int> events;
    sim.port.OnProcess = [&](TIrPort&, int percent) { events.push_back(percent); };
    EXPECT_TRUE(sim.port.Schreibe_in_RAM(0, 0, ""));
    EXPECT_TRUE(sim.payloads(21).empty());
    EXPECT_EQ(events, (std::vector<int>{0, 100}));

    events.clear();
    std::string data;
    for (int i = 0; i < 450; ++i)
        data += static_cast<char>(i);
    EXPECT_TRUE(sim.port.Schreibe_in_RAM(0xFF00, 7, data));
    EXPECT_EQ(events, (std::vector<int>{0, 33, 67, 100}));
    const auto writes = sim.payloads(21);
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0].substr(0, 4), bytes({0x00, 0xFF, 7, 200}));
    EXPECT_EQ(writes[2].substr(0, 4), bytes({0x90, 0x00, 8, 50}));
    EXPECT_EQ(sim.port.Lese_aus_RAM(0xFF00, 7, 450), data);
    EXPECT_EQ(sim.port.max_Zeit_Pro_Versuch(), 200);

    // Restored also when a block fails.
    sim.fake->adapter(0).device = nullptr;
    EXPECT_THROW(sim.port.Schreibe_in_RAM(0, 0, "abc"), EUebertragungsfehler);
    EXPECT_EQ(sim.port.max_Zeit_Pro_Versuch(), 200);
}

} // namespace
