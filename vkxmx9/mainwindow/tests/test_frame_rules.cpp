/*
 * Tests FrameRules and DiagnosticLog: which frame entries each device family lists and shows,
 * per-family pictures and positions, language-dependent texts and chart language codes, path,
 * SQL-filter and filter-bar helpers, and when the diagnostic log is requested and written.
 * surfaceFor returns a Surface value for a family, which is then queried by entry name through
 * isListed and isVisible. DiagnosticLog::start and stop bracket the span in which Qt warnings
 * reach LogFile.csl in the given directory.
 */
#include "DiagnosticLog.h"
#include "FrameRules.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using G = TVkxDeviceType_general;
using FrameRules::surfaceFor;

namespace {

// One expectation: a family, an entry name and whether that entry is visible for the family.
struct SurfaceCase {
    G family;
    const char* name;
    bool visible;
};

} // namespace

TEST(FrameSurface, FamilyTable) {
    // dtUnknown gives the base state; the other families change only the entries they name.
    const SurfaceCase cases[] = {
        // Base state, untouched by a family that does not name the entry.
        {G::dtUnknown, "N11", true},
        {G::dtUnknown, "ValueListEditor1", false},
        {G::dtUnknown, "Messungenzusammenfhren1", false},
        {G::dtQUENDA, "Einstellungen1", true},
        // KLV: merge entries and the read-from-stick button.
        {G::dtKLV, "N5", true},
        {G::dtKLV, "Messungenzusammenfhren1", true},
        {G::dtKLV, "SpeedButton1", true},
        {G::dtKLV, "ValueListEditor1", true},
        // Tollex: barcodes and programmed measurements; the two service buttons go.
        {G::dtTOLLEX, "BarcodePC1", true},
        {G::dtTOLLEX, "LabelBarcodePC2", true},
        {G::dtTOLLEX, "programmierteMessungen1", true},
        {G::dtTOLLEX, "Button2", false},
        {G::dtTOLLEX, "Button3", false},
        {G::dtTOLLEX, "N3", false},
        // Sorik: no result list and no key edit.
        {G::dtSORIK, "ValueListEditor1", false},
        {G::dtSORIK, "DBEdit12", false},
        {G::dtSORIK, "Justage", true},
        // QV: the three first separators go.
        {G::dtDRUCKLOGGER, "N11", false},
        {G::dtDRUCKLOGGER, "N21", false},
        {G::dtDRUCKLOGGER, "QV4Men1", true},
        {G::dtMIRVA_ETHAN_TEST, "N11", false},
        {G::dtMIRVA_ETHAN_TEST, "N21", true},
        {G::dtVORTAN, "WeitereFunktionen1", false},
        {G::dtVORTAN, "Alarmschwellen2", true},
        {G::dtVORTAN, "SYSTEMTEST1", true},
        {G::dtPELKIN, "TntBitBtn3", true},
        {G::dtPELKIN, "PelkinPINCodendern1", true},
        {G::dtPELKIN, "VortanPinCodendern1", false},
        // Zimba: no chart, export or user-fields button; the device menu keeps clock and settings only.
        {G::dtZIMBA_handy, "JvArrowButton2", false},
        {G::dtZIMBA_handy, "JvArrowButton3", false},
        {G::dtZIMBA_handy, "Bt_BenutzerdefinierteFelder_Menu", false},
        {G::dtZIMBA_handy, "N11", false},
        {G::dtZIMBA_handy, "N21", true},
        {G::dtZIMBA_handy, "N31", false},
        {G::dtZIMBA_handy, "Einstellungen1", true},
    };
    for (const SurfaceCase& c : cases) {
        const FrameRules::Surface s = surfaceFor(c.family);
        // Every name must be listed, so a misspelt name fails here instead of passing as merely
        // invisible.
        EXPECT_TRUE(s.isListed(QLatin1String(c.name))) << int(c.family) << " " << c.name;
        EXPECT_EQ(s.isVisible(QLatin1String(c.name)), c.visible) << int(c.family) << " " << c.name;
    }
}

