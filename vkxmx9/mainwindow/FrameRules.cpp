/*
 * Provides the main frame's rules as plain functions that share no changeable state. They decide
 * which named controls each device family shows and where a few of them sit, and how a language
 * number shapes the readout texts and the chart language. They also build list filters and default
 * list fields for the database. filterCondition turns a user's filter text into an SQL BETWEEN or
 * LIKE clause: it reads numbers and dates through the locale and leaves quoting or binding to the
 * caller's literal function. Favourites are read from Fav.dat in the settings folder, with a size
 * cap, and split into lines.
 */
#include "FrameRules.h"

#include "RegularFile.h"
#include "SchemaSql.h"
#include "TfrmDatenModul.h"
#include "WindowsText.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <array>
#include <initializer_list>

namespace FrameRules {

namespace {

using G = TVkxDeviceType_general;

// insert replaces an existing value, so a later call for the same name overrides an earlier one;
// this is how each family case overrides the base state.
void set(Surface& s, std::initializer_list<const char*> names, bool visible) {
    for (const char* n : names)
        s.visible.insert(QString::fromLatin1(n), visible);
}

} // namespace

Surface surfaceFor(TVkxDeviceType_general family) {
    Surface s;
    // Base state shared by every family.
    set(s, {"N11", "N21", "N31", "Einstellungen1"}, true);
    set(s,
        {"programmierteMessungen1", "erstelleMen1", "VortanInfotext1", "PelkinInfotext1", "N3", "QV4Men1",
         "PelkinPINCodendern1", "Justage", "Alarmschwellen_Sorik", "KLVPasswortndern1",
         "KLVMenpunktefreigebensperren1", "Alarmschwellen_Vortan", "VortanPinCodendern1", "estgaseMischgase1",
         "N45KPrfgasKonfigurationinVortanschreiben1", "N1", "SYSTEMTEST1", "WeitereFunktionen1",
         "ValueListEditor1", "N5", "Messungenzusammenfhren1"},
        false);

    // dtUnknown returns with the base state only and skips the readout picture. Names never passed
    // to set are absent from the map rather than false, e.g. SpeedButton1 outside KLV and Tollex.
    switch (family) {
    case G::dtUnknown:
        return s;
    case G::dtKLV:
        set(s,
            {"N3", "KLVPasswortndern1", "KLVMenpunktefreigebensperren1", "N1", "SpeedButton1", "N5",
             "Messungenzusammenfhren1", "ValueListEditor1"},
            true);
        break;
    case G::dtQUENDA:
        set(s, {"N3", "ValueListEditor1"}, true);
        break;
    case G::dtTOLLEX:
        set(s,
            {"programmierteMessungen1", "erstelleMen1", "N1", "SpeedButton1", "SpeedButton3", "BarcodePC1",
             "BarcodePC2", "LabelBarcodePC1", "LabelBarcodePC2", "ValueListEditor1"},
            true);
        set(s, {"Button2", "Button3"}, false);
        break;
    case G::dtSORIK:
        set(s, {"N3", "Justage", "Alarmschwellen_Sorik", "N1"}, true);
        set(s, {"DBEdit12", "ValueListEditor1"}, false);
        break;
    case G::dtDRUCKLOGGER:
        set(s, {"QV4Men1", "N1", "ValueListEditor1"}, true);
        set(s, {"N11", "N21", "N31"}, false);
        break;
    case G::dtMIRVA_ETHAN_TEST:
        set(s, {"N3", "ValueListEditor1"}, true);
        set(s, {"N11"}, false);
        break;
    case G::dtVORTAN:
        set(s,
            {"VortanInfotext1", "N3", "Alarmschwellen_Vortan", "VortanPinCodendern1", "estgaseMischgase1",
             "N45KPrfgasKonfigurationinVortanschreiben1", "N1", "SYSTEMTEST1", "Alarmschwellen2",
             "ValueListEditor1"},
            true);
        set(s, {"WeitereFunktionen1"}, false);
        s.alarmSetupLeft = 763;
        break;
    case G::dtPELKIN:
        set(s, {"PelkinInfotext1", "N3", "PelkinPINCodendern1", "N1", "TntBitBtn3", "ValueListEditor1"}, true);
        s.gpsLeft = 764;
        break;
    case G::dtZIMBA_handy:
        set(s, {"N1", "ValueListEditor1"}, true);
        set(s, {"N11", "N31", "JvArrowButton2", "JvArrowButton3", "Bt_BenutzerdefinierteFelder_Menu"}, false);
        s.printLeft = 528;
        break;
    }
    // Vortan, Pelkin and Zimba have their own readout picture; every other family that reaches
    // this switch gets the KLV picture.
    switch (family) {
    case G::dtVORTAN:
        s.readoutPicture = QStringLiteral("Img_LeseVortan");
        break;
    case G::dtPELKIN:
        s.readoutPicture = QStringLiteral("IMG_LesePelkin");
        break;
    case G::dtZIMBA_handy:
        s.readoutPicture = QStringLiteral("IMG_LeseZimba");
        break;
    default:
        s.readoutPicture = QStringLiteral("IMG_LeseKLV");
        break;
    }
    return s;
}

QString readoutHint(int language, const QString& publicName, const QString& readoutWord) {
    // Languages 1 and 2 put the name first, and 3 to 9 put the word first: language 4 with name X
    // and word Y gives "Y X". Any other number gives an empty hint.
    if (language == 1 || language == 2)
        return publicName + u' ' + readoutWord;
    if (language >= 3 && language <= 9)
        return readoutWord + u' ' + publicName;
    return {};
}

QString notThisDevice(int language, const QString& publicName, const QString& notAWord,
                      const QString& turkishSuffix) {
    QString text = notAWord + u' ' + publicName;
    // Only language 8 gets the suffix appended after the name.
    if (language == 8)
        text += u' ' + turkishSuffix;
    return text;
}

int chartLanguage(int language) {
    static constexpr std::array<int, 10> numbers = {8, 6, 0, 32, 3, 9, 16, 18, 12, 8};
    // Language 1 picks the first entry. Numbers outside 1 to 10 fall back to 8, the same value
    // that languages 1 and 10 give.
    if (language < 1 || language > 10)
        return 8;
    return numbers[static_cast<std::size_t>(language - 1)];
}

QString DateinameOhneEndung(const QString& path) {
    // The suffix is the part after the last dot: "archive.tar.gz" gives "gz" and the result
    // "archive.tar". A path without a suffix comes back unchanged.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return path;
    QString result = path;
    result.remove(u'.' + suffix, Qt::CaseSensitive);
    return result;
}

QString typeFilter(const QString& deviceKey) {
    QString quoted = deviceKey;
    // Doubling single quotes keeps the key inside the literal: O'X gives
    // Upper(Type)=UPPER('O''X'). Upper-casing both sides makes the match ignore case.
    quoted.replace(u'\'', QStringLiteral("''"));
    return QStringLiteral("Upper(Type)=UPPER('") + quoted + QStringLiteral("')");
}

namespace {

enum class FilterKind { Numeric, Date, Time, DateTime, Other };

// Only these types take a "--" range; every other type, text included, is matched by prefix.
FilterKind filterKind(TFieldType type) {
    switch (type) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLongWord:
    case TFieldType::ftShortint:
    case TFieldType::ftByte:
    case TFieldType::ftExtended:
        return FilterKind::Numeric;
    case TFieldType::ftDate:
        return FilterKind::Date;
    case TFieldType::ftTime:
        return FilterKind::Time;
    case TFieldType::ftDateTime:
        return FilterKind::DateTime;
    default:
        return FilterKind::Other;
    }
}

// The zero date of the stored date-time values.
const QDateTime ZeroDate(QDate(1899, 12, 30), QTime(0, 0));

double numberBound(const QString& text, const QLocale& locale) {
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    // Text the locale cannot read becomes 0.0, so an empty or unreadable bound still gives a range
    // that starts or ends at zero.
    return ok ? value : 0.0;
}

QDateTime dateBound(const QString& text, const QLocale& locale) {
    const QString t = text.trimmed();
    // The locale's formats, also with four-digit years, then ISO 8601.
    QStringList formats;
    for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat})
        for (const QString& f : {locale.dateTimeFormat(type), locale.dateFormat(type), locale.timeFormat(type)}) {
            formats << f;
            // A format with a two-digit year also gets a four-digit copy (dd.MM.yy also as
            // dd.MM.yyyy), so a full typed year parses. A yyyy format is skipped because it
            // already contains yy.
            if (f.contains(QLatin1String("yy")) && !f.contains(QLatin1String("yyyy")))
                formats << QString(f).replace(QLatin1String("yy"), QLatin1String("yyyy"));
        }
    // For each format, a full date-time is tried first, then a date alone at midnight, then a time
    // alone on ZeroDate; the first match wins.
    for (const QString& f : std::as_const(formats)) {
        const QDateTime dt = locale.toDateTime(t, f);
        if (dt.isValid())
            return dt;
        const QDate d = locale.toDate(t, f);
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
        const QTime tm = locale.toTime(t, f);
        if (tm.isValid())
            return QDateTime(ZeroDate.date(), tm);
    }
    const QDateTime iso = QDateTime::fromString(t, Qt::ISODate);
    if (iso.isValid())
        return iso;
    const QDate isoDate = QDate::fromString(t, Qt::ISODate);
    // When nothing parses, the bound becomes ZeroDate.
    return isoDate.isValid() ? QDateTime(isoDate, QTime(0, 0)) : ZeroDate;
}

