/*
 * Checks how GPS samples become a KML document. Packed degrees and minutes become decimal degrees
 * and then texts, and kmlDocument puts readings above the threshold as alarm points into a folder
 * and every sample with a fix into one route line. The same two samples must give the golden
 * document byte for byte, whether they are listed by hand or read from a memory table by
 * samplesOf, and xmllint must accept that document.
 */
#include "GpsTrack.h"
#include "XmllintCheck.h"

#include "MemTable.h"
#include "ReadoutTables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace GpsTrack;

namespace {

// Two samples at the default threshold: the first above it (12.6 ppm), the second below (5 ppm).
const QList<Sample> TwoSamples = {{12.6, 5212, 3456, 1030, 0}, {5, 5215, 0, 1015, 0}};

// The expected document, lines as written (CR LF added); "·" marks a trailing blank.
const char* const GoldenLines[] = {
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
    "<kml xmlns=\"http://www.opengis.net/kml/2.2\">·",
    "<Document>·",
    "    <name>Prüfstrecke</name>·",
    "    <open>true</open>",
    "    <description>Prüfstrecke</description>",
    "    <Style id=\"routeStyle\">",
    "      <LineStyle>",
    "        <color>7FFF0055</color>",
    "        <width>3.0</width>",
    "      </LineStyle>",
    "    </Style>",
    "<Style id=\"trackStyle\">",
    "         <LineStyle>",
    "            <color>FF0000FF</color>",
    "            <width>3.0</width>",
    "            </LineStyle>",
    "        </Style>",
    "    <Folder>",
    "      <name>ALARM 12 ppm </name>",
    " <Placemark>",
    "<name>ALARM 13ppm</name>",
    "  <visibility>true</visibility>",
    "<Point>",
    "<coordinates>52.20576,10.5,0.0</coordinates>",
    "</Point>",
    "</Placemark>",
    "    </Folder>",
    " <Placemark>",
    "<name>ROUTE </name>·",
    "<styleUrl>#trackStyle</styleUrl>",
    " <LineString>",
    "<coordinates>",
    "52.20576,10.5,0.0",
    "52.25,10.25,0.0",
    "</coordinates>",
    " </LineString>",
    "  </Placemark>",
    "  </Document>",
    "</kml>",
};

// Builds the expected bytes from GoldenLines. Each line is read as UTF-8 because it holds
// non-ASCII text and the marker, the marker becomes a space, and CR LF is appended before the text
// is encoded again, so a missing trailing blank or CR in the writer shows as a mismatch.
QByteArray golden() {
    QString text;
    for (const char* line : GoldenLines)
        text += QString::fromUtf8(line).replace(u'·', u' ') + QStringLiteral("\r\n");
    return text.toUtf8();
}

} // namespace

TEST(GpsTrack, CoordinatesFromDegreesAndMinutes) {
    // Each case holds the packed number, whose last two digits are the minutes, and the fraction
    // of a minute read as four decimal places. For example 5212 and 3456 give 52 + 12.3456 / 60 =
    // 52.20576, and 12345 and 12 give 123 degrees 45.0012 minutes.
    const struct {
        qint64 degMin;
        qint64 fraction;
        double value;
    } cases[] = {
        {5212, 3456, 52 + 12.3456 / 60},
        {-5212, 3456, -(52 + 12.3456 / 60)},
        {5212, -3456, 52 + 12.3456 / 60}, // the fraction's sign does not count
        {0, 5000, -(0.5 / 60)},           // 0 counts as negative
        {959, 1, 9 + 59.0001 / 60},       // fewer than five digits: leading zeros
        {12345, 12, 123 + 45.0012 / 60},  // the fraction has at least four digits
        {1, 0, 1.0 / 60},
    };
    // The streamed inputs name the failing case.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(coordinate(c.degMin, c.fraction), c.value) << c.degMin << " " << c.fraction;
}

