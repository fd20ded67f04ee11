// A transfer driven through the Qt event loop on the offscreen platform, as a window drives it: connect,
// read a file of 256 KiB and write one back while a 10 ms timer measures how long the user-interface thread
// was kept from its events.
#include "DvxSimulator.h"
#include "TVKX_DVX_Com.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

class DvxComTransfer : public QObject {
    Q_OBJECT
private slots:
    void transferKeepsTheEventLoopRunning();
};

void DvxComTransfer::transferKeepsTheEventLoopRunning() {
    dvxsim::Simulator sim;
    QByteArray content(256 * 1024, '\0');
    for (int i = 0; i < content.size(); ++i) {
        content[i] = char(i * 13 + i / 4099);
    }
    QByteArray wrapped = content;
    TVKX_DVX_COM::TransStreamToMSG(wrapped);
    QCOMPARE(QString::fromStdString(sim.control("file /sdcard/EXT/BIG.BIN " + wrapped.toHex().toStdString())),
             QStringLiteral("ok"));

    TVKX_DVX_COM com;
    QSignalSpy connected(&com, &TVKX_DVX_COM::OnConnect);
    QSignalSpy readed(&com, &TVKX_DVX_COM::OnDataReaded);
    QSignalSpy posted(&com, &TVKX_DVX_COM::OnDataPosted);
    QSignalSpy progress(&com, &TVKX_DVX_COM::OnByteCountSync);
    com.OpenComWithSerialPort(QByteArray::fromStdString(sim.port));
    QTRY_VERIFY_WITH_TIMEOUT(connected.count() == 1, 30000);

    // The longest pause between two ticks, and the time lost in pauses over 100 ms.
    QElapsedTimer clock;
    qint64 lastTick = 0, longest = 0, blocked = 0;
    QTimer ticker;
    ticker.setInterval(10);
    connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - lastTick);
        if (now - lastTick > 100) {
            blocked += now - lastTick - 100;
        }
        lastTick = now;
    });
    clock.start();
    ticker.start();
    com.GetStreamFromFile("/sdcard/EXT/BIG.BIN");
    com.save_Stream_To_DVX(content.left(64 * 1024), "/sdcard/EXT/BACK.BIN");
    QTRY_VERIFY_WITH_TIMEOUT(readed.count() == 1 && posted.count() == 1, 120000);
    ticker.stop();
    const qint64 total = clock.elapsed();

    QVERIFY(readed.at(0).at(1).toBool());
    QVERIFY(readed.at(0).at(2).toByteArray() == content);
    QVERIFY(posted.at(0).at(1).toBool());
    QVERIFY(progress.count() >= 2);
    qInfo("transfer %lld ms, %lld progress reports, longest event-loop pause %lld ms, %lld ms lost in pauses "
          "over 100 ms",
          total, qlonglong(progress.count()), longest, blocked);
    // A loaded machine can pause any thread now and then; the user-interface thread must not wait for the
    // transfer, which would lose most of its time.
    QVERIFY2(blocked * 2 < total, "the user-interface thread waited for the transfer");
}

QTEST_MAIN(DvxComTransfer)
#include "qt_dvx_com_transfer.moc"
