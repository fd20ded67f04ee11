#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>

#include <optional>

// Templates that older databases bring in table Reports: report templates of the former report engine (an XML
// document whose root element is the report with its pages, bands and views) and chart templates of the former
// chart library (a binary component stream). They are converted into this program's own template document
// (vkxmx9/TEMPLATE-FORMAT.md) whenever they are opened; the stored bytes stay as they are until the user saves
// the converted template.
namespace OlderTemplates {

struct Converted {
    bool chart = false;
    QJsonObject body;       // the members of an own report or chart document (without format, version, type)
    QStringList notCarried; // what the conversion could not carry over, one text per thing, for the user
};

// True when the bytes look like an older report or chart template (they may still fail to convert).
bool isOlderTemplate(const QByteArray& blob);

// The converted document; empty when the bytes are neither kind of older template or cannot be read.
std::optional<Converted> convert(const QByteArray& blob);

// The parts of older reports: exposed for the tests of the units and colours of the format.
namespace Units {
// Positions and sizes of the report engine are screen pixels at 96 per inch.
double pixelsToMm(double px);
// A colour number of the former platform (blue in the high byte, red in the low one; negative numbers are
// system colours; "no colour" and "default"): "#rrggbb", or empty for no colour.
QString colorName(qint64 value);
// A colour name of the former platform ("clRed"), or a number in text form.
QString colorName(const QString& value);
// A date-time format of the former platform ("dd.mm.yyyy hh:nn") as a Qt date-time format.
QString dateTimeFormat(const QString& format);
} // namespace Units

} // namespace OlderTemplates
