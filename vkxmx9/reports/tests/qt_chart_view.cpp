#include "DisplayText.h"
#include "RecordCopy.h"
#include "TFrmAnsichtMessung.h"
#include "TemplateStore.h"

#include "tests/ImageCompare.h"
#include "tests/UiTestSupport.h"

#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QDir>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

class ChartViewTest : public QObject {
    Q_OBJECT

private:
    // A stored Vortan measurement: series 0 a rising wave, series 1 a falling line, 40 samples a minute
    // apart; loaded into the sample tables.
    static void storeMeasurement(uitest::TestDatabase& db) {
        db.dm->Geraet->AktGeraeteTyp = &db.dm->Geraet->Vkx_Vortan;
        ReadoutTables& ro = db.dm->Readout;
        const QDateTime t0(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);
        for (int i = 0; i < 5; ++i)
            ro.Messdaten(i).emptyTable();
        for (int i = 0; i < 40; ++i) {
            const QDateTime t = t0.addSecs(60 * i);
            ro.Messdaten(0).appendRecord({t, 50 + i + 10 * std::sin(i / 3.0)});
            ro.Messdaten(1).appendRecord({t, 100 - 2 * i});
        }
        SqlRow row = newMeasurementRow(*db.dm);
        const qint64 id = row.insert().toLongLong();
        ro.SaveMessTable2(*db.dm, id);
        ro.LoadMessTable(*db.dm, id);
    }
    static ChartTemplate twoSeries() {
        ChartTemplate t;
        t.title = "Verlauf";
        t.series = {ChartSeriesSpec{0, "AD0", "Druck", "#c00000", {}},
                    ChartSeriesSpec{1, "AD0", "Temp", "#0050c0", {}}};
        return t;
    }
    // The chart window of the stored measurement with the two-series chart chosen, shown.
    static std::unique_ptr<TFrmAnsichtMessung> storedChartWindow(uitest::TestDatabase& db) {
        storeMeasurement(db);
        TemplateStore(*db.dm, "Vortan", TemplateStore::Kind::Chart).add("Verlauf", twoSeries().toBlob());
        auto w = std::make_unique<TFrmAnsichtMessung>(*db.dm, "Vortan", &db.ui);
        w->aktChart = "Verlauf";
        w->FormShow();
        return w;
    }
    static int seriesPoints(TFrmAnsichtMessung& w, int index) {
        auto* s = qobject_cast<QXYSeries*>(w.chart()->series().value(index));
        return s ? int(s->count()) : -1;
    }

