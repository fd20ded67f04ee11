#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class MemTable;

// The GPS track of a survey walk as a KML 2.2 document: the walked route and one alarm placemark for every
// sample whose gas reading lies above a threshold.
namespace GpsTrack {

// One sample's channels: the gas reading in ppm and the two coordinates, each as degrees and whole minutes
// (DDDMM, its sign the coordinate's) and the minute's fraction (four decimal digits).
struct Sample {
    double ppm = 0;
    qint64 degMin1 = 0;
    qint64 fraction1 = 0;
    qint64 degMin2 = 0;
    qint64 fraction2 = 0;
};

// The samples of a sample table (AD3 the reading, AD9/AD10 the first, AD11/AD13 the second coordinate), in
// table order.
QList<Sample> samplesOf(const MemTable& table);

// A coordinate in degrees from DDDMM and the fraction of the minute; negative when DDDMM is 0 or below.
double coordinate(qint64 degMin, qint64 fraction);

// A coordinate as the document writes it: up to 13 decimals, no trailing zeros, no digit before the point
// of a value below 1 (".5"); 0 is written "0".
QString coordinateText(double value);

// The whole document in UTF-8, lines ended with CR LF. Samples without a position (both coordinates 0) are
// left out.
QByteArray kmlDocument(const QList<Sample>& samples, int thresholdPpm);

// Whether a sample carries a position (the document leaves out samples at 0,0).
bool hasPosition(const Sample& sample);

// Name of the scratch file in the settings folder.
QString fileName();

} // namespace GpsTrack
