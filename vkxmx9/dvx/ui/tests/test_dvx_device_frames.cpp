// The device frames of the DVX page (information, settings, measurement texts) against the device simulator
// behind an emulated adapter's infrared channel, with the real link and device libraries and a
// parametrisation file of the user settings.
#include "DvxSimulator.h"
#include "DvxTestSupport.h"
#include "TFrm_DVXInfo.h"
#include "TVKX_DVX_Param_Wrapper.h"
#include "emulated_adapter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>

#include <msgpack.hpp>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using dvxtest::DvxFixture;

namespace {

const QByteArray SettingsParams = MX9_PARAM_FILES "/params_settings.msgpack";

void waitFor(const std::function<bool()>& done, int ms = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// The page's entry into a frame, without page.
void init(TVKX_DVXBaseFrame& frame) {
    frame.InitFrame(nullptr, nullptr);
}

// MessagePack bin holding the bytes: how the device keeps its "/sdcard/" files.
QByteArray wrapped(const QByteArray& content) {
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    packer.pack_bin(std::uint32_t(content.size()));
    packer.pack_bin_body(content.constData(), std::uint32_t(content.size()));
    return QByteArray(buffer.data(), qsizetype(buffer.size()));
}

// The option file of the device type with every software option enabled.
QByteArray allOptions(int deviceType) {
    TVKX_DVX_Param_Wrapper names;
    EXPECT_TRUE(names.Open(SettingsParams, deviceType, 1));
    dvx_param_handle_t* param = dvx_param_open(SettingsParams.constData(), deviceType, 1);
    for (const auto& option : names.SoftOptionList())
        EXPECT_TRUE(dvx_param_enabled(param, DVX_PARAM_OPTION_TYPE_SOFTWARE, option->Key, true));
    dvx_data_t* data = dvx_param_save(param);
    const QByteArray file(reinterpret_cast<const char*>(data->data), qsizetype(data->length));
    dvx_data_close(data);
    dvx_param_close(param);
    return file;
}

// A device of the given type connected on the infrared channel, its files in the simulator.
struct DeviceFixture {
    DvxFixture f;
    linkemu::Bus bus;
    std::shared_ptr<linkemu::Adapter> adapter;
    dvxsim::Simulator sim;
    int fd = -1;

    explicit DeviceFixture(int deviceType, const QMap<QByteArray, QByteArray>& files = {})
        : sim({"--cpu", "0x00C0FFEE12345678"}) {
        adapter = bus.add({.proc_id = 0x2222000000000003ULL});
        bus.use_real_time(true);
        EXPECT_EQ(sim.control("set device_type " + std::to_string(deviceType)), "ok");
        EXPECT_EQ(sim.control("set version 1"), "ok");
        setFile("/sdcard/OPTIONS.CFG", allOptions(deviceType));
        setFile("/sdcard/DEVICE.CFG", QByteArray("\x80", 1));
        for (auto it = files.begin(); it != files.end(); ++it)
            setFile(it.key(), it.value());
        fd = ::open(sim.port.c_str(), O_RDWR | O_NOCTTY);
        termios raw{};
        ::tcgetattr(fd, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(fd, TCSANOW, &raw);
        adapter->set_flush_ms(8);
        adapter->carry(linkemu::Ir, fd);
        f.dm->SetCurrentDeviceType(deviceType);
        f.dm->ParamFile = QFile::decodeName(SettingsParams);
        EXPECT_TRUE(f.dm->ConnectLink());
        f.dm->VKX_Link->ConnectIR();
        waitFor([&] { return f.dm->VKX_COM_IR->ConnectedWithDevice(); });
        EXPECT_TRUE(f.dm->VKX_COM_IR->ConnectedWithDevice());
    }
    ~DeviceFixture() {
        f.dm->VKX_Link->CloseLink();
        adapter->carry(linkemu::Ir, -1);
        ::close(fd);
    }
    // A device file, wrapped as the device keeps it below "/sdcard/".
    void setFile(const QByteArray& path, const QByteArray& content) {
        EXPECT_EQ(sim.control("file " + path.toStdString() + ' ' + wrapped(content).toHex().toStdString()),
                  "ok");
    }
    // The content of a device file; empty when there is none.
    QByteArray file(const QByteArray& path) {
        const std::string answer = sim.control("get " + path.toStdString());
        if (answer == "ok none")
            return {};
        const QByteArray stored = QByteArray::fromHex(QByteArray::fromStdString(answer.substr(3)));
        const msgpack::object_handle h = msgpack::unpack(stored.constData(), std::size_t(stored.size()));
        return QByteArray(h.get().via.bin.ptr, qsizetype(h.get().via.bin.size));
    }
};

} // namespace

TEST(DvxInfoFrame, HeaderFilesAndServiceDateOfTwoDeviceTypes) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray bom("\xEF\xBB\xBF");
    const struct {
        int type;
        QString name;
        bool picture;
        QString serviceDate; // the default of the type's service date, in UTC
    } devices[] = {{100, QStringLiteral("Lentaro quenda3"), true, QStringLiteral("14.11.23")},
                   {110, QStringLiteral("KLV3"), false, QStringLiteral("13.09.20")}};
    for (const auto& d : devices) {
        SCOPED_TRACE(d.type);
        DeviceFixture dev(d.type, {{TFrm_DVXInfo::AddInfoFile, bom + "Erste Zeile\r\nÄnderung\r\n"},
                                   {TFrm_DVXInfo::ServiceInfoFile, "Wartung 2024\nFilter neu"}});
        TFrm_DVXInfo frame(*dev.f.dm, QStringLiteral("Geräteinformationen"), nullptr);
        init(frame);
        // The header is there before any file is read.
        EXPECT_EQ(frame.lbDeviceName->text(), d.name);
        EXPECT_EQ(frame.lbSerial->text(), dev.f.dm->VKX_COM_IR->GetDVXSeriealNo());
        EXPECT_EQ(frame.lbDeviceTyp->text(), QString::number(d.type));
        EXPECT_EQ(frame.lbSoftVersion->text(), QStringLiteral("1"));
        EXPECT_EQ(!frame.Image1->pixmap().isNull(), d.picture);
        EXPECT_FALSE(frame.paDVXInfo->isHidden());
        waitFor([&] { return frame.LoadReady() && !frame.meServiceInfo->toPlainText().isEmpty(); });
        EXPECT_EQ(frame.lbServiceDate->text(), d.serviceDate);
        EXPECT_EQ(frame.meAdditionInfo->toPlainText(), QStringLiteral("Erste Zeile\nÄnderung"));
        EXPECT_EQ(frame.meServiceInfo->toPlainText(), QStringLiteral("Wartung 2024\nFilter neu"));
        EXPECT_TRUE(frame.buSave->isEnabled());
        EXPECT_TRUE(frame.buDelete->isEnabled());
    }
}

TEST(DvxInfoFrame, AdditionalInformationIsWrittenWholeAndAFailedWriteIsShown) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QByteArray bom("\xEF\xBB\xBF");
    DeviceFixture dev(100, {{TFrm_DVXInfo::AddInfoFile, bom + "Erste Zeile\r\n"}});
    TFrm_DVXInfo frame(*dev.f.dm, QStringLiteral("Geräteinformationen"), nullptr);
    init(frame);
    waitFor([&] { return frame.buSave->isEnabled(); });
    ASSERT_TRUE(frame.buSave->isEnabled());

