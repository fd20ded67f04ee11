// The device command set against the simulated device.
#include "sim_device.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

TEST(DeviceCommands, SpeedCodes) {
    struct Case {
        int argument;
        int code; // -1: not a speed, nothing sent
        const char* text;
    };
    // The last two arguments, 128 and 7, are refused: the call returns false, no request is sent,
    // and BaudRString still reads "230400" because the case before them set it, so the order of
    // cases matters.
    const Case cases[] = {{0, 0x00, "9600"},    {1, 0x00, "9600"},    {9, 0x00, "9600"},    {19, 0xFC, "19200"},
                          {252, 0xFC, "19200"}, {38, 0xFE, "38400"},  {254, 0xFE, "38400"}, {57, 0xFD, "57600"},
                          {253, 0xFD, "57600"}, {115, 0xFF, "115200"}, {255, 0xFF, "115200"}, {230, 0xFB, "230400"},
                          {251, 0xFB, "230400"}, {128, -1, "230400"},  {7, -1, "230400"}};
    // One simulated device serves every case, so each text check sees whatever speed the previous
    // accepted case left behind.
    SimDevice sim;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        // Clearing first means the payload check sees only this call's request.
        sim.device.clearRequests();
        EXPECT_EQ(sim.port.SetGeraetBaudrate(c.argument), c.code >= 0);
        EXPECT_EQ(sim.port.BaudRString(), c.text);
        // An accepted argument yields exactly one request with id 27, whose one-byte payload is
        // the code; both the short form (19) and the code itself (252) select the same speed.
        if (c.code >= 0)
            EXPECT_EQ(sim.payloads(27), std::vector<std::string>{std::string(1, static_cast<char>(c.code))});
        else
            EXPECT_TRUE(sim.requests().empty());
    }
}

TEST(DeviceCommands, SpeedChangeOnlyOverAdaptersThatFollow) {
    // Refused ports get "0" without any exchange; accepted ones try to send (these ports are not open, so the
    // exchange fails and the text stays as it was).
    const std::pair<const char*, bool> cases[] = {
        {"COM3", false},           {"/dev/ttyS0", false},       {"VALMOR IR ADAPTER 1.0", true},
        {"VALMOR IR ADAPTER 1.1", true}, {"valmor abgleich 7", true}, {"TOLBEK IR ADAPTER 1.1", true},
        {"VALMOR USB CONVERTER 1.0", true}, {"LINK_123", true},    {"link_1", true}, {"SOMETHING", false},
    };
    for (const auto& [name, accepted] : cases) {
        SCOPED_TRACE(name);
        // A fresh, unopened port per case: accepted names attempt an exchange that fails, leaving
        // BaudRString at its empty default, while refused names get "0" without any exchange.
        TIrPort port;
        port.set_Port(name);
        // A single attempt keeps each failing exchange short.
        port.set_max_Versuche(1);
        EXPECT_FALSE(port.SetGeraetBaudrate(115));
        EXPECT_EQ(port.BaudRString(), accepted ? "" : "0");
    }
    // A port chosen by serial number is accepted whatever its name.
    SimDevice sim;
    sim.port.set_Initialisieren(false);
    sim.port.set_Port_by_SerialNr(true);
    // "CV000001" matches none of the accepted names, so success here comes only from selection by
    // serial number.
    sim.port.set_Port("CV000001");
    sim.port.set_Initialisieren(true);
    EXPECT_TRUE(sim.port.SetGeraetBaudrate(38));
    EXPECT_EQ(sim.state->speedCode, 0xFE);
}

