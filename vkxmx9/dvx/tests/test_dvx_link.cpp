// Opening the link adapter chosen in SET.INI, and the configuration of a device connected through it: the
// real link and device libraries over emulated adapters, the device simulator behind the adapter's infrared
// channel.
#include "DvxSimulator.h"
#include "DvxTestSupport.h"
#include "IniFile.h"
#include "TVKX_DVX_Param_Wrapper.h"
#include "emulated_adapter.h"

#include <QElapsedTimer>
#include <QThread>

#include <msgpack.hpp>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using dvxtest::DvxFixture;

TEST(DvxLink, ConnectLinkOpensTheAdapterChosenInSetIni) {
    DvxFixture f;
    // The emulated bus starts without any adapter.
    linkemu::Bus bus;
    // No adapter at all.
    EXPECT_FALSE(f.dm->ConnectLink());
    EXPECT_EQ(f.ui.messages.last(), "Es konnte kein LINK gefunden werden!");

    // Two adapters; the second's processor id has its top bit set, so it only fits an unsigned
    // 64-bit value.
    bus.add({.proc_id = 0x1111000000000001ULL});
    bus.add({.proc_id = 0xF000000000000002ULL}); // above 2^63
    IniFile ini(f.dm->GetIniPath());
    // "123" matches no adapter and fails; no key and "0" both open the first adapter; the last
    // text is the second adapter's processor id in decimal, so the choice must be parsed as
    // unsigned 64-bit.
    const struct {
        const char* chosen; // [Link] current, null: no section
        bool opens;
        quint64 cpu;
    } cases[] = {{"123", false, 0},
                 {nullptr, true, 0x1111000000000001ULL},
                 {"0", true, 0x1111000000000001ULL},
                 {"17293822569102704642", true, 0xF000000000000002ULL}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen ? c.chosen : "none");
        // Closing first makes ConnectLink open the adapter anew for each case instead of keeping
        // the one left open.
        f.dm->VKX_Link->CloseLink();
        f.ui.messages.clear();
        if (c.chosen)
            ini.writeString(QStringLiteral("Link"), QStringLiteral("current"), QString::fromLatin1(c.chosen));
        else
            ini.deleteKey(QStringLiteral("Link"), QStringLiteral("current"));
        EXPECT_EQ(f.dm->ConnectLink(), c.opens);
        EXPECT_EQ(f.dm->VKX_Link->Connected(), c.opens);
        if (c.opens) {
            EXPECT_EQ(f.dm->VKX_Link->CpuNumber(), c.cpu);
            EXPECT_TRUE(f.ui.messages.isEmpty());
            // An open adapter stays; asking again changes nothing.
            EXPECT_TRUE(f.dm->ConnectLink());
            EXPECT_EQ(f.dm->VKX_Link->CpuNumber(), c.cpu);
        } else {
            // A failed choice gives exactly this one message.
            EXPECT_EQ(f.ui.messages,
                      QStringList({"Es konnte kein LINK verbunden werden. Bitte überprüfen sie die "
                                   "Einstellungen."}));
        }
    }
    // The connections belong to the link.
    EXPECT_EQ(f.dm->VKX_Link->IRCom(), f.dm->VKX_COM_IR);
    EXPECT_EQ(f.dm->VKX_Link->BTCom(), f.dm->VKX_COM_BT);
    // Without a connected device the configuration is neither read nor written.
    EXPECT_FALSE(f.dm->OpenConfig(QStringLiteral("users")));
    EXPECT_FALSE(f.dm->SaveConfig());
    f.dm->VKX_Link->CloseLink();
}

