// The data mode of a read is always left again, also when the read fails.
#include "DataModeScope.h"

#include "device_commands.h"
#include "irport.h"
#include "pty_device.h"
#include "recording_host.h"

#include <gtest/gtest.h>

namespace {

TEST(DataModeScope, LeftAfterAFailedReadWithThePortAtNineThousandSixHundred) {
    legacy_sim::LegacyDevice device;
    auto state = legacy_sim::installCommands(device);
    legacy_sim::PtyDevice pty(device, 115200);
    RecordingHost host;
    TIrPort port(host);
    port.set_Port(pty.slavePath());
    port.set_Baudrate("9600");
    port.set_Datenbits("8");
    port.set_Parity("keine");
    port.set_Stopbits("1");
    port.set_max_Versuche(2);
    port.set_max_Zeit_Pro_Versuch(150);
    port.set_Zeit_pro_Zeichen(30);
    port.set_Initialisieren(true);
    ASSERT_TRUE(port.Initialisieren());

    EXPECT_THROW(
        {
            DataModeScope scope(port);
            scope.enter();
            EXPECT_TRUE(pty.withDevice([&](auto&) { return state->dataMode; }));
            pty.withDevice([](legacy_sim::LegacyDevice& d) {
                d.queueFault({legacy_sim::Fault::Silence});
                d.queueFault({legacy_sim::Fault::Silence});
                return 0;
            });
            port.Lese_aus_RAM(0x2000, 0, 60); // the device is silent: the read fails
        },
        EUebertragungsfehler);
    EXPECT_FALSE(pty.withDevice([&](auto&) { return state->dataMode; }));
    EXPECT_EQ(port.Baudrate(), "9600");
    EXPECT_TRUE(port.Initialisieren());
}

} // namespace
