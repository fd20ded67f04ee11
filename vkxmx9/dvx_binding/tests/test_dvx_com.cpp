// The device connection against the real device library and the device simulator on a pseudo-terminal:
// connect with identity and clock, device files, transfers with progress, firmware upload, formatting, device
// values, the measurement directory and a device that vanishes mid-transfer.
#include "DvxComFixture.h"

#include <QTemporaryFile>
#include <QTimeZone>

#include <msgpack.hpp>

#include <cmath>
#include <thread>

using namespace dvxcomtest;

namespace {

QByteArray packed(const msgpack::sbuffer& b) {
    return QByteArray(b.data(), qsizetype(b.size()));
}
template <typename T> QByteArray pack(const T& v) {
    msgpack::sbuffer b;
    msgpack::pack(b, v);
    return packed(b);
}
QByteArray bin(const QByteArray& bytes) {
    msgpack::sbuffer b;
    msgpack::packer<msgpack::sbuffer> p(b);
    p.pack_bin(std::uint32_t(bytes.size()));
    p.pack_bin_body(bytes.constData(), std::uint32_t(bytes.size()));
    return packed(b);
}
QByteArray pattern(int size, int seed = 0) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        bytes[i] = char((i * 31 + seed + i / 251) & 0xFF);
    }
    return bytes;
}
// The stored bytes of a simulator file, or "none".
std::string stored(dvxsim::Simulator& sim, const std::string& path) {
    return sim.control("get " + path).substr(3);
}
void setFile(dvxsim::Simulator& sim, const std::string& path, const QByteArray& bytes) {
    ASSERT_EQ(sim.control("file " + path + " " + hex(bytes)), "ok");
}

} // namespace

TEST(DvxComVersion, OnlyInterfaceVersion16IsAccepted) {
    for (int version : {15, 17, 0}) {
        EXPECT_THROW(TVKX_DVX_COM::CheckLibVersion(version), EInvalideLibHeader) << version;
    }
    EXPECT_NO_THROW(TVKX_DVX_COM::CheckLibVersion(16));
}

TEST_F(SerialDevice, ConnectReadsTheIdentityAndSetsTheDeviceClockBeforeOnConnect) {
    EXPECT_EQ(recorder->connects, std::vector<quint64>{0x00C0FFEE12345678ULL});
    EXPECT_EQ(recorder->offThread, 0);
    EXPECT_TRUE(com->ConnectedWithDevice());
    EXPECT_EQ(com->DeviceType(), 100u);
    EXPECT_EQ(com->Version(), 3u);
    EXPECT_EQ(com->Serial(), 77u);
    EXPECT_EQ(com->CPU_Number(), 0x00C0FFEE12345678ULL);
    EXPECT_EQ(com->GetDVXSeriealNo(), "100/00077");

    // The clock holds the local wall-clock time counted as UTC, in whole seconds.
    const QByteArray time = QByteArray::fromHex(QByteArray::fromStdString(stored(sim, "/time")));
    const msgpack::object_handle h = msgpack::unpack(time.constData(), std::size_t(time.size()));
    const std::int64_t ms = h.get().as<std::int64_t>();
    EXPECT_EQ(ms % 1000, 0);
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 expected = QDateTime(now.date(), now.time(), Qt::UTC).toSecsSinceEpoch();
    EXPECT_LE(std::llabs(ms / 1000 - expected), 120);
}

