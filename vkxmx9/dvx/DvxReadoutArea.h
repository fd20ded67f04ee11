#pragma once

#include "MemTable.h"

#include <QByteArray>
#include <QLocale>
#include <QSqlDatabase>
#include <QString>

class TFrmDVX_Datenmodul;
class TVKX_DVX_MEAS_Import;

// The read-out area: the in-memory tables that a DVX read-out fills and from which the user picks the
// measurements to store. Measurement rows (Save, ID, Menu_ID, DeviceMenu, Start_time, Start_date,
// Soft_version, End_date, End_time, Device_ID, Serial, Device_Name, LocatedInDB "T"/"F", Name, Street,
// HouseNo, Postcode, City, Inspector, Device_Typ), file rows (ID, Data, Meas_ID) and result rows.
class DvxReadoutArea {
public:
    DvxReadoutArea();

    MemTable Meas;
    MemTable MeasData;
    MemTable Resultfields;

    // The device a read-out file came from: its row of the device list.
    struct Device {
        QString id;
        QString name;
        int deviceTyp = 0;
    };

    // The rows of one read measurement: its measurement row, its file row and its result rows.
    struct MeasRows {
        MemTable::Row meas;
        MemTable::Row file;
        QList<MemTable::Row> results;
    };

    // Reads the header, results and texts of one measurement file and appends its measurement row, its file
    // row (the file's bytes unchanged) and its result rows; the menu name and the result names of its menu
    // are added to the database or renamed there. A file that cannot be read leaves no row behind and throws.
    void ImportMeasFile(TVKX_DVX_MEAS_Import& reader, const QByteArray& file, const Device& device,
                        bool storedAlready, TFrmDVX_Datenmodul& dataModule);
    // The same in two steps: the rows, built on any thread with the database connection of that thread (the
    // menu and result names are written there), then appended here together.
    MeasRows readMeasFile(TVKX_DVX_MEAS_Import& reader, const QByteArray& file, const Device& device,
                          bool storedAlready, const QSqlDatabase& db) const;
    void append(const MeasRows& rows);

    // A documentation text "Straße" as street and house number: the house number is the last word.
    static std::pair<QString, QString> splitStreet(const QString& value);
    // A documentation text "PLZ, Ort" as postcode and city: the postcode is the first word.
    static std::pair<QString, QString> splitPlace(const QString& value);
    // The shown value of a result: "<value> <unit>", floats with up to four decimals in the locale's form,
    // a duration in milliseconds as a duration, without a unit where the device gives none ("-").
    static QString displayValue(const QString& resultType, const QVariant& value, const QString& unit);
    // A result's unit as shown and stored: empty for the device's "-" (no unit).
    static QString shownUnit(const QString& unit);
    // A duration: "1,5 s" under a minute, else "1:02:03 h".
    static QString duration(qint64 ms, const QLocale& locale);
};