// A bound in the stored text form of the field (dates as YYYY-MM-DD, times as HH:MM:SS).
QString storedForm(const QDateTime& value, FilterKind kind) {
    switch (kind) {
    case FilterKind::Date:
        return value.date().toString(QStringLiteral("yyyy-MM-dd"));
    case FilterKind::Time:
        return value.time().toString(QStringLiteral("HH:mm:ss"));
    default:
        return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
}

} // namespace

QString filterCondition(const QString& quotedField, TFieldType type, const QString& text, const QLocale& locale,
                        const std::function<QString(const QVariant&)>& literal) {
    if (text.isEmpty())
        return {};
    const FilterKind kind = filterKind(type);
    const qsizetype dash = text.indexOf(QStringLiteral("--"));
    // "--" splits a range only for number and date kinds; in any other field it is kept and
    // matched literally. Example: a numeric field with "10--20" gives field BETWEEN literal(10.0)
    // AND literal(20.0), and "--20" takes 0.0 as its lower bound. Date bounds become stored text,
    // so they compare in YYYY-MM-DD order.
    if (dash >= 0 && kind != FilterKind::Other) {
        const QString lower = text.left(dash);
        const QString upper = text.mid(dash + 2);
        QVariant lo;
        QVariant hi;
        if (kind == FilterKind::Numeric) {
            lo = numberBound(lower, locale);
            hi = numberBound(upper, locale);
        } else {
            lo = storedForm(dateBound(lower, locale), kind);
            hi = storedForm(dateBound(upper, locale), kind);
        }
        // The lower bound first: a caller that binds the values gets them in the order of the statement.
        const QString from = literal(lo);
        const QString to = literal(hi);
        return quotedField + QStringLiteral(" BETWEEN ") + from + QStringLiteral(" AND ") + to;
    }
    QString pattern = text;
    // '!' escapes the wildcard characters: it needs no escaping itself in either SQL dialect.
    pattern.replace(u'!', QStringLiteral("!!")).replace(u'%', QStringLiteral("!%")).replace(u'_', QStringLiteral("!_"));
    return quotedField + QStringLiteral(" LIKE ") + literal(pattern + u'%') + QStringLiteral(" ESCAPE '!'");
}

