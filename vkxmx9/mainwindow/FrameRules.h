#pragma once

#include "FieldTypes.h"
#include "VkxMX9Types.h"

#include <QLocale>
#include <QVariant>

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Rules of the main window and the device frame that need no widgets: which parts of the device frame each
// family shows, language-dependent texts and the texts built from database paths and device keys.
namespace FrameRules {

// What the device frame shows for a family: visibility by component name (names not listed keep their
// default), the picture of the read-out button and the moved left edges of three toolbar buttons.
struct Surface {
    QHash<QString, bool> visible;
    QString readoutPicture; // "IMG_LeseKLV", "Img_LeseVortan", "IMG_LesePelkin", "IMG_LeseZimba"; empty: none
    std::optional<int> alarmSetupLeft; // Alarmschwellen2
    std::optional<int> gpsLeft;        // TntBitBtn3
    std::optional<int> printLeft;      // JvArrowButton1

    bool isVisible(const QString& name) const { return visible.value(name, false); }
    bool isListed(const QString& name) const { return visible.contains(name); }
};

Surface surfaceFor(TVkxDeviceType_general family);

// Hint of the read-out button: languages 1 and 2 put the device name first, 3 to 9 the word "readout" first;
// language 10 leaves the hint empty.
QString readoutHint(int language, const QString& publicName, const QString& readoutWord);

// Message that the connected device is not one of the current family. Turkish adds its closing word; Austrian
// German uses the German text.
QString notThisDevice(int language, const QString& publicName, const QString& notAWord, const QString& turkishSuffix);

// Chart language number of a program language (1..10); the Tollex frame hides "Programmierte Messungen" for 6.
int chartLanguage(int language);

// The path with every occurrence of its extension text removed (case-sensitive): ".../MX9.s3db" -> ".../MX9".
QString DateinameOhneEndung(const QString& path);

// Filter that keeps the rows of one device key: Upper(Type)=UPPER('<key>'), the key quoted as an SQL string.
QString typeFilter(const QString& deviceKey);

// Condition of one column of the list's filter bar. A text with "--" on a numeric, date or time field keeps
// the rows whose value lies between the bounds before and after the first "--", both included; a bound that
// is not a number (date) counts as 0 (the zero date). Any other text keeps the values that begin with it.
// Each value goes into the statement as literal() gives it (a placeholder whose value the caller binds, or
// a literal); the field name is passed already quoted. Empty text: no condition.
QString filterCondition(const QString& quotedField, TFieldType type, const QString& text, const QLocale& locale,
                        const std::function<QString(const QVariant&)>& literal);

// Columns of the measurement list while the family has no saved layout: the measurement's number, start,
// instrument, menu and first result, the address it belongs to, the family's own fields (Tollex barcodes, the
// loggers' stop and interval), then the user-defined fields of the family (names after the fixed ones that
// belong to deviceKey), each only when the table has it.
QStringList defaultListFields(TVkxDeviceType_general family, const QStringList& tableFields,
                              const QString& deviceKey);

// Favourites file: the settings folder path immediately followed by "Fav.dat" (no separator in between).
QString favouritesFile(const QString& settingsFolder);
// The captions of a favourites file, one a line (UTF-8 or the system's 8-bit code page; a last empty line
// dropped); none when the file is missing, no regular file or larger than any list of captions can be.
QStringList readFavourites(const QString& fileName);
QStringList parseFavourites(const QByteArray& bytes);

} // namespace FrameRules
