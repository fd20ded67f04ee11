/*
 * Stores a measurement entry's date folder and time name, parsing each into a date or time of day
 * when it has the fixed length, and joins both into the device path of the file.
 */
#include "TVKX_DVX_MeasInfo.h"

void TVKX_DVX_MeasInfo::SetDirectory(const QString& directory) {
    m_directory = directory;
    // Only an 8-character name is parsed, as year, month and day from characters 0-3, 4-5 and 6-7;
    // the ok flags catch non-numeric parts, which toInt turns into 0.
    if (directory.size() == 8) {
        bool ok[3] = {};
        const QDate date(directory.mid(0, 4).toInt(&ok[0]), directory.mid(4, 2).toInt(&ok[1]),
                         directory.mid(6, 2).toInt(&ok[2]));
        if (!ok[0] || !ok[1] || !ok[2] || !date.isValid()) {
            throw EMeasInfoError("'" + directory.toStdString() + "' is not a valid date");
        }
        m_startDate = date;
    }
}

void TVKX_DVX_MeasInfo::SetFileName(const QString& fileName) {
    m_fileName = fileName;
    if (fileName.size() == 6) {
        bool ok[3] = {};
        const QTime time(fileName.mid(0, 2).toInt(&ok[0]), fileName.mid(2, 2).toInt(&ok[1]),
                         fileName.mid(4, 2).toInt(&ok[2]));
        // An hour of 25 or a minute of 61 makes the QTime invalid and throws; m_fileName is
        // already set by then.
        if (!ok[0] || !ok[1] || !ok[2] || !time.isValid()) {
            throw EMeasInfoError("'" + fileName.toStdString() + "' is not a valid time");
        }
        m_startTime = time;
    }
}

QByteArray TVKX_DVX_MeasInfo::Path() const {
    const QString base = QStringLiteral("/sdcard/Meas/%1/%2").arg(m_directory, m_fileName);
    // A name that already has a dot is used as given.
    if (!m_directory.isEmpty() && !m_fileName.isEmpty() && !m_fileName.contains(QLatin1Char('.'))) {
        return (base + QStringLiteral(".KJW")).toUtf8();
    }
    return base.toUtf8();
}