TEST(FrameSurface, PicturesAndPositions) {
    // dtKLV and dtSORIK share one readout picture, and dtUnknown has none.
    EXPECT_EQ(surfaceFor(G::dtKLV).readoutPicture, QStringLiteral("IMG_LeseKLV"));
    EXPECT_EQ(surfaceFor(G::dtSORIK).readoutPicture, QStringLiteral("IMG_LeseKLV"));
    EXPECT_EQ(surfaceFor(G::dtVORTAN).readoutPicture, QStringLiteral("Img_LeseVortan"));
    EXPECT_EQ(surfaceFor(G::dtPELKIN).readoutPicture, QStringLiteral("IMG_LesePelkin"));
    EXPECT_EQ(surfaceFor(G::dtZIMBA_handy).readoutPicture, QStringLiteral("IMG_LeseZimba"));
    EXPECT_TRUE(surfaceFor(G::dtUnknown).readoutPicture.isEmpty());
    // The positions are optional: dtKLV has no printLeft at all.
    EXPECT_EQ(surfaceFor(G::dtVORTAN).alarmSetupLeft, 763);
    EXPECT_EQ(surfaceFor(G::dtPELKIN).gpsLeft, 764);
    EXPECT_EQ(surfaceFor(G::dtZIMBA_handy).printLeft, 528);
    EXPECT_FALSE(surfaceFor(G::dtKLV).printLeft.has_value());
}

TEST(FrameTexts, ByLanguage) {
    const QString name = QStringLiteral("Vortan");
    // Languages 1 and 2 put the name before the word, languages 3 and 9 after it, and language 10
    // gives no hint.
    EXPECT_EQ(FrameRules::readoutHint(1, name, QStringLiteral("Auslesen")), QStringLiteral("Vortan Auslesen"));
    EXPECT_EQ(FrameRules::readoutHint(2, name, QStringLiteral("Inlezen")), QStringLiteral("Vortan Inlezen"));
    EXPECT_EQ(FrameRules::readoutHint(3, name, QStringLiteral("Readout")), QStringLiteral("Readout Vortan"));
    EXPECT_EQ(FrameRules::readoutHint(9, name, QStringLiteral("X")), QStringLiteral("X Vortan"));
    EXPECT_TRUE(FrameRules::readoutHint(10, name, QStringLiteral("Auslesen")).isEmpty());

    const QString notA = QStringLiteral("Device is not a");
    // For language 3 the second text is dropped. For 8 it follows the name. For 10 the "-" is
    // dropped.
    EXPECT_EQ(FrameRules::notThisDevice(3, name, notA, QStringLiteral("değil")), QStringLiteral("Device is not a Vortan"));
    EXPECT_EQ(FrameRules::notThisDevice(8, name, QStringLiteral("Cihaz"), QStringLiteral("değil")),
              QStringLiteral("Cihaz Vortan değil"));
    EXPECT_EQ(FrameRules::notThisDevice(10, name, QStringLiteral("Gerät ist kein"), QStringLiteral("-")),
              QStringLiteral("Gerät ist kein Vortan"));

    // The chart code for language n sits at chart[n - 1]. Languages 1 and 10 share code 8.
    const int chart[] = {8, 6, 0, 32, 3, 9, 16, 18, 12, 8};
    for (int language = 1; language <= 10; ++language)
        EXPECT_EQ(FrameRules::chartLanguage(language), chart[language - 1]) << language;
}

TEST(FrameTexts, PathsAndFilters) {
    EXPECT_EQ(FrameRules::DateinameOhneEndung(QStringLiteral("/d/MX9.s3db")), QStringLiteral("/d/MX9"));
    // Every occurrence goes, case-sensitively.
    EXPECT_EQ(FrameRules::DateinameOhneEndung(QStringLiteral("/a.s3db/b.S3DB.s3db")), QStringLiteral("/a/b.S3DB"));
    // A path without ".s3db" comes back unchanged.
    EXPECT_EQ(FrameRules::DateinameOhneEndung(QStringLiteral("/d/MX9")), QStringLiteral("/d/MX9"));

    EXPECT_EQ(FrameRules::typeFilter(QStringLiteral("Tollex")), QStringLiteral("Upper(Type)=UPPER('Tollex')"));
    // A single quote is doubled, so a'b becomes a''b and the value stays inside one SQL string
    // literal.
    EXPECT_EQ(FrameRules::typeFilter(QStringLiteral("a'b")), QStringLiteral("Upper(Type)=UPPER('a''b')"));

    // "Fav.dat" is appended directly, with no separator in between.
    EXPECT_EQ(FrameRules::favouritesFile(QStringLiteral("/p/ValmorGmbH/MX9_Version3")),
              QStringLiteral("/p/ValmorGmbH/MX9_Version3Fav.dat"));
}

