/*
 * Holds a read-out area of three in-memory tables. Meas has one row per measurement, MeasData
 * holds the raw file, and Resultfields has one row per result; MeasData and Resultfields link to
 * Meas.ID through Meas_ID. readMeasFile() parses one measurement file through the
 * TVKX_DVX_MEAS_Import reader, registers its menu and result names in the database, and builds all
 * rows without touching the tables. append() then adds those rows, so ImportMeasFile() is a read
 * followed by an append. The static helpers turn device values into display text: street and place
 * splitting, unit cleanup, and locale-aware number and duration formatting.
 */
#include "DvxReadoutArea.h"

#include "DisplayText.h"
#include "TFrmDVX_Datenmodul.h"
#include "TVKX_DVX_MEAS_Import.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLocale>

DvxReadoutArea::DvxReadoutArea()
    : Meas(QStringLiteral("Meas")), MeasData(QStringLiteral("MeasData")),
      Resultfields(QStringLiteral("Resultfields")) {
    Meas.setFields({{QStringLiteral("Save"), TFieldType::ftBoolean},
                    {QStringLiteral("ID"), TFieldType::ftString, 38},
                    {QStringLiteral("Menu_ID"), TFieldType::ftInteger},
                    {QStringLiteral("DeviceMenu"), TFieldType::ftString, 80},
                    {QStringLiteral("Start_time"), TFieldType::ftTime},
                    {QStringLiteral("Start_date"), TFieldType::ftDate},
                    {QStringLiteral("Soft_version"), TFieldType::ftInteger},
                    {QStringLiteral("End_date"), TFieldType::ftDate},
                    {QStringLiteral("End_time"), TFieldType::ftTime},
                    {QStringLiteral("Device_ID"), TFieldType::ftString, 38},
                    {QStringLiteral("Serial"), TFieldType::ftString, 20},
                    {QStringLiteral("Device_Name"), TFieldType::ftString, 50},
                    {QStringLiteral("LocatedInDB"), TFieldType::ftString, 20},
                    {QStringLiteral("Name"), TFieldType::ftString, 50},
                    {QStringLiteral("Street"), TFieldType::ftString, 50},
                    {QStringLiteral("HouseNo"), TFieldType::ftString, 20},
                    {QStringLiteral("Postcode"), TFieldType::ftString, 50},
                    {QStringLiteral("City"), TFieldType::ftString, 50},
                    {QStringLiteral("Inspector"), TFieldType::ftString, 50},
                    {QStringLiteral("Device_Typ"), TFieldType::ftInteger}});
    // The field order ID, Data, Meas_ID must match the positional row returned at the end of
    // readMeasFile().
    MeasData.setFields({{QStringLiteral("ID"), TFieldType::ftString, 38},
                        {QStringLiteral("Data"), TFieldType::ftBlob},
                        {QStringLiteral("Meas_ID"), TFieldType::ftString, 38}});
    Resultfields.setFields({{QStringLiteral("ID"), TFieldType::ftString, 38},
                            {QStringLiteral("Phase_ID"), TFieldType::ftInteger},
                            {QStringLiteral("Phase"), TFieldType::ftString, 40},
                            {QStringLiteral("Time"), TFieldType::ftTime},
                            {QStringLiteral("Date"), TFieldType::ftDate},
                            {QStringLiteral("Result_ID"), TFieldType::ftInteger},
                            {QStringLiteral("Result_Type"), TFieldType::ftString, 10},
                            {QStringLiteral("Meas_ID"), TFieldType::ftString, 38},
                            {QStringLiteral("Integer_value"), TFieldType::ftInteger},
                            {QStringLiteral("Datetime_value"), TFieldType::ftDateTime},
                            {QStringLiteral("Float_value"), TFieldType::ftFloat},
                            {QStringLiteral("Display_Value"), TFieldType::ftString, 50},
                            {QStringLiteral("String_Value"), TFieldType::ftString, 50},
                            {QStringLiteral("Result_Unit"), TFieldType::ftString, 10}});
    Meas.open();
    MeasData.open();
    Resultfields.open();
}

std::pair<QString, QString> DvxReadoutArea::splitStreet(const QString& value) {
    const QString text = value.trimmed();
    // The last blank splits off the house number, e.g. Main Street 12 gives (Main Street, 12). A
    // value without a blank is treated entirely as the street.
    const qsizetype blank = text.lastIndexOf(u' ');
    if (blank < 0)
        return {text, QString()};
    return {text.left(blank).trimmed(), text.mid(blank + 1)};
}

std::pair<QString, QString> DvxReadoutArea::splitPlace(const QString& value) {
    const QString text = value.trimmed();
    // The first blank splits off the postcode, e.g. 12345 Some Town gives (12345, Some Town). A
    // value without a blank is treated entirely as the postcode.
    const qsizetype blank = text.indexOf(u' ');
    if (blank < 0)
        return {text, QString()};
    return {text.left(blank), text.mid(blank + 1).trimmed()};
}

