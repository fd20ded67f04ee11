// The result table per measuring menu from a small stored fixture, and the routines the DVX side shares.
#include "DvxResultPivot.h"
#include "DvxSharedRoutines.h"
#include "DvxTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>

using dvxtest::DvxFixture;

namespace {

// Field names in table order, so a whole header can be compared at once, the eight fixed columns
// included.
QStringList columns(const MemTable& t) {
    QStringList names;
    for (const FieldDef& f : t.fields())
        names << f.name;
    return names;
}

// Cells from column 8 to the last, as text. This skips the eight fixed columns the expected header
// lists first (ID to Serienummer). A cell a measurement has no value for compares as an empty
// string.
QStringList row(const MemTable& t, int r) {
    QStringList values;
    for (int c = 8; c < t.fieldCount(); ++c)
        values << t.valueAt(r, c).toString();
    return values;
}

} // namespace

TEST(DvxResultPivot, OneRowPerMeasurementAndAColumnPerResultOccurrence) {
    DvxFixture f;
    // Menu 1007 with results Druck (1), Temp (3), a result named like a fixed column (ID, 5) and one not
    // assigned (99); menu 1008 has no results.
    f.sql("INSERT INTO Device_Menu VALUES (1007, 'Dichtheit'), (1008, 'Abgas');"
          "INSERT INTO Meas_Result VALUES ('{N1}', '1', 'Druck', 1007), ('{N3}', '3', 'Temp', 1007), "
          "('{N5}', '5', 'ID', 1007), ('{N9}', '99', 'not assigned', 1007), ('{X1}', '1', 'Druck', 1008);"
          "INSERT INTO Meas (ID, Start_Time, Start_Date, End_Time, End_Date, Menu_ID, Device_ID, Serial, "
          "DeviceMenu) "
          "SELECT column1, '10:00:00', '2024-05-01', '10:05:00', '2024-05-01', 1007, ID, '100/00042', "
          "'Dichtheit' "
          "FROM Devices, (VALUES ('{M1}'), ('{M2}'), ('{M3}'));"
          "INSERT INTO Resultfields (ID, Result_ID, Meas_ID, Display_Value) VALUES "
          "('{R01}', 1, '{M1}', '1 hPa'), ('{R02}', 1, '{M1}', '2 hPa'), ('{R03}', 3, '{M1}', '20 C'), "
          "('{R04}', 1, '{M1}', '3 hPa'), ('{R05}', 5, '{M1}', 'x'), "
          "('{R06}', 1, '{M2}', '4 hPa'), ('{R07}', 1, '{M2}', '5 hPa'), ('{R08}', 1, '{M2}', '6 hPa'), "
          "('{R09}', 1, '{M2}', '7 hPa'), ('{R10}', 99, '{M2}', 'na'), "
          "('{R11}', 99, '{M3}', 'na');");
    MemTable t;
    // Columns appear in the order they are first needed as the rows are walked. M1 brings Druck,
    // Druck_2, Druck_3, Temp and ID (5); only M2, with four Druck values, needs a fourth, so
    // Druck_4 comes last. The result named ID gets its number in parentheses to stay apart from
    // the fixed ID column, and result 99 gets no column.
    DvxResultPivot::build(f.dm->connection(), 1007, t);
    // Druck occurs four times in the second measurement: it gets its fourth column although the first one
    // made the others. (The statement orders by measurement only; within one the rows come by result name.)
    EXPECT_EQ(columns(t), QStringList({"ID", "Start Zeit", "Start Datum", "End Zeit", "End Datum", "Prüfung",
                                       "Gerätename", "Serienummer", "Druck", "Druck_2", "Druck_3", "Temp",
                                       "ID (5)", "Druck_4"}));
    // M3 still makes a row, although its only value belongs to result 99, which has no column.
    ASSERT_EQ(t.recordCount(), 3);
    // M1: its three Druck values fill Druck to Druck_3 in turn, and Druck_4, made later for M2,
    // stays empty.
    EXPECT_EQ(row(t, 0), QStringList({"1 hPa", "2 hPa", "3 hPa", "20 C", "x", ""}));
    // M2 has neither Temp nor ID, so those two cells are empty while its fourth Druck goes to the
    // last column.
    EXPECT_EQ(row(t, 1), QStringList({"4 hPa", "5 hPa", "6 hPa", "", "", "7 hPa"}));
    EXPECT_EQ(row(t, 2), QStringList({"", "", "", "", "", ""}));
    // Column 0 holds the measurement's ID, so the rows follow M1, M2, M3.
    EXPECT_EQ(t.valueAt(2, 0).toString(), "{M3}");
    // Start time and date come back as time and date values, not as text.
    EXPECT_EQ(t.valueAt(0, 1).toTime(), QTime(10, 0));
    EXPECT_EQ(t.valueAt(0, 2).toDate(), QDate(2024, 5, 1));
    EXPECT_EQ(t.valueAt(0, 5).toString(), "Dichtheit");
    // The device name comes from the Devices row that the measurement's Device_ID points at.
    EXPECT_EQ(t.valueAt(0, 6).toString(), "Quenda3");
    EXPECT_EQ(t.valueAt(0, 7).toString(), "100/00042");

    // Written as the export preset says, byte for byte.
    QTemporaryDir out;
    const QString file = out.filePath("Exportfile.txt");
    QString error;
    // writeExport returns false on failure and puts the reason in error, which the assertion
    // prints.
    ASSERT_TRUE(DvxResultPivot::writeExport(t, file, &error)) << error.toStdString();
    EXPECT_EQ(dbtest::fileBytes(file), dbtest::fileBytes(MX9_DVX_TEST_DIR "/data/result_export.txt"));
    // A target inside a folder that does not exist makes writeExport return false.
    EXPECT_FALSE(DvxResultPivot::writeExport(t, out.filePath("missing/folder/file.txt"), &error));

    // The same table is rebuilt for a menu without results; the earlier result columns and rows
    // are gone, so build discards what t held.
    DvxResultPivot::build(f.dm->connection(), 1008, t);
    EXPECT_EQ(columns(t), DvxResultPivot::fixedColumns());
    EXPECT_EQ(t.recordCount(), 0);
    // The menus come with their names, here in ID order.
    EXPECT_EQ(DvxResultPivot::menus(f.dm->connection()),
              (QList<std::pair<int, QString>>{{1007, "Dichtheit"}, {1008, "Abgas"}}));
}