QString favouritesFile(const QString& settingsFolder) {
    // This is plain concatenation, so settingsFolder must already end in a separator.
    return settingsFolder + QStringLiteral("Fav.dat");
}

QStringList parseFavourites(const QByteArray& bytes) {
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = decodeUtf8OrAnsi(bytes).split(lineEnd);
    // A final line ending leaves one empty entry, which is dropped here; blank lines in between
    // are kept. Empty input gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList readFavourites(const QString& fileName) {
    // Reading is capped at 64 KiB; when read yields no bytes, the list is empty.
    constexpr qint64 MaxFavouritesFile = 64 * 1024;
    const std::optional<QByteArray> bytes = RegularFile::read(fileName, MaxFavouritesFile);
    return bytes ? parseFavourites(*bytes) : QStringList();
}

QStringList defaultListFields(TVkxDeviceType_general family, const QStringList& tableFields,
                              const QString& deviceKey) {
    using G = TVkxDeviceType_general;
    QStringList wanted = {QStringLiteral("SerNoMeas"),     QStringLiteral("StartDateMeas"),
                          QStringLiteral("StartTimeMeas"), QStringLiteral("SerialNo"),
                          QStringLiteral("MenuNumber"),    QStringLiteral("MenuName"),
                          QStringLiteral("ResultName1"),   QStringLiteral("Result1")};
    if (family == G::dtDRUCKLOGGER)
        wanted << QStringLiteral("StopDateMeas") << QStringLiteral("StopTimeMeas")
               << QStringLiteral("DataStorageInterval");
    wanted << QStringLiteral("Name") << QStringLiteral("FirstName") << QStringLiteral("City");
    if (family == G::dtTOLLEX)
        wanted << QStringLiteral("BarcodePC1") << QStringLiteral("BarcodePC2");
    QStringList fields;
    // The wanted fields come first, in this fixed order, and any the table lacks are skipped. Then
    // come, in table order, the fields from DataFixedFieldCount on that CheckFieldTyp accepts for
    // deviceKey.
    for (const QString& f : std::as_const(wanted))
        if (tableFields.contains(f))
            fields << f;
    for (qsizetype i = SchemaSql::DataFixedFieldCount; i < tableFields.size(); ++i)
        if (TfrmDatenModul::CheckFieldTyp(tableFields.at(i), deviceKey))
            fields << tableFields.at(i);
    return fields;
}

} // namespace FrameRules
