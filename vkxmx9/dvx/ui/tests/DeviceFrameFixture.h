// The device of the device-frame tests: the simulator behind an emulated adapter's infrared channel, with the
// real link and device libraries and a parametrisation file of the user settings.
#pragma once

#include "DvxSimulator.h"
#include "DvxTestSupport.h"
#include "LinkDevicePeer.h"
#include "TFrm_BasePageControl.h"
#include "TFrm_DVXConfig.h"
#include "TFrm_DVXInfo.h"
#include "TFrm_DVXMeasText.h"
#include "TFrm_EditDVXConfig.h"
#include "TVKX_ConnectButton.h"
#include "TVKX_DVX_ENUM_Trans.h"
#include "TVKX_DVX_Param_Wrapper.h"
#include "TVKX_OptionEntry_Panel.h"
#include "TlsTestServer.h"
#include "emulated_adapter.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QTreeWidget>
#include <msgpack.hpp>
#include <zlib.h>

using dvxtest::DvxFixture;

namespace devicetest {

inline const QByteArray SettingsParams = MX9_PARAM_FILES "/params_settings.msgpack";

inline void waitFor(const std::function<bool()>& done, int ms = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

// The page's entry into a frame, without page.
inline void init(TVKX_DVXBaseFrame& frame) {
    frame.InitFrame(nullptr, nullptr);
}

// MessagePack bin holding the bytes: how the device keeps its "/sdcard/" files.
inline QByteArray wrapped(const QByteArray& content) {
    msgpack::sbuffer buffer;
    msgpack::packer<msgpack::sbuffer> packer(buffer);
    packer.pack_bin(std::uint32_t(content.size()));
    packer.pack_bin_body(content.constData(), std::uint32_t(content.size()));
    return QByteArray(buffer.data(), qsizetype(buffer.size()));
}

// The option file of the device type with every software option enabled.
inline QByteArray allOptions(int deviceType) {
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
    std::shared_ptr<linkemu::Adapter> adapter = bus.add({.proc_id = 0x2222000000000003ULL});
    dvxcomtest::LinkDevicePeer peer{adapter, 0x00C0FFEE12345678ULL};
    dvxsim::Simulator& sim = peer.sim;

    // Connected on the infrared channel unless `connect` is false (the page connects it then).
    explicit DeviceFixture(int deviceType, const QMap<QByteArray, QByteArray>& files = {},
                           bool connect = true) {
        bus.use_real_time(true);
        EXPECT_EQ(sim.control("set device_type " + std::to_string(deviceType)), "ok");
        EXPECT_EQ(sim.control("set version 1"), "ok");
        setFile("/sdcard/OPTIONS.CFG", allOptions(deviceType));
        setFile("/sdcard/DEVICE.CFG", QByteArray("\x80", 1));
        for (auto it = files.begin(); it != files.end(); ++it)
            setFile(it.key(), it.value());
        f.dm->SetCurrentDeviceType(deviceType);
        f.dm->ParamFile = QFile::decodeName(SettingsParams);
        if (!connect)
            return;
        EXPECT_TRUE(f.dm->ConnectLink());
        // Frames made later must not see this connect: it is awaited until its event has been delivered.
        bool connected = false;
        QObject context;
        QObject::connect(f.dm->VKX_COM_IR, &TVKX_DVX_COM::OnConnect, &context, [&] { connected = true; });
        f.dm->VKX_Link->ConnectIR();
        waitFor([&] { return connected; });
        EXPECT_TRUE(f.dm->VKX_COM_IR->ConnectedWithDevice());
    }
    ~DeviceFixture() { f.dm->VKX_Link->CloseLink(); }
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
    // How often the device was asked to write the file.
    int writes(const char* path) {
        const std::string answer = sim.control(std::string("count w ") + path);
        return std::stoi(answer.substr(3));
    }
    // The value the device's configuration file holds for the entry: number, Boolean or text.
    QVariant deviceValue(const QString& entryName) {
        const std::uint32_t key = keyOf(entryName);
        const QByteArray cfg = file("/sdcard/DEVICE.CFG");
        const msgpack::object_handle h = msgpack::unpack(cfg.constData(), std::size_t(cfg.size()));
        const msgpack::object& map = h.get();
        for (std::uint32_t i = 0; map.type == msgpack::type::MAP && i < map.via.map.size; ++i) {
            if (map.via.map.ptr[i].key.as<std::uint32_t>() != key)
                continue;
            const msgpack::object& v = map.via.map.ptr[i].val;
            switch (v.type) {
            case msgpack::type::POSITIVE_INTEGER:
                return QVariant(qlonglong(v.via.u64));
            case msgpack::type::NEGATIVE_INTEGER:
                return QVariant(qlonglong(v.via.i64));
            case msgpack::type::FLOAT32:
            case msgpack::type::FLOAT64:
                return QVariant(v.via.f64);
            case msgpack::type::BOOLEAN:
                return QVariant(v.via.boolean);
            case msgpack::type::STR:
                return QVariant(QString::fromUtf8(v.via.str.ptr, int(v.via.str.size)));
            default:
                return QVariant(QStringLiteral("?"));
            }
        }
        return {};
    }
    // The key of an entry: the CRC-32 of its name (how the parametrisation file is written).
    static std::uint32_t keyOf(const QString& name) {
        const QByteArray bytes = name.toUtf8();
        return std::uint32_t(
            ::crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
    }
};

// A DVX page over the device fixture's adapter, its parametrisation file served by a local web service;
// connected through the connect button's "Verbinden IR" (the device tabs then show).
struct ConnectedPage {
    tlstest::TlsServer web{true};
    std::unique_ptr<TFrm_BasePageControl> page;

    explicit ConnectedPage(DeviceFixture& dev) {
        EXPECT_EQ(dev.sim.control("file /dev_mode 01"), "ok");
        EXPECT_TRUE(web.ok());
        web.answer(QStringLiteral("GET /dvx/1.0/paramfiles/"), 200,
                   dbtest::fileBytes(QFile::decodeName(SettingsParams)));
        page = std::make_unique<TFrm_BasePageControl>(
            *dev.f.dm, nullptr,
            TVKX_RestSettings{web.origin() + QStringLiteral("/dvx/1.0"), web.authority()});
        page->resize(900, 650);
        page->show();
        for (QAction* a : page->buConnect->PopupMenu()->actions())
            if (a->text() == QStringLiteral("Verbinden IR"))
                a->trigger();
        waitFor([&] { return page->pcMain->isTabVisible(page->pcMain->indexOf(page->tbsConfig)); });
        EXPECT_TRUE(page->pcMain->isTabVisible(page->pcMain->indexOf(page->tbsConfig)));
    }
};

inline void leave(QWidget* control) {
    QFocusEvent out(QEvent::FocusOut);
    QApplication::sendEvent(control, &out);
}

inline void click(QWidget* widget) {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), widget->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

} // namespace devicetest