TEST(DvxShared, DigestFoldersVersionAndCache) {
    dbtest::ensureApp();
    // md5 is null where only the md5sum comparison applies; a given value is checked as well.
    const struct {
        const char* text;
        const char* md5;
    } digests[] = {{"", "D41D8CD98F00B204E9800998ECF8427E"},
                   {"https://example.org/boot.bin", nullptr},
                   {"Straße", nullptr}};
    for (const auto& d : digests) {
        const QString text = QString::fromUtf8(d.text);
        // The md5sum tool hashes the UTF-8 bytes of each text. The first 32 characters of its
        // output are the hex digest, uppercased to match MD5HexOfText.
        QProcess p;
        p.start(QStringLiteral("md5sum"));
        p.write(text.toUtf8());
        p.closeWriteChannel();
        // md5sum gets ten seconds to finish, so a tool that does not end fails the assertion.
        ASSERT_TRUE(p.waitForFinished(10000));
        const QString expected = QString::fromLatin1(p.readAllStandardOutput().left(32)).toUpper();
        EXPECT_EQ(MD5HexOfText(text), expected);
        if (d.md5) {
            EXPECT_EQ(MD5HexOfText(text), QLatin1String(d.md5));
        }
    }

    dbtest::SettingsRoot root;
    // Under SettingsRoot the public documents folder resolves to the root it set up.
    EXPECT_EQ(GetKnownFolderPath(KnownFolder::PublicDocuments), root.root());
    // The program's version must be four dot-separated numbers.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))
                    .match(GetOwnFileVersion())
                    .hasMatch());

    // Cached downloads live in the user's own cache folder and are trusted only as the user's own files.
    QTemporaryDir temp;
    // The cache folder is moved into a temporary directory and put back at the end.
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", temp.path().toLocal8Bit());
    const QString url = QStringLiteral("https://example.org/boot.bin");
    EXPECT_FALSE(IsCachedInTemp(url));
    const QString path = CachedFilePath(url);
    // The copy's path is <cache>/VKXMX9/<MD5 of the URL>.bin, and the folder exists after this
    // call.
    EXPECT_EQ(path, temp.path() + QStringLiteral("/VKXMX9/") + MD5HexOfText(url) + QStringLiteral(".bin"));
    // 0x0077 masks the group and other bits of QFile::Permissions, so the folder belongs to its
    // owner only.
    EXPECT_EQ(QFileInfo(temp.path() + QStringLiteral("/VKXMX9")).permissions() & 0x0077, 0);
    // A file outside the cache folder with the same contents, used as the target of the link case.
    const QString elsewhere = temp.path() + QStringLiteral("/planted.bin");
    {
        QFile f(elsewhere);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BOOT");
    }
    struct Case {
        const char* name;
        std::function<void()> make;
        bool trusted;
    };
    // Removes whatever is at the path, writes the bytes and then sets the mode, so each case
    // starts from a plain file.
    const auto writeCopy = [&](const QByteArray& bytes, QFile::Permissions mode) {
        QFile::remove(path);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        ASSERT_TRUE(f.setPermissions(mode));
    };
    const QFile::Permissions own = QFile::ReadOwner | QFile::WriteOwner;
    // Only a non-empty regular file that only its owner can write counts. IsCachedInTemp must be
    // false for the empty copy, the group- or other-writable copies, a symbolic link even to
    // identical bytes, and a folder.
    const Case cases[] = {
        {"own copy", [&] { writeCopy("BOOT", own); }, true},
        {"empty copy", [&] { writeCopy({}, own); }, false},
        {"copy others may change", [&] { writeCopy("BOOT", own | QFile::WriteOther); }, false},
        {"copy the group may change", [&] { writeCopy("BOOT", own | QFile::WriteGroup); }, false},
        {"link to another file",
         [&] {
             QFile::remove(path);
             ASSERT_TRUE(QFile::link(elsewhere, path));
         },
         false},
        {"folder in its place",
         [&] {
             QFile::remove(path);
             ASSERT_TRUE(QDir().mkdir(path));
         },
         false},
    };
    for (const Case& c : cases) {
        c.make();
        EXPECT_EQ(IsCachedInTemp(url), c.trusted) << c.name;
        // A URL differing in one character maps to another file name, which never exists here.
        EXPECT_FALSE(IsCachedInTemp(url + u'x')) << c.name;
    }
    // The last case leaves a folder at the copy's path.
    QDir().rmdir(path);
    qputenv("XDG_CACHE_HOME", oldCache);
}
