#pragma once

#include "DvxReadoutArea.h"

#include <QList>
#include <QMutex>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class TFrmDVX_Datenmodul;
class TVKX_DVX_COM;
class TVKX_DVX_Link;
class TVKX_DVX_MEAS_Import;
class TVKX_DVX_MeasInfo;

// One device of a read-out's device list.
struct TVKX_ReadDevice {
    bool Selected = false;
    QString ID;
    QString Name;
    QString Serial;
    QString Bt_mac;
    int Device_Typ = 0;
};

// A DVX read-out on a worker thread: per device it connects through the data module's link adapter, waits for
// the device, switches it into data mode, lists its measurement directory, tests each file against the
// database, reads those not stored yet (or all of them), decodes their header blocks and hands the rows of
// each measurement to the owner. The thread works on its own database connection to the module's file (the
// duplicate test, the menu and result names, a new infrared device) and its own measurement reader; the
// in-memory tables, the device list and everything shown are the owner's: every notification is a signal
// that reaches the owner's thread queued, in order.
//
// Created by the owner, started once; stop() asks it to end between files and devices and wakes its waits.
class TVKX_MeasRead_Thread : public QThread {
    Q_OBJECT
public:
    // How long the device's connect is awaited.
    static constexpr int ConnectWaitMs = 5000;

    TVKX_MeasRead_Thread(TFrmDVX_Datenmodul& dm, QObject* parent = nullptr);
    // Asks the thread to end and waits for it.
    ~TVKX_MeasRead_Thread() override;

    // Read every file, also those already stored.
    bool ReadAll = false;
    // The device type this page reads; a device of another type is refused (0: any).
    int ExpectedDeviceType = 0;

    // After the end (FinishedSync, or finished()): files imported, import failures, and for the infrared
    // read-out why no device was read (empty when one was).
    int ReadedMeas() const { return m_readedMeas; }
    const QStringList& MeasErrors() const { return m_errors; }
    const QString& ConnectFailure() const { return m_connectFailure; }
    // Serial text of the device connected now (device type, "/", serial number).
    QString DeviceSerial() const;

    // Asks the read-out to end after the file under way; wakes a wait for a device.
    void stop();
    bool stopped() const { return isInterruptionRequested(); }
    // The same because the user drops the connection: the read-out still reports its end (FinishedSync),
    // with the files of the device under way it did not read.
    void stopByDisconnect();
    bool EndedByDisconnect() const { return m_endedByDisconnect; }
    // After the end: files that were to be read from the device under way and were not, because the
    // read-out was ended.
    int FilesLeft() const { return m_filesLeft; }

    // Progress in per cent of k of n files, to the nearest whole number (halves to the even one).
    static int percentOf(int k, int n);

    // Texts of the read-out.
    static QString connectFailedText();
    static QString connectTimeoutText();
    static QString wrongDeviceText(int expectedType);

signals:
    void StartSync();
    // Progress of the device in the given row of the device list.
    void CountSync(int deviceRow, int percent);
    void DeviceConnected(const QString& serial);
    void DeviceDisconnected();
    // A failure text for the device in the given row.
    void StatusInfo(int deviceRow, const QString& text);
    // The rows of one measurement read.
    void MeasRead(const DvxReadoutArea::MeasRows& rows);
    // The end, unless the read-out was stopped.
    void FinishedSync();

protected:
    void run() final;
    virtual void Execute(QSqlDatabase& db) = 0;

    // Waits until the connection has a device, at most ConnectWaitMs; false on time-out or stop.
    bool waitForDevice(TVKX_DVX_COM* com);
    // A connected device of another type is refused: false, with the device's connection left to the caller.
    bool deviceTypeAccepted(TVKX_DVX_COM* com) const;
    // Data mode, directory, and each file of it read and imported; progress for the device row.
    void readDevice(TVKX_DVX_COM* com, const TVKX_ReadDevice& device, int deviceRow, QSqlDatabase& db);
    void setDeviceSerial(const QString& serial);

    TVKX_DVX_Link* const m_link;
    const QString m_databasePath;
    const int m_language;

private:
    // Imports one file; false (its failure listed) when it cannot be read as a measurement.
    bool ImportMeasFile(const QByteArray& file, const TVKX_DVX_MeasInfo& entry, const TVKX_ReadDevice& device,
                        bool storedAlready, QSqlDatabase& db);
    // Start date and time (whole seconds) of the device's stored measurements.
    static QSet<qint64> storedStarts(QSqlDatabase& db, const QString& deviceId);

    DvxReadoutArea m_layout; // the row layout of the owner's tables
    std::unique_ptr<TVKX_DVX_MEAS_Import> m_reader;
    int m_readedMeas = 0;
    int m_filesLeft = 0;
    std::atomic<bool> m_endedByDisconnect{false};
    QString m_connectFailure;
    mutable QMutex m_lock;
    QWaitCondition m_wake;
    QString m_deviceSerial;

protected:
    // The infrared thread lists its import failures with the file's date and time.
    bool m_errorsWithDate = false;
    QStringList m_errors;
    void setConnectFailure(const QString& text) { m_connectFailure = text; }
};

// Reads the selected devices of a device list one after the other over Bluetooth.
class TVKX_MeasRead_ThreadBT : public TVKX_MeasRead_Thread {
    Q_OBJECT
public:
    using TVKX_MeasRead_Thread::TVKX_MeasRead_Thread;
    // The device list; rows in the notifications are indexes into it.
    QList<TVKX_ReadDevice> Devices;

protected:
    void Execute(QSqlDatabase& db) override;
};

// Reads the device in front of the infrared head; a device not known yet is added to the database's devices.
class TVKX_MeasRead_ThreadIR : public TVKX_MeasRead_Thread {
    Q_OBJECT
public:
    TVKX_MeasRead_ThreadIR(TFrmDVX_Datenmodul& dm, QObject* parent = nullptr);

protected:
    void Execute(QSqlDatabase& db) override;
};
