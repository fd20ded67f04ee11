/*
 * Reads stored measurements from devices in a worker thread and imports those not yet in the
 * database. run opens its own connection to the database file under a name unique to the object,
 * hands it to the subclass's Execute, and removes it afterwards. The Bluetooth subclass walks the
 * selected devices one by one; the infrared one reads the single device at the IR port and
 * registers it when its serial is unknown. For each device, readDevice lists its files, skips
 * those whose start is already stored unless ReadAll is set, and imports the rest through
 * ImportMeasFile, reporting progress and results by signals.
 */
#include "TVKX_MeasRead_Thread.h"

#include "DeviceTexts.h"
#include "DisplayText.h"

#include "DatabaseError.h"
#include "RecordCopy.h"
#include "TFrmDVX_Datenmodul.h"
#include "TVKX_DVX_Link.h"
#include "TVKX_DVX_MEAS_Import.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace {

// Seconds counted from the Julian day origin, so two starts are equal when date and time agree to
// the second. For example, day 2460000 at 08:30:15.750 gives 2460000*86400 + 30615; the
// milliseconds are dropped.
qint64 startKey(const QDate& date, const QTime& time) {
    return date.toJulianDay() * 86400 + time.msecsSinceStartOfDay() / 1000;
}

} // namespace

// Takes the link, database path, language and MeasDic from the module at construction, so the
// worker reaches the module only through the link.
TVKX_MeasRead_Thread::TVKX_MeasRead_Thread(TFrmDVX_Datenmodul& dm, QObject* parent)
    : QThread(parent), m_link(dm.VKX_Link), m_databasePath(dm.DatabaseName()),
      m_language(dm.programLanguage()),
      m_reader(std::make_unique<TVKX_DVX_MEAS_Import>(dm.programLanguage())) {
    m_reader->MeasDic = dm.MEAS_Import.MeasDic;
}

// stop comes before wait; without the interruption and wake-up, wait could block until
// waitForDevice runs out its time.
TVKX_MeasRead_Thread::~TVKX_MeasRead_Thread() {
    stop();
    wait();
}

QString TVKX_MeasRead_Thread::connectFailedText() {
    return QCoreApplication::translate("TVKX_MeasRead_Thread", "Verbindung fehlgeschlagen!");
}

QString TVKX_MeasRead_Thread::connectTimeoutText() {
    return QCoreApplication::translate("TVKX_MeasRead_Thread",
                                       "Verbindung fehlgeschlagen, Timeout abgelaufen!");
}

QString TVKX_MeasRead_Thread::wrongDeviceText(int expectedType) {
    return QCoreApplication::translate("TVKX_DVXBaseFrame",
                                       "Das Gerät ist kein %1, die Verbindung wird wieder getrennt!")
        .arg(TFrmDVX_Datenmodul::GetDeviceName(expectedType));
}

// Progress in whole percent. 1 of 8 is 12.5 and gives 12, while 3 of 8 is 37.5 and gives 38. An
// empty directory counts as done.
int TVKX_MeasRead_Thread::percentOf(int k, int n) {
    if (n <= 0)
        return 100;
    // The default rounding mode takes halves to the even neighbour.
    return int(std::nearbyint(double(k) * 100.0 / double(n)));
}

// The worker sets the serial while other threads read it, hence the lock on both sides.
QString TVKX_MeasRead_Thread::DeviceSerial() const {
    QMutexLocker lock(&m_lock);
    return m_deviceSerial;
}

void TVKX_MeasRead_Thread::setDeviceSerial(const QString& serial) {
    QMutexLocker lock(&m_lock);
    m_deviceSerial = serial;
}

// The wake is sent under the lock. waitForDevice holds the lock from its checks until wait
// releases it, so it cannot miss the wake between checking and sleeping.
void TVKX_MeasRead_Thread::stop() {
    requestInterruption();
    QMutexLocker lock(&m_lock);
    m_wake.wakeAll();
}

// Marks the stop as caused by the ended connection, so run still emits FinishedSync.
void TVKX_MeasRead_Thread::stopByDisconnect() {
    m_endedByDisconnect = true;
    stop();
}

// Counters and messages are reset at each start, so a new run begins from zero.
void TVKX_MeasRead_Thread::run() {
    m_readedMeas = 0;
    m_filesLeft = 0;
    m_errors.clear();
    m_connectFailure.clear();
    emit StartSync();
    // The object's address in the name keeps threads running side by side from sharing one
    // database connection.
    const QString connectionName = QStringLiteral("DVXRead_%1").arg(quintptr(this), 0, 16);
    {
        try {
            QSqlDatabase db = TFrmDVX_Datenmodul::openDatabaseFile(m_databasePath, connectionName);
            Execute(db);
        } catch (const std::exception& e) {
            // Only the opening of the database gets here: the read-outs catch their own failures.
            m_connectFailure = deviceText(e.what());
        }
    }
    // Runs after the block has destroyed db, so no handle to the connection is left when it is
    // removed.
    QSqlDatabase::removeDatabase(connectionName);
    // An interruption by the user suppresses FinishedSync; a normal end or an end by disconnect
    // emits it.
    if (!isInterruptionRequested() || m_endedByDisconnect)
        emit FinishedSync();
}

