// QV2 loggers: decoding, measuring-time list and estimate, and both windows against the simulated logger on a
// pseudo-terminal with a real SQLite file.
#include "Qv2Logger.h"
#include "ReadoutSimSupport.h"
#include "ReadoutTestSupport.h"
#include "TFrm_QV2_Messungen.h"
#include "Tfrm_QV2_programmieren.h"

#include "qv2_logger.h"

#include <IniFile.h>
#include <MemTable.h>
#include <MemTableStream.h>

#include "tests/ProviderFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <tuple>

namespace {

// Registers the widget application for every test in this file.
[[maybe_unused]] auto* const kApp = ::testing::AddGlobalTestEnvironment(new readouttest::WidgetApp);

using qv2::Messzeit;

// Turns a list of byte values into a std::string. It is used for raw headers, sample bytes and
// expected command parameters alike.
std::string header(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// Builds a measuring time in June 2024 from a start day and an "HH:mm" time to a stop day and
// time.
Messzeit span(int day, const char* from, int stopDay, const char* to) {
    return {QDate(2024, 6, day), QTime::fromString(QString::fromLatin1(from), QStringLiteral("HH:mm")),
            QDate(2024, 6, stopDay), QTime::fromString(QString::fromLatin1(to), QStringLiteral("HH:mm"))};
}

TEST(Qv2Codec, SerialNumbersIntervalsAndSamples) {
    EXPECT_EQ(qv2::serialNumber(12, 43), QStringLiteral("0503012"));    // 43 < 49: 43 >> 3, 43 & 7
    EXPECT_EQ(qv2::serialNumber(255, 0x5A), QStringLiteral("1095255")); // 0x5A & 15, 0x5A div 16 + 90
    EXPECT_EQ(qv2::serialNumber(0, 49), QStringLiteral("0193000"));
    // minWert maps interval codes 0, 1, 3, 7 and 15 to 16, 32, 64, 128 and 256 tenths of a second,
    // doubling with each extra low bit. Code 2 is none of these and gives 0.
    const std::pair<int, int> codes[] = {{0, 16}, {1, 32}, {3, 64}, {7, 128}, {15, 256}, {2, 0}};
    for (auto [code, tenths] : codes)
        EXPECT_EQ(qv2::minWert(static_cast<std::uint8_t>(code)), tenths) << code;
    EXPECT_EQ(qv2::reduceSamples(header({10, 5, 255})), header({0, 251, 245}));
    EXPECT_TRUE(qv2::isQv2("D?"));
    EXPECT_TRUE(qv2::isQv2("?L"));
    EXPECT_FALSE(qv2::isQv2(""));
}

// The 15 bytes are read as start year, month, day, hour and minute, then the same five for the
// stop. Next come a little-endian address (0x34, 0x12 → 0x1234) and a little-endian count (0x2C,
// 0x01 → 300). The last byte is a flag: 1 means samples are present, and 2 in the next line means
// they are not.
TEST(Qv2Codec, HeadersAreBuiltFromTheirNumbers) {
    const auto h = qv2::decodeHeader(header({24, 2, 29, 9, 5, 24, 3, 1, 0, 0, 0x34, 0x12, 0x2C, 0x01, 1}));
    ASSERT_TRUE(h);
    EXPECT_EQ(h->startDatum, QDate(2024, 2, 29));
    EXPECT_EQ(h->startZeit, QTime(9, 5));
    EXPECT_EQ(h->stopDatum, QDate(2024, 3, 1));
    EXPECT_EQ(h->adresse, 0x1234);
    EXPECT_EQ(h->anzahl, 300);
    EXPECT_TRUE(h->messVorh);
    EXPECT_FALSE(qv2::decodeHeader(header({24, 2, 29, 9, 5, 24, 3, 1, 0, 0, 0, 0, 0, 0, 2}))->messVorh);
    // Not a header: erased slot, impossible date or time, too short.
    for (const std::string& bad :
         {std::string(15, '\xFF'), header({23, 2, 29, 9, 5, 24, 3, 1, 0, 0, 0, 0, 0, 0, 1}),
          header({24, 2, 28, 24, 0, 24, 3, 1, 0, 0, 0, 0, 0, 0, 1}),
          header({24, 2, 28, 9, 5, 24, 3, 1, 0, 0, 0, 0, 0, 0})})
        EXPECT_FALSE(qv2::decodeHeader(bad));
    // The sample interval: the duration over the count; the code's interval when there are no samples.
    qv2::Header ten{QDate(2024, 1, 1), QTime(10, 0), QDate(2024, 1, 1), QTime(10, 1), 0, 50, true};
    // From 10:00 to 10:01 is 60000 ms over 50 samples, which gives 1200 ms. With a count of 0, the
    // code's 128 tenths give 12800 ms.
    EXPECT_EQ(qv2::sampleIntervalMs(ten, 16), 1200);
    ten.anzahl = 0;
    EXPECT_EQ(qv2::sampleIntervalMs(ten, 128), 12800);
}

// Two 8-hour spans use 960 minutes. With index 1 this leaves 540, so that index allows 1500
// minutes in all. Index 0 gives no estimate, an empty list at index 4 leaves 12000, and a span
// over midnight counts 60 minutes.
TEST(Qv2Codec, CapacityEstimateAndProgrammingParameters) {
    const std::vector<Messzeit> two = {span(3, "08:00", 3, "16:00"), span(4, "08:00", 4, "16:00")};
    EXPECT_EQ(qv2::remainingMinutes(two, 0), std::nullopt);
    EXPECT_EQ(qv2::remainingMinutes(two, 1), 540.0);
    EXPECT_EQ(qv2::totalMinutes({span(3, "23:30", 4, "00:30")}), 60.0);
    EXPECT_EQ(qv2::remainingMinutes({}, 4), 12000.0);
    // Index 3 maps to code 7, the 128 tenths of minWert, and code 15 maps back to index 4. An
    // index out of range gives code 0, and a code not in the list gives index 0.
    EXPECT_EQ(qv2::intervalCode(3), 7);
    EXPECT_EQ(qv2::intervalCode(9), 0);
    EXPECT_EQ(qv2::intervalIndex(15), 4);
    EXPECT_EQ(qv2::intervalIndex(2), 0);

    // pmParameters encodes each span as 15 bytes in header order: year, month, day, hour and
    // minute for start and stop, then five zero bytes. pdParameters instead uses day, month,
    // two-digit year, hour and minute.
    const auto pm = qv2::pmParameters({span(3, "09:05", 4, "00:30")});
    EXPECT_EQ(pm, (std::vector<std::uint8_t>{24, 6, 3, 9, 5, 24, 6, 4, 0, 30, 0, 0, 0, 0, 0}));
    EXPECT_EQ(qv2::pdParameters(QDateTime(QDate(2024, 12, 31), QTime(9, 5))),
              (std::vector<std::uint8_t>{31, 12, 24, 9, 5}));
}

TEST(Qv2Codec, MeasuringTimeFileRoundTripAndItsOddities) {
    const std::vector<Messzeit> list = {span(3, "09:05", 3, "10:00"), span(3, "23:30", 4, "00:30")};
    // Each span is written as four CRLF-ended lines: dates as dd.MM.yyyy and times as HH:mm:ss.
    const QByteArray text = qv2::writeMesszeiten(list);
    EXPECT_TRUE(text.startsWith("03.06.2024\r\n09:05:00\r\n03.06.2024\r\n10:00:00\r\n"));
    // In the next list, the second group has an empty start time and is skipped. 31.06.24 cannot
    // be read and ends the list, so the readable 05.06 group after it is not returned.
    EXPECT_EQ(qv2::readMesszeiten(text), list);
    // German short forms are read too; a group with an empty line is skipped; an unreadable one ends the
    // list.
    EXPECT_EQ(qv2::readMesszeiten("03.06.24\n09:05\n03.06.24\n10:00\n"
                                  "03.06.24\n\n03.06.24\n11:00\n"
                                  "03.06.2024\n23:30:00\n04.06.2024\n00:30:00\n"
                                  "31.06.24\n09:00\n31.06.24\n10:00\n"
                                  "05.06.24\n09:00\n05.06.24\n10:00\n"),
              (std::vector<Messzeit>{list[0], list[1]}));

    QTemporaryDir dir;
    QString error;
    // The file holds exactly the bytes of writeMesszeiten. A path inside a missing directory fails
    // and fills error.
    ASSERT_TRUE(qv2::saveMesszeiten(dir.filePath("STimeQV.dat"), list, error));
    QFile file(dir.filePath("STimeQV.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), text);
    EXPECT_FALSE(qv2::saveMesszeiten(dir.filePath("missing/STimeQV.dat"), list, error));
    EXPECT_FALSE(error.isEmpty());
}

// ---------------------------------------------------------------------------------------------------------

legacy_sim::Qv2State loggerWithMeasurements() {
    legacy_sim::Qv2State state;
    state.intervalCode = 7;
    // Measurement 0: three samples over 25.6 s; measurement 1 without samples; then an erased slot.
    state.headers = {header({25, 2, 3, 8, 0, 25, 2, 3, 8, 0, 0, 0, 3, 0, 1}),
                     header({25, 2, 4, 9, 30, 25, 2, 4, 10, 0, 0, 0, 0, 0, 0})};
    // Measurement 0 gets the sample bytes 10, 5 and 20, and measurement 1 gets none.
    state.samples = {header({10, 5, 20}), ""};
    return state;
}

// For each database provider, the fixture selects the QV device type and adds one address, which
// the address dialog picks. It writes the pseudo-terminal path into the Port key of the "QV3"
// section and checks that the new window takes it.
class Qv2ReadoutTest : public dbtest::ProviderFixture {
protected:
    void SetUp() override {
        ProviderFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        dm->Geraet->AktGeraeteTyp = &dm->Geraet->Vkx_QV;
        sql(QStringLiteral("INSERT INTO Addresses (Name, City) VALUES ('Muster', 'Bonn')"));
        ui.dialogAction = readouttest::pickFirstAddress;
        ASSERT_TRUE(IniFile(dm->IniDateiFileName)
                        .writeString(QStringLiteral("QV3"), QStringLiteral("Port"),
                                     QString::fromStdString(logger.slavePath())));
        window = new TFrm_QV2_Messungen(*dm, nullptr, &ui);
        ASSERT_EQ(window->LESPort1.Port, logger.slavePath());
    }
    // window is a QPointer, so if the window was already destroyed data() is null and the delete
    // does nothing.
    void TearDown() override {
        delete window.data();
        ProviderFixture::TearDown();
    }
    MemTable& messungen() { return dm->Readout.Messungen; }

    legacy_sim::Qv2Logger logger{loggerWithMeasurements()};
    readouttest::FakeReadoutUi ui;
    QPointer<TFrm_QV2_Messungen> window;
};

// The read sends LK only for measurement 0, the one whose flag marks samples. A trigger then makes
// every insert into Data abort: the save reports one error and keeps both measurements. After the
// trigger is dropped, the save empties the list and stores both rows.
TEST_P(Qv2ReadoutTest, ReadsTheHeaderTableAndSavesWithAnAddressOnlyAfterACommit) {
    // The finished message comes with the bar full, and the bar stays full after it.
    QStringList bars;
    // Records the bar's value and maximum at the moment each message is shown.
    ui.afterMessage = [&](const QString&) {
        bars << QStringLiteral("%1/%2").arg(window->Gauge1->value()).arg(window->Gauge1->maximum());
    };
    window->readButtonClick();
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Übertragung beendet.")});
    EXPECT_EQ(bars, QStringList{QStringLiteral("1/1")});
    EXPECT_EQ(window->Gauge1->value(), window->Gauge1->maximum());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Gerät Nr: 7 Serien-Nr.: 0503012"));
    EXPECT_TRUE(window->Button1->isEnabled());
    ASSERT_EQ(messungen().recordCount(), 2);
    // Only measurement 0 had its samples fetched.
    int lk = 0;
    for (const auto& c : logger.commands())
        lk += c.name == "LK";
    EXPECT_EQ(lk, 1);
    messungen().moveTo(0);
    MemTable& samples = dm->Readout.Messdaten(0);
    blobToTable(messungen().value(u"MeasuredData0").toByteArray(), samples);
    ASSERT_EQ(samples.recordCount(), 3);
    const int ad0 = samples.fieldIndex(u"AD0");
    EXPECT_EQ(samples.valueAt(0, ad0).toDouble(), 0);
    EXPECT_EQ(samples.valueAt(1, ad0).toDouble(), 25100);
    EXPECT_EQ(samples.valueAt(2, ad0).toDouble(), 1000);

    // A save the database refuses leaves both measurements in the list.
    sql(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON Data BEGIN SELECT RAISE(ABORT, 'full'); END"));
    // The box is checked and its click slot is called directly before saving.
    window->CheckBox1->setChecked(true);
    window->CheckBox1Click();
    window->BitBtn1Click();
    EXPECT_EQ(ui.errors.size(), 1);
    EXPECT_EQ(messungen().recordCount(), 2);
    sql(QStringLiteral("DROP TRIGGER refuse"));
    ui.errors.clear();
    window->BitBtn1Click();
    ASSERT_EQ(ui.errors, QStringList());
    EXPECT_EQ(messungen().recordCount(), 0);
    // Each row carries the serial, the header dates and times, and the city Bonn from the picked
    // address. Measurement 0 runs from 08:00 to 08:00, measurement 1 from 09:30 to 10:00.
    EXPECT_EQ(dbtest::sqlite3(dm->DatabaseFileName,
                              QStringLiteral("SELECT SerNoMeas, SerialNo, StartDateMeas, StartTimeMeas, "
                                             "StopTimeMeas, City, MenuName, MenuNumber, AD_channel, Result1 "
                                             "FROM Data ORDER BY SerNoMeas")),
              QStringLiteral("0|0503012|2025-02-03|08:00:00|08:00:00|Bonn|Druckmessung|100|1|128.0\n"
                             "1|0503012|2025-02-04|09:30:00|10:00:00|Bonn|Druckmessung|100|1|128.0"));
}

// The exchange breaks before any header arrives. The window reports the transfer error, hides
// itself and adds no measurement.
TEST_P(Qv2ReadoutTest, BrokenExchangeBeforeTheHeadersClosesTheWindow) {
    window->show();
    logger.breakNextHead();
    window->readButtonClick();
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Übertragungsfehler!")});
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(messungen().recordCount(), 0);
}

// The fixture is instantiated for the SQLite provider only.
INSTANTIATE_TEST_SUITE_P(Providers, Qv2ReadoutTest, ::testing::Values(SchemaSql::ProviderSQLite),
                         dbtest::providerName);

// ---------------------------------------------------------------------------------------------------------

// The shown language's date form, German here and English where a test asks.
struct ShownLocale {
    // before is default-constructed from the current default locale before the body changes it, so
    // the destructor restores the earlier default.
    explicit ShownLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ShownLocale() { QLocale::setDefault(before); }
    QLocale before;
};

TEST(Qv2ProgrammingWindow, LoadsTheListReadsTheLoggerAndProgramsIt) {
    const ShownLocale german(QLocale(QLocale::German, QLocale::Germany));
    QTemporaryDir dir;
    {
        QFile ini(dir.filePath("SET.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    }
    readouttest::FakeReadoutUi ui;
    legacy_sim::Qv2Logger logger;
    Tfrm_QV2_programmieren w(dir.filePath("SET.INI"), dir.path(), nullptr, &ui);
    // An empty SET.INI makes the window report an INI error while it is being constructed.
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Fehler in INI-Datei")});
    ui.messages.clear();
    w.LESPort1.Port = logger.slavePath();
    {
        QFile list(w.listFile());
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("03.06.24\n09:05\n03.06.24\n10:05\n03.06.2024\n23:30:00\n04.06.2024\n00:30:00\n");
    }
    // Loads the list file into ListBox1. The short-year first group and the full-year second group
    // are both read, and the second is shown as dates and "HH:mm" times.
    w.BitBtn8Click();
    ASSERT_EQ(w.ListBox1->count(), 2);
    EXPECT_EQ(w.ListBox1->item(1)->text(), QStringLiteral("03.06.2024 23:30 04.06.2024 00:30"));
    EXPECT_EQ(w.Label9->text(), QStringLiteral("630"));

    w.Button1Click();
    ASSERT_EQ(ui.messages, QStringList());
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("0503012"));
    EXPECT_EQ(w.Edit2->text(), QStringLiteral("7"));
    EXPECT_EQ(w.MaskEdit1->text(), QStringLiteral("24.06.2012"));
    EXPECT_EQ(w.MaskEdit2->text(), QStringLiteral("09:05"));
    EXPECT_EQ(w.ComboBox1->currentIndex(), 2);
    EXPECT_EQ(w.Gauge1->value(), 80);
    EXPECT_TRUE(w.BitBtn3->isEnabled());

    // Interval index 3 is sent as PU with code 7, the value intervalCode(3) gives. PD carries
    // 31.12.24 09:05 in pdParameters order, and PM carries 15 bytes for each of the two spans.
    w.ComboBox2->setCurrentIndex(3); // "12,8 sek"
    w.MaskEdit1->setText(QStringLiteral("31.12.2024"));
    w.MaskEdit2->setText(QStringLiteral("09:05"));
    w.ComboBox1->setCurrentIndex(1);
    w.BitBtn3Click();
    EXPECT_EQ(ui.errors, QStringList());
    EXPECT_EQ(ui.messages, QStringList{QStringLiteral("Fertig")});
    // "Fertig" with the bar full, and it stays full.
    EXPECT_EQ(w.PBar1->value(), w.PBar1->maximum());
    EXPECT_EQ(w.LESPort1.Zeit_pro_Zeichen, 500);
    EXPECT_FALSE(w.LESPort1.Initialisieren());
    // The logger takes the closing byte of the last command a moment after it returned (a while on a busy
    // machine).
    const QDeadlineTimer deadline(60000);
    // Polls every 5 ms for at most 60 s until the last recorded command is PM.
    while (!deadline.hasExpired() && (logger.commands().empty() || logger.commands().back().name != "PM"))
        QThread::msleep(5);
    std::vector<std::pair<std::string, std::string>> sent;
    for (const auto& c : logger.commands())
        sent.emplace_back(c.name, c.parameters);
    const std::size_t n = sent.size();
    // Only the last five commands are checked, since the read and earlier steps add commands
    // before them.
    ASSERT_GE(n, 5u);
    EXPECT_EQ(sent[n - 5], std::make_pair(std::string("PI"), std::string()));
    EXPECT_EQ(sent[n - 4], std::make_pair(std::string("PU"), header({7})));
    EXPECT_EQ(sent[n - 3], std::make_pair(std::string("PT"), header({1})));
    EXPECT_EQ(sent[n - 2], std::make_pair(std::string("PD"), header({31, 12, 24, 9, 5})));
    EXPECT_EQ(sent[n - 1].first, "PM");
    EXPECT_EQ(sent[n - 1].second, header({24, 6, 3, 9,  5,  24, 6, 3, 10, 5,  0, 0, 0, 0, 0,
                                          24, 6, 3, 23, 30, 24, 6, 4, 0,  30, 0, 0, 0, 0, 0}));

    // More than 56 measuring times are refused before the port is opened; the buttons come back.
    const std::size_t before = logger.commands().size();
    QFile many(w.listFile());
    ASSERT_TRUE(many.open(QIODevice::WriteOnly));
    for (int i = 0; i < 57; ++i)
        many.write("03.06.24\n09:00\n03.06.24\n09:01\n");
    many.close();
    w.BitBtn8Click();
    ASSERT_EQ(w.ListBox1->count(), 57);
    ui.messages.clear();
    w.BitBtn3Click();
    EXPECT_EQ(ui.messages,
              QStringList{QStringLiteral("Es können nicht mehr als 56 Messungen programmiert werden. "
                                         "Der Vorgang wurde abgebrochen.")});
    EXPECT_EQ(logger.commands().size(), before);
    EXPECT_TRUE(w.BitBtn3->isEnabled());
}

} // namespace

namespace {

// Each case breaks one rule and the dialog is rejected with that rule's message. The same start
// and stop time on one day is refused. A span from 23:30 to 00:30 on the next day is accepted
// because the stop date is later.
TEST(Qv2MeasuringTimeDialog, ChecksEachFieldAndTheOrder) {
    const ShownLocale german(QLocale(QLocale::German, QLocale::Germany));
    readouttest::FakeReadoutUi ui;
    struct Case {
        const char *startDate, *startTime, *stopDate, *stopTime, *message;
    };
    const Case cases[] = {
        {"31.02.2024", "09:00", "01.03.2024", "10:00", "Ungültiges Startdatum"},
        {"01.03.2024", "25:00", "01.03.2024", "10:00", "Ungültige Startzeit"},
        {"01.03.2024", "09:00", "  .  .    ", "10:00", "Ungültiges Stoppdatum"},
        {"01.03.2024", "09:00", "01.03.2024", "10:61", "Ungültige Stoppzeit"},
        {"02.03.2024", "09:00", "01.03.2024", "10:00",
         "Das Stoppdatum muss größer oder gleich dem Startdatum sein."},
        {"01.03.2024", "09:00", "01.03.2024", "09:00", "Die Stoppzeit muss größer als die Startzeit sein."},
        {"01.03.2024", "23:30", "02.03.2024", "00:30", ""},
    };
    for (const Case& c : cases) {
        Tfrm_QV2_Messzeiten d(ui);
        d.StartDatum->setText(QString::fromUtf8(c.startDate));
        d.StartZeit->setText(QString::fromUtf8(c.startTime));
        d.StopDatum->setText(QString::fromUtf8(c.stopDate));
        d.StopZeit->setText(QString::fromUtf8(c.stopTime));
        ui.messages.clear();
        d.SetzenClick();
        const QString expected = QString::fromUtf8(c.message);
        // An empty expected message means the dialog accepted the entry without any message.
        EXPECT_EQ(ui.messages, expected.isEmpty() ? QStringList() : QStringList{expected}) << c.startDate;
        EXPECT_EQ(d.result(), expected.isEmpty() ? QDialog::Accepted : QDialog::Rejected) << c.startDate;
    }
    Tfrm_QV2_Messzeiten d(ui);
    d.StartDatum->setText(QStringLiteral("01.03.2024"));
    d.StartZeit->setText(QStringLiteral("23:30"));
    d.StopDatum->setText(QStringLiteral("02.03.2024"));
    d.StopZeit->setText(QStringLiteral("00:30"));
    d.SetzenClick();
    // The accepted entry over midnight counts 60 minutes.
    EXPECT_EQ(qv2::totalMinutes({d.entry()}), 60.0);
}

} // namespace

namespace {

// Dates are typed and shown with four-digit years in the shown language's order.
TEST(Qv2MeasuringTimeDialog, DatesHaveFourDigitYearsInTheShownLanguage) {
    // For each locale, the date mask follows the locale's order with a four-digit year. Both
    // "01.03.2024" and "01/03/2024" read as 1 March 2024 because both locales put the day first.
    readouttest::FakeReadoutUi ui;
    for (const auto& [locale, mask, text] :
         {std::tuple{QLocale(QLocale::German, QLocale::Germany), "99.99.9999;_", "01.03.2024"},
          std::tuple{QLocale(QLocale::English, QLocale::UnitedKingdom), "99/99/9999;_", "01/03/2024"}}) {
        const ShownLocale shown(locale);
        Tfrm_QV2_Messzeiten d(ui);
        EXPECT_EQ(d.StartDatum->inputMask(), QString::fromLatin1(mask));
        d.StartDatum->setText(QString::fromLatin1(text));
        d.StartZeit->setText(QStringLiteral("09:00"));
        d.StopDatum->setText(QString::fromLatin1(text));
        d.StopZeit->setText(QStringLiteral("10:00"));
        ui.messages.clear();
        d.SetzenClick();
        EXPECT_EQ(ui.messages, QStringList()) << mask;
        EXPECT_EQ(d.entry().startDatum, QDate(2024, 3, 1)) << mask;
    }
}

} // namespace
