// One value of each kind (a decimal, an integer, a date, a time, a date-time, a device's "no value" result)
// as the device frame shows it in German and in English, through the language menu: in the measurement list,
// in the details page's result list, on the chart's axes (times of day for a short span, date and time for a
// longer one) and in the printed system report (its PDF's text). The DVX page's lists are checked alike by
// the DVX analysis tests.
#include "MainWindowTestSupport.h"

#include "DataGrid.h"
#include "ReadoutTables.h"
#include "RecordCopy.h"
#include "ShownLanguage.h"
#include "TFrame_all.h"
#include "TFrmAnsichtMessung.h"
#include "TemplateMenus.h"
#include "TfrmReportPreview.h"

#include <QAbstractSeries>
#include <QChartView>
#include <QDateTimeAxis>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QHeaderView>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QToolButton>

using G = TVkxDeviceType_general;

namespace {

// The column of the measurement list that shows a field; -1 when none does.
int listColumn(const QAbstractItemModel* list, const char* field) {
    for (int c = 0; c < list->columnCount(); ++c)
        if (list->headerData(c, Qt::Horizontal, GridRoles::FieldName).toString() == QLatin1String(field))
            return c;
    return -1;
}

const QDateTime Start(QDate(2020, 6, 1), QTime(14, 5, 9), Qt::UTC);

// A stored measurement (by default a KLV's): counter 1234, results 12.5 ("Druck") and -1000 ("Test"), samples
// on AD0 a minute apart from the start (pressures above a thousand, which the chart's value axis writes
// without thousands separators); no end and no program name.
void storeMeasurement(TfrmDatenModul& dm, const QString& type = QStringLiteral("KLV")) {
    ReadoutTables& ro = dm.Readout;
    ro.MakeMemoryTables();
    for (int i = 0; i < 5; ++i)
        ro.Messdaten(i).emptyTable();
    MemTable& samples = ro.Messdaten(0);
    for (int i = 0; i < 10; ++i) {
        MemTable::Row row(samples.fieldCount());
        row[samples.fieldIndex(u"DatumZeit")] = Start.addSecs(60 * i);
        row[samples.fieldIndex(u"AD0")] = 1013.0 + 0.25 * i;
        samples.appendRecord(row);
    }
    SqlRow row = newMeasurementRow(dm);
    row.setValue(u"Type", type);
    row.setValue(u"SerialNo", QStringLiteral("XXX00001"));
    row.setValue(u"SW_version", QStringLiteral("27011401"));
    row.setValue(u"SerNoMeas", 1234);
    row.setValue(u"MenuNumber", 7);
    row.setValue(u"StartDateMeas", Start.date());
    row.setValue(u"StartTimeMeas", Start.time());
    row.setValue(u"ResultName1", QStringLiteral("Druck"));
    row.setValue(u"Result1", 12.5);
    row.setValue(u"ResultName2", QStringLiteral("Test"));
    row.setValue(u"Result2", -1000.0);
    const qint64 id = row.insert().toLongLong();
    ro.SaveMessTable2(dm, id);
}

// The texts a chart view draws (titles and axis labels), lines apart by "\n".
QStringList shownTexts(QChartView& view) {
    QStringList texts;
    for (QGraphicsItem* item : view.scene()->items()) {
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(item); t && t->isVisible())
            texts << t->toPlainText().replace(QChar::LineSeparator, u'\n');
        else if (auto* s = dynamic_cast<QGraphicsSimpleTextItem*>(item); s && s->isVisible())
            texts << s->text();
    }
    return texts;
}

QString pdfText(const QString& file) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("<pdftotext failed>");
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The frame's system report printed to PDF from its preview, as the user does it; the PDF's text.
QString printedSystemReport(TFrame_all& frame, const QDir& folder) {
    QString pdf;
    frame.Templates->showPreview = [&](TfrmReportPreview& w) {
        w.pdfFileName = [&](const QString& proposed) { return pdf = folder.filePath(QFileInfo(proposed).fileName()); };
        w.PdfButton->click();
    };
    frame.Templates->LadeMenuDruckenUndExport();
    for (QAction* a : frame.Templates->BerichtDrucken->actions())
        if (a->text() == QLatin1String("SYS_STANDARD"))
            a->trigger();
    return QFile::exists(pdf) ? pdfText(pdf) : QStringLiteral("<no PDF>");
}

} // namespace

