// The data mode of a read is always left again, with device and port back at 9600 baud, also when the read
// fails.
#include "DataModeScope.h"

#include "sim_device.h"

#include <gtest/gtest.h>

namespace {

TEST(DataModeScope, RaisedSpeedAndDataModeEndAfterAFailedRead) {
    SimDevice sim;
    sim.port.set_Baudrate("9600");
    sim.port.set_max_Versuche(2);
    sim.state->fastestCode = 0xFF; // the device offers 115200 baud
    EXPECT_THROW(
        {
            DataModeScope scope(sim.port);
            scope.enter();
            EXPECT_TRUE(scope.raised());
            EXPECT_TRUE(sim.state->dataMode);
            EXPECT_EQ(sim.state->speedCode, 0xFF);
            EXPECT_EQ(sim.port.Baudrate(), "115200");
            sim.device.queueFault({legacy_sim::Fault::Silence});
            sim.device.queueFault({legacy_sim::Fault::Silence});
            sim.port.Lese_aus_RAM(0x2000, 0, 60); // the device is silent: the read fails
        },
        EUebertragungsfehler);
    EXPECT_FALSE(sim.state->dataMode);
    EXPECT_EQ(sim.state->speedCode, 0x00);
    EXPECT_EQ(sim.port.Baudrate(), "9600");
    EXPECT_TRUE(sim.port.Initialisieren());
}

TEST(DataModeScope, RefusedSpeedKeepsTheLineAndStillEndsTheDataMode) {
    SimDevice sim;
    sim.port.set_Baudrate("9600");
    sim.state->fastestCode = 0x00; // nothing faster than 9600
    {
        DataModeScope scope(sim.port);
        scope.enter();
        EXPECT_FALSE(scope.raised());
        EXPECT_TRUE(sim.state->dataMode);
    }
    EXPECT_FALSE(sim.state->dataMode);
    EXPECT_EQ(sim.state->speedChanges, 0);
    EXPECT_EQ(sim.port.Baudrate(), "9600");
}

} // namespace
