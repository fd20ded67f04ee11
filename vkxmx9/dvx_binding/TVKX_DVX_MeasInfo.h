#pragma once

// One entry of a DVX device's measurement directory: the date folder, the time name, the size the device
// lists, and the device path of the measurement file.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>
#include <stdexcept>

// A folder or time name of the right length that is no date or time of day.
class EMeasInfoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TVKX_DVX_MeasInfo {
public:
    // An 8-character name YYYYMMDD also sets StartDate (other lengths leave it); throws when it is no date.
    void SetDirectory(const QString& directory);
    // A 6-character name HHMMSS also sets StartTime (other lengths leave it); throws when it is no time.
    void SetFileName(const QString& fileName);
    const QString& Directory() const { return m_directory; }
    const QString& FileName() const { return m_fileName; }
    QDate StartDate() const { return m_startDate; }
    QTime StartTime() const { return m_startTime; }
    // "/sdcard/Meas/<folder>/<name>.KJW"; without the extension when a part is empty or the name has a dot.
    QByteArray Path() const;

    std::int64_t ByteCount = 0;
    bool Selected = false;
    bool Delete = false;

private:
    QString m_directory;
    QString m_fileName;
    QDate m_startDate;
    QTime m_startTime;
};