namespace {

// MessagePack bin holding the bytes: how the device keeps its "/sdcard/" files.
QByteArray wrapped(const QByteArray& content) {
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    // A MessagePack bin header with the length, then the bytes as body.
    packer.pack_bin(std::uint32_t(content.size()));
    packer.pack_bin_body(content.constData(), std::uint32_t(content.size()));
    return QByteArray(buffer.data(), qsizetype(buffer.size()));
}

QByteArray unwrapped(const std::string& hexAnswer) {
    // The simulator's answer is taken from its fourth character on, hex-decoded and unpacked as
    // one bin object whose bytes are returned.
    const QByteArray stored = QByteArray::fromHex(QByteArray::fromStdString(hexAnswer.substr(3)));
    const msgpack::object_handle h = msgpack::unpack(stored.constData(), std::size_t(stored.size()));
    return QByteArray(h.get().via.bin.ptr, qsizetype(h.get().via.bin.size));
}

const QByteArray ParamFile = MX9_PARAM_FILES "/params.msgpack";

// The option file of device 100 version 1 with the software option "Basic" enabled.
QByteArray basicOptions() {
    // The wrapper reads the option names of device 100, version 1, so the key of "Basic" can be
    // found.
    TVKX_DVX_Param_Wrapper names;
    EXPECT_TRUE(names.Open(ParamFile, 100, 1));
    dvx_param_handle_t* param = dvx_param_open(ParamFile.constData(), 100, 1);
    for (const auto& option : names.SoftOptionList()) {
        if (option->Name == QLatin1String("Basic")) {
            EXPECT_TRUE(dvx_param_enabled(param, DVX_PARAM_OPTION_TYPE_SOFTWARE, option->Key, true));
        }
    }
    // The enabled options are serialised into a buffer that is copied before the buffer and the
    // parameter handle are freed.
    dvx_data_t* data = dvx_param_save(param);
    const QByteArray file(reinterpret_cast<const char*>(data->data), qsizetype(data->length));
    dvx_data_close(data);
    dvx_param_close(param);
    return file;
}

} // namespace

TEST(DvxLink, ConfigurationOfTheDeviceOnTheInfraredChannelIsReadAndWrittenBack) {
    DvxFixture f;
    linkemu::Bus bus;
    auto adapter = bus.add({.proc_id = 0x2222000000000003ULL});
    bus.use_real_time(true);
    // The simulated device is started with its own CPU number.
    dvxsim::Simulator sim{{"--cpu", "0x00C0FFEE12345678"}};
    ASSERT_EQ(sim.control("set version 1"), "ok");
    ASSERT_EQ(sim.control("file /sdcard/OPTIONS.CFG " + wrapped(basicOptions()).toHex().toStdString()), "ok");
    // The device configuration file starts as a single byte 0x80 inside a bin.
    ASSERT_EQ(sim.control("file /sdcard/DEVICE.CFG " + wrapped(QByteArray("\x80", 1)).toHex().toStdString()),
              "ok");
    // The simulator's port is opened in raw mode so bytes pass between adapter and simulator
    // unchanged.
    const int fd = ::open(sim.port.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
    adapter->set_flush_ms(8);
    // The adapter's infrared channel is carried over the simulator's port.
    adapter->carry(linkemu::Ir, fd);

    ASSERT_TRUE(f.dm->ConnectLink());
    // The link opened by ConnectLink is needed before ConnectIR; ParamFile is set so the
    // configuration can be interpreted.
    f.dm->ParamFile = QFile::decodeName(ParamFile);
    f.dm->VKX_Link->ConnectIR();
    QElapsedTimer timer;
    timer.start();
    // Waits up to 60 s for the device connection, processing events, since the connection is made
    // through the event loop.
    while (!f.dm->VKX_COM_IR->ConnectedWithDevice() && timer.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    ASSERT_TRUE(f.dm->VKX_COM_IR->ConnectedWithDevice());
    EXPECT_EQ(f.dm->VKX_Link->GetActiveCom(), f.dm->VKX_COM_IR);

    ASSERT_TRUE(f.dm->OpenConfig(QString()));
    const auto offset = f.dm->VKX_DVX_Config->GetConfigByName(QStringLiteral("offset"));
    ASSERT_NE(offset, nullptr);
    // The value -7 is written under the key of the "offset" entry, then saved to the device.
    ASSERT_TRUE(f.dm->VKX_DVX_Config->SetConfigKeyInt(offset->Key, -7));
    ASSERT_TRUE(f.dm->SaveConfig());
    const QByteArray written = unwrapped(sim.control("get /sdcard/DEVICE.CFG"));
    const msgpack::object_handle h = msgpack::unpack(written.constData(), std::size_t(written.size()));
    bool found = false;
    // Searches the saved configuration map for the offset key; finding it with -7 shows the value
    // reached the device.
    for (std::uint32_t i = 0; h.get().type == msgpack::type::MAP && i < h.get().via.map.size; ++i) {
        if (h.get().via.map.ptr[i].key.as<std::uint32_t>() == offset->Key) {
            EXPECT_EQ(h.get().via.map.ptr[i].val.as<std::int32_t>(), -7);
            found = true;
        }
    }
    EXPECT_TRUE(found);

    f.dm->VKX_Link->CloseLink();
    // The channel is detached before the port is closed.
    adapter->carry(linkemu::Ir, -1);
    ::close(fd);
}