TEST(DeviceCommands, DataModeAnswers) {
    // Pairs of device reply and expected result for the 1.0 adapter: 255 and 253 come back as 254,
    // while 254, 251 and 0 come back as 0; the default adapter returns every reply unchanged.
    const std::pair<int, int> adapter10[] = {{255, 254}, {253, 254}, {254, 0}, {251, 0}, {0, 0}};
    SimDevice old(TIrPort::kIrAdapter10);
    ASSERT_TRUE(old.port.Initialisieren());
    SimDevice other;
    for (const auto& [reply, expected] : adapter10) {
        SCOPED_TRACE(reply);
        old.state->fastestCode = static_cast<std::uint8_t>(reply);
        other.state->fastestCode = static_cast<std::uint8_t>(reply);
        EXPECT_EQ(old.port.Datenmodus(true), expected);
        EXPECT_EQ(other.port.Datenmodus(true), reply);
    }
    EXPECT_TRUE(other.state->dataMode);
    other.port.Datenmodus(false);
    EXPECT_FALSE(other.state->dataMode);
    // Leaving data mode sends request 222 with a single zero byte.
    EXPECT_EQ(other.payloads(222).back(), bytes({0}));

    // Wait and attempts are those of the data mode during the exchange and restored after a failure.
    other.port.set_max_Versuche(5);
    // Three silent replies with five attempts configured: only three requests go out, each waiting
    // at least 500 ms, so data mode uses its own attempt count and wait instead of the port's 5
    // and 200.
    other.device.queueFault({legacy_sim::Fault::Silence});
    other.device.queueFault({legacy_sim::Fault::Silence});
    other.device.queueFault({legacy_sim::Fault::Silence});
    other.device.clearRequests();
    const auto before = other.host.nowMs();
    EXPECT_THROW(other.port.Datenmodus(true), EUebertragungsfehler);
    EXPECT_EQ(other.requests().size(), 3u);
    EXPECT_GE(other.host.nowMs() - before, 3 * 500);
    // After the throw, the port's own settings are back.
    EXPECT_EQ(other.port.max_Versuche(), 5);
    EXPECT_EQ(other.port.max_Zeit_Pro_Versuch(), 200);
}

TEST(DeviceCommands, ClockAndPasswords) {
    SimDevice sim;
    EXPECT_TRUE(sim.port.Datum_Uhrzeit_Setzen());
    // The clock text is three colon-separated two-digit fields, a 0x08 byte, then three
    // dot-separated two-digit fields.
    EXPECT_TRUE(std::regex_match(sim.state->clock, std::regex(R"(\d\d:\d\d:\d\d\x08\d\d\.\d\d\.\d\d)")))
        << sim.state->clock;

    sim.state->password = "4711";
    EXPECT_EQ(sim.port.lesePasswort(), "4711");
    EXPECT_TRUE(sim.port.setzePasswort("0815"));
    // The new password is sent behind a length byte, here 4 for "0815".
    EXPECT_EQ(sim.payloads(210).back(), "\x04" "0815");
    EXPECT_EQ(sim.state->password, "0815");

    sim.device.clearRequests();
    // A three-character value is refused before any request; four characters land in EEPROM bank
    // 255 at addresses 3430 to 3433, and 3429 stays zero.
    EXPECT_FALSE(sim.port.setzePasswortVortan("123"));
    EXPECT_TRUE(sim.requests().empty());
    EXPECT_TRUE(sim.port.setzePasswortVortan("ABCD"));
    EXPECT_EQ(sim.device.eeprom(255, 3430), 'A');
    EXPECT_EQ(sim.device.eeprom(255, 3433), 'D');
    EXPECT_EQ(sim.device.eeprom(255, 3429), 0);
    EXPECT_EQ(sim.port.lesePasswortVortan(), "ABCD");

    // A failed clock exchange is reported by the result only.
    sim.fake->adapter(0).device = nullptr;
    EXPECT_FALSE(sim.port.Datum_Uhrzeit_Setzen());
    EXPECT_FALSE(sim.port.setzePasswort("1"));
}

TEST(DeviceCommands, MemoryClearWaitsOnceWithBusyCursor) {
    SimDevice sim;
    EXPECT_TRUE(sim.port.Speicher_loeschen());
    EXPECT_EQ(sim.state->memoryClears, 1);
    // The busy cursor is switched on and then off around the one clear.
    EXPECT_EQ(sim.host.cursor, (std::vector<bool>{true, false}));

    // One silent reply produces a single request and a wait between 60 and 61 seconds, so a memory
    // clear makes one long attempt; attempts and wait return to 3 and 200 afterwards, and the
    // cursor still ends switched off.
    sim.device.queueFault({legacy_sim::Fault::Silence});
    sim.device.clearRequests();
    const auto before = sim.host.nowMs();
    EXPECT_FALSE(sim.port.Speicher_loeschen());
    EXPECT_EQ(sim.requests().size(), 1u);
    EXPECT_GE(sim.host.nowMs() - before, 60000);
    EXPECT_LT(sim.host.nowMs() - before, 61000);
    EXPECT_EQ(sim.port.max_Versuche(), 3);
    EXPECT_EQ(sim.port.max_Zeit_Pro_Versuch(), 200);
    EXPECT_EQ(sim.host.cursor.size(), 4u);
    EXPECT_FALSE(sim.host.cursor.back());
}

