#include "ComponentStream.h"
#include "OlderTemplates.h"
#include "TemplateStore.h"

#include "tests/BoundedChild.h"
#include "tests/OlderTemplateFixtures.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

namespace {

QJsonArray bandsOf(const QJsonObject& report) {
    return report.value("pages").toArray().at(0).toObject().value("bands").toArray();
}

QStringList bandKinds(const QJsonArray& bands) {
    QStringList kinds;
    for (const QJsonValue& b : bands)
        kinds << b.toObject().value("kind").toString();
    return kinds;
}

QJsonObject objectNamed(const QJsonArray& bands, const QString& name) {
    for (const QJsonValue& b : bands)
        for (const QJsonValue& o : b.toObject().value("objects").toArray())
            if (o.toObject().value("name").toString() == name)
                return o.toObject();
    return {};
}

TEST(OlderTemplateUnits, ColoursLengthsAndDateFormats) {
    EXPECT_DOUBLE_EQ(OlderTemplates::Units::pixelsToMm(96), 25.4);
    EXPECT_DOUBLE_EQ(OlderTemplates::Units::pixelsToMm(37.7953), 10.0);

    const struct {
        QString in;
        QString out;
    } colours[] = {{"clRed", "#ff0000"},   {"clNavy", "#000080"},   {"255", "#ff0000"},
                   {"16711680", "#0000ff"}, {"$00FF00", "#00ff00"}, {"536870911", ""}, // "no colour"
                   {"-16777201", "#f0f0f0"}, {"-16777208", "#000000"}, {"clUnknown", ""}, {"", ""}};
    for (const auto& c : colours)
        EXPECT_EQ(OlderTemplates::Units::colorName(c.in), c.out) << c.in.toStdString();

    const struct {
        QString in;
        QString out;
    } formats[] = {{"dd.mm.yyyy", "dd.MM.yyyy"},
                   {"dd.mm.yy hh:nn", "dd.MM.yy HH:mm"},
                   {"hh:mm:ss", "HH:mm:ss"}, // minutes right after the hour
                   {"d/m/yyyy", "d.M.yyyy"},
                   {"hh:nn am/pm", "hh:mm AP"},
                   {"\"Tag\" dd", "'Tag' dd"},
                   {"ddddd t", "dd.MM.yyyy HH:mm"}};
    for (const auto& f : formats)
        EXPECT_EQ(OlderTemplates::Units::dateTimeFormat(f.in), f.out) << f.in.toStdString();
}

// The chart stream of two data-bound line series becomes a chart document over the sample table's fields;
// series the program cannot draw as they were are named.
TEST(OlderTemplates, ChartStreamBecomesAChartDocument) {
    const std::optional<ChartTemplate> chart = ChartTemplate::fromBlob(oldtpl::twoSeriesChart());
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->title, "Druckverlauf");
    EXPECT_EQ(chart->valueAxisTitle, "mbar");
    EXPECT_EQ(chart->timeAxisTitle, "Zeit");
    ASSERT_EQ(chart->series.size(), 2);
    EXPECT_EQ(chart->series[0].table, 0);
    EXPECT_EQ(chart->series[0].field, "AD0");
    EXPECT_EQ(chart->series[0].title, "Druck");
    EXPECT_EQ(chart->series[0].color, "#ff0000");
    EXPECT_EQ(chart->series[0].kind, "line");
    EXPECT_EQ(chart->series[1].field, "AD1");
    EXPECT_EQ(chart->series[1].color, "#0000ff");
    EXPECT_TRUE(chart->notCarried.isEmpty()) << chart->notCarried.join("; ").toStdString();