TEST_F(SerialDevice, FilesAreListedReadUnwrappedWrittenAndDeleted) {
    QStringList names;
    ASSERT_TRUE(com->ls("/sdcard/EXT/SINFO", names));
    EXPECT_EQ(names, (QStringList{"ADDINFO.TMP", "SEINFO.TMP"}));
    EXPECT_TRUE(com->CheckSDCard());

    struct Read {
        const char* path;
        QByteArray content; // expected; empty: the read fails
    };
    setFile(sim, "/sdcard/TEN.CFG", bin("0123456789"));
    setFile(sim, "/sdcard/NIL.CFG", QByteArray::fromHex("c0"));
    for (const Read& r : std::vector<Read>{
             {"/sdcard/DEVICE.CFG", "device configuration"},
             {"/sdcard/TEN.CFG", "0123456789"},
             {"/dev_mode", QByteArray::fromHex("06")}, // a virtual file comes as it is
             {"/sdcard/NIL.CFG", {}},                  // nil is no file content
             {"/sdcard/MISSING.CFG", {}},
         }) {
        QByteArray content;
        EXPECT_EQ(com->read_file_to_stream(r.path, content), !r.content.isEmpty()) << r.path;
        EXPECT_EQ(content, r.content) << r.path;
    }

    dvx_com_fs_t info{};
    ASSERT_TRUE(com->FileInfo("/sdcard/DEVICE.CFG", info));
    EXPECT_TRUE(info.isFile);
    EXPECT_EQ(info.fileSize, 22u);

    // 300 bytes go as bin 16; the caller's stream holds the wrapped form.
    QByteArray config = pattern(300);
    ASSERT_TRUE(com->SaveDeviceConf(config));
    EXPECT_EQ(config.size(), 303);
    EXPECT_EQ(config.left(3).toHex(), "c5012c");
    EXPECT_EQ(stored(sim, "/sdcard/DEVICE.CFG"), hex(config));
    QByteArray back;
    ASSERT_TRUE(com->GetDeviceConf(back));
    EXPECT_EQ(back, pattern(300));

    // An empty stream is an empty file, wrapped or not.
    EXPECT_FALSE(com->write_stream_to_DVX(QByteArray(), "/sdcard/EMPTY.RAW")); // the device refuses no bytes
    QByteArray empty;
    ASSERT_TRUE(com->SaveMDECFG(empty));
    EXPECT_EQ(stored(sim, "/sdcard/MDE.CFG"), "c400");
    ASSERT_TRUE(com->GetMDEConf(back));
    EXPECT_TRUE(back.isEmpty());

    ASSERT_TRUE(com->delete_file_from_DVX("/sdcard/DEVICE.CFG"));
    EXPECT_EQ(stored(sim, "/sdcard/DEVICE.CFG"), "none");
    EXPECT_FALSE(com->delete_file_from_DVX("/sdcard/DEVICE.CFG"));
    EXPECT_FALSE(com->GetDeviceConf(back));
}

TEST_F(SerialDevice, AMegabyteFileIsReadInTheBackgroundWithProgress) {
    const QByteArray content = pattern(1024 * 1024, 7);
    setFile(sim, "/sdcard/Meas/20260102/120000.KJW", bin(content));
    QElapsedTimer clock;
    clock.start();
    com->GetStreamFromFile("/sdcard/Meas/20260102/120000.KJW");
    EXPECT_TRUE(com->ByteCountActiv());
    ASSERT_TRUE(waitFor([&] { return !recorder->reads.empty(); }, 240));
    const qint64 elapsed = clock.elapsed();
    EXPECT_TRUE(recorder->reads[0].first);
    EXPECT_TRUE(recorder->reads[0].second == content) << "content differs";
    EXPECT_FALSE(com->ByteCountActiv());
    EXPECT_EQ(recorder->offThread, 0);

    // Progress came while the file arrived. (A repeated exchange under load counts anew, so the figures need
    // not grow from report to report.)
    // Reports come every 200 ms; at least one a second even on a loaded machine.
    ASSERT_GE(recorder->progress.size(), std::max<std::size_t>(2, std::size_t(elapsed / 1000)));
    qint64 most = 0;
    for (const Progress& p : recorder->progress) {
        most = std::max(most, p.receiving);
    }
    EXPECT_GT(most, content.size() / 2);
    EXPECT_LE(most, content.size() + 16);
}

TEST_F(SerialDevice, OverlappingTransfersEachEndWithTheirOwnReport) {
    const QByteArray big = pattern(256 * 1024, 3);
    setFile(sim, "/sdcard/EXT/BIG.BIN", bin(big));
    const QByteArray small = pattern(20 * 1024, 5);
    com->GetStreamFromFile("/sdcard/EXT/BIG.BIN");
    com->save_Stream_To_DVX(small, "/sdcard/EXT/SINFO/ADDINFO.TMP");
    // The caller keeps its stream; the transfer took a copy.
    ASSERT_TRUE(waitFor([&] { return !recorder->reads.empty() && !recorder->posts.empty(); }, 120));
    EXPECT_TRUE(recorder->reads[0].first);
    EXPECT_TRUE(recorder->reads[0].second == big);
    EXPECT_TRUE(recorder->posts[0]);
    EXPECT_EQ(stored(sim, "/sdcard/EXT/SINFO/ADDINFO.TMP"), hex(bin(small)));
    EXPECT_FALSE(com->ByteCountActiv());

    // A local file, wrapped on the way, and one sent as it stands.
    QTemporaryFile local;
    ASSERT_TRUE(local.open());
    local.write(bin("raw"));
    local.flush();
    com->save_file_to_DVX(local.fileName(), "/sdcard/EXT/A.BIN", true);
    com->save_file_to_DVX(local.fileName(), "/sdcard/EXT/B.BIN", false);
    com->save_file_to_DVX("/nonexistent/file", "/sdcard/EXT/C.BIN", false);
    ASSERT_TRUE(waitFor([&] { return recorder->posts.size() == 4; }, 60));
    EXPECT_EQ(std::count(recorder->posts.begin(), recorder->posts.end(), true), 3);
    EXPECT_EQ(stored(sim, "/sdcard/EXT/A.BIN"), hex(bin(bin("raw"))));
    EXPECT_EQ(stored(sim, "/sdcard/EXT/B.BIN"), hex(bin("raw")));
    EXPECT_EQ(stored(sim, "/sdcard/EXT/C.BIN"), "none");
}

