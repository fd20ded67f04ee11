// The read-out thread without a window: the real link and device libraries over an emulated adapter whose
// infrared channel carries the device simulator; its rows, progress and end arrive on the owner's thread.
#include "DvxReadoutDevice.h"
#include "DvxTestSupport.h"
#include "TVKX_MeasRead_Thread.h"

#include <QTemporaryDir>

using dvxtest::DvxFixture;
using dvxtest::ReadoutDevice;
using dvxtest::waitFor;

TEST(DvxReadoutThread, ProgressTextsAndAStopBetweenFiles) {
    // Per cent of k of n files, halves to the even neighbour.
    const struct {
        int k, n, percent;
    } cases[] = {{1, 3, 33}, {2, 3, 67}, {3, 3, 100}, {1, 8, 12}, {3, 8, 38}, {0, 0, 100}};
    for (const auto& c : cases)
        EXPECT_EQ(TVKX_MeasRead_Thread::percentOf(c.k, c.n), c.percent) << c.k << "/" << c.n;
    EXPECT_EQ(TVKX_MeasRead_Thread::wrongDeviceText(100),
              QStringLiteral("Das Gerät ist kein Lentaro quenda3, die Verbindung wird wieder getrennt!"));

    // A slow device with five files: the read-out is stopped after the first one; the thread ends, reports no
    // end and leaves the connection closed.
    DvxFixture f;
    linkemu::Bus bus;
    auto adapter = bus.add({.proc_id = 0x2222000000000003ULL});
    adapter->set_flush_ms(8);
    bus.use_real_time(true);
    QTemporaryDir dir;
    ReadoutDevice device(77, {"--answer-delay", "0.2"});
    device.store(ReadoutDevice::numbered(dvxtest::readoutFiles(dir.path(), 77, 0, 5), 0));
    adapter->carry(linkemu::Ir, device.fd);
    ASSERT_TRUE(f.dm->ConnectLink());
    QList<DvxReadoutArea::MeasRows> rows;
    QList<int> progress;
    int finished = 0;
    QObject owner; // the notifications run on this object's thread
    {
        TVKX_MeasRead_ThreadIR thread(*f.dm);
        thread.ExpectedDeviceType = 100;
        QObject::connect(&thread, &TVKX_MeasRead_Thread::MeasRead, &owner,
                         [&](const DvxReadoutArea::MeasRows& r) { rows << r; });
        QObject::connect(&thread, &TVKX_MeasRead_Thread::CountSync, &owner,
                         [&](int, int p) { progress << p; });
        QObject::connect(&thread, &TVKX_MeasRead_Thread::FinishedSync, &owner, [&] { ++finished; });
        thread.start();
        waitFor([&] { return !progress.isEmpty(); });
        ASSERT_FALSE(progress.isEmpty());
        thread.stop();
        ASSERT_TRUE(thread.wait(60000));
        QCoreApplication::processEvents();
        EXPECT_LT(progress.size(), 5);
        EXPECT_EQ(thread.ReadedMeas(), rows.size());
        EXPECT_EQ(thread.DeviceSerial(), QString());
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(f.dm->VKX_COM_IR->GetComState());
    // The device was registered by the read-out's own connection.
    EXPECT_EQ(f.sql(QStringLiteral("SELECT Name FROM Devices WHERE Serial = '100/00077'")),
              QStringLiteral("Quenda3"));
    f.dm->VKX_Link->CloseLink();
    adapter->carry(linkemu::Ir, -1);
}