    // Appending: a dated line in the German form, the whole list written with byte-order mark and CR LF.
    const QDate today = QDate::currentDate();
    frame.edAddText->setText(QStringLiteral("Sensor geprüft"));
    frame.buSave->click();
    EXPECT_FALSE(frame.buSave->isEnabled());
    EXPECT_FALSE(frame.buDelete->isEnabled());
    waitFor([&] { return frame.buSave->isEnabled(); });
    const QByteArray written = dev.file(TFrm_DVXInfo::AddInfoFile);
    ASSERT_TRUE(written.startsWith(bom));
    const QRegularExpression line(
        QStringLiteral("^Erste Zeile\r\n(\\d\\d\\.\\d\\d\\.\\d{4}) \\d\\d:\\d\\d:\\d\\d: "
                       "Sensor geprüft\r\n$"));
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(written.mid(bom.size())));
    ASSERT_TRUE(m.hasMatch()) << written.toStdString();
    EXPECT_TRUE(m.captured(1) == today.toString(QStringLiteral("dd.MM.yyyy")) ||
                m.captured(1) == QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
    EXPECT_EQ(frame.edAddText->text(), QStringLiteral("Sensor geprüft"));
    EXPECT_TRUE(dev.f.ui.messages.isEmpty());

    // Removing the last line writes the rest.
    frame.buDelete->click();
    waitFor([&] { return frame.buDelete->isEnabled(); });
    EXPECT_EQ(dev.file(TFrm_DVXInfo::AddInfoFile), bom + "Erste Zeile\r\n");

    // The device refuses the write: the message, the buttons usable again, the text box keeps the change.
    ASSERT_EQ(dev.sim.control("raw w c2"), "ok");
    frame.buDelete->click();
    waitFor([&] { return frame.buDelete->isEnabled(); });
    EXPECT_EQ(dev.f.ui.messages, QStringList{"Vorgang fehlgeschlagen!"});
    EXPECT_TRUE(frame.buSave->isEnabled());
    EXPECT_EQ(frame.meAdditionInfo->toPlainText(), QString());
}

TEST(DvxInfoFrame, LoadEndsWithoutADeviceAndAFrameClosedMidLoadIsSafe) {
    {
        DvxFixture f;
        linkemu::Bus bus;
        TFrm_DVXInfo frame(*f.dm, QStringLiteral("Geräteinformationen"), nullptr);
        init(frame);
        EXPECT_TRUE(frame.LoadReady());
        EXPECT_FALSE(frame.buSave->isEnabled());
    }
    DeviceFixture dev(100, {{TFrm_DVXInfo::AddInfoFile, QByteArray("Zeile\r\n")}});
    for (int i = 0; i < 3; ++i) {
        auto frame =
            std::make_unique<TFrm_DVXInfo>(*dev.f.dm, QStringLiteral("Geräteinformationen"), nullptr);
        init(*frame);
        frame.reset();
        QApplication::processEvents();
    }
    // The connection still serves the next frame.
    TFrm_DVXInfo frame(*dev.f.dm, QStringLiteral("Geräteinformationen"), nullptr);
    init(frame);
    waitFor([&] { return frame.buSave->isEnabled(); });
    EXPECT_EQ(frame.meAdditionInfo->toPlainText(), QStringLiteral("Zeile"));
}

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
