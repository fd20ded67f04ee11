/*
 * Formats stored values for display in a given locale. Numbers are printed without group
 * separators through a locale copy, and dates use the locale's short format forced to four-digit
 * years. value() dispatches on the variant's type. Texts that have exactly the shape of an ISO
 * date, time or date-time are parsed and reformatted, and every other text is returned as it is.
 */
#include "DisplayText.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

QLocale numberLocale(const QLocale& shown) {
    QLocale locale = shown;
    // The locale is copied so that the caller's locale, often the application default, keeps its
    // own number options.
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

// A stored text of one of the database's date and time forms, told apart by its shape so that other texts
// that happen to read as a date ("2020") stay texts.
enum class TextKind { Other, Date, Time, DateTime };

TextKind textKind(const QString& s) {
    static const QRegularExpression date(QStringLiteral(R"(^\d{4}-\d{2}-\d{2}$)"));
    static const QRegularExpression time(QStringLiteral(R"(^\d{2}:\d{2}:\d{2}(\.\d{1,3})?$)"));
    static const QRegularExpression dateTime(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}[ T]\d{2}:\d{2}:\d{2}(\.\d{1,3})?$)"));
    // The longest accepted form, "yyyy-MM-dd HH:mm:ss.zzz", has 23 characters, so longer texts are
    // rejected before any expression runs.
    if (s.size() > 23)
        return TextKind::Other;
    if (date.match(s).hasMatch())
        return TextKind::Date;
    if (time.match(s).hasMatch())
        return TextKind::Time;
    if (dateTime.match(s).hasMatch())
        return TextKind::DateTime;
    return TextKind::Other;
}

QString fromText(const QString& s, const QLocale& locale) {
    switch (textKind(s)) {
    case TextKind::Date: {
        const QDate d = QDate::fromString(s, Qt::ISODate);
        return d.isValid() ? DisplayText::date(d, locale) : s;
    }
    case TextKind::Time: {
        // Only the first eight characters are parsed, so milliseconds are dropped; "14:05:09.250"
        // shows as "14:05:09". A shaped but impossible value such as "25:00:00" fails to parse and
        // is shown as stored.
        const QTime t = QTime::fromString(s.left(8), QStringLiteral("HH:mm:ss"));
        return t.isValid() ? DisplayText::time(t, locale) : s;
    }
    case TextKind::DateTime: {
        const QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        // Position 10 holds the blank or T separator; the time is read from 11, again without
        // milliseconds.
        const QTime t = QTime::fromString(s.mid(11, 8), QStringLiteral("HH:mm:ss"));
        return d.isValid() && t.isValid() ? DisplayText::dateTime(QDateTime(d, t), locale) : s;
    }
    case TextKind::Other:
        break;
    }
    return s;
}

} // namespace

namespace DisplayText {

QString number(double value, int decimals, const QLocale& locale) {
    return numberLocale(locale).toString(value, 'f', decimals);
}

QString integer(qlonglong value, const QLocale& locale) {
    return numberLocale(locale).toString(value);
}

QString dateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Two-digit years are ambiguous in measurement records reaching back decades.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

QString timeFormat() {
    return QStringLiteral("HH:mm:ss");
}

QString date(const QDate& value, const QLocale& locale) {
    return value.isValid() ? locale.toString(value, dateFormat(locale)) : QString();
}

QString time(const QTime& value, const QLocale& locale) {
    return value.isValid() ? locale.toString(value, timeFormat()) : QString();
}

QString dateTime(const QDateTime& value, const QLocale& locale) {
    return value.isValid() ? date(value.date(), locale) + u' ' + time(value.time(), locale) : QString();
}

QString value(const QVariant& v, int decimals, const QLocale& locale) {
    // Null database values show as an empty text, not as zero.
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return date(v.toDate(), locale);
    case QMetaType::QTime:
        return time(v.toTime(), locale);
    case QMetaType::QDateTime:
        return dateTime(v.toDateTime(), locale);
    case QMetaType::Double:
    case QMetaType::Float:
        return decimals >= 0 ? number(v.toDouble(), decimals, locale)
                             : numberLocale(locale).toString(v.toDouble(), 'g', 15);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
        return decimals > 0 ? number(v.toDouble(), decimals, locale) : integer(v.toLongLong(), locale);
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        // Unsigned values go through toULongLong so that values above the signed 64-bit range keep
        // their digits.
        return decimals > 0 ? number(v.toDouble(), decimals, locale)
                            : numberLocale(locale).toString(v.toULongLong());
    case QMetaType::QString:
        return fromText(v.toString(), locale);
    default:
        // Any other type is left to QVariant's own text conversion.
        return v.toString();
    }
}

} // namespace DisplayText
