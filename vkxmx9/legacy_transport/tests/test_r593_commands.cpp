// Commands of the R593 platform: flat addresses, fixed locations, the header count, decompression, clock and
// restart.
#include "sim_device.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(R593, FlatAddressSplitting) {
    struct Case {
        std::uint32_t flat;
        int bank;
        int address;
    };
    const Case shifted[] = {{0xE000, 0, 0},      {0xFC00, 0, 0x1C00},    {0x1E000, 1, 0},
                            {0xD000, 255, 0xF000}, {0xFFFF, 0, 0x1FFF}, {0x1DFFF, 0, 0xFFFF}};
    for (const auto& c : shifted) {
        SCOPED_TRACE(c.flat);
        EXPECT_EQ(TIrPort::R593_Bank(c.flat), c.bank);
        EXPECT_EQ(TIrPort::R593_Adresse(c.flat), c.address);
    }
    // The plain splitting of the read-out windows has no shift.
    EXPECT_EQ(TIrPort::Adr_To_IRBank(0x4F123), 4);
    EXPECT_EQ(TIrPort::Adr_To_IRAdresse(0x4F123), 0xF123);
}

TEST(R593, Decompression) {
    const std::pair<std::string, std::string> cases[] = {
        {bytes({0x34, 0x12, 0x00, 0x80, 0x03, 0x00}), bytes({0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0x34, 0x12})},
        {bytes({0x34, 0x12, 0x00, 0x80, 0x00, 0x00}), bytes({0x34, 0x12})},                  // count 0
        {bytes({0x00, 0x80, 0x05, 0x00, 0x01, 0x02}), bytes({0x01, 0x02})},                  // nothing before
        {bytes({0x01, 0x02, 0x00, 0x80, 0x05}), bytes({0x01, 0x02})},                        // no count word
        {bytes({0x01, 0x02, 0x03}), bytes({0x01, 0x02})},                                    // single byte dropped
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(TIrPort::R593_Dekomprimiere(in), out);
    // Every marker of a long input asking for the most repeats: refused before the result grows past the
    // device's address space.
    std::string hostile = bytes({1, 2});
    for (int i = 0; i < 300; ++i)
        hostile += bytes({0x00, 0x80, 0xFF, 0xFF});
    EXPECT_THROW(TIrPort::R593_Dekomprimiere(hostile), EConvertError);
}

// Writes bytes at a flat R593 address of the simulated EEPROM.
void putFlat(legacy_sim::LegacyDevice& d, std::uint32_t flat, const std::string& b) {
    for (std::size_t i = 0; i < b.size(); ++i)
        d.eeprom(TIrPort::R593_Bank(flat + static_cast<std::uint32_t>(i)),
                 TIrPort::R593_Adresse(flat + static_cast<std::uint32_t>(i))) = static_cast<std::uint8_t>(b[i]);
}

TEST(R593, FixedLocationsAndHeaders) {
    SimDevice sim;
    auto& d = sim.device;
    putFlat(d, 0xFC00, "R5930042");
    putFlat(d, 0xFC12, bytes({0x00, 0x01, 0x23, 0x45}));
    EXPECT_EQ(sim.port.R593_LeseSeriennummer(), "R5930042");
    EXPECT_EQ(sim.port.R593_MaxAdresseSpeicher(), 0x12345u);

    // Two headers below the top, then a free position.
    const std::uint32_t top = 0x12345;
    putFlat(d, top - 100, std::string(100, 'a'));
    putFlat(d, top - 200, std::string(100, 'b'));
    putFlat(d, top - 300, bytes({255}));
    EXPECT_EQ(sim.port.R593_LeseAnzahlMessungen(), 2);
    EXPECT_EQ(sim.port.R593_LeseMessheader(1), std::string(100, 'a'));
    EXPECT_EQ(sim.port.R593_LeseMessheader(2), std::string(100, 'b'));

    // Empty memory: one read.
    putFlat(d, top - 100, bytes({255}));
    d.clearRequests();
    EXPECT_EQ(sim.port.R593_LeseAnzahlMessungen(), 0);
    EXPECT_EQ(sim.payloads(2).size(), 4u + 1u); // the top pointer, then one header byte

    // No free position anywhere: the count ends at the start of the memory.
    putFlat(d, 0xFC12, bytes({0x00, 0x00, 0xE1, 0x2C})); // three header positions above 0xE000
    EXPECT_EQ(sim.port.R593_LeseAnzahlMessungen(), 3);
}

TEST(R593, ClockRestartAndWrites) {
    SimDevice sim;
    EXPECT_TRUE(sim.port.R593_DatumZeitSetzen());
    EXPECT_TRUE(std::regex_match(sim.state->clock, std::regex(R"(\d\d:\d\d:\d\d\x08\d\d\.\d\d\.\d\d)")));

    EXPECT_TRUE(sim.port.R593_SoftReset());
    EXPECT_EQ(sim.state->softResets, 1);
    EXPECT_EQ(sim.port.max_Versuche(), 3);
    sim.device.queueFault({legacy_sim::Fault::Silence});
    sim.device.clearRequests();
    const auto before = sim.host.nowMs();
    EXPECT_FALSE(sim.port.R593_SoftReset());
    EXPECT_EQ(sim.requests().size(), 1u);
    EXPECT_GE(sim.host.nowMs() - before, 3000);
    EXPECT_EQ(sim.port.max_Zeit_Pro_Versuch(), 200);

    EXPECT_TRUE(sim.port.R593_SchreibeInteger(0xE010, true, 0x12345));
    EXPECT_EQ(sim.device.eeprom(0, 0x10), 0x45);
    EXPECT_EQ(sim.device.eeprom(0, 0x11), 0x23);
    EXPECT_TRUE(sim.port.R593_SchreibeString(0xE020, "ab", true));
    EXPECT_EQ(sim.port.R593_LeseString(0xE020, 0), "ab");
    EXPECT_TRUE(sim.port.R593_SchreibeByte(0x1E000, 9));
    EXPECT_EQ(sim.port.R593_LeseByte(0x1E000), 9);
    EXPECT_EQ(sim.device.eeprom(1, 0), 9);
    // Four bytes that span two banks, most significant first.
    putFlat(sim.device, 0x1DFFE, bytes({1, 2, 3, 4}));
    EXPECT_EQ(sim.port.R593_LeseCardinal(0x1DFFE), 0x01020304u);

    sim.device.fillRam(1, 0x0010, "flash");
    EXPECT_EQ(sim.port.R593_LeseFLASH(0x1E010, 5), "flash");
    EXPECT_TRUE(sim.port.R593_Speicher_loeschen());
    EXPECT_EQ(sim.state->memoryClears, 1);
}

} // namespace
