#pragma once

// A simulated DVX device holding measurement files, as the peer of an emulated link adapter: on the adapter's
// infrared channel, or in reach of its Bluetooth module under an address.

#include "DvxSimulator.h"
#include "emulated_adapter.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QTimeZone>

#include <msgpack.hpp>

#include <fcntl.h>
#include <map>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace dvxtest {

class ReadoutDevice {
public:
    // Extra arguments go to the simulator (pacing, say).
    ReadoutDevice(int serial, const std::vector<std::string>& extra = {}) : sim(arguments(serial, extra)) {
        sim.control("set serial " + std::to_string(serial));
        fd = ::open(sim.port.c_str(), O_RDWR | O_NOCTTY);
        termios raw{};
        ::tcgetattr(fd, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(fd, TCSANOW, &raw);
    }
    ~ReadoutDevice() { ::close(fd); }
    ReadoutDevice(const ReadoutDevice&) = delete;
    ReadoutDevice& operator=(const ReadoutDevice&) = delete;

    // The device's measurement files: file i was made at start seconds since 1970 (UTC), which names its
    // folder and file; the directory lists them in this order.
    void store(const QList<std::pair<qint64, QByteArray>>& files) {
        std::map<std::string, std::vector<std::pair<std::string, std::int64_t>>> directory;
        for (const auto& [start, bytes] : files) {
            const QDateTime t = QDateTime::fromSecsSinceEpoch(start, QTimeZone::utc());
            const std::string folder = t.toString(QStringLiteral("yyyyMMdd")).toStdString();
            const std::string name = t.toString(QStringLiteral("HHmmss")).toStdString();
            directory[folder].emplace_back(name, bytes.size());
            sim.control("file /sdcard/Meas/" + folder + "/" + name + ".KJW " +
                        wrapped(bytes).toHex().toStdString());
        }
        msgpack::sbuffer buffer;
        msgpack::pack(buffer, directory);
        sim.control("file /measdir " +
                    QByteArray(buffer.data(), qsizetype(buffer.size())).toHex().toStdString());
    }

    // The generator's files numbered from first start 60 s apart from 1700000000.
    static QList<std::pair<qint64, QByteArray>> numbered(const QList<QByteArray>& files, int first) {
        QList<std::pair<qint64, QByteArray>> out;
        for (int i = 0; i < files.size(); ++i)
            out.append({1700000000 + 60 * (first + i), files[i]});
        return out;
    }

    // MessagePack bin holding the bytes: how the device keeps its "/sdcard/" files.
    static QByteArray wrapped(const QByteArray& content) {
        msgpack::sbuffer buffer;
        msgpack::packer<msgpack::sbuffer> packer(buffer);
        packer.pack_bin(std::uint32_t(content.size()));
        packer.pack_bin_body(content.constData(), std::uint32_t(content.size()));
        return QByteArray(buffer.data(), qsizetype(buffer.size()));
    }

    dvxsim::Simulator sim;
    int fd = -1;

private:
    static std::vector<std::string> arguments(int serial, const std::vector<std::string>& extra) {
        std::vector<std::string> args{"--cpu", std::to_string(0x00C0FFEE00000000ULL + serial)};
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    }
};

} // namespace dvxtest