    // Other kinds and sources: points and areas keep their kind, a bar series is drawn as a line, a series
    // over a table the program does not have is left out; each is named once.
    oldtpl::StreamWriter w;
    w.begin("TChart", "Chart1").utf8("Title.Text.Strings", "Übersicht").endList();
    w.begin("TPointSeries", "P").ident("DataSource", "Messdaten4").text("YValues.ValueSource", "AD3").endList().endList();
    w.begin("TAreaSeries", "A").ident("DataSource", "Messdaten2").text("YValues.ValueSource", "AD0")
        .extended("Marks.Angle", 12.5).endList().endList();
    w.begin("TBarSeries", "B").ident("DataSource", "Messdaten1").text("YValues.ValueSource", "AD0").endList().endList();
    w.begin("TLineSeries", "L").ident("DataSource", "Query1").text("YValues.ValueSource", "AD0").endList().endList();
    w.endList();
    const TemplateDocument doc = TemplateDocument::fromBlob(w.bytes());
    ASSERT_TRUE(doc.isOwn());
    EXPECT_TRUE(doc.converted);
    const std::optional<ChartTemplate> other = ChartTemplate::fromBlob(w.bytes());
    ASSERT_TRUE(other);
    ASSERT_EQ(other->series.size(), 3);
    EXPECT_EQ(other->series[0].kind, "point");
    EXPECT_EQ(other->series[0].table, 4);
    EXPECT_EQ(other->series[1].kind, "area");
    EXPECT_EQ(other->series[2].kind, "line");
    EXPECT_EQ(other->notCarried.size(), 2) << other->notCarried.join("; ").toStdString();

    // What the chart editor saves is an own document; the older stream is gone from it.
    const QByteArray saved = chart->toBlob();
    EXPECT_FALSE(TemplateDocument::fromBlob(saved).converted);
    EXPECT_EQ(ChartTemplate::fromBlob(saved)->series[1].field, "AD1");
    EXPECT_EQ(ChartTemplate::fromBlob(saved)->timeAxisTitle, "Zeit");
}

// Every cut of a valid stream and of a valid report, and streams that nest too deep or announce more bytes
// than they hold, are refused without reading past the end; the blob then stays a foreign template.
TEST(OlderTemplates, DamagedStreamsAreRefused) {
    const QByteArray chart = oldtpl::twoSeriesChart();
    for (qsizetype n = 4; n < chart.size(); ++n)
        EXPECT_EQ(TemplateDocument::fromBlob(chart.left(n)).kind, TemplateDocument::Kind::Foreign) << n;
    const QByteArray report = oldtpl::measurementReport();
    for (qsizetype n = 20; n < report.size() - 20; n += 97)
        EXPECT_EQ(TemplateDocument::fromBlob(report.left(n)).kind, TemplateDocument::Kind::Foreign) << n;

    QByteArray deep = "TPF0";
    for (int i = 0; i < 100; ++i)
        deep += QByteArray("\x06TChart\x01X\x00", 10);
    EXPECT_FALSE(ComponentStream::read(deep));
    QByteArray huge = "TPF0";
    huge += QByteArray("\x06TChart\x01X\x04" "Data\x0c\xff\xff\xff\x7f", 19);
    QString why;
    EXPECT_FALSE(ComponentStream::read(huge, &why));
    EXPECT_FALSE(why.isEmpty());
    // A report document with entity declarations is not read at all.
    EXPECT_EQ(TemplateDocument::fromBlob("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaa\">]>"
                                         "<TfrxReport><TfrxReportPage/></TfrxReport>")
                  .kind,
              TemplateDocument::Kind::Foreign);
}

