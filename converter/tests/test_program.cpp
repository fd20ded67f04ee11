// The converter program: run as a process with the four arguments on an exchange archive, and its window's
// flows with their messages and exit codes.
#include "ConverterTestSupport.h"
#include "ConverterWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

// Two user-defined Data columns that SetUp adds to each target; the archive's rows carry values
// for both.
const QStringList kUserColumns{QStringLiteral("_all_Kunde"), QStringLiteral("_KLV_ZAEHLER")};

// Each test gets its own settings folder, whose Temp subfolder holds the target exchange file,
// created with only the Data schema before the test runs.
struct ProgramFixture : ::testing::Test {
    QTemporaryDir settings;
    // Members are initialised in declaration order, so settings exists before temp and target take
    // their paths from it.
    QString temp = settings.filePath(QStringLiteral("Temp"));
    QString target = temp + QStringLiteral("/MX9_DataExchangeFile.MXE");

    void SetUp() override {
        QDir().mkpath(temp);
        makeTarget(target, true, kUserColumns);
    }
    QString sql(const QString& query) { return sqlite3(target, query); }
};

QApplication& app() {
    // argc and argv are static because QApplication keeps references to them for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "test_program";
    static char* argv[] = {name, nullptr};
    // Never destroyed: it outlives every window and connection of the tests.
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// Runs the window as the program does, answers each message box (Yes or No for questions) and returns the
// texts it showed.
struct WindowRun {
    QStringList messages;
    int exitCode = -1;
};

// A 20 ms timer polls for the active modal widget; each message box it finds is recorded and
// closed, so the window's flow never waits for a user.
WindowRun runWindow(const QStringList& arguments, bool answerYes = true) {
    // Creates the single QApplication on the first call, before any widget is built.
    app();
    WindowRun result;
    ConverterWindow window(ConverterArguments::parse(arguments));
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        result.messages << box->text();
        QAbstractButton* b = box->button(answerYes ? QMessageBox::Yes : QMessageBox::No);
        // Boxes that have neither Yes nor No, such as plain error messages, are closed with Ok.
        if (!b)
            b = box->button(QMessageBox::Ok);
        b->click();
    });
    clicker.start(20);
    window.show();
    QElapsedTimer t;
    t.start();
    // Spins the event loop by hand until the window hides itself at the end of its run, for at
    // most 30 seconds; a window still visible afterwards fails the check below.
    while (window.isVisible() && t.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(window.isVisible());
    result.exitCode = window.exitCode();
    return result;
}

} // namespace

// Runs the built converter binary as a separate process with the settings folder, the archive,
// language 3 and 80 result pairs.
TEST_F(ProgramFixture, ExchangeArchiveFillsTheTargetAndAppendsOnASecondRun) {
    const QStringList args{settings.path(), fixture(QStringLiteral("tables/Export.VJK")), QStringLiteral("3"),
                           QStringLiteral("80")};
    int code = -1;
    runProgram(QStringLiteral(MX9_CONVERTER_BIN), args, &code);
    EXPECT_EQ(code, 0);
    // Result80 and the user columns are filled only where the legacy row had values; the last
    // column checks that MeasuredData0 and MeasuredData4 hold the given fixed bytes in every row.
    EXPECT_EQ(
        sql("SELECT IntIncNo, Name, quote(FirstName), StartDateMeas, _all_Kunde, _KLV_ZAEHLER, Result80, "
            "hex(MeasuredData0) = '789C030000000001' AND hex(MeasuredData4) = '789C030000000001' "
            "FROM Data ORDER BY IntIncNo"),
        QStringLiteral("1|M\u00fcller|'J\u00fcrgen'|2019-06-15|Stadtwerke|7|20.9|1\n"
                       "2|Schmidt|NULL|||||1\n"
                       "3|%1|''|2001-02-28|kunde3|-1||1")
            .arg(QStringLiteral("Gr\u00f6\u00dfe").repeated(10).left(50)));
    // The unpacked legacy table is gone; only the target remains in the working folder.
    EXPECT_EQ(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("MX9_DataExchangeFile.MXE")});

    // Same arguments again: the target now holds three rows, and the new rows get keys 4 to 6
    // instead of reusing the legacy numbers.
    runProgram(QStringLiteral(MX9_CONVERTER_BIN), args, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(sql("SELECT group_concat(IntIncNo) FROM (SELECT IntIncNo FROM Data ORDER BY 1)"),
              "1,2,3,4,5,6");
}

