// A DVX read-out as the analysis frame runs it: 20 measurement files of 100 KB in one device simulator that
// paces its bytes at 115200 baud (10 bit times a byte: at most 11520 bytes a second), reached over the
// emulated link adapter's infrared channel. Reported as the files' bytes per second against the line rate,
// beside the bare transfer of the same files over the same connection, whose difference is the share spent
// outside the transfer (decoding the headers, the database's names and duplicate test, the rows); then the
// storing of the read measurements.
#include "DvxReadoutDevice.h"
#include "TFrmDVX_Datenmodul.h"
#include "TVKX_DVX_Link.h"
#include "TVKX_MeasRead_Thread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr double LineBytesPerSecond = 115200.0 / 10.0;

bool waitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 20;
    const int size = 100 * 1024;
    QTemporaryDir root;
    qputenv("MX9_DATA_ROOT", root.path().toLocal8Bit());

    // The files: the generator's measurements padded to 100 KB by a remark text.
    QProcess generator;
    generator.start(QStringLiteral(MX9_PYTHON3),
                    {QStringLiteral(MX9_READOUT_GENERATOR), root.path() + QStringLiteral("/files"),
                     QStringLiteral("77"), QStringLiteral("0"), QString::number(count),
                     QString::number(size)});
    if (!generator.waitForFinished(60000) || generator.exitCode() != 0) {
        std::fprintf(stderr, "generator failed\n");
        return 1;
    }
    QList<QByteArray> files;
    qint64 bytes = 0;
    for (int n = 0; n < count; ++n) {
        QFile f(root.path() + QStringLiteral("/files/readout_%1.kjw").arg(n));
        if (!f.open(QIODevice::ReadOnly))
            return 1;
        files << f.readAll();
        bytes += files.last().size();
    }

    TFrmDVX_Datenmodul dm;
    dm.SetDatabaseFile(root.path() + QStringLiteral("/MX9.DVX"));
    dm.OpenDBConnection();
    dm.SetCurrentDeviceType(100);
    linkemu::Bus bus;
    auto adapter = bus.add({.proc_id = 0x2222000000000003ULL});
    adapter->set_flush_ms(8);
    bus.use_real_time(true);
    dvxtest::ReadoutDevice device(77, {"--baud", "115200"});
    device.store(dvxtest::ReadoutDevice::numbered(files, 0));
    adapter->carry(linkemu::Ir, device.fd);
    dvx_log_level("WARNING");
    if (!dm.ConnectLink()) {
        std::fprintf(stderr, "no link adapter\n");
        return 1;
    }

    // The read-out, from the start of the thread to its end (connect, data mode and directory included).
    TVKX_MeasRead_ThreadIR thread(dm);
    thread.ExpectedDeviceType = 100;
    DvxReadoutArea area;
    QObject::connect(&thread, &TVKX_MeasRead_Thread::MeasRead, &app,
                     [&](const DvxReadoutArea::MeasRows& rows) { area.append(rows); });
    QElapsedTimer timer;
    timer.start();
    thread.start();
    if (!waitUntil([&] { return thread.isFinished(); }, 3600 * 1000)) {
        std::fprintf(stderr, "read-out did not end\n");
        return 1;
    }
    QCoreApplication::processEvents();
    const double readout = timer.nsecsElapsed() / 1e9;
    if (thread.ReadedMeas() != count || area.Meas.recordCount() != count) {
        std::fprintf(stderr, "read-out read %d of %d files (%s)\n", thread.ReadedMeas(), count,
                     qPrintable(thread.MeasErrors().join(QStringLiteral("; ")) + thread.ConnectFailure()));
        return 1;
    }

    // The bare transfer of the same files over the same connection, once it is up.
    TVKX_DVX_Link* link = dm.VKX_Link;
    link->ConnectIR();
    if (!waitUntil([&] { return dm.VKX_COM_IR->ConnectedWithDevice(); }, 30000)) {
        std::fprintf(stderr, "no connect\n");
        return 1;
    }
    const std::vector<TVKX_DVX_MeasInfo> directory = dm.VKX_COM_IR->GetMeasDir();
    timer.restart();
    for (const TVKX_DVX_MeasInfo& entry : directory) {
        QByteArray file;
        if (!dm.VKX_COM_IR->read_file_to_stream(entry.Path(), file)) {
            std::fprintf(stderr, "transfer failed\n");
            return 1;
        }
    }
    const double transfer = timer.nsecsElapsed() / 1e9;
    link->CloseLink();
    adapter->carry(linkemu::Ir, -1);

    // Storing them.
    for (int row = 0; row < area.Meas.recordCount(); ++row) {
        area.Meas.moveTo(row);
        area.Meas.edit();
        area.Meas.setValue(u"Save", true);
        area.Meas.post();
    }
    timer.restart();
    dm.SaveMeasAtDB(area.Meas, area.MeasData, area.Resultfields);
    const double storing = timer.nsecsElapsed() / 1e9;

    const double rate = bytes / readout;
    std::printf(
        "read-out of %d files of %d bytes at 115200 baud: %.1f s, %.0f B/s, ratio to the line rate %.3f "
        "(target 0.8)\n",
        count, size, readout, rate, rate / LineBytesPerSecond);
    std::printf("bare transfer of the same files: %.1f s, %.0f B/s, ratio to the line rate %.3f\n", transfer,
                bytes / transfer, bytes / transfer / LineBytesPerSecond);
    std::printf(
        "share of the read-out outside the transfer (connect, directory, decoding, names, rows): %.1f %%\n",
        100.0 * (readout - transfer) / readout);
    std::printf("storing the %d read measurements: %.3f s (%.1f %% of the read-out)\n", count, storing,
                100.0 * storing / readout);
    return 0;
}