// Reports that would keep the XML reader busy for hours or fill the memory (one element of 200 000 attributes,
// 60 000 elements of 40 attributes, nesting beyond the limit, a document larger than any template) are measured
// and refused before they are parsed, within seconds and under 1 GiB: the template stays a foreign one, which
// every window refuses with its one message.
TEST(OlderTemplates, HostileReportsAreRefusedInBoundedTimeAndMemory) {
    const auto report = [](const QByteArray& rootAttributes, const QByteArray& inner) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport" + rootAttributes + ">" + inner +
               "</TfrxReport>";
    };
    QByteArray manyAttributes;
    for (int i = 0; i < 200000; ++i)
        manyAttributes += " A" + QByteArray::number(i) + "=\"\"";
    QByteArray fortyAttributes;
    for (int i = 0; i < 40; ++i)
        fortyAttributes += " Font.P" + QByteArray::number(i) + "=\"1\"";
    const auto page = [&](int views) {
        return "<TfrxReportPage Name=\"Page1\">" + ("<TfrxMemoView" + fortyAttributes + "/>").repeated(views) +
               "</TfrxReportPage>";
    };
    const struct {
        const char* name;
        QByteArray blob;
    } cases[] = {
        {"attributes", report(manyAttributes, "<TfrxReportPage/>")},
        {"elements", report({}, page(60000))},
        {"nesting", report({}, QByteArray("<TfrxReportPage>").repeated(100000))},
        {"size", report({}, "<TfrxReportPage Name=\"" + QByteArray(33 << 20, 'x') + "\"/>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(OlderTemplates::isOlderTemplate(c.blob));
        const dbtest::ChildRun run = dbtest::runBounded([&] {
            const TemplateDocument doc = TemplateDocument::fromBlob(c.blob);
            return QString(doc.kind == TemplateDocument::Kind::Foreign ? "foreign" : "read");
        });
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.output, "foreign");
        EXPECT_LT(run.seconds, 60);
        EXPECT_LT(run.maxResidentMiB, 1024);
    }
    // A report within the limits is read as before.
    EXPECT_TRUE(TemplateDocument::fromBlob(report({}, page(50))).isOwn());
}

// The report becomes a report document: page size and margins in millimetres, bands in print order with the
// dataset of the master band, texts with their expressions, fonts, frames, formats and colours, the embedded
// picture, lines and shapes; the script, the object event and the cross-tab are named as not carried over.
TEST(OlderTemplates, ReportBecomesAReportDocument) {
    const TemplateDocument doc = TemplateDocument::fromBlob(oldtpl::measurementReport());
    ASSERT_TRUE(doc.isOwn());
    ASSERT_EQ(doc.type, TemplateDocument::Type::Report);
    EXPECT_EQ(doc.body.value("title").toString(), "Prüfprotokoll");
    const QJsonObject page = doc.body.value("pages").toArray().at(0).toObject();
    EXPECT_EQ(page.value("margins").toArray(), (QJsonArray{20.0, 10.0, 10.0, 10.0}));
    EXPECT_EQ(page.value("orientation").toString(), "portrait");
    const QJsonArray bands = bandsOf(doc.body);
    EXPECT_EQ(bandKinds(bands), (QStringList{"reportTitle", "pageHeader", "masterData", "pageFooter"}));
    EXPECT_EQ(bands[2].toObject().value("dataset").toString(), "Data");
    EXPECT_NEAR(bands[2].toObject().value("height").toDouble(), 120 * 25.4 / 96, 0.001);

    const QJsonObject title = objectNamed(bands, "Memo1");
    EXPECT_EQ(title.value("text").toString(), "Prüfprotokoll Gasleitung");
    EXPECT_EQ(title.value("fontSize").toDouble(), 18.0);
    EXPECT_TRUE(title.value("bold").toBool());
    EXPECT_EQ(title.value("color").toString(), "#800000");
    EXPECT_EQ(title.value("align").toString(), "center");
    EXPECT_EQ(title.value("frame").toObject().value("sides").toString(), "b");
    EXPECT_EQ(objectNamed(bands, "Memo3").value("text").toString(), "Seriennummer: [Data.\"SerialNo\"]");
    EXPECT_EQ(objectNamed(bands, "Memo4").value("text").toString(),
              "Prüfdruck: [PressureToStr1(<Data.\"Result1\">, True)]");
    EXPECT_EQ(objectNamed(bands, "Memo5").value("dateFormat").toString(), "dd.MM.yyyy");
    EXPECT_EQ(objectNamed(bands, "Memo6").value("decimals").toInt(), 3);
    EXPECT_EQ(objectNamed(bands, "Memo6").value("fill").toString(), "#f0f0f0");
    EXPECT_EQ(objectNamed(bands, "Memo6").value("frame").toObject().value("sides").toString(), "ltrb");
    EXPECT_EQ(objectNamed(bands, "Memo9").value("text").toString(), "Seite [Page#] von [TotalPages#]");
    EXPECT_EQ(objectNamed(bands, "Shape1").value("shape").toString(), "ellipse");
    EXPECT_EQ(objectNamed(bands, "Shape1").value("fill").toString(), "#00ff00");
    EXPECT_EQ(objectNamed(bands, "Line1").value("kind").toString(), "line");
    const QByteArray png = QByteArray::fromBase64(objectNamed(bands, "Picture1").value("data").toString().toLatin1());
    EXPECT_EQ(png, oldtpl::pngOf(0, 128, 255));

    EXPECT_EQ(doc.notCarried.size(), 3) << doc.notCarried.join("; ").toStdString();
    EXPECT_TRUE(doc.notCarried.join("\n").contains("Cross1"));
    EXPECT_TRUE(doc.notCarried.join("\n").contains("Memo1OnBeforePrint"));
}