bool TVKX_MeasRead_Thread::waitForDevice(TVKX_DVX_COM* com) {
    // The device library's connect callback marks the connection as connected (after reading the device's
    // identity); a callback of an earlier opening of the connection is dropped by the connection itself.
    QDeadlineTimer deadline(ConnectWaitMs);
    QMutexLocker lock(&m_lock);
    while (!isInterruptionRequested()) {
        if (com != nullptr && com->ConnectedWithDevice() && com->GetComState())
            return true;
        if (deadline.hasExpired())
            return false;
        // Sleeps at most 10 ms per round, so the connection state is polled even without a wake,
        // and stop ends the wait at once. A null com only ends by timeout or interruption.
        m_wake.wait(&m_lock, QDeadlineTimer(std::min<qint64>(10, deadline.remainingTime())));
    }
    return false;
}

// An ExpectedDeviceType of 0 accepts any device.
bool TVKX_MeasRead_Thread::deviceTypeAccepted(TVKX_DVX_COM* com) const {
    return ExpectedDeviceType == 0 || com->DeviceType() == std::uint32_t(ExpectedDeviceType);
}

// Rows whose date or time cannot be read are left out, so their measurements count as not stored
// and are read again.
QSet<qint64> TVKX_MeasRead_Thread::storedStarts(QSqlDatabase& db, const QString& deviceId) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT Start_date, Start_time FROM Meas WHERE Device_ID = ?"));
    q.addBindValue(deviceId);
    if (!q.exec())
        throw DatabaseError(q.lastError().text());
    QSet<qint64> starts;
    while (q.next()) {
        const QDate date = storedDate(q.value(0));
        const QTime time = storedTime(q.value(1));
        if (date.isValid() && time.isValid())
            starts.insert(startKey(date, time));
    }
    return starts;
}

// Switches the device to data mode, lists its files and transfers each wanted one. A failed import
// is listed by ImportMeasFile but not counted as read. Progress counts every directory entry,
// wanted or not, so entry 3 of 4 reports 75. Wanted files not reached because of a stop are added
// to m_filesLeft.
void TVKX_MeasRead_Thread::readDevice(TVKX_DVX_COM* com, const TVKX_ReadDevice& device, int deviceRow,
                                      QSqlDatabase& db) {
    com->SetDevMode(TVKX_DVX_COM::DEV_MODE_DATAMODE);
    const std::vector<TVKX_DVX_MeasInfo> directory = com->GetMeasDir();
    // Stored measurements are recognised by their start to the second, whatever form the file keeps it in.
    const QSet<qint64> stored = storedStarts(db, device.ID);
    const int count = int(directory.size());
    const auto wanted = [&](const TVKX_DVX_MeasInfo& entry) {
        return ReadAll || !stored.contains(startKey(entry.StartDate(), entry.StartTime()));
    };
    // Counted before the loop, so after a break m_filesLeft receives exactly the wanted files not
    // handled.
    const int toRead = int(std::count_if(directory.begin(), directory.end(), wanted));
    int handled = 0;
    int k = 1;
    for (const TVKX_DVX_MeasInfo& entry : directory) {
        if (isInterruptionRequested())
            break;
        if (wanted(entry)) {
            QByteArray file;
            const bool transferred = com->read_file_to_stream(entry.Path(), file);
            // A transfer cut by the end of the read-out leaves the file unread, with the rest.
            if (!transferred && isInterruptionRequested())
                break;
            ++handled;
            // With ReadAll set, a stored file is imported again, and found tells the import that
            // it is already stored.
            const bool found = stored.contains(startKey(entry.StartDate(), entry.StartTime()));
            // A failed transfer without interruption counts as handled but adds neither to the
            // read measurements nor to the files left.
            if (transferred && ImportMeasFile(file, entry, device, found, db))
                ++m_readedMeas;
        }
        emit CountSync(deviceRow, percentOf(k, count));
        ++k;
    }
    m_filesLeft += toRead - handled;
}

// Returns false and appends a message instead of throwing, so one broken file does not end the
// read-out of the others.
bool TVKX_MeasRead_Thread::ImportMeasFile(const QByteArray& file, const TVKX_DVX_MeasInfo& entry,
                                          const TVKX_ReadDevice& device, bool storedAlready,
                                          QSqlDatabase& db) {
    try {
        DvxReadoutArea::MeasRows rows = m_layout.readMeasFile(
            *m_reader, file, {device.ID, device.Name, device.Device_Typ}, storedAlready, db);
        emit MeasRead(rows);
        return true;
    } catch (const std::exception& e) {
        // The file is named, so that the user can find the one the device could not hand over.
        const QString message =
            QString::fromLatin1(entry.Path()) + QStringLiteral(": ") + deviceText(e.what());
        // The infrared variant puts the measurement's start date and time before the message.
        if (m_errorsWithDate) {
            m_errors << QCoreApplication::translate("TVKX_MeasRead_Thread", "Messung vom: ") +
                            DisplayText::date(entry.StartDate()) + u' ' +
                            DisplayText::time(entry.StartTime()) + QStringLiteral("\r\n") + message;
        } else {
            m_errors << message;
        }
        return false;
    }
}