TEST_F(SerialDevice, FirmwareIsUploadedWithItsMarker) {
    const QByteArray image = pattern(40000, 9);
    com->UpdateFirmware(image);
    ASSERT_TRUE(waitFor([&] { return !recorder->updates.empty(); }, 60));
    EXPECT_TRUE(recorder->updates[0]);
    EXPECT_EQ(stored(sim, "/sdcard/UPDATE.BIN"), hex(bin(image)));
    EXPECT_EQ(stored(sim, "/sdcard/UPDATE.IDX"), "c407a648454c4c4f21");

    QByteArray again = pattern(1000, 1);
    ASSERT_TRUE(com->FirmwareUpdate(again));
    EXPECT_EQ(again, bin(pattern(1000, 1)));
    EXPECT_EQ(stored(sim, "/sdcard/UPDATE.IDX"), "c400");

    // A refused image write leaves the marker alone, synchronously and in the background.
    setFile(sim, "/sdcard/UPDATE.IDX", bin("old"));
    ASSERT_EQ(sim.control("raw w c2"), "ok");
    QByteArray refused = pattern(10);
    EXPECT_FALSE(com->FirmwareUpdate(refused));
    com->UpdateFirmware(pattern(10));
    ASSERT_TRUE(waitFor([&] { return recorder->updates.size() == 2; }, 60));
    EXPECT_FALSE(recorder->updates[1]);
    EXPECT_EQ(stored(sim, "/sdcard/UPDATE.IDX"), hex(bin("old")));
}

