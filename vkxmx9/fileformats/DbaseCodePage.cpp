/*
 * Maps what a dBase table says about its code page to a converter name. ofCpg reads the first line
 * of a ".cpg" file and tries, in order, UTF-8, a language driver number, an ISO 8859 part, a
 * Windows code page number and then any other name. ofLanguageDriver looks a header byte up in a
 * table of code page numbers. ofNumber turns numbers into names, and each name except the UTF-8
 * spelling passes through usable. usable keeps only converters the system has that decode
 * printable ASCII unchanged.
 */
#include "DbaseCodePage.h"

#include <QRegularExpression>
#include <QString>
#include <QStringDecoder>

namespace DbaseCodePage {

namespace {

// A converter the system has, and one that reads ASCII as ASCII; empty otherwise.
QByteArray usable(const QByteArray& name) {
    if (name.isEmpty())
        return {};
    // Stateless, so the test decode starts fresh. The printable bytes 0x20 to 0x7E must come back
    // as the same characters with no error for the name to be kept.
    QStringDecoder decoder(name.constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return {};
    QByteArray ascii;
    for (char c = 0x20; c < 0x7F; ++c)
        ascii += c;
    const QString read = decoder.decode(ascii);
    return !decoder.hasError() && read == QString::fromLatin1(ascii) ? name : QByteArray();
}

// Windows' number of a code page as a converter's name.
QByteArray ofNumber(int number) {
    const QByteArray n = QByteArray::number(number);
    if (number == 65001)
        return "UTF-8";
    if (number == 874 || (number >= 1250 && number <= 1258))
        return "windows-" + n;
    // The ISO numbers count from 28590: 28592 gives ISO-8859-2.
    if (number >= 28591 && number <= 28606)
        return "ISO-8859-" + QByteArray::number(number - 28590);
    // The switch comes before the DOS range, so 932, 936, 949 and 950, which lie within that
    // range, get their own names instead of IBM ones.
    switch (number) {
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 10000:
        return "macintosh";
    case 10006:
        return "x-mac-greek";
    case 10007:
        return "x-mac-cyrillic";
    case 10029:
        return "x-mac-centraleurroman";
    }
    // The DOS code pages: 437, 737, 850, 852, 866 and their kin.
    if (number >= 437 && number < 1000)
        return "IBM" + n;
    // Any other number names no converter, and usable then returns empty as well.
    return {};
}

} // namespace

QByteArray ofLanguageDriver(quint8 id) {
    // The language drivers of dBase, FoxPro and the GIS programs that write them, by the code page each
    // stands for.
    static const struct {
        quint8 id;
        int codePage;
    } drivers[] = {
        {0x01, 437},  {0x02, 850},   {0x03, 1252},  {0x04, 10000}, {0x08, 865},  {0x09, 437},  {0x0A, 850},
        {0x0B, 437},  {0x0D, 437},   {0x0E, 850},   {0x0F, 437},   {0x10, 850},  {0x11, 437},  {0x12, 850},
        {0x13, 932},  {0x14, 850},   {0x15, 437},   {0x16, 850},   {0x17, 865},  {0x18, 437},  {0x19, 437},
        {0x1A, 850},  {0x1B, 437},   {0x1C, 863},   {0x1D, 850},   {0x1F, 852},  {0x22, 852},  {0x23, 852},
        {0x24, 860},  {0x25, 850},   {0x26, 866},   {0x37, 850},   {0x40, 852},  {0x4D, 936},  {0x4E, 949},
        {0x4F, 950},  {0x50, 874},   {0x57, 1252},  {0x58, 1252},  {0x59, 1252}, {0x64, 852},  {0x65, 866},
        {0x66, 865},  {0x67, 861},   {0x6A, 737},   {0x6B, 857},   {0x6C, 863},  {0x78, 950},  {0x79, 949},
        {0x7A, 936},  {0x7B, 932},   {0x7C, 874},   {0x7D, 1255},  {0x7E, 1256}, {0x86, 737},  {0x87, 852},
        {0x88, 857},  {0x96, 10007}, {0x97, 10029}, {0x98, 10006}, {0xC8, 1250}, {0xC9, 1251}, {0xCA, 1254},
        {0xCB, 1253}, {0xCC, 1257},
    };
    // Linear search. An id not in the table, 0 included, gives empty, and so does a code page the
    // system cannot decode.
    for (const auto& d : drivers)
        if (d.id == id)
            return usable(ofNumber(d.codePage));
    return {};
}

QByteArray ofCpg(QByteArrayView content) {
    // Latin-1 maps each byte to one character, so the UTF-8 byte order mark becomes the three
    // characters checked next.
    QString said = QString::fromLatin1(content.data(), content.size());
    if (said.startsWith(QStringLiteral("\u00EF\u00BB\u00BF"))) // a UTF-8 byte order mark
        said.remove(0, 3);
    // Only the first line counts. Trimming also drops the CR of a CR LF line end, and upper case
    // lets the patterns ignore case.
    said = said.section(u'\n', 0, 0).trimmed().toUpper();
    if (said.isEmpty())
        return {};
    static const QRegularExpression utf8(QStringLiteral("^UTF-?8$"));
    static const QRegularExpression driver(QStringLiteral("^LDID/(\\d{1,3})$"));
    static const QRegularExpression iso(QStringLiteral("^(?:ISO)?[ _-]?8859[ _-]?(\\d{1,2})$"));
    static const QRegularExpression numbered(
        QStringLiteral("^(?:ANSI|OEM|CP|IBM|MS|DOS|WIN|WINDOWS)?[ _-]?(\\d{3,5})$"));
    if (utf8.match(said).hasMatch())
        return "UTF-8";
    if (const QRegularExpressionMatch m = driver.match(said); m.hasMatch())
        return m.captured(1).toInt() <= 0xFF ? ofLanguageDriver(quint8(m.captured(1).toInt())) : QByteArray();
    // Tried before the numbered form, so "88592" is read as ISO-8859-2 here; taken as a plain
    // number, it would name no converter.
    if (const QRegularExpressionMatch m = iso.match(said); m.hasMatch())
        return usable("ISO-8859-" + m.captured(1).toLatin1());
    // "ANSI 1252" or "CP1251" hands its digits to ofNumber.
    if (const QRegularExpressionMatch m = numbered.match(said); m.hasMatch())
        return usable(ofNumber(m.captured(1).toInt()));
    // Any other name the system's converters know, in the letters, digits and signs such names are made of.
    static const QRegularExpression name(QStringLiteral("^[A-Z0-9][A-Z0-9_.:-]{0,39}$"));
    // Up to 40 characters, starting with a letter or digit; the name itself is handed to usable.
    return name.match(said).hasMatch() ? usable(said.toLatin1()) : QByteArray();
}

} // namespace DbaseCodePage
