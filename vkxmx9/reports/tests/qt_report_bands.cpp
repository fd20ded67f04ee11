#include "MemTable.h"
#include "ReportData.h"
#include "ReportLayout.h"

#include "tests/OlderTemplateFixtures.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QLocale de(QLocale::German, QLocale::Germany);

QString pdfText(const ReportRenderer& renderer, const QString& file) {
    QString error;
    if (!writeReportPdf(renderer, file, PdfInfo{}, &error))
        return "<not written: " + error + ">";
    QProcess p;
    p.start("pdftotext", {"-layout", file, "-"});
    if (!p.waitForFinished(60000))
        return "<pdftotext failed>";
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The printed lines without blank ones, each trimmed.
QStringList lines(const QString& text) {
    QStringList out;
    for (const QString& l : text.split('\n'))
        if (!l.trimmed().isEmpty())
            out << l.simplified();
    return out;
}

ReportTemplate::Band band(ReportTemplate::Band::Kind kind, const QString& text, const QString& dataset = {}) {
    ReportTemplate::Band b;
    b.kind = kind;
    b.dataset = dataset;
    b.height = 8;
    ReportTemplate::Object o;
    o.rect = QRectF(0, 0, 150, 6);
    o.text = text;
    b.objects << o;
    return b;
}

} // namespace

class ReportBandsTest : public QObject {
    Q_OBJECT

private slots:
    // Bands print in the older engine's way: the header once above the rows and the footer once below, a
    // group header where the condition's value changes and its footer where the group ends, the child band
    // behind every row, the detail rows under each master row, the summary at the end; "Line" counts the rows.
    void headersGroupsChildrenAndSummaryPrintInOrder() {
        auto rows = std::make_shared<MemTable>("Rows");
        rows->addField("Grp", TFieldType::ftString, 10);
        rows->addField("Val", TFieldType::ftFloat);
        rows->open();
        rows->appendRecord({"A", 1.5});
        rows->appendRecord({"A", 2.5});
        rows->appendRecord({"B", 3.5});
        auto details = std::make_shared<MemTable>("Details");
        details->addField("D", TFieldType::ftString, 10);
        details->open();
        details->appendRecord({"d1"});
        ReportData data;
        data.addTable("Rows", rows);
        data.addTable("Details", details);

        using K = ReportTemplate::Band::Kind;
        ReportTemplate report;
        ReportTemplate::Page page;
        page.bands = {band(K::ReportTitle, "Titel"),
                      band(K::Header, "Kopf"),
                      band(K::GroupHeader, "Gruppe [Rows.\"Grp\"]"),
                      band(K::MasterData, "Zeile [Line] [Rows.\"Val\"]", "Rows"),
                      band(K::Child, "Kind [Rows.\"Grp\"]"),
                      band(K::DetailData, "Detail [Details.\"D\"] zu [Rows.\"Val\"]", "Details"),
                      band(K::GroupFooter, "Ende [Rows.\"Grp\"]"),
                      band(K::Footer, "Fuss"),
                      band(K::ReportSummary, "Summe"),
                      band(K::PageFooter, "Seite [Page#]")};
        page.bands[2].condition = "[Rows.\"Grp\"]";
        report.pages << page;
        // The document form keeps every band with its condition.
        const std::optional<ReportTemplate> back = ReportTemplate::fromBlob(report.toBlob());
        QVERIFY(back);
        QCOMPARE(back->pages[0].bands[2].condition, QString("[Rows.\"Grp\"]"));
        QCOMPARE(back->pages[0].bands[4].kind, K::Child);

        QTemporaryDir dir;
        const ReportRenderer renderer(*back, data, de);
        QCOMPARE(renderer.pageCount(), 1);
        const QStringList printed = lines(pdfText(renderer, dir.filePath("bands.pdf")));
        QCOMPARE(printed, (QStringList{"Titel", "Kopf", "Gruppe A", "Zeile 1 1,5", "Kind A", "Detail d1 zu 1,5",
                                       "Zeile 2 2,5", "Kind A", "Detail d1 zu 2,5", "Ende A", "Gruppe B",
                                       "Zeile 3 3,5", "Kind B", "Detail d1 zu 3,5", "Ende B", "Fuss", "Summe",
                                       "Seite 1"}));
    }

    // Texts of an older report keep their look: fill, frame and font colour are painted, a date in its own
    // form, a text that is no expression as it stands; a picture stored in the template is drawn.
    void convertedObjectsArePainted() {
        const std::optional<ReportTemplate> t = ReportTemplate::fromBlob(
            "<TfrxReport><TfrxReportPage LeftMargin=\"10\" TopMargin=\"10\">"
            "<TfrxReportTitle Height=\"200\">"
            "<TfrxMemoView Name=\"Filled\" Left=\"0\" Top=\"0\" Width=\"200\" Height=\"40\" Color=\"255\" "
            "Frame.Typ=\"15\" Frame.Width=\"4\" Frame.Color=\"16711680\" Memo.UTF8W=\" \"/>"
            "<TfrxMemoView Name=\"Literal\" Left=\"0\" Top=\"60\" Width=\"400\" Height=\"20\" "
            "AllowExpressions=\"False\" Memo.UTF8W=\"[kein Ausdruck]\"/>"
            "<TfrxMemoView Name=\"Day\" Left=\"0\" Top=\"90\" Width=\"400\" Height=\"20\" "
            "DisplayFormat.Kind=\"fkDateTime\" DisplayFormat.FormatStr=\"yyyy-mm-dd\" "
            "Memo.UTF8W=\"[Rows.&#34;Day&#34;]\"/>"
            "<TfrxPictureView Name=\"Pic\" Left=\"300\" Top=\"0\" Width=\"80\" Height=\"40\" "
            "KeepAspectRatio=\"False\" Picture.PropData=\"" +
            oldtpl::embeddedPngHex(0, 200, 0).toLatin1() +
            "\"/></TfrxReportTitle></TfrxReportPage></TfrxReport>");
        QVERIFY(t);
        auto rows = std::make_shared<MemTable>("Rows");
        rows->addField("Day", TFieldType::ftDate);
        rows->open();
        rows->appendRecord({QDate(2021, 6, 7)});
        ReportData data;
        data.addTable("Rows", rows);
        const ReportRenderer renderer(*t, data, de);
        QTemporaryDir dir;
        const QStringList printed = lines(pdfText(renderer, dir.filePath("objects.pdf")));
        QCOMPARE(printed, (QStringList{"[kein Ausdruck]", "2021-06-07"}));

        const QImage page = renderer.pageImage(0, 96);
        const auto at = [&](double xPx, double yPx) { // report pixels inside the margins
            return page.pixelColor(qRound((10 + xPx * 25.4 / 96) * 96 / 25.4),
                                   qRound((10 + yPx * 25.4 / 96) * 96 / 25.4));
        };
        QCOMPARE(at(100, 20), QColor(255, 0, 0));  // the fill
        QCOMPARE(at(100, 0.5), QColor(0, 0, 255)); // the top frame line
        QCOMPARE(at(340, 20), QColor(0, 200, 0));  // the stretched picture
    }
};

QTEST_MAIN(ReportBandsTest)
#include "qt_report_bands.moc"