// Connects each selected device by its Bluetooth address and checks its type, and its serial when
// one is stored, before reading it. The link is disconnected after every device and 200 ms pass
// before the next.
void TVKX_MeasRead_ThreadBT::Execute(QSqlDatabase& db) {
    TVKX_DVX_COM* com = m_link->BTCom();
    int row = 0;
    try {
        // Disconnects first, so each device starts from a closed link.
        m_link->DisconnectBT();
        for (; row < Devices.size() && !isInterruptionRequested(); ++row) {
            const TVKX_ReadDevice& device = Devices.at(row);
            if (!device.Selected)
                continue;
            if (!m_link->ConnectBT(device.Bt_mac.toLatin1())) {
                emit StatusInfo(row, connectFailedText());
                emit DeviceDisconnected();
                continue;
            }
            if (!waitForDevice(com)) {
                if (!isInterruptionRequested())
                    emit StatusInfo(row, connectTimeoutText());
            } else if (!deviceTypeAccepted(com)) {
                emit StatusInfo(row, wrongDeviceText(ExpectedDeviceType));
            } else if (!device.Serial.isEmpty() && com->GetDVXSeriealNo() != device.Serial) {
                // Another device answered at this address.
                emit StatusInfo(row, connectFailedText());
            } else {
                setDeviceSerial(com->GetDVXSeriealNo());
                emit DeviceConnected(DeviceSerial());
                readDevice(com, device, row, db);
            }
            m_link->DisconnectBT();
            setDeviceSerial(QString());
            emit DeviceDisconnected();
            if (!isInterruptionRequested())
                QThread::msleep(200);
        }
    } catch (const std::exception& e) {
        // row is where the loop stopped, so the failure is shown at the device being handled; once
        // row is past the end, it is shown nowhere.
        if (row < Devices.size())
            emit StatusInfo(row, deviceText(e.what()));
        try {
            m_link->DisconnectBT();
        } catch (const std::exception&) {
            // The failure is shown already.
        }
        emit DeviceDisconnected();
    }
}

TVKX_MeasRead_ThreadIR::TVKX_MeasRead_ThreadIR(TFrmDVX_Datenmodul& dm, QObject* parent)
    : TVKX_MeasRead_Thread(dm, parent) {
    // Messages from this variant carry the measurement's start date and time.
    m_errorsWithDate = true;
}

// Reads the one device at the IR port. An unknown serial is added to Devices under a fixed name,
// with its MAC and type, then looked up again so the imported rows get its new ID.
void TVKX_MeasRead_ThreadIR::Execute(QSqlDatabase& db) {
    TVKX_DVX_COM* com = m_link->IRCom();
    try {
        m_link->DisconnectIR();
        m_link->ConnectIR();
        if (!waitForDevice(com)) {
            if (!isInterruptionRequested())
                setConnectFailure(connectTimeoutText());
        } else if (!deviceTypeAccepted(com)) {
            setConnectFailure(wrongDeviceText(ExpectedDeviceType));
        } else {
            const QString serial = com->GetDVXSeriealNo();
            setDeviceSerial(serial);
            QSqlQuery q(db);
            q.prepare(QStringLiteral("SELECT ID, Name, Device_Typ FROM Devices WHERE Serial = ?"));
            q.addBindValue(serial);
            if (!q.exec())
                throw DatabaseError(q.lastError().text());
            if (!q.next()) {
                QByteArray mac;
                com->GetMac(mac);
                TFrmDVX_Datenmodul::AddDevice(db, QStringLiteral("Quenda3"), serial, QString::fromLatin1(mac),
                                              int(com->DeviceType()));
                // finish closes the first result, so the prepared query can run again and find the
                // new row.
                q.finish();
                q.addBindValue(serial);
                if (!q.exec() || !q.next())
                    throw DatabaseError(q.lastError().text());
            }
            // Selected is true, the MAC is left empty, and row 0 is the only progress row.
            const TVKX_ReadDevice device{true, q.value(0).toString(), q.value(1).toString(), serial,
                                         {},   q.value(2).toInt()};
            q.finish();
            emit DeviceConnected(serial);
            readDevice(com, device, 0, db);
        }
    } catch (const std::exception& e) {
        // Outside a file's import: the failure is listed with the others.
        m_errors << deviceText(e.what());
    }
    // Runs in every case, also after a failure, so the port is released and the serial cleared
    // whatever happened above.
    try {
        m_link->DisconnectIR();
    } catch (const std::exception&) {
    }
    setDeviceSerial(QString());
}
