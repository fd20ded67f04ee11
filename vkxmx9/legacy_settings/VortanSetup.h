#pragma once
// The device side of the Vortan set-up without widgets: reads the configuration memory into the two images
// and the table `VortanSetup`, reads the calibration dates, and writes the table back. The images count as
// valid only after a complete read, and only for the device read: a write is refused otherwise, so a read
// that failed part-way can never overwrite the device's configuration with empty or stale bytes.
#include "VortanImage.h"

#include <MemTable.h>

#include <QDate>
#include <QString>

#include <array>
#include <functional>
#include <string>

class TIrPort;

namespace vortan {

struct Outcome {
    bool ok = false;
    QString message; // shown to the user when not empty
};

class SetupSession {
public:
    explicit SetupSession(TIrPort& port);

    // Reads the device (type, version, fitting, images, menu items, dates). `progress` gets 0..100.
    Outcome read(const std::function<void(int)>& progress = {});
    // Writes the table into the images and the images into the device that was read, then resets it.
    // `resetDone` tells whether the device was reset (the window then waits before talking to it again).
    Outcome write(bool& resetDone, const std::function<void(int)>& progress = {});
    // Reads the calibration dates and recomputes the due dates of every row.
    Outcome refreshDueDates();

    TIrPort& port() { return m_port; }
    bool imagesValid() const { return m_valid; }

    MemTable VortanSetup{QStringLiteral("VortanSetup")};
    Images images;
    std::string AktSerNr;
    std::string versionText;
    TVortanSetting VortanSetting = TVortanSetting::glUnknown;
    std::uint8_t layoutByte = 0;
    std::array<Fitting, 10> SensorBestueckung{}; // index 1..9
    std::array<QDate, 10> KalibrierDaten{};
    std::array<QDate, 10> JustageDaten{};
    // The date taken as today (the system date unless a test sets it).
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    static QString textCommError();
    static QString textNotVortan();
    static QString textTooOld(const std::string& version);
    static QString textOtherDevice();

private:
    // Type and version check shared by read and write; empty when the device may be used.
    QString checkDevice();

    TIrPort& m_port;
    bool m_valid = false;
};

} // namespace vortan