TEST(DiagnosticLogSwitch, FirstArgumentOnly) {
    const QString prog = QStringLiteral("VKXMX9");
    // Only the argument right after the program name counts, compared case-insensitively with
    // DEBUG1. A later position, no argument, or plain DEBUG does not request the log.
    EXPECT_TRUE(DiagnosticLog::isRequested({prog, QStringLiteral("DEBUG1")}));
    EXPECT_TRUE(DiagnosticLog::isRequested({prog, QStringLiteral("debug1")}));
    EXPECT_FALSE(DiagnosticLog::isRequested({prog, QStringLiteral("x"), QStringLiteral("DEBUG1")}));
    EXPECT_FALSE(DiagnosticLog::isRequested({prog}));
    EXPECT_FALSE(DiagnosticLog::isRequested({prog, QStringLiteral("DEBUG")}));
}

TEST(DiagnosticLogSwitch, WritesOnlyWhileActive) {
    QTemporaryDir dir;
    qWarning("before the log");
    // Messages before start and after stop must stay out of the file. Inside, a warning is written
    // as "WARNING " followed by its text.
    ASSERT_TRUE(DiagnosticLog::start(dir.path()));
    qWarning("inside the log");
    DiagnosticLog::stop();
    qWarning("after the log");
    QFile f(QDir(dir.path()).filePath(QStringLiteral("LogFile.csl")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.contains("WARNING inside the log"));
    EXPECT_FALSE(text.contains("before"));
    EXPECT_FALSE(text.contains("after"));
}

TEST(FilterBar, Conditions) {
    const QLocale de(QLocale::German, QLocale::Germany);
    // The renderer writes doubles bare through QString::number and quotes everything else. This
    // shows how filterCondition formats each bound.
    const auto literal = [](const QVariant& v) {
        return v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : u'\'' + v.toString() + u'\'';
    };
    const struct {
        TFieldType type;
        const char* text;
        const char* condition;
    } cases[] = {
        {TFieldType::ftInteger, "10--20", "[F] BETWEEN 10 AND 20"},
        {TFieldType::ftFloat, "--20", "[F] BETWEEN 0 AND 20"},
        {TFieldType::ftFloat, "abc--2,5", "[F] BETWEEN 0 AND 2.5"},
        {TFieldType::ftSmallint, "5--", "[F] BETWEEN 5 AND 0"},
        {TFieldType::ftDate, "01.12.2026--31.12.2026", "[F] BETWEEN '2026-12-01' AND '2026-12-31'"},
        {TFieldType::ftDate, "x--2026-12-31", "[F] BETWEEN '1899-12-30' AND '2026-12-31'"},
        {TFieldType::ftTime, "08:00--12:30", "[F] BETWEEN '08:00:00' AND '12:30:00'"},
        {TFieldType::ftDateTime, "01.12.2026--", "[F] BETWEEN '2026-12-01 00:00:00' AND '1899-12-30 00:00:00'"},
        // Without "--", and for text fields, the text is matched at the start of the value.
        {TFieldType::ftDate, "2026-12", "[F] LIKE '2026-12%' ESCAPE '!'"},
        {TFieldType::ftString, "1--2", "[F] LIKE '1--2%' ESCAPE '!'"},
        {TFieldType::ftString, "50%_!", "[F] LIKE '50!%!_!!%' ESCAPE '!'"},
        {TFieldType::ftInteger, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FrameRules::filterCondition(QStringLiteral("[F]"), c.type, QString::fromUtf8(c.text), de, literal),
                  QString::fromUtf8(c.condition))
            << c.text;
}
