/*
 * Turns a sample table into Sample records and those records into a KML track. samplesOf reads
 * five channels per row through wholeNumber. kmlDocument converts each sample's two DDDMM and
 * fraction pairs with coordinate, drops samples for which hasPosition is false, and writes each
 * point with coordinateText. Alarm placemarks are written as samples are visited, while the route
 * collects every kept point and is written after the folder of alarms.
 */
#include "GpsTrack.h"

#include "MemTable.h"

#include <QStringList>

#include <cmath>

namespace GpsTrack {

namespace {

qint64 wholeNumber(const MemTable& table, int row, int field) {
    if (field < 0)
        return 0;
    const double v = table.floatAt(row, field);
    return std::isfinite(v) && std::fabs(v) < 9.0e15 ? std::llround(v) : 0;
}

// A reading with the format "0": a whole number, halves rounded away from zero.
QString wholeText(double value) {
    // A non-finite reading is written as "0".
    return QString::number(std::isfinite(value) ? std::round(value) : 0.0, 'f', 0);
}

} // namespace

// Field indices are looked up once. A missing AD3 leaves ppm at 0, and missing coordinate channels
// come back as 0, so such samples have no position.
QList<Sample> samplesOf(const MemTable& table) {
    const int ad3 = table.fieldIndex(u"AD3");
    const int ad9 = table.fieldIndex(u"AD9");
    const int ad10 = table.fieldIndex(u"AD10");
    const int ad11 = table.fieldIndex(u"AD11");
    const int ad13 = table.fieldIndex(u"AD13");
    QList<Sample> samples;
    samples.reserve(table.recordCount());
    for (int row = 0; row < table.recordCount(); ++row) {
        Sample s;
        s.ppm = ad3 >= 0 ? table.floatAt(row, ad3) : 0.0;
        s.degMin1 = wholeNumber(table, row, ad9);
        s.fraction1 = wholeNumber(table, row, ad10);
        s.degMin2 = wholeNumber(table, row, ad11);
        s.fraction2 = wholeNumber(table, row, ad13);
        samples << s;
    }
    return samples;
}

// Example: degMin 4812 and fraction 3456 pad to "04812" and "3456". The degrees are "048" = 48 and
// the minutes "12.3456", which gives 48 + 12.3456/60 = 48.20576. The sign comes from degMin alone,
// so degMin 0 with any fraction is negative.
double coordinate(qint64 degMin, qint64 fraction) {
    const QString s = QString::number(degMin < 0 ? -degMin : degMin).rightJustified(5, u'0');
    const QString f = QString::number(fraction < 0 ? -fraction : fraction).rightJustified(4, u'0');
    const double degrees = s.left(3).toDouble();
    const double minutes = (s.mid(3, 2) + u'.' + f).toDouble();
    const double value = degrees + minutes / 60.0;
    return degMin <= 0 ? -value : value;
}

// The value is printed with 13 fixed decimals, then trailing zeros and a bare point are cut. For
// example, 0.5 becomes "0.5000000000000", then ".5", and -0.25 becomes "-.25". Results that reduce
// to "-" or "-0" become "0".
QString coordinateText(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("0");
    QString text = QString::number(value, 'f', 13);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    if (text.isEmpty() || text == QLatin1String("-") || text == QLatin1String("0") ||
        text == QLatin1String("-0"))
        return QStringLiteral("0");
    if (text.startsWith(QLatin1String("0.")))
        text.remove(0, 1);
    else if (text.startsWith(QLatin1String("-0.")))
        text.remove(1, 1);
    return text;
}

// coordinate(0, 0) is -0.0, which compares equal to 0, so an all-zero sample has no position.
bool hasPosition(const Sample& sample) {
    return coordinate(sample.degMin1, sample.fraction1) != 0 ||
           coordinate(sample.degMin2, sample.fraction2) != 0;
}

QByteArray kmlDocument(const QList<Sample>& samples, int thresholdPpm) {
    // The name and description of the track are file content: their text stays German, as the program has
    // always written it.
    QStringList lines = {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
        QStringLiteral("<kml xmlns=\"http://www.opengis.net/kml/2.2\"> "),
        QStringLiteral("<Document> "),
        QStringLiteral("    <name>Prüfstrecke</name> "),
        QStringLiteral("    <open>true</open>"),
        QStringLiteral("    <description>Prüfstrecke</description>"),
        QStringLiteral("    <Style id=\"routeStyle\">"),
        QStringLiteral("      <LineStyle>"),
        QStringLiteral("        <color>7FFF0055</color>"),
        QStringLiteral("        <width>3.0</width>"),
        QStringLiteral("      </LineStyle>"),
        QStringLiteral("    </Style>"),
        QStringLiteral("<Style id=\"trackStyle\">"),
        QStringLiteral("         <LineStyle>"),
        QStringLiteral("            <color>FF0000FF</color>"),
        QStringLiteral("            <width>3.0</width>"),
        QStringLiteral("            </LineStyle>"),
        QStringLiteral("        </Style>"),
        QStringLiteral("    <Folder>"),
        QStringLiteral("      <name>ALARM ") + QString::number(thresholdPpm) + QStringLiteral(" ppm </name>"),
    };
    QStringList route;
    for (const Sample& s : samples) {
        if (!hasPosition(s))
            continue;
        const double x = coordinate(s.degMin1, s.fraction1);
        const double y = coordinate(s.degMin2, s.fraction2);
        const QString point = coordinateText(x) + u',' + coordinateText(y) + QStringLiteral(",0.0");
        // The comparison is strict: a reading equal to the threshold gets no placemark, but its
        // point still joins the route.
        if (thresholdPpm < s.ppm)
            lines << QStringLiteral(" <Placemark>")
                  << QStringLiteral("<name>ALARM ") + wholeText(s.ppm) + QStringLiteral("ppm</name>")
                  << QStringLiteral("  <visibility>true</visibility>") << QStringLiteral("<Point>")
                  << QStringLiteral("<coordinates>") + point + QStringLiteral("</coordinates>")
                  << QStringLiteral("</Point>") << QStringLiteral("</Placemark>");
        route << point;
    }
    lines << QStringLiteral("    </Folder>") << QStringLiteral(" <Placemark>")
          << QStringLiteral("<name>ROUTE </name> ") << QStringLiteral("<styleUrl>#trackStyle</styleUrl>")
          << QStringLiteral(" <LineString>") << QStringLiteral("<coordinates>");
    lines << route;
    lines << QStringLiteral("</coordinates>") << QStringLiteral(" </LineString>")
          << QStringLiteral("  </Placemark>") << QStringLiteral("  </Document>") << QStringLiteral("</kml>");
    // The last line also ends with CR LF.
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8();
}

QString fileName() {
    return QStringLiteral("PelkinTmp.KML");
}

} // namespace GpsTrack
