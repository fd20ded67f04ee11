#pragma once

#include <QByteArray>
#include <QByteArrayView>

// The code page a dBase table's texts are written in, as the table says it: a ".cpg" file beside the table
// names it (GIS programs and later dBase writers put one there), else the header's language driver byte. Each
// answer is a name the system's converters (ICU, through QStringDecoder) decode, or empty where the table's
// statement is unknown.
namespace DbaseCodePage {

// A ".cpg" file's longest sensible content: one short line.
constexpr qint64 MaxCpgBytes = 1024;

// The converter of a ".cpg" file's content, in its usual spellings ("UTF-8", "1250", "CP1251", "ANSI 1252",
// "OEM 866", "ISO 8859-2", "88592", "LDID/200") or as a name the converters know ("KOI8-R"); empty when it
// names no code page that keeps ASCII as it is (every dBase header and number is ASCII).
QByteArray ofCpg(QByteArrayView content);

// The converter of a language driver id (byte 29 of the header); empty for 0 (none said) and for ids not
// known.
QByteArray ofLanguageDriver(quint8 id);

} // namespace DbaseCodePage