QString DvxReadoutArea::shownUnit(const QString& unit) {
    // A unit of - stands for no unit and is shown as empty.
    return unit == QStringLiteral("-") ? QString() : unit;
}

QString DvxReadoutArea::duration(qint64 ms, const QLocale& locale) {
    // Under a minute in seconds with their fraction; longer as hours, minutes and seconds.
    const qint64 magnitude = ms < 0 ? -ms : ms;
    if (magnitude < 60 * 1000) {
        QString seconds = DisplayText::number(double(ms) / 1000.0, 3, locale);
        const QChar point = locale.decimalPoint().front();
        // Zeros are chopped only while a decimal point is present. A text of 1.500 becomes 1.5 s
        // and 2.000 becomes 2 s, while the zero of 10 is kept.
        while (seconds.contains(point) && seconds.endsWith(u'0'))
            seconds.chop(1);
        if (seconds.endsWith(point))
            seconds.chop(1);
        return seconds + QStringLiteral(" s");
    }
    // Milliseconds are dropped, e.g. 3723456 ms gives s = 3723 and the text 1:02:03 h. Hours are
    // neither padded nor capped at 24.
    const qint64 s = magnitude / 1000;
    return QStringLiteral("%1%2:%3:%4 h")
        .arg(ms < 0 ? QStringLiteral("-") : QString())
        .arg(s / 3600)
        .arg((s / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString DvxReadoutArea::displayValue(const QString& resultType, const QVariant& value, const QString& unit) {
    // The default locale decides the decimal point and the date format.
    const QLocale locale;
    // The unit follows after a blank unless it is empty or -, e.g. 12 with V gives 12 V.
    const auto withUnit = [](const QString& text, const QString& unit) {
        return shownUnit(unit).isEmpty() ? text : QStringLiteral("%1 %2").arg(text, unit);
    };
    // An ftLargeint with the unit ms is a duration and gets its own s or h suffix instead of the
    // unit. Any other unit is appended as for integers.
    if (resultType == QStringLiteral("ftInteger"))
        return withUnit(value.toString(), unit);
    // A duration in milliseconds (a phase's run time).
    if (resultType == QStringLiteral("ftLargeint"))
        return unit == QStringLiteral("ms") ? duration(value.toLongLong(), locale)
                                            : withUnit(value.toString(), unit);
    if (resultType == QStringLiteral("ftFloat")) {
        // "0.####": up to four decimals, no trailing zeros.
        QString text = DisplayText::number(value.toDouble(), 4, locale);
        const QChar point = locale.decimalPoint().front();
        // Checking for the point protects zeros before it, so 100 stays 100 while 2.5000 becomes
        // 2.5.
        if (text.contains(point)) {
            while (text.endsWith(u'0'))
                text.chop(1);
            if (text.endsWith(point))
                text.chop(1);
        }
        return withUnit(text, unit);
    }
    // Dates and strings ignore the unit, and any other type gives an empty text.
    if (resultType == QStringLiteral("ftDateTime"))
        return DisplayText::dateTime(value.toDateTime(), locale);
    if (resultType == QStringLiteral("ftString"))
        return value.toString();
    return {};
}

void DvxReadoutArea::ImportMeasFile(TVKX_DVX_MEAS_Import& reader, const QByteArray& file,
                                    const Device& device, bool storedAlready,
                                    TFrmDVX_Datenmodul& dataModule) {
    // The module's connection is the database in which menu and result names are registered.
    append(readMeasFile(reader, file, device, storedAlready, dataModule.connection()));
}

void DvxReadoutArea::append(const MeasRows& rows) {
    // One measurement adds one Meas row, one MeasData row and all its result rows.
    Meas.appendRecord(rows.meas);
    MeasData.appendRecord(rows.file);
    for (const MemTable::Row& r : rows.results)
        Resultfields.appendRecord(r);
}

DvxReadoutArea::MeasRows DvxReadoutArea::readMeasFile(TVKX_DVX_MEAS_Import& reader, const QByteArray& file,
                                                      const Device& device, bool storedAlready,
                                                      const QSqlDatabase& db) const {
    reader.LoadFromBytes(file, true);
    const TVKX_DVX_MEAS* meas = reader.Meas();
    // A file without a single measurement block (filler, another kind of file) is no measurement: stored,
    // it would be an empty one without start, menu or results.
    if (meas->Blocks == 0)
        throw EMeasFileError(QCoreApplication::translate("DvxReadoutArea",
                                                         "Die Datei ist keine Messung: sie enthält keinen "
                                                         "Messungsblock.")
                                 .toStdString());
    MemTable header;
    // The header table is set up and then filled from the measurement. first() moves to its first
    // row so that the value() calls below read it.
    TVKX_DVX_MEAS::SetVTHeader(header);
    meas->FillVTHeader(header);
    header.first();
    const QVariant menu = header.value(u"MenueNr");
    const QString menuName = header.value(u"Messfunktion").toString();

    // The database's menu and result names first: a failure there leaves the read-out area untouched.
    TFrmDVX_Datenmodul::AddOrRenameDeviceMenu(db, menu.toInt(), menuName);
    // This one GUID links the Meas row, the MeasData row and every result row.
    const QString measId = TFrmDVX_Datenmodul::newGuid();
    QList<MemTable::Row> results;
    for (const MemTable* table : meas->GetVTResultData()) {
        for (int r = 0; r < table->storedRowCount(); ++r) {
            // v reads a field of row r by its name.
            auto v = [&](const char* field) {
                return table->storedValue(r, table->fieldIndex(QString::fromLatin1(field)));
            };
            const QString type = v("ErgTyp").toString();
            // A result the program has no reading for ("not assigned", such as the device's flag for the
            // Austrian evaluation) carries no value to show or store.
            if (type == QStringLiteral("ftUnknown"))
                continue;
            const QVariant value = v("ErgValue");
            const QString unit = v("ErgUnit").toString();
            const QDateTime stamp = v("Timestamp").toDateTime();
            // Each result name is registered under this menu before its row is built.
            TFrmDVX_Datenmodul::AddOrRenameMeasResult(db, v("ErgEnum").toInt(), v("BezErg").toString(),
                                                      menu.toInt());
            // The row has one slot per Resultfields field. Slots not set stay as default
            // QVariants, so only the value column that matches the type is filled.
            MemTable::Row row(Resultfields.fieldCount());
            auto set = [&](const char* field, const QVariant& x) {
                row[Resultfields.fieldIndex(QString::fromLatin1(field))] = x;
            };
            set("ID", TFrmDVX_Datenmodul::newGuid());
            set("Result_ID", v("ErgEnum"));
            set("Phase_ID", v("Phase_ID"));
            set("Phase", v("Phase"));
            set("Time", stamp.time());
            set("Date", stamp.date());
            set("Result_Unit", shownUnit(unit));
            set("Result_Type", type);
            set("Meas_ID", measId);
            // ftLargeint values are also stored in Integer_value. displayValue below receives the
            // raw unit, and withUnit treats - as no unit.
            if (type == QStringLiteral("ftInteger") || type == QStringLiteral("ftLargeint"))
                set("Integer_value", value);
            else if (type == QStringLiteral("ftFloat"))
                set("Float_value", value);
            else if (type == QStringLiteral("ftDateTime"))
                set("Datetime_value", value);
            else if (type == QStringLiteral("ftString"))
                set("String_Value", value);
            set("Display_Value", displayValue(type, value, unit));
            results << row;
        }
    }

    MemTable::Row row(Meas.fieldCount());
    // Save starts as false for every measurement read. LocatedInDB becomes T or F from
    // storedAlready.
    auto set = [&](const char* field, const QVariant& x) {
        row[Meas.fieldIndex(QString::fromLatin1(field))] = x;
    };
    set("Save", false);
    set("ID", measId);
    set("Menu_ID", menu);
    set("DeviceMenu", menuName);
    set("Start_time", header.value(u"Startzeit"));
    set("Start_date", header.value(u"Startdatum"));
    set("Soft_version", header.value(u"SWVersion").toInt());
    set("End_date", header.value(u"Stopdatum"));
    set("End_time", header.value(u"Stopzeit"));
    set("Device_ID", device.id);
    set("Device_Name", device.name);
    set("Serial", header.value(u"Seriennummer"));
    set("Device_Typ", device.deviceTyp);
    set("LocatedInDB", storedAlready ? QStringLiteral("T") : QStringLiteral("F"));
    const MemTable* doc = meas->vtDoc();
    for (int r = 0; r < doc->storedRowCount(); ++r) {
        const int type = doc->storedValue(r, doc->fieldIndex(u"Doc_Type")).toInt();
        // Rows of any other Doc_Type are skipped, even when their label matches.
        if (type != 1 && type != 4)
            continue;
        const QString label = doc->storedValue(r, doc->fieldIndex(u"Doc_Label")).toString();
        const QString value = doc->storedValue(r, doc->fieldIndex(u"Doc_Value")).toString();
        // Labels are matched exactly. If a label appears twice, the value of its last row is kept.
        if (label == QStringLiteral("Name")) {
            set("Name", value);
        } else if (label == QStringLiteral("Straße")) {
            const auto [street, number] = splitStreet(value);
            set("Street", street);
            set("HouseNo", number);
        } else if (label == QStringLiteral("PLZ, Ort")) {
            const auto [postcode, city] = splitPlace(value);
            set("Postcode", postcode);
            set("City", city);
            // The labels are the device's own, which stays German in every language.
        } else if (label == QStringLiteral("Prüfer-Name")) {
            set("Inspector", value);
        }
    }
    // The rows are appended only once everything was read, so a failure leaves no half measurement behind.
    return {row, {TFrmDVX_Datenmodul::newGuid(), file, measId}, results};
}
