#pragma once

// What the connection tests share: an event loop, a recorder of the connection's signals (with the thread
// each arrived on) and the device simulator on a pseudo-terminal with a connection opened over it.

#include "DvxSimulator.h"
#include "TVKX_DVX_Com.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace dvxcomtest {

inline QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "dvx_com_test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = QCoreApplication::instance() != nullptr
                                            ? QCoreApplication::instance()
                                            : new QCoreApplication(argc, argv);
    return *instance;
}

// Runs the event loop until `done` holds or `seconds` pass; the result is `done()`.
inline bool waitFor(const std::function<bool()>& done, int seconds = 30) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return done();
}

struct Progress {
    qint64 sending, receiving;
};

// Every signal of one connection, in order; `offThread` counts signals that arrived off the test's thread.
struct Recorder {
    explicit Recorder(TVKX_DVX_COM& com) {
        QObject::connect(&com, &TVKX_DVX_COM::OnConnect, [this](TVKX_DVX_COM*, quint64 cpu) {
            check();
            connects.push_back(cpu);
        });
        QObject::connect(&com, &TVKX_DVX_COM::OnDisconnect, [this](TVKX_DVX_COM*) {
            check();
            ++disconnects;
        });
        QObject::connect(&com, &TVKX_DVX_COM::OnError, [this](TVKX_DVX_COM*, int code) {
            check();
            errors.push_back(code);
        });
        QObject::connect(&com, &TVKX_DVX_COM::OnDataReaded,
                         [this](TVKX_DVX_COM*, bool ok, const QByteArray& s) {
                             check();
                             reads.push_back({ok, s});
                         });
        QObject::connect(&com, &TVKX_DVX_COM::OnDataPosted, [this](TVKX_DVX_COM*, bool ok) {
            check();
            posts.push_back(ok);
        });
        QObject::connect(&com, &TVKX_DVX_COM::OnUpdateReady, [this](TVKX_DVX_COM*, bool ok) {
            check();
            updates.push_back(ok);
        });
        QObject::connect(&com, &TVKX_DVX_COM::OnByteCountSync, [this](TVKX_DVX_COM*, qint64 s, qint64 r) {
            check();
            progress.push_back({s, r});
        });
    }
    void check() {
        if (QThread::currentThread() != app().thread()) {
            ++offThread;
        }
    }

    std::vector<quint64> connects;
    int disconnects = 0;
    std::vector<int> errors;
    std::vector<std::pair<bool, QByteArray>> reads;
    std::vector<bool> posts;
    std::vector<bool> updates;
    std::vector<Progress> progress;
    int offThread = 0;
};

inline std::string hex(const QByteArray& bytes) {
    return bytes.toHex().toStdString();
}

// The device simulator on a pseudo-terminal and a connection to it over the serial road, connected.
struct SerialDevice : ::testing::Test {
    void SetUp() override {
        app();
        com = std::make_unique<TVKX_DVX_COM>();
        recorder = std::make_unique<Recorder>(*com);
        com->OpenComWithSerialPort(QByteArray::fromStdString(sim.port));
        ASSERT_TRUE(com->GetComState());
        ASSERT_TRUE(waitFor([&] { return !recorder->connects.empty(); })) << "device did not connect";
    }
    void TearDown() override {
        com.reset(); // closes before the simulator goes
    }

    dvxsim::Simulator sim{{"--cpu", "0x00C0FFEE12345678"}};
    std::unique_ptr<TVKX_DVX_COM> com;
    std::unique_ptr<Recorder> recorder;
};

} // namespace dvxcomtest