TEST_F(ProgramFixture, WindowShowsTheSourceAndTheTable) {
    // Only three arguments, the third not a number; the run still converts all three rows.
    app();
    ConverterWindow window(ConverterArguments::parse(
        {settings.path(), fixture(QStringLiteral("tables/Export.VJK")), QStringLiteral("x")}));
    window.show();
    EXPECT_EQ(window.windowTitle(), "MX9 Converter");
    // Centred on the screen (to a few pixels of rounding), not at its top left corner.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_LE((window.frameGeometry().center() - screen.center()).manhattanLength(), 8)
        << window.frameGeometry().x() << "," << window.frameGeometry().y();
    EXPECT_EQ(window.Lb_ConvTitle->text(), "Converting Export.VJK");
    // Before any event has been processed the counter still shows 0; the loop below lets the
    // conversion run.
    EXPECT_EQ(window.Lb_Count->text(), "0");
    QElapsedTimer t;
    t.start();
    while (window.isVisible() && t.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(window.exitCode(), ConverterExit::Success);
    // After the run the labels name the Data table, with both its count and its total at 3.
    EXPECT_EQ(window.Lb_Tbl_Title->text(), "Data");
    EXPECT_EQ(window.Lb_Count->text(), "3");
    EXPECT_EQ(window.Lb_Total->text(), "3");
}

TEST_F(ProgramFixture, FailuresEndWithTheirExitCodeAndMessage) {
    const QString corrupt = settings.filePath(QStringLiteral("Corrupt.VJK"));
    QFile::copy(fixture(QStringLiteral("zlb/flipped_data.VJK")), corrupt);
    struct Case {
        const char* what;
        QString source;
        QString pairs;
        bool answer;
        int exitCode;
        QStringList messageStarts;
        int rows;
        QString alsoNamed = {}; // a text the first message holds further on
    };
    const QString tables = fixture(QStringLiteral("tables/"));
    // Each case gives the source, the result-pairs argument, the answer to questions, the expected
    // exit code, the start of every message in order, and the Data row count afterwards.
    const Case cases[] = {
        {"unknown type",
         tables + "Export.VJK.bak",
         "80",
         true,
         ConverterExit::UnknownFileType,
         {"Unknown file type: \".bak\""},
         0},
        {"backup",
         tables + "Sicherung.mx9",
         "80",
         true,
         ConverterExit::Failed,
         {"Exception class name = LegacyTableError\r\nException message = "},
         0},
        {"damaged archive",
         corrupt,
         "80",
         true,
         ConverterExit::Failed,
         {"Exception class name = ZlbError\r\nException message = The archive appears to be corrupted"},
         0},
        {"unreadable sample blob",
         tables + "WithBlob.VJK",
         "80",
         true,
         ConverterExit::TablesNotCopied,
         {"Error: In transfer of \"Data\"."},
         0},
        {"time of day out of range",
         tables + "TimeOutOfRange.VJK",
         "80",
         true,
         ConverterExit::Failed,
         {"Exception class name = LegacyTableError\r\nException message = "},
         0,
         "/ImpExp.dat: row 2, column \"StopzeitMessung\" holds 86400000, which is no time of day"},
        {"sample column renamed",
         tables + "RenamedColumn.VJK",
         "80",
         true,
         ConverterExit::TablesNotCopied,
         {"Error: In transfer of \"Data\".\r\r\nError class: LegacyTableError\r\nError message: Row 2, "
          "column "
          "\"Messdaten\": sample table: column 5 is \"AD3x\", where the samples have \"AD3\""},
         0},
        {"blob that only looks like zlib",
         tables + "FakeZlib.VJK",
         "80",
         true,
         ConverterExit::TablesNotCopied,
         {"Error: In transfer of \"Data\".\r\r\nError class: LegacyTableError\r\nError message: Row 2, "
          "column "
          "\"Messdaten1\": sample table: not a version-4 table file"},
         0},
        {"missing columns declined",
         tables + "Export.VJK",
         "81",
         false,
         ConverterExit::TablesNotCopied,
         {"The import file has got some fields"},
         0},
        {"missing columns accepted",
         tables + "Export.VJK",
         "81",
         true,
         ConverterExit::Success,
         {"The import file has got some fields"},
         3},
    };
    // Each case starts from a fresh empty target without user columns, so row counts do not carry
    // over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(target);
        makeTarget(target, true);
        // Language is 1 in every case; only the source, the pairs and the answer vary.
        const WindowRun run = runWindow({settings.path(), c.source, QStringLiteral("1"), c.pairs}, c.answer);
        EXPECT_EQ(run.exitCode, c.exitCode);
        // The number of messages is compared first, so an extra or missing box fails the case
        // before any prefix check.
        ASSERT_EQ(run.messages.size(), c.messageStarts.size()) << run.messages.join(u'\n').toStdString();
        for (int i = 0; i < run.messages.size(); ++i)
            EXPECT_TRUE(run.messages[i].startsWith(c.messageStarts[i])) << run.messages[i].toStdString();
        // alsoNamed is checked only against the first message, and only when at least one message
        // was shown.
        if (!c.alsoNamed.isEmpty() && !run.messages.isEmpty()) {
            EXPECT_TRUE(run.messages[0].contains(c.alsoNamed)) << run.messages[0].toStdString();
        }
        // Every failure leaves Data empty; only accepting the question about 81 result pairs
        // copies the three rows.
        EXPECT_EQ(sql("SELECT COUNT(*) FROM Data"), QString::number(c.rows));
    }
}