    // Whether the chart's time labels as drawn (every text but the title and the value axis' numbers) are
    // at least four and each matches the pattern whole; a label the chart had to cut ends in "...".
    static bool timeLabelsAre(TFrmAnsichtMessung& w, const QString& pattern) {
        QStringList times;
        const QRegularExpression number(R"(^-?\d+[.,]\d+$)");
        for (QGraphicsItem* item : w.DBChart1->scene()->items())
            if (auto* text = dynamic_cast<QGraphicsTextItem*>(item);
                text && text->isVisible() && !w.chart()->legend()->isAncestorOf(text)) {
                const QString shown = text->toPlainText().replace(QChar::LineSeparator, u'\n');
                if (!shown.isEmpty() && shown != w.chart()->title() && !number.match(shown).hasMatch())
                    times << shown;
            }
        const QRegularExpression whole(pattern);
        const bool all = std::all_of(times.cbegin(), times.cend(),
                                     [&whole](const QString& t) { return whole.match(t).hasMatch(); });
        if (times.size() < 4 || !all)
            qWarning().noquote() << "time labels:" << times.join(u'|');
        return times.size() >= 4 && all;
    }

private slots:
    void storedTemplateIsChartedWithStatistics() {
        uitest::TestDatabase db;
        storeMeasurement(db);
        TemplateStore charts(*db.dm, "Vortan", TemplateStore::Kind::Chart);
        charts.add("Verlauf", twoSeries().toBlob());

        TFrmAnsichtMessung w(*db.dm, "Vortan", &db.ui);
        w.aktChart = "Verlauf";
        w.SerialNr = "22DL0007";
        w.ShowInfo = true;
        w.FormShow();
        QCOMPARE(w.windowTitle(), QString("[Verlauf]"));
        QCOMPARE(w.chart()->series().size(), 2);
        QCOMPARE(seriesPoints(w, 0), 40);
        QCOMPARE(seriesPoints(w, 1), 40);
        QVERIFY(w.Bearbeiten->menuAction()->isVisible());
        QVERIFY(!w.ScrollBox1->isHidden());
        QCOMPARE(
            w.Label21->text(),
            // The date as every list shows it: the locale's short order with four-digit years.
            QLocale().toString(QDate(2024, 3, 1), QLocale().dateFormat(QLocale::ShortFormat).replace(
                                                      QRegularExpression("\\by+\\b"), "yyyy"))
                .prepend('\t')
                .append("\r\t08:00:00"));
        QCOMPARE(w.Label25->text(), "\t" + QLocale().toString(60.0, 'f', 1));
        QVERIFY(!w.Label16->text().isEmpty());

        // Zooming in on the first three minutes: the window statistics follow the time axis.
        auto* xAxis = qobject_cast<QDateTimeAxis*>(w.chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(xAxis);
        const QDateTime t0(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);
        xAxis->setRange(t0, t0.addSecs(120));
        QCOMPARE(w.Label16->text(), QString("\t54"));
        QVERIFY(w.Label12->text().endsWith("\r\t50"));
        QVERIFY(w.Label9->text() == "\t" + QLocale().toString(50.0, 'g', 15));

        // Cursor values: the first point at or after the position.
        const QDateTime at(QDate(2024, 3, 1), QTime(8, 4, 30), Qt::UTC);
        w.showCursorValues(QPointF(double(at.toMSecsSinceEpoch()), 0));
        QCOMPARE(w.Label7->text(), QString("\t08:05:00"));

        // A "561" logger analyses series 5, which this chart lacks: no statistics.
        TFrmAnsichtMessung logger(*db.dm, "Vortan", &db.ui);
        logger.aktChart = "Verlauf";
        logger.SerialNr = "561A0001";
        logger.ShowInfo = true;
        logger.FormShow();
        QVERIFY(logger.Label9->text().isEmpty());
        QVERIFY(db.ui.messages.isEmpty());
    }

    void unknownForeignAndDefaultCharts() {
        uitest::TestDatabase db;
        storeMeasurement(db);
        TemplateStore charts(*db.dm, "Vortan", TemplateStore::Kind::Chart);
        charts.add("Alt", QByteArray("TPF0\x0bTDBChart", 12));

        // An unknown name keeps the design-time chart: series 0 to 4 of the sample tables.
        TFrmAnsichtMessung unknown(*db.dm, "Vortan", &db.ui);
        unknown.aktChart = "Fehlt";
        unknown.FormShow();
        QCOMPARE(unknown.windowTitle(), QString("Ansicht Messung"));
        QCOMPARE(unknown.chart()->series().size(), 5);
        QVERIFY(unknown.ScrollBox1->isHidden());

        // A template of another format is reported and kept as it is.
        TFrmAnsichtMessung foreign(*db.dm, "Vortan", &db.ui);
        foreign.aktChart = "Alt";
        foreign.FormShow();
        QCOMPARE(db.ui.messages.size(), 1);
        QVERIFY(db.ui.messages[0].contains("\"Alt\""));
        QVERIFY(!foreign.loadedTemplate());
        QCOMPARE(charts.find("Alt")->report, QByteArray("TPF0\x0bTDBChart", 12));

        // No default set: the kind's first chart, here the shipped system chart, which is not editable.
        TFrmAnsichtMessung first(*db.dm, "Vortan", &db.ui);
        first.aktChart = "noChart";
        first.FormShow();
        QCOMPARE(first.windowTitle(), QString("[SYS_STANDARD]"));
        QVERIFY(first.loadedTemplate());
        QCOMPARE(first.loadedTemplate()->title, QString("Messverlauf"));
        QVERIFY(!first.Bearbeiten->menuAction()->isVisible());
    }

    // The system chart draws the sample columns a measurement filled, whichever they are (a Quenda's lie in
    // AD3), and the time axis of a short measurement shows seconds, so that its labels differ; over days the
    // labels name the day.
    void systemChartDrawsTheFilledColumnsLabelledByTheSpan() {
        uitest::TestDatabase db;
        db.dm->Geraet->AktGeraeteTyp = &db.dm->Geraet->Vkx_Quenda;
        ReadoutTables& ro = db.dm->Readout;
        for (int i = 0; i < 5; ++i)
            ro.Messdaten(i).emptyTable();
        const QDateTime t0(QDate(2019, 5, 14), QTime(8, 20), Qt::UTC);
        for (int i = 0; i < 40; ++i)
            ro.Messdaten(0).appendRecord({t0.addSecs(i), QVariant(), QVariant(), QVariant(), 10.0 + i});
        SqlRow row = newMeasurementRow(*db.dm);
        const qint64 id = row.insert().toLongLong();
        ro.SaveMessTable2(*db.dm, id);
        ro.LoadMessTable(*db.dm, id);

        TFrmAnsichtMessung w(*db.dm, "Quenda", &db.ui);
        w.aktChart = "noChart";
        w.FormShow();
        QCOMPARE(w.windowTitle(), QString("[SYS_STANDARD]"));
        QCOMPARE(w.chart()->series().size(), 1);
        QCOMPARE(seriesPoints(w, 0), 40);
        QVERIFY2(w.chart()->series().at(0)->name().startsWith("Messung 1: "),
                 qPrintable(w.chart()->series().at(0)->name()));
        auto* xAxis = qobject_cast<QDateTimeAxis*>(w.chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(xAxis);
        QCOMPARE(xAxis->format(), QString("HH:mm:ss"));
        xAxis->setRange(t0, t0.addDays(3));
        QCOMPARE(xAxis->format(), DisplayText::dateFormat() + "'<br>'HH:mm");
        QVERIFY(db.ui.messages.isEmpty());
    }

    // The time axis of a chart as small as 480 pixels shows every label whole, for a short span and for spans
    // of hours and days, in German and English: the times of day under an hour, else the date of the
    // language above the time.
    void timeLabelsFitASmallChart_data() {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("label");
        const QLocale german(QLocale::German, QLocale::Germany);
        const QLocale english(QLocale::English, QLocale::UnitedKingdom);
        QTest::newRow("German 39 minutes") << german << 39 << R"(^08:\d\d:\d\d$)";
        QTest::newRow("German 10 hours") << german << 600 << R"(^01\.03\.2024\n\d\d:\d\d$)";
        QTest::newRow("German 3 days") << german << 3 * 1440 << R"(^0[1-4]\.03\.2024\n\d\d:\d\d$)";
        QTest::newRow("English 39 minutes") << english << 39 << R"(^08:\d\d:\d\d$)";
        QTest::newRow("English 10 hours") << english << 600 << R"(^01/03/2024\n\d\d:\d\d$)";
        QTest::newRow("English 3 days") << english << 3 * 1440 << R"(^0[1-4]/03/2024\n\d\d:\d\d$)";
    }
    void timeLabelsFitASmallChart() {
        QFETCH(QLocale, locale);
        QFETCH(int, minutes);
        QFETCH(QString, label);
        QLocale::setDefault(locale);
        const auto restore = qScopeGuard([] { QLocale::setDefault(QLocale::c()); });
        uitest::TestDatabase db;
        const std::unique_ptr<TFrmAnsichtMessung> window = storedChartWindow(db);
        TFrmAnsichtMessung& w = *window;
        auto* xAxis = qobject_cast<QDateTimeAxis*>(w.chart()->axes(Qt::Horizontal).value(0));
        QVERIFY(xAxis);
        const QDateTime t0(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);
        xAxis->setRange(t0, t0.addSecs(60 * minutes));
        w.DBChart1->setFixedSize(480, 320);
        w.DBChart1->chart()->resize(480, 320);
        QVERIFY(w.saveImage(db.tempPath() + "/chart.png"));

        QVERIFY(timeLabelsAre(w, label));
    }

    // "als Bild speichern" over an existing picture writes beside it and renames: a second name of the old
    // file still holds the old bytes, the chosen name the new picture with the old file's permissions, and
    // nothing else is left in the folder.
    void pictureIsWrittenBesideAndRenamed() {
        uitest::TestDatabase db;
        const std::unique_ptr<TFrmAnsichtMessung> window = storedChartWindow(db);
        TFrmAnsichtMessung& w = *window;
        const QTemporaryDir folder;
        const QString file = folder.filePath("chart.png");
        {
            QFile old(file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("alt");
        }
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        const QString link = folder.filePath("link.png");
        QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()) == 0);
        QAction* save = nullptr;
        for (QAction* action : w.findChildren<QAction*>())
            if (action->text() == "als Bild speichern")
                save = action;
        QVERIFY(save);
        db.ui.saveFiles.push_back(file);
        save->trigger();
        QCOMPARE(db.ui.saveRequests, QStringList{"als Bild speichern||PNG (*.png);;Bitmap (*.bmp)|png"});
        QCOMPARE(QImage(file).size(), w.DBChart1->size());
        QFile old(link);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("alt"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, 0600u);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"chart.png", "link.png"}));
        QVERIFY(db.ui.messages.isEmpty());
    }

    // The chart of a stored measurement rendered offscreen matches the reference picture within a tolerance:
    // at most 1 % of the pixels differ noticeably, and both series' colours are on it.
    void rendersToPng() {
        uitest::TestDatabase db;
        const std::unique_ptr<TFrmAnsichtMessung> window = storedChartWindow(db);
        TFrmAnsichtMessung& w = *window;
        w.DBChart1->setFixedSize(480, 320);
        w.DBChart1->chart()->resize(480, 320);
        const QString file = db.tempPath() + "/chart.png";
        QVERIFY(w.saveImage(file));
        const QImage image = QImage(file).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), QSize(480, 320));
        // Every time label whole.
        QVERIFY(timeLabelsAre(w, R"(^08:\d\d:\d\d$)"));

        const QString reference = QStringLiteral(MX9_REPORTS_SOURCE_DIR "/tests/data/chart_reference.png");
        if (qEnvironmentVariableIsSet("MX9_WRITE_REFERENCE"))
            QVERIFY(image.save(reference));
        const QImage expected = QImage(reference).convertToFormat(QImage::Format_RGB32);
        QCOMPARE(expected.size(), image.size());
        const int differing = imagetest::differingPixels(image, expected, 64);
        const int red = imagetest::countPixels(
            image, [](const QColor& a) { return a.red() > 160 && a.green() < 80 && a.blue() < 80; });
        const int blue = imagetest::countPixels(
            image, [](const QColor& a) { return a.blue() > 160 && a.red() < 60 && a.green() < 120; });
        QVERIFY2(differing <= image.width() * image.height() / 100, qPrintable(QString::number(differing)));
        QVERIFY2(red > 100, qPrintable(QString::number(red)));
        QVERIFY2(blue > 100, qPrintable(QString::number(blue)));
    }
};

QTEST_MAIN(ChartViewTest)
#include "qt_chart_view.moc"