// Bands in the older engine's order: headers above and footers below their data band, group bands with
// their condition, child bands right behind the band that names them, detail bands under the master.
TEST(OlderTemplates, BandsKeepTheirPrintOrder) {
    const QByteArray xml =
        "<TfrxReport><TfrxReportPage Orientation=\"poLandscape\" PaperWidth=\"297\" PaperHeight=\"210\">"
        "<TfrxReportSummary Name=\"S\" Top=\"900\" Height=\"10\"/>"
        "<TfrxChild Name=\"C1\" Top=\"120\" Height=\"10\"/>"
        "<TfrxHeader Name=\"H\" Top=\"100\" Height=\"10\" Child=\"C1\"/>"
        "<TfrxGroupHeader Name=\"G\" Top=\"140\" Height=\"10\" Condition=\"Results.&#34;Unit&#34;\"/>"
        "<TfrxMasterData Name=\"M\" Top=\"160\" Height=\"10\" DataSetName=\"Results\"/>"
        "<TfrxDetailData Name=\"D\" Top=\"180\" Height=\"10\" DataSet=\"X\"/>"
        "<TfrxGroupFooter Name=\"GF\" Top=\"200\" Height=\"10\"/>"
        "<TfrxFooter Name=\"F\" Top=\"220\" Height=\"10\"/>"
        "<TfrxOverlay Name=\"O\" Top=\"240\" Height=\"10\"/>"
        "<TfrxSubreport Name=\"Sub\"/>"
        "</TfrxReportPage><TfrxDialogPage Name=\"Dlg\"/>"
        "<Datasets><item DataSet=\"X\" DataSetName=\"MeasuredData0\"/></Datasets></TfrxReport>";
    const TemplateDocument doc = TemplateDocument::fromBlob(xml);
    ASSERT_TRUE(doc.isOwn());
    const QJsonArray bands = bandsOf(doc.body);
    EXPECT_EQ(bandKinds(bands), (QStringList{"header", "child", "groupHeader", "masterData", "detailData",
                                             "groupFooter", "footer", "reportSummary"}));
    EXPECT_EQ(bands[2].toObject().value("condition").toString(), "[Results.\"Unit\"]");
    EXPECT_EQ(bands[4].toObject().value("dataset").toString(), "MeasuredData0");
    const QJsonObject page = doc.body.value("pages").toArray().at(0).toObject();
    EXPECT_EQ(page.value("orientation").toString(), "landscape");
    EXPECT_EQ(page.value("paperSize").toArray(), (QJsonArray{210.0, 297.0}));
    // The overlay band, the sub-report and the dialog page are named.
    EXPECT_EQ(doc.notCarried.size(), 3) << doc.notCarried.join("; ").toStdString();
}

} // namespace