// A legacy exchange file with time-of-day columns and compressed sample blobs converts whole.
TEST_F(ProgramFixture, TimedMeasurementsWithSamplesConvert) {
    // Only two arguments: language and result pairs take their defaults.
    const WindowRun run = runWindow({settings.path(), fixture(QStringLiteral("tables/Timed.VJK"))});
    EXPECT_EQ(run.exitCode, ConverterExit::Success) << run.messages.join(u'\n').toStdString();
    EXPECT_TRUE(run.messages.isEmpty()) << run.messages.join(u'\n').toStdString();
    // length > 100 shows that MeasuredData0 carries sample data in both rows.
    EXPECT_EQ(sql("SELECT Name, StartTimeMeas, quote(StopTimeMeas), length(MeasuredData0) > 100 FROM Data "
                  "ORDER BY IntIncNo"),
              QStringLiteral("Erste|08:30:15|'23:59:59'|1\nZweite|00:00:00|NULL|1"));
}

TEST_F(ProgramFixture, MissingTargetIsNotCreated) {
    // Without an existing target the run fails, and the converter does not create one in its
    // place.
    QFile::remove(target);
    const WindowRun run = runWindow({settings.path(), fixture(QStringLiteral("tables/Export.VJK"))});
    EXPECT_EQ(run.exitCode, ConverterExit::Failed);
    EXPECT_FALSE(QFile::exists(target));
}

TEST(ConverterArguments, DefaultsAndSourceKinds) {
    // "zwei" is not a number, so language falls back to 1; without a fourth argument result pairs
    // stay at 80.
    const ConverterArguments a = ConverterArguments::parse({"/home/u/MX9", "/data/x.mx9", "zwei"});
    EXPECT_EQ(a.language, 1);
    EXPECT_EQ(a.resultPairs, 80);
    // The .mx9 extension selects a backup source and .VJK an exchange one; a path without an
    // extension gives an empty extension.
    EXPECT_EQ(a.sourceType(), ConverterArguments::SourceType::Backup);
    // The working folder is the settings folder plus /Temp.
    EXPECT_EQ(a.tempDataDir(), "/home/u/MX9/Temp");
    EXPECT_EQ(ConverterArguments::parse({"/s", "/d/x.VJK", "3", "120"}).resultPairs, 120);
    EXPECT_EQ(ConverterArguments::parse({"/s", "/d/x.VJK"}).sourceType(),
              ConverterArguments::SourceType::Exchange);
    EXPECT_EQ(ConverterArguments::parse({"/s", "/d/x"}).extension(), "");
}