TEST_F(SerialDevice, FormattingEndsWhenTheDeviceReportsItDoneOrAtTheTimeLimit) {
    // The device formats for a while: the test plays its "/mkfs" state.
    std::thread device([&] {
        for (int i = 0; i < 500 && stored(sim, "/mkfs").rfind("ce", 0) != 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        sim.control("file /mkfs c3");
        std::this_thread::sleep_for(std::chrono::milliseconds(2500));
        sim.control("file /mkfs c2");
    });
    EXPECT_TRUE(com->Mkfs());
    device.join();

    setFile(sim, "/mkfs", QByteArray::fromHex("c3"));
    ASSERT_EQ(sim.control("raw w c3"), "ok"); // the command is taken, formatting never ends
    com->MkfsTimeLimit = std::chrono::milliseconds(2500);
    EXPECT_FALSE(com->Mkfs());
}

TEST_F(SerialDevice, DeviceValues) {
    // Clock: whole seconds, written and read back.
    ASSERT_TRUE(com->SetDVXTime(QDateTime(QDate(2026, 3, 4), QTime(9, 30, 0, 750))));
    EXPECT_EQ(stored(sim, "/time"), hex(pack(std::int64_t(1772616600) * 1000)));
    struct Rounding {
        std::int64_t ms;
        QTime time;
    };
    for (const Rounding& r : std::vector<Rounding>{{1772616601500, QTime(9, 30, 2)},
                                                   {1772616600500, QTime(9, 30, 0)},
                                                   {1772616600501, QTime(9, 30, 1)}}) {
        setFile(sim, "/time", pack(r.ms));
        QDateTime t;
        ASSERT_TRUE(com->GetDVXTime(t));
        EXPECT_EQ(t, QDateTime(QDate(2026, 3, 4), r.time)) << r.ms;
    }

    int mode = -1;
    ASSERT_TRUE(com->SetDevMode(TVKX_DVX_COM::DEV_MODE_SERVICE));
    ASSERT_TRUE(com->GetDevMode(mode));
    EXPECT_EQ(mode, 4);
    ASSERT_TRUE(com->SetDVXSerialNo(4242));
    EXPECT_EQ(stored(sim, "/serial"), hex(pack(4242)));

    QByteArray mac;
    EXPECT_FALSE(com->GetMac(mac));
    EXPECT_EQ(mac, "ffffffffffff");
    setFile(sim, "/bt_mac", pack(std::string(" 001A7DDA7113 ")));
    EXPECT_TRUE(com->GetMac(mac));
    EXPECT_EQ(mac, "001A7DDA7113");

    QByteArray token;
    ASSERT_TRUE(com->SetDeviceToken("eyJ.abc.def"));
    ASSERT_TRUE(com->GetDeviceToken(token));
    EXPECT_EQ(token, "eyJ.abc.def");

    msgpack::sbuffer batteryMap;
    msgpack::packer<msgpack::sbuffer> bp(batteryMap);
    bp.pack_map(4);
    bp.pack(std::string("current")), bp.pack(-120);
    bp.pack(std::string("soc")), bp.pack(87);
    bp.pack(std::string("voltage")), bp.pack(3900);
    bp.pack(std::string("chg_state")), bp.pack(std::string("charging"));
    setFile(sim, "/battery", packed(batteryMap));
    const auto battery = com->GetBatteryInfo();
    ASSERT_NE(battery, nullptr);
    EXPECT_EQ(battery->Current, -120);
    EXPECT_EQ(battery->Soc, 87u);
    EXPECT_EQ(battery->Voltage, 3900u);
    EXPECT_EQ(battery->FullCap, 0u);
    EXPECT_EQ(battery->ChgState, "charging");
    // The same values as one packed value, read back by an independent unpacker.
    const std::optional<QByteArray> stream = com->GetBatteryInfoStream();
    ASSERT_TRUE(stream.has_value());
    const msgpack::object_handle unpacked = msgpack::unpack(stream->constData(), std::size_t(stream->size()));
    const auto values = unpacked.get().as<std::map<std::string, msgpack::object>>();
    EXPECT_EQ(values.size(), 4u);
    EXPECT_EQ(values.at("current").as<int>(), -120);
    EXPECT_EQ(values.at("chg_state").as<std::string>(), "charging");

    // Sensor values: a NaN channel is left out of the values but listed.
    setFile(sim, "/sense/ad", pack(std::map<int, double>{{10, 1.5}, {2, std::nan("")}, {1, 7.0}}));
    QMap<double, double> ad;
    QStringList channels;
    ASSERT_TRUE(com->GetDVXAd(ad, channels));
    EXPECT_EQ(ad, (QMap<double, double>{{1.0, 7.0}, {10.0, 1.5}}));
    EXPECT_EQ(channels, (QStringList{"1", "2", "10"}));
    QMap<double, double> meas;
    ASSERT_TRUE(com->GetDVXMeas(meas));
    EXPECT_EQ(meas, (QMap<double, double>{{1.0, 20.9}, {2.0, 0.0}}));

    // Switch states: read twice, each listed once with its newer value; set and read back.
    setFile(sim, "/sense/state", pack(std::map<std::string, int>{{"3", 0}, {"1", 1}}));
    QStringList states;
    ASSERT_TRUE(com->GetDVXState(states));
    ASSERT_TRUE(com->SetDVXState({"3=5"}));
    ASSERT_TRUE(com->GetDVXState(states));
    EXPECT_EQ(states, (QStringList{"1=1", "3=5"}));
    EXPECT_FALSE(com->SetDVXState({"9=1"}));
    EXPECT_FALSE(com->SetDVXState({"1=on"}));

    // Floats stay 64-bit floats, also whole ones.
    ASSERT_TRUE(com->SetDVXCalSet(2, 0.5, 1.0, {1.0}, {}));
    EXPECT_EQ(stored(sim, "/debug/cal_set"),
              "9502cb3fe0000000000000cb3ff000000000000091cb3ff000000000000090");
}

TEST_F(SerialDevice, MeasurementDirectoryAndItsEmptyFolders) {
    auto entries = com->GetMeasDir();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Path(), "/sdcard/Meas/20260102/101500.KJW");
    EXPECT_EQ(entries[0].StartDate(), QDate(2026, 1, 2));
    EXPECT_EQ(entries[0].StartTime(), QTime(10, 15, 0));
    EXPECT_EQ(entries[0].ByteCount, 2048);
    QByteArray file;
    ASSERT_TRUE(com->read_file_to_stream(entries[0].Path(), file));
    EXPECT_EQ(file.size(), 2048);

    // Empty folders go; an empty name or one leading out of the folder is refused.
    // (A property query between commands whose answers are equal: the library can take the second such
    // answer for a copy of the first.)
    dvx_com_fs_t info{};
    for (const QByteArray folder : {"/sdcard/MEAS/20260103", "/sdcard/EXT/SINFO/EMPTY"}) {
        ASSERT_TRUE(com->write_stream_to_DVX(bin("x"), folder + "/X"));
        ASSERT_TRUE(com->FileInfo(folder + "/X", info));
        ASSERT_TRUE(com->delete_file_from_DVX(folder + "/X"));
        ASSERT_TRUE(com->FileInfo(folder, info));
    }
    msgpack::sbuffer dir;
    msgpack::packer<msgpack::sbuffer> p(dir);
    p.pack_map(4);
    for (const char* name : {"20260103", "", "../EXT/SINFO/EMPTY", "2026010x"}) {
        p.pack(std::string(name));
        p.pack_array(0);
    }
    setFile(sim, "/measdir", packed(dir));
    EXPECT_TRUE(com->GetMeasDir().empty());
    com->DeleteEmptyDirectories();
    EXPECT_FALSE(com->FileInfo("/sdcard/MEAS/20260103", info));
    EXPECT_TRUE(com->FileInfo("/sdcard/MEAS", info));
    EXPECT_TRUE(com->FileInfo("/sdcard/EXT/SINFO/EMPTY", info));

    // Names that are no date or time of day are refused when read.
    setFile(
        sim, "/measdir",
        pack(std::map<std::string, std::vector<std::vector<std::string>>>{{"20261399", {{"101500", "1"}}}}));
    EXPECT_ANY_THROW(com->GetMeasDir());
}

