// Device identification: the text classifiers, and every family personality identified over a
// pseudo-terminal against the simulator.
#include "families.h"
#include "pty_device.h"
#include "sim_device.h"

#include <gtest/gtest.h>

namespace {

using Typ = TIrPort::TVkx_DeviceType;

TEST(Classifiers, KlvAndZimbaFromTexts) {
    struct Case {
        const char* serial;
        const char* version;
        Typ expected;
    };
    // The typ is preset to {9, 9}, so every case, including the {0, 0} ones, proves that both
    // fields are overwritten. In the 27X versions, digits 114–199 give {1,1}, 201–300 and 950 give
    // {1,2}, 301–499 give {1,3} and 500–599 give {2,20}, while 113, 200, 600 and 900 give nothing.
    // A short or non-numeric version also gives nothing. A serial starting SI wins over the
    // version, as SIX00001 with 27X150XY gives {1,0} instead of {1,1}.
    const Case cases[] = {
        {"SIG00001", "", {1, 40}},       {"SIP00001", "", {1, 41}},        {"SIX00001", "27X150XY", {1, 0}},
        {"XXG", "60031234", {2, 42}},    {"XXP", "60031234", {2, 43}},     {"XXQ", "6003", {2, 0}},
        {"XXG", "60071234", {2, 44}},    {"XXP", "6007", {2, 45}},         {"", "6004", {2, 46}},
        {"", "60091234", {2, 21}},       {"", "6024", {3, 60}},            {"", "27051234", {3, 61}},
        {"", "27X150XY", {1, 1}},        {"", "27X114XY", {1, 1}},         {"", "27X199XY", {1, 1}},
        {"", "27X200XY", {0, 0}},        {"", "27X201XY", {1, 2}},         {"", "27X300XY", {1, 2}},
        {"", "27X301XY", {1, 3}},        {"", "27X499XY", {1, 3}},         {"", "27X500XY", {2, 20}},
        {"", "27X599XY", {2, 20}},       {"", "27X600XY", {0, 0}},         {"", "27X900XY", {0, 0}},
        {"", "27X950XY", {1, 2}},        {"", "27X113XY", {0, 0}},         {"", "27X15", {0, 0}},
        {"", "27XABCXY", {0, 0}},        {"", "99", {0, 0}},               {"", "", {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.serial) + " / " + c.version);
        Typ typ{9, 9};
        TIrPort::ErmittleGeraeteTyp(c.serial, c.version, typ);
        EXPECT_EQ(typ, c.expected);
    }
}

TEST(Classifiers, TollexFromTexts) {
    struct Case {
        const char* serial;
        const char* version;
        int expected;
    };
    // A five-digit serial below 20400, with surrounding spaces ignored, gives 1, and 20400 itself
    // gives 0. For 22GE and 22XX serials the version's leading digits choose the type: 6006 gives
    // 4 for both, while 6005, 6002 and 6001 give 6, 7 and 2.
    const Case cases[] = {
        {"22GN0001", "", 8},       {"19999", "", 1},          {" 20399 ", "", 1},       {"20400", "", 0},
        {"CH22ABC", "", 5},        {"EN22ABC", "", 9},        {"AT22ABC", "", 0},       {"22GT0001", "", 3},
        {"22GE0001", "60051234", 6}, {"22GE0001", "60061234", 4}, {"22XX0001", "60021234", 7},
        {"22XX0001", "60061234", 4}, {"22XX0001", "60011234", 2},
        // A version whose fourth place is no digit is the generic generation-2 device, not an error.
        {"22XX0001", "600A1234", 2}, {"22XX0001", "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.serial) + " / " + c.version);
        EXPECT_EQ(TIrPort::ErmittleTollexTyp(c.serial, c.version), c.expected);
    }
}

// Runs every identification test on the device and writes down what each says.
std::string fingerprint(TIrPort& port) {
    // Every test is asked with true, so a failed exchange throws and fails the test instead of
    // counting as a no. The S field is QV_CheckeGeraet as 0 or 1.
    const Typ klv = port.KLV_Typ2(true);
    const Typ zimba = port.ZimbaHandy_Typ2(true);
    return "V" + std::to_string(port.Vortan_Typ(true)) + " P" + std::to_string(port.Pelkin_Typ(true)) + " Q" +
           std::to_string(port.Quenda_Typ(true)) + " M" + std::to_string(port.Mirva_Typ(true)) + " T" +
           std::to_string(port.Tollex_Typ(true)) + " K" + std::to_string(klv.MainType) + "/" +
           std::to_string(klv.Sub_Type) + " Z" + std::to_string(zimba.MainType) + "/" +
           std::to_string(zimba.Sub_Type) + " S" + std::to_string(port.QV_CheckeGeraet("20"));
}

// One simulator personality, the fingerprint it must produce and the software version it must
// report.
struct FamilyCase {
    legacy_sim::Family family;
    const char* fingerprint;
    const char* version;
};

class FamilyOverPty : public ::testing::TestWithParam<FamilyCase> {};

// Each parameter builds a fresh device loaded with one family, served over a pseudo-terminal at
// 115200 8N1 with at most three 200 ms attempts.
TEST_P(FamilyOverPty, IsIdentified) {
    legacy_sim::LegacyDevice device;
    legacy_sim::loadFamily(device, GetParam().family);
    legacy_sim::PtyDevice line(device, 115200);
    RecordingHost host;
    TIrPort port(host);
    port.set_Port(line.slavePath());
    port.set_Baudrate("115200");
    port.set_Datenbits("8");
    port.set_Parity("keine");
    port.set_Stopbits("1");
    port.set_max_Zeit_Pro_Versuch(200);
    port.set_Zeit_pro_Zeichen(20);
    port.set_max_Versuche(3);
    port.set_Initialisieren(true);
    ASSERT_TRUE(port.Initialisieren());
    EXPECT_EQ(fingerprint(port), GetParam().fingerprint);
    EXPECT_EQ(port.LeseSoftwareversion(), GetParam().version);
}

using legacy_sim::Family;
// Some devices answer two tests: Quenda2 also reads as K3/60 and TollexGT as K2/42, matching the
// classifier cases for 6024 and XXG 6003. QV4 answers none of them. Test names come from
// familyName.
INSTANTIATE_TEST_SUITE_P(
    Families, FamilyOverPty,
    ::testing::Values(FamilyCase{Family::KLV, "V0 P0 Q0 M0 T0 K1/40 Z0/0 S0", "60030101"},
                      FamilyCase{Family::Zimba, "V0 P0 Q0 M0 T0 K0/0 Z1/1 S0", "28010203"},
                      FamilyCase{Family::Quenda1, "V0 P0 Q1 M0 T0 K0/0 Z0/0 S0", "Q1.07"},
                      FamilyCase{Family::Quenda2, "V0 P0 Q2 M0 T0 K3/60 Z0/0 S0", "60240105"},
                      FamilyCase{Family::Tollex1, "V0 P0 Q0 M0 T1 K0/0 Z0/0 S0", "T1.30"},
                      FamilyCase{Family::Tollex2, "V0 P0 Q0 M0 T2 K0/0 Z0/0 S0", "60010105"},
                      FamilyCase{Family::TollexGT, "V0 P0 Q0 M0 T3 K2/42 Z0/0 S0", "60030101"},
                      FamilyCase{Family::TollexGE, "V0 P0 Q0 M0 T6 K0/0 Z0/0 S0", "60050101"},
                      FamilyCase{Family::TollexBE, "V0 P0 Q0 M0 T4 K0/0 Z0/0 S0", "60060101"},
                      FamilyCase{Family::TollexCH, "V0 P0 Q0 M0 T5 K0/0 Z0/0 S0", "60010101"},
                      FamilyCase{Family::TollexEN, "V0 P0 Q0 M0 T9 K0/0 Z0/0 S0", "60010101"},
                      FamilyCase{Family::TollexAT, "V0 P0 Q0 M0 T10 K0/0 Z0/0 S0", "60010101"},
                      FamilyCase{Family::Sorik, "V0 P0 Q0 M0 T0 K0/0 Z0/0 S1", "S2.01"},
                      FamilyCase{Family::Mirva1, "V0 P0 Q0 M1 T0 K0/0 Z0/0 S0", "M1.10"},
                      FamilyCase{Family::Mirva2, "V0 P0 Q0 M2 T0 K0/0 Z0/0 S0", "48010100"},
                      FamilyCase{Family::Vortan, "V1 P0 Q0 M0 T0 K0/0 Z0/0 S0", "23010100"},
                      FamilyCase{Family::Pelkin, "V0 P1 Q0 M0 T0 K0/0 Z0/0 S0", "25010100"},
                      FamilyCase{Family::QV4, "V0 P0 Q0 M0 T0 K0/0 Z0/0 S0", "QV4 5.70"}),
    [](const auto& info) { return std::string(legacy_sim::familyName(info.param.family)); });

// The port is never opened. With false every test returns its neutral value, and with true the
// same tests raise the transfer error.
TEST(Identification, ClosedPortGivesNeutralResultsOrRaises) {
    RecordingHost host(true);
    TIrPort port(host);
    port.set_Port("COM1");
    EXPECT_FALSE(port.Vortan_Typ(false));
    EXPECT_FALSE(port.Pelkin_Typ(false));
    EXPECT_EQ(port.Quenda_Typ(false), 0);
    EXPECT_EQ(port.Mirva_Typ(false), 0);
    EXPECT_EQ(port.Tollex_Typ(false), 0);
    EXPECT_EQ(port.KLV_Typ2(false), Typ{});
    EXPECT_EQ(port.ZimbaHandy_Typ2(false), Typ{});
    EXPECT_THROW(port.Vortan_Typ(true), EUebertragungsfehler);
    EXPECT_THROW(port.QV_CheckeGeraet("20"), EUebertragungsfehler);
}

TEST(Identification, TypeTextChecks) {
    SimDevice sim;
    // The type text is a length byte at bank 0, address 680, followed by its characters from 681.
    // Only the six-character text starting 20 passes, while empty, 2 and 21 fail.
    const std::pair<std::string, bool> texts[] = {{"2014AB", true}, {"", false}, {"2", false}, {"21", false}};
    for (const auto& [text, expected] : texts) {
        sim.device.eeprom(0, 680) = static_cast<std::uint8_t>(text.size());
        for (std::size_t i = 0; i < text.size(); ++i)
            sim.device.eeprom(0, static_cast<std::uint16_t>(681 + i)) = static_cast<std::uint8_t>(text[i]);
        EXPECT_EQ(sim.port.QV_CheckeGeraet("20"), expected) << text;
    }
    // An earlier-generation Quenda is decided without any read of bank 255.
    sim.device.eeprom(0, 680) = 6;
    sim.device.eeprom(0, 681) = '2';
    sim.device.eeprom(0, 682) = '1';
    sim.device.clearRequests();
    EXPECT_EQ(sim.port.Quenda_Typ(true), 1);
    // Every command-2 read of this Quenda_Typ call has bank 0 as its first payload byte.
    for (const auto& p : sim.payloads(2))
        EXPECT_EQ(p[0], 0);
}

TEST(Identification, Qv4ListKeepsAnsweringLoggers) {
    RecordingHost host(true);
    legacy_sim::LegacyDevice logger;
    legacy_sim::loadFamily(logger, legacy_sim::Family::QV4);
    auto fake = std::make_shared<legacy_sim::FakeFtdi>([&] { return host.nowMs(); });
    // QV4A has no device behind it and stays silent, and IR01 is an IR adapter, not a converter,
    // so only QV4B is listed.
    fake->add({TIrPort::kUsbConverter, "QV4A", nullptr});
    fake->add({TIrPort::kUsbConverter, "QV4B", &logger});
    fake->add({TIrPort::kIrAdapter11, "IR01", nullptr});
    TIrPort port(host, fake);
    port.set_Baudrate("9600");
    EXPECT_EQ(port.QV4_liste_Geraete(), "QV4B");
    // The search leaves the port closed but set up for QV4B by serial number, with two attempts of
    // 500 ms, and no handle open.
    EXPECT_FALSE(port.Initialisieren());
    EXPECT_TRUE(port.Port_by_SerialNr());
    EXPECT_EQ(port.Port(), "QV4B");
    EXPECT_EQ(port.max_Versuche(), 2);
    EXPECT_EQ(port.max_Zeit_Pro_Versuch(), 500);
    EXPECT_EQ(fake->openHandles(), 0);
}

} // namespace
