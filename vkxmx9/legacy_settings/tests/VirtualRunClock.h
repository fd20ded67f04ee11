#pragma once
// A clock for the Vortan calibration run on which time passes only when the run waits: the 60 s warm-up, the
// 30 s test and the purge pass at once. Each wait lets the windows' events through and then runs onWait (the
// technician looking at the window).
#include "VortanCalibrationRun.h"

#include <QCoreApplication>

#include <algorithm>
#include <functional>

class VirtualRunClock : public vortan::RunClock {
public:
    qint64 nowMs() override { return m_now; }
    void waitUntil(qint64 ms) override {
        m_now = std::max(m_now, ms);
        QCoreApplication::processEvents();
        if (onWait)
            onWait();
    }
    std::function<void()> onWait;

private:
    qint64 m_now = 0;
};