TEST(GpsTrack, CoordinateTexts) {
    // The cases show that a text drops the zero before the point and prints no point for whole
    // numbers. Both zeros become 0, and at most thirteen decimal places are kept with the last one
    // rounded, so 2/3 ends in 7.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {52.20576, "52.20576"},
        {-52.20576, "-52.20576"},
        {0.5, ".5"},
        {-0.5, "-.5"},
        {0.0, "0"},
        {-0.0, "0"},
        {10.0, "10"},
        {1.0 / 3, ".3333333333333"},
        {2.0 / 3, ".6666666666667"},
        {179.99999999999999, "180"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(coordinateText(c.value), QString::fromLatin1(c.text)) << c.value;
}

TEST(GpsTrack, GoldenDocumentAcceptedByXmllint) {
    // At threshold 12 only the first sample's 12.6 raises an alarm, which is named with the
    // reading rounded to 13. The route takes both samples: 5212/3456 and 1030/0 give
    // 52.20576,10.5, and 5215/0 and 1015/0 give 52.25,10.25.
    const QByteArray document = kmlDocument(TwoSamples, 12);
    EXPECT_EQ(document, golden());
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(fileName());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(document);
    // Closed before xmllint runs, so that every byte is on disk.
    f.close();
    const auto [code, said] = xmllintVerdict(path);
    EXPECT_EQ(code, 0) << said.toStdString();
}

TEST(GpsTrack, AlarmsAndSkippedSamples) {
    const struct {
        const char* name;
        QList<Sample> samples;
        int threshold;
        int alarms;
        int routePoints;
        const char* contains;
    } cases[] = {
        {"at the threshold: no alarm", {{12, 5212, 0, 1030, 0}}, 12, 0, 1, "52.2,10.5,0.0"},
        {"halves round away from zero", {{12.5, 5212, 0, 1030, 0}}, 12, 1, 1, "<name>ALARM 13ppm</name>"},
        {"other threshold", {{30, 5212, 0, 1030, 0}}, 40, 0, 1, "<name>ALARM 40 ppm </name>"},
        {"no fix left out", {{99, 0, 0, 0, 0}, {99, 5212, 0, 1030, 0}}, 12, 1, 1, "52.2,10.5,0.0"},
        {"every sample without fix",
         {{99, 0, 0, 0, 0}, {99, 0, 0, 0, 0}},
         12,
         0,
         0,
         "<coordinates>\r\n</coordinates>"},
        {"no samples", {}, 12, 0, 0, "    <Folder>\r\n      <name>ALARM 12 ppm </name>\r\n    </Folder>"},
        {"one coordinate 0 still written", {{1, 5212, 0, 0, 1}}, 12, 0, 1, "52.2,-.0000016666667,0.0"},
    };
    // The cases show that a reading equal to the threshold raises no alarm and that a sample with
    // all four coordinate parts 0 is left out of both alarms and route. A zero degree part with
    // fraction 1 is kept and counts as negative, giving -(0.0001 / 60) = -.0000016666667.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString doc = QString::fromUtf8(kmlDocument(c.samples, c.threshold));
        EXPECT_EQ(doc.count(QStringLiteral("<Point>")), c.alarms);
        // Alarm points write their coordinates on one line, while the route's start with a line
        // break and come last, so the last matches bound the route.
        const qsizetype start = doc.lastIndexOf(QStringLiteral("<coordinates>\r\n"));
        const qsizetype end = doc.lastIndexOf(QStringLiteral("</coordinates>"));
        ASSERT_GE(start, 0);
        // The block holds one CR LF after the opening tag and one after each point, so two points
        // give three and the count minus one is the number of points.
        EXPECT_EQ(doc.mid(start, end - start).count(QStringLiteral("\r\n")) - 1, c.routePoints);
        EXPECT_TRUE(doc.contains(QString::fromUtf8(c.contains))) << doc.toStdString();
    }
}

// The channels come from a read-out sample table: AD3 the reading, AD9/AD10 and AD11/AD13 the coordinates.
TEST(GpsTrack, SamplesOfTheSampleTable) {
    MemTable table(QStringLiteral("Messdaten0"));
    makeMemoryTable(table, sampleTableFields());
    // Sets only the five channels that make up a sample; every other field keeps the Row's
    // default.
    auto row = [&table](double ad3, double ad9, double ad10, double ad11, double ad13) {
        MemTable::Row values(table.fieldCount());
        values[table.fieldIndex(u"AD3")] = ad3;
        values[table.fieldIndex(u"AD9")] = ad9;
        values[table.fieldIndex(u"AD10")] = ad10;
        values[table.fieldIndex(u"AD11")] = ad11;
        values[table.fieldIndex(u"AD13")] = ad13;
        table.appendRecord(values);
    };
    row(12.6, 5212, 3456, 1030, 0);
    row(5, 5215, 0, 1015, 0);
    const QList<Sample> samples = samplesOf(table);
    ASSERT_EQ(samples.size(), 2);
    EXPECT_EQ(kmlDocument(samples, 12), golden());
}