TEST(DeviceCommands, SorikCommands) {
    SimDevice sim;
    // 0xFFFE checks that the value is read unsigned, giving 65534.
    sim.state->adValues[9] = 0xFFFE;
    sim.state->adValues[0] = 17;
    sim.state->measuredValues[3] = 2.5f;
    EXPECT_EQ(sim.port.Sorik_lese_ADWert(9), 65534);
    EXPECT_EQ(sim.port.Sorik_lese_ADWert(0), 17);
    // The channel travels as a 16-bit mask with bit n set, low byte first: channel 9 gives 0x0200
    // as {0x00, 0x02}, and channel 0 gives {0x01, 0x00}.
    EXPECT_EQ(sim.payloads(4), (std::vector<std::string>{bytes({0x00, 0x02}), bytes({0x01, 0x00})}));
    EXPECT_EQ(sim.port.Sorik_lese_MessWert(3), 2.5f);
    // A channel beyond 15 sends an empty mask, which the device refuses.
    sim.port.set_max_Versuche(1);
    // With one attempt the refusal throws at once, and attempts are set back to 3 afterwards.
    EXPECT_THROW(sim.port.Sorik_lese_ADWert(16), EUebertragungsfehler);
    EXPECT_EQ(sim.payloads(4).back(), bytes({0, 0}));
    sim.port.set_max_Versuche(3);

    EXPECT_TRUE(sim.port.Sorik_EINSTELL(1, 2, 3, 4, 5, 6, 7, 8, 9, 10));
    EXPECT_EQ(sim.state->sorikSettings, bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    EXPECT_TRUE(sim.port.Sorik_ZERO(2, 0.5f));
    // The channel byte is followed by the float 0.5 (bit pattern 0x3F000000), low byte first.
    EXPECT_EQ(sim.payloads(11).back(), bytes({2, 0x00, 0x00, 0x00, 0x3F}));
    EXPECT_EQ(sim.state->zeroPoints[2], 0.5f);
    EXPECT_TRUE(sim.port.Sorik_GAIN(2, 1.5f));
    EXPECT_EQ(sim.state->gains[2], 1.5f);
    EXPECT_TRUE(sim.port.Sorik_speichere_Abgleichdaten(2));
    EXPECT_EQ(sim.state->adjustmentsStored[2], 1);
    // After the adjustment commands the per-attempt wait is back at 200.
    EXPECT_EQ(sim.port.max_Zeit_Pro_Versuch(), 200);

    sim.device.eeprom(0, 68) = 0x21;
    // The sensor info byte is read from EEPROM bank 0, address 68.
    EXPECT_EQ(sim.port.Sorik_leseSensorInfoByte(), 0x21);
    // The serial number is stored as a length byte at 680 followed by characters from 681; five
    // characters or none yield "0", and six yield the text itself.
    const std::pair<std::string, std::string> serials[] = {{"12345", "0"}, {"123456", "123456"}, {"", "0"}};
    for (const auto& [stored, expected] : serials) {
        sim.device.eeprom(0, 680) = static_cast<std::uint8_t>(stored.size());
        for (std::size_t i = 0; i < stored.size(); ++i)
            sim.device.eeprom(0, static_cast<std::uint16_t>(681 + i)) = static_cast<std::uint8_t>(stored[i]);
        EXPECT_EQ(sim.port.Sorik_LeseSeriennummer(), expected);
    }

    // Once the device is detached, the Sorik setters return false and the wait setting stays
    // unchanged.
    sim.fake->adapter(0).device = nullptr;
    sim.port.set_max_Versuche(1);
    EXPECT_FALSE(sim.port.Sorik_EINSTELL(0, 0, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(sim.port.Sorik_ZERO(0, 1));
    EXPECT_EQ(sim.port.max_Zeit_Pro_Versuch(), 200);
}

} // namespace