TEST_F(SerialDevice, AVanishingDeviceFailsTheTransferAndDisconnects) {
    setFile(sim, "/sdcard/EXT/BIG.BIN", bin(pattern(1024 * 1024)));
    com->GetStreamFromFile("/sdcard/EXT/BIG.BIN");
    ASSERT_TRUE(
        waitFor([&] { return recorder->progress.size() >= 2 && recorder->progress.back().receiving > 0; }));
    ASSERT_EQ(sim.control("vanish"), "ok");
    ASSERT_TRUE(waitFor([&] { return !recorder->reads.empty() && recorder->disconnects > 0; }, 120));
    EXPECT_FALSE(recorder->reads[0].first);
    EXPECT_FALSE(com->ConnectedWithDevice());
    EXPECT_FALSE(com->ByteCountActiv());
    QByteArray content;
    EXPECT_FALSE(com->read_file_to_stream("/sdcard/DEVICE.CFG", content));
    // A command while the device is away is reported as such.
    EXPECT_TRUE(waitFor(
        [&] {
            return std::find(recorder->errors.begin(), recorder->errors.end(), 3) != recorder->errors.end();
        },
        5));

    // Closing reports once; a second close does nothing.
    const int before = recorder->disconnects;
    com->CloseCom();
    com->CloseCom();
    EXPECT_EQ(recorder->disconnects, before + 1);
    EXPECT_FALSE(com->GetComState());
    EXPECT_FALSE(com->read_file_to_stream("/sdcard/DEVICE.CFG", content));
    EXPECT_EQ(recorder->offThread, 0);
}

TEST(DvxComSerial, APortThatCannotBeOpenedLeavesTheConnectionClosed) {
    app();
    TVKX_DVX_COM com;
    com.OpenComWithSerialPort("/nonexistent/tty");
    EXPECT_FALSE(com.GetComState());
    QByteArray content;
    EXPECT_FALSE(com.read_file_to_stream("/sdcard/DEVICE.CFG", content));
    EXPECT_EQ(com.GetDVXSeriealNo(), "000/00000");
}

TEST_F(SerialDevice, ResetReconnectsQuietlyAndGivesUpOnASilentDevice) {
    EXPECT_THROW(com->Reset(TVKX_DVX_COM::DEV_MODE_DATAMODE), std::runtime_error);
    EXPECT_EQ(stored(sim, "/dev_mode"), "06"); // refused before touching the device

    ASSERT_TRUE(com->Reset(TVKX_DVX_COM::DEV_MODE_RESET));
    EXPECT_EQ(stored(sim, "/dev_mode"), "02");
    EXPECT_TRUE(com->ConnectedWithDevice());
    QCoreApplication::processEvents();
    EXPECT_EQ(recorder->connects.size(), 1u);
    EXPECT_EQ(recorder->disconnects, 0);

    // A device that stays away: false after the wait, and the signals come again afterwards.
    ASSERT_EQ(sim.control("vanish"), "ok");
    com->ResetWait = std::chrono::milliseconds(3000);
    EXPECT_FALSE(com->Reset(TVKX_DVX_COM::DEV_MODE_SERVICE_RESET));
    ASSERT_EQ(sim.control("appear"), "ok");
    EXPECT_TRUE(waitFor([&] { return recorder->connects.size() == 2; }, 60));
}
