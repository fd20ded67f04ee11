// The device connection over a link adapter's infrared channel: the real device library over the emulated
// adapter, whose channel is carried to the device simulator.
#include "DvxComFixture.h"
#include "LinkDevicePeer.h"

using namespace dvxcomtest;

namespace {

constexpr quint64 DEVICE_CPU = 0x00C0FFEE12345678ULL;

using DevicePeer = LinkDevicePeer;

} // namespace

TEST(DvxComLink, InfraredConnectionWithBuzzerFilesAndClose) {
    app();
    linkemu::Bus bus;
    auto adapter = bus.add();
    dvx_link_handle_t* link = dvx_link_open(adapter->proc_id());
    ASSERT_NE(link, nullptr);
    bus.use_real_time(true);
    {
        DevicePeer peer(adapter, DEVICE_CPU);
        TVKX_DVX_COM com;
        Recorder recorder(com);
        com.SetConnectionType(LINK_TYPE_BT);
        com.SetConnectionType(LINK_TYPE_MOD); // keeps the channel chosen before
        com.SetConnectionType(LINK_TYPE_IR);
        EXPECT_THROW(com.OpenCom(), std::runtime_error); // no adapter yet
        com.SetLinkHandle(link);
        com.SetLinkHandle(nullptr); // ignored
        com.OpenCom();
        ASSERT_TRUE(waitFor([&] { return !recorder.connects.empty(); }, 60));
        EXPECT_EQ(recorder.connects[0], DEVICE_CPU);
        EXPECT_EQ(com.GetDVXSeriealNo(), "100/00077");
        EXPECT_EQ(adapter->buzzer_mode(), DVX_LINK_BUZZER_CONNECT);
        EXPECT_NE(peer.sim.control("get /time"), "ok " + hex(QByteArray::fromHex("cf0000018bcfe56800")));

        // A file of 200 KiB through the infrared channel, in the background and back.
        QByteArray content(200 * 1024, '\0');
        for (int i = 0; i < content.size(); ++i) {
            content[i] = char(i * 7 + i / 1000);
        }
        com.save_Stream_To_DVX(content, "/sdcard/EXT/IR.BIN");
        ASSERT_TRUE(waitFor([&] { return !recorder.posts.empty(); }, 120));
        EXPECT_TRUE(recorder.posts[0]);
        com.GetStreamFromFile("/sdcard/EXT/IR.BIN");
        ASSERT_TRUE(waitFor([&] { return !recorder.reads.empty(); }, 120));
        EXPECT_TRUE(recorder.reads[0].first);
        EXPECT_TRUE(recorder.reads[0].second == content);
        EXPECT_FALSE(recorder.progress.empty());
        auto entries = com.GetMeasDir();
        ASSERT_EQ(entries.size(), 1u);

        // Closing with a disconnect receiver: the receiver, then the finish buzzer.
        com.CloseCom();
        EXPECT_EQ(recorder.disconnects, 1);
        EXPECT_EQ(adapter->buzzer_mode(), DVX_LINK_BUZZER_FINISH);
        EXPECT_EQ(recorder.offThread, 0);
    }
    dvx_link_close(link);
    EXPECT_FALSE(adapter->claimed());
}

TEST(DvxComLink, SilentModeSoundsNoBuzzer) {
    app();
    linkemu::Bus bus;
    auto adapter = bus.add();
    dvx_link_handle_t* link = dvx_link_open(adapter->proc_id());
    ASSERT_NE(link, nullptr);
    bus.use_real_time(true);
    {
        DevicePeer peer(adapter, DEVICE_CPU);
        TVKX_DVX_COM com;
        Recorder recorder(com);
        com.SilentMode = true;
        com.SetLinkHandle(link);
        com.SetConnectionType(LINK_TYPE_IR);
        adapter->clear_events();
        const auto buzzerBefore = adapter->buzzer_mode();
        com.OpenCom();
        ASSERT_TRUE(waitFor([&] { return !recorder.connects.empty(); }, 60));
        com.CloseCom();
        EXPECT_EQ(adapter->buzzer_mode(), buzzerBefore);
    }
    dvx_link_close(link);
}