class ShownValuesTest : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        // The next program starts German, as a new settings folder does.
        setShownLanguage(QStringLiteral("de"));
        QLocale::setDefault(shownLocale());
    }

    void oneValueOfEachKindEverywhere_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("nextDate");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("notExecuted");
        QTest::addColumn<QString>("report");
        QTest::newRow("German") << 1 << "01.06.2020"
                                << "02.06.2020"
                                << "12,50"
                                << "Nicht durchgeführt"
                                << "Messprotokoll";
        QTest::newRow("English") << 3 << "01/06/2020"
                                 << "02/06/2020"
                                 << "12.50"
                                 << "Not executed"
                                 << "Measurement report";
    }

    void oneValueOfEachKindEverywhere() {
        QFETCH(int, language);
        QFETCH(QString, date);
        QFETCH(QString, nextDate);
        QFETCH(QString, decimal);
        QFETCH(QString, notExecuted);
        QFETCH(QString, report);
        const QString time = QStringLiteral("14:05:09");
        const QChar point = decimal.at(2);
        const QChar otherPoint = point == u',' ? u'.' : u',';

        QTemporaryDir root;
        ProgramUnderTest p(root.path());
        storeMeasurement(*p.dm);
        // A second row whose first result has no value.
        QVERIFY(QSqlQuery(p.dm->UniConnection1())
                    .exec(QStringLiteral(
                        "INSERT INTO Data (Type, SerialNo, Result1) VALUES ('KLV', 'XXX00002', -1000)")));
        // The language chosen through the program's language menu.
        QAction* choice = nullptr;
        for (QAction* a : p.window->Sprache1->actions())
            if (a->data().toInt() == language)
                choice = a;
        QVERIFY(choice);
        choice->trigger();
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        frame->resize(1366, 700);

        // The measurement list.
        const QAbstractItemModel* list = frame->DBGrid1->model();
        QCOMPARE(list->rowCount(), 2);
        const auto column = [list](const char* field) { return listColumn(list, field); };
        const int first =
            list->index(0, column("SerialNo")).data().toString() == QLatin1String("XXX00001") ? 0 : 1;
        const auto cell = [&](int row, const char* field) {
            const int c = column(field);
            return c < 0 ? QStringLiteral("<no column %1>").arg(QLatin1String(field))
                         : list->index(row, c).data().toString();
        };
        const struct {
            int row;
            const char* field;
            QString shown;
        } listed[] = {{first, "StartDateMeas", date},
                      {first, "StartTimeMeas", time},
                      {first, "Result1", decimal},
                      {first, "SerNoMeas", "1234"},
                      {1 - first, "Result1", QString()}};
        for (const auto& l : listed)
            QVERIFY2(cell(l.row, l.field) == l.shown,
                     qPrintable(QString::fromLatin1(l.field) + ": " + cell(l.row, l.field)));
        frame->DBGrid1->setCurrentIndex(list->index(first, 0));

        // The details page's result list: date and time of the start, then the named results.
        QStringList details;
        for (int r = 0; r < frame->ValueListEditor1->rowCount(); ++r)
            details << frame->ValueListEditor1->item(r, 1)->text();
        QCOMPARE(details, (QStringList{date, time, decimal, notExecuted}));

        // The chart: the time axis with the dates, the value axis with the numbers of the language.
        QStringList axisLabels;
        QStringList seriesNames;
        frame->Templates->showChartWindow = [&](TFrmAnsichtMessung& w) {
            w.resize(1000, 600);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            for (QAbstractSeries* series : w.chart()->series())
                if (!series->name().isEmpty())
                    seriesNames << series->name();
            auto* view = w.findChild<QChartView*>();
            QVERIFY(view);
            QTRY_VERIFY(!view->scene()->items().isEmpty());
            QCoreApplication::processEvents();
            axisLabels = shownTexts(*view);
            // Zoomed out to a day and a half: the date of the language above the time of day, each label
            // whole.
            auto* x = qobject_cast<QDateTimeAxis*>(w.chart()->axes(Qt::Horizontal).value(0));
            QVERIFY(x);
            x->setRange(Start, Start.addSecs(36 * 3600));
            const QRegularExpression dated(
                QStringLiteral("^(%1|%2)\n\\d\\d:\\d\\d$")
                    .arg(QRegularExpression::escape(date), QRegularExpression::escape(nextDate)));
            QTRY_VERIFY2(shownTexts(*view).filter(dated).size() >= 4,
                         qPrintable(shownTexts(*view).join(u'|')));
            for (const QString& label : shownTexts(*view))
                QVERIFY2(!label.contains(QStringLiteral("...")), qPrintable(label));
        };
        frame->GrafikButton->click();
        // A measurement shorter than an hour is labelled by its times of day.
        QVERIFY2(!axisLabels.filter(QRegularExpression(QStringLiteral("^14:0\\d:\\d\\d$"))).isEmpty(),
                 qPrintable(axisLabels.join(u'|')));
        const QRegularExpression number(QStringLiteral("^-?\\d+[.,]\\d+$"));
        int numbers = 0;
        for (const QString& label : std::as_const(axisLabels))
            if (number.match(label).hasMatch()) {
                ++numbers;
                QVERIFY2(label.contains(point) && !label.contains(otherPoint), qPrintable(label));
            }
        QVERIFY2(numbers >= 2, qPrintable(axisLabels.join(u'|')));
        // Values above a thousand without thousands separators ("1013,25"), as the lists write them.
        QVERIFY2(axisLabels.filter(QRegularExpression(QStringLiteral("^-?\\d{1,3}[.,]\\d{3}[.,]"))).isEmpty(),
                 qPrintable(axisLabels.join(u'|')));
        // The system chart's series named in the language (each filled column behind the series' name).
        QVERIFY2(seriesNames.contains((language == 1 ? QStringLiteral("Messung 1") : QStringLiteral("Measurement 1")) +
                                      QStringLiteral(": AD0")),
                 qPrintable(seriesNames.join(u'|')));

        // The system report, printed to PDF from its preview.
        const QString text = printedSystemReport(*frame, QDir(root.path()));
        QVERIFY2(!text.startsWith(u'<'), qPrintable(text));
        // (pdftotext lays the words out with blanks of its own between them.)
        for (const QString& want : {report, date + u' ' + time, QStringLiteral("Druck ") + decimal}) {
            QStringList words = want.split(u' ');
            for (QString& w : words)
                w = QRegularExpression::escape(w);
            QVERIFY2(text.contains(QRegularExpression(words.join(QStringLiteral("\\s+")))),
                     qPrintable(want + "\n" + text));
        }
        // Results without a value print nothing; the German captions are gone in English.
        QVERIFY2(!text.contains(QStringLiteral("-1000")) && !text.contains(QStringLiteral("-1.000")) &&
                     !text.contains(QStringLiteral("-1,000")),
                 qPrintable(text));
        if (language != 1)
            for (const char* german : {"Messprotokoll", "Adresse", "Ergebnisse", "Gerät", "Beginn", "Seite"})
                QVERIFY2(!text.contains(QString::fromUtf8(german)),
                         qPrintable(QString::fromUtf8(german) + "\n" + text));
    }

    // The Zimba's print names the device as the user knows it, not by its key, in German and in English; a
    // measurement without an end and without a program name prints no empty "Ende:" or "Programm:" line.
    void zimbaPrintNamesTheDeviceAndLeavesEmptyLinesOut_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("German") << 1 << "Gerät: Zimba handy plus" << QStringList{"Ende:", "Programm:"};
        QTest::newRow("English") << 3 << "Device: Zimba handy plus" << QStringList{"End:", "Program:"};
    }

    void zimbaPrintNamesTheDeviceAndLeavesEmptyLinesOut() {
        QFETCH(int, language);
        QFETCH(QString, device);
        QFETCH(QStringList, absent);
        QTemporaryDir root;
        ProgramUnderTest p(root.path());
        storeMeasurement(*p.dm, QStringLiteral("ZimbaHANDY"));
        for (QAction* a : p.window->Sprache1->actions())
            if (a->data().toInt() == language)
                a->trigger();
        p.click(G::dtZIMBA_handy);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        frame->DBGrid1->setCurrentIndex(frame->DBGrid1->model()->index(0, 0));
        const QString text = printedSystemReport(*frame, QDir(root.path()));
        // (pdftotext lays the words out with blanks of its own between them.)
        QStringList words = device.split(u' ');
        for (QString& w : words)
            w = QRegularExpression::escape(w);
        QVERIFY2(text.contains(QRegularExpression(words.join(QStringLiteral("\\s+")) + "\\s+N[or]\\.\\s+XXX00001")),
                 qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("ZimbaHANDY"), Qt::CaseInsensitive), qPrintable(text));
        for (const QString& caption : absent)
            QVERIFY2(!text.contains(caption), qPrintable(caption + "\n" + text));
    }

    // Switching the language with the frame open: the column titles follow at once, each wide enough for its
    // title (no "asurement no.").
    void columnTitlesFollowTheLanguageAndFit() {
        QTemporaryDir root;
        ProgramUnderTest p(root.path());
        storeMeasurement(*p.dm);
        p.click(G::dtKLV);
        auto* frame = qobject_cast<TFrame_all*>(p.window->currentFrame());
        QVERIFY(frame);
        const auto title = [frame](const char* field) {
            const int c = listColumn(frame->DBGrid1->model(), field);
            return std::make_pair(c, frame->DBGrid1->model()->headerData(c, Qt::Horizontal).toString());
        };
        QCOMPARE(title("SerNoMeas").second, QStringLiteral("Messung Nr."));
        QCOMPARE(title("StartDateMeas").second, QStringLiteral("Startdatum"));
        for (QAction* a : p.window->Sprache1->actions())
            if (a->data().toInt() == 3)
                a->trigger();
        QCOMPARE(title("SerNoMeas").second, QStringLiteral("Measurement no."));
        QCOMPARE(title("StartDateMeas").second, QStringLiteral("Start date"));
        QHeaderView* header = frame->DBGrid1->horizontalHeader();
        const auto [column, text] = title("SerNoMeas");
        QVERIFY2(header->sectionSize(column) > header->fontMetrics().horizontalAdvance(text),
                 qPrintable(QString::number(header->sectionSize(column))));
    }
};

QTEST_MAIN(ShownValuesTest)
#include "qt_shown_values.moc"
