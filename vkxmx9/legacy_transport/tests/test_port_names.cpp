// Port names: which medium a name selects, the serial device paths, the automatic choice and the port lists.
#include "emulated_adapter.h"
#include "fake_ftdi.h"
#include "irport.h"
#include "recording_host.h"

#include <gtest/gtest.h>

namespace {

// COM names in any case and /dev/ paths select Serial. "LINK_" followed by at least one character,
// in any case, selects Link. Every other name in the table, including the bare "LINK_" and the
// empty name, selects Ftdi.
TEST(PortNames, Roads) {
    using Road = TIrPort::Road;
    const std::pair<const char*, Road> table[] = {
        {"COM1", Road::Serial},
        {"com2", Road::Serial},
        {"Com1", Road::Serial},
        {"/dev/ttyUSB0", Road::Serial},
        {"/dev/pts/3", Road::Serial},
        {"LINK_1", Road::Link},
        {"link_123", Road::Link},
        {"LINK_", Road::Ftdi}, // too short for an adapter identity
        {"VALMOR IR ADAPTER 1.1", Road::Ftdi},
        {"FT12AB34", Road::Ftdi},
        {"", Road::Ftdi},
    };
    for (const auto& [name, road] : table)
        EXPECT_EQ(TIrPort::roadOf(name), road) << name;
}

// COMn maps to /dev/ttyS(n-1), so COM10 gives /dev/ttyS9. An empty result means the name is
// refused and nothing is opened. COM0, COM-1, non-numeric suffixes, extra path parts, "." or ".."
// segments, trailing slashes and paths outside the terminal devices are all refused.
TEST(PortNames, SerialDevicePaths) {
    const std::pair<const char*, const char*> table[] = {
        {"COM1", "/dev/ttyS0"},
        {"com2", "/dev/ttyS1"},
        {"COM10", "/dev/ttyS9"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/pts/3", "/dev/pts/3"},
        {"/dev/serial/by-id/usb-IR_Head-if00-port0", "/dev/serial/by-id/usb-IR_Head-if00-port0"},
        // Device paths that name no terminal device are never opened.
        {"/etc/passwd", ""},
        {"/dev/sda", ""},
        {"/dev/tty", ""},
        {"/dev/pts/", ""},
        {"/dev/pts/../../etc/shadow", ""},
        {"/dev/serial/./by-id/x", ""},
        {"/dev/ttyS0/", ""},
        {"/tmp/ttyS0", ""},
        {"COM0", ""},
        {"COM", ""},
        {"COMx", ""},
        {"COM1/../../etc/passwd", ""},
        {"COM-1", ""},
    };
    for (const auto& [name, path] : table)
        EXPECT_EQ(TIrPort::serialDevicePath(name), path) << name;
}

// Both texts are zero-padded. tm_mon 0 prints as month 01, and tm_year 109 prints as year 09.
TEST(PortNames, ClockTexts) {
    std::tm t{};
    t.tm_hour = 7;
    t.tm_min = 5;
    t.tm_sec = 9;
    t.tm_mday = 3;
    t.tm_mon = 0;
    t.tm_year = 2009 - 1900;
    EXPECT_EQ(TIrPort::ZeitText(t), "07:05:09");
    EXPECT_EQ(TIrPort::DatumText(t), "03.01.09");
}

// The fake FTDI list holds four devices in a fixed order. The automatic choice and the lists below
// depend on this order.
class PortLists : public ::testing::Test {
protected:
    PortLists() : fake(std::make_shared<legacy_sim::FakeFtdi>()), port(host, fake) {
        fake->add({"VALMOR ABGLEICH 3", "AB0001"});
        fake->add({"VALMOR USB CONVERTER 1.0", "CV0001"});
        fake->add({"OTHER DEVICE", "OT0001"});
        fake->add({"TOLBEK IR ADAPTER 1.1", "TB0001"});
        port.set_Baudrate("9600");
    }
    linkemu::Bus bus; // no link adapters unless a test adds one
    RecordingHost host{true};
    std::shared_ptr<legacy_sim::FakeFtdi> fake;
    TIrPort port;
};

TEST_F(PortLists, ListsAndAutomaticChoice) {
    const std::string ftdiPart =
        "\"VALMOR ABGLEICH 3\",\"VALMOR USB CONVERTER 1.0\",\"TOLBEK IR ADAPTER 1.1\",";
    // Serial ports of the machine come first, so only the tail is compared. It quotes three FTDI
    // descriptions, each followed by a comma; "OTHER DEVICE" is left out.
    const std::string all = port.GetAllPorts();
    ASSERT_GE(all.size(), ftdiPart.size());
    EXPECT_EQ(all.substr(all.size() - ftdiPart.size()), ftdiPart); // after the serial ports of this machine

    // The USB device list gives "description;serial" for all four devices, with no trailing comma.
    EXPECT_EQ(port.GetAllUSB_Device(), "\"VALMOR ABGLEICH 3;AB0001\",\"VALMOR USB CONVERTER 1.0;CV0001\","
                                       "\"OTHER DEVICE;OT0001\",\"TOLBEK IR ADAPTER 1.1;TB0001\"");
    std::vector<std::string> converters{"kept"};
    // Appends to the vector without clearing it: the one converter serial follows the kept entry,
    // and the call returns 2.
    EXPECT_EQ(port.GetAllUSBConverter(converters), 2);
    EXPECT_EQ(converters, (std::vector<std::string>{"kept", "CV0001"}));

    // Neither the adjustment adapter nor the converter is picked automatically.
    port.set_Port("");
    port.set_Initialisieren(true);
    // The automatic choice is the TOLBEK adapter, index 3, and that index is the one left open.
    EXPECT_EQ(port.Port(), "TOLBEK IR ADAPTER 1.1");
    EXPECT_TRUE(port.Initialisieren());
    EXPECT_TRUE(fake->isOpen(3));

    // A link adapter comes first.
    auto adapter = bus.add({.proc_id = 77});
    // The new adapter's name is appended after the earlier list.
    EXPECT_EQ(port.GetAllPorts().substr(all.size()), "\"LINK_77\",");
    TIrPort second(host, fake);
    second.set_Port("");
    second.set_Initialisieren(true);
    EXPECT_EQ(second.Port(), "LINK_77");
    // An adapter in use is not listed.
    EXPECT_EQ(second.GetAllPorts(), all);
}

// With serial-number naming the list ends with all four serials. The automatic choice then throws,
// and Port stays empty.
TEST_F(PortLists, BySerialNumberNothingIsChosen) {
    port.set_Port_by_SerialNr(true);
    const std::string serials = "\"AB0001\",\"CV0001\",\"OT0001\",\"TB0001\",";
    const std::string all = port.GetAllPorts();
    EXPECT_EQ(all.substr(all.size() - serials.size()), serials);
    port.set_Port("");
    EXPECT_THROW(port.set_Initialisieren(true), EUebertragungsfehler);
    EXPECT_EQ(port.Port(), "");
}

TEST_F(PortLists, NothingAttached) {
    RecordingHost h(true);
    TIrPort empty(h, std::make_shared<legacy_sim::FakeFtdi>());
    empty.set_Port("");
    // With no FTDI devices and no link adapters, opening with an empty name throws this text, and
    // Port stays empty.
    EXPECT_EQ(transferError([&] { empty.set_Initialisieren(true); }), "9Device: \"\" not found");
    EXPECT_EQ(empty.Port(), "");
}

} // namespace
