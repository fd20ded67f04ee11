// The measures of XML taken piece by piece, as a zipped part unpacks, are those of the whole text, however
// the pieces cut it: inside a tag's name, an attribute's value, a comment's terminator, a CDATA section.
#include "MarkupScan.h"

#include <gtest/gtest.h>

namespace {

MarkupScan::Counts inPieces(const QString& text, qsizetype piece) {
    MarkupScan::XmlScan scan;
    for (qsizetype at = 0; at < text.size(); at += piece)
        scan.feed(QStringView(text).mid(at, piece));
    return scan.counts();
}

TEST(XmlScan, MeasuresInPiecesAsTheWholeIsMeasured) {
    const QString documents[] = {
        "<?xml version=\"1.0\"?><a xmlns=\"u\" xmlns:b='v'><b:c x=\"1\" y='>' z=\"/>\"/><d>text &amp; "
        "more</d></a>",
        // Markup in comments, CDATA, instructions and declarations is none; a comment ends only behind
        // "<!--".
        "<!DOCTYPE a><a><!-- <b c=\"1\"> --><![CDATA[ <e f=\"2\"> ]]]]><?pi <g h=\"3\"> ?><!---->"
        "<i j=\"4\" k=\"5\"/></a>",
        // Blanks around "=", an attribute without a value, a slash inside a tag, unquoted values.
        "<a><b c = \"1\" d e=f g/h = 'x'></b><c xmlns:p = \"q\" xmlns:r=\"s\"><p:d/></c></a>",
        // Nesting and the namespaces in force as elements open and close.
        "<a xmlns:a='1'><b xmlns:b='2'><c xmlns:c='3'/><d><e xmlns:e='4' xmlns:f='5'/></d></b><g/></a>",
    };
    for (const QString& document : documents) {
        const MarkupScan::Counts whole = MarkupScan::count(document, MarkupScan::Syntax::Xml);
        for (qsizetype piece = 1; piece <= 9; ++piece) {
            const MarkupScan::Counts c = inPieces(document, piece);
            EXPECT_EQ(c.elements, whole.elements) << document.toStdString() << " in pieces of " << piece;
            EXPECT_EQ(c.attributes, whole.attributes) << document.toStdString() << " in pieces of " << piece;
            EXPECT_EQ(c.mostAttributes, whole.mostAttributes) << document.toStdString() << " " << piece;
            EXPECT_EQ(c.depth, whole.depth) << document.toStdString() << " in pieces of " << piece;
            EXPECT_EQ(c.namespaces, whole.namespaces) << document.toStdString() << " in pieces of " << piece;
        }
    }
}

// The longest construct counts a text, a tag with its values and a comment whole, across pieces; a tag's
// attributes are counted while it is still open, so that a tag of too many is refused before its end.
TEST(XmlScan, CountsTheLongestConstructAndAnOpenTagsAttributes) {
    MarkupScan::XmlScan scan;
    scan.feed(QStringLiteral("<a>") + QString(1000, u'x'));
    scan.feed(QString(500, u'y') + QStringLiteral("</a><b c=\""));
    EXPECT_EQ(scan.longest(), 1500);
    scan.feed(QString(3000, u'>') + QStringLiteral("\"/>"));
    EXPECT_EQ(scan.longest(), 3009);
    scan.feed(QStringLiteral("<!--") + QString(5000, u'-'));
    scan.feed(u"->text");
    EXPECT_EQ(scan.longest(), 5006);
    scan.feed(u"<d");
    for (int i = 0; i < 300; ++i)
        scan.feed(QStringLiteral(" a%1='1'").arg(i));
    EXPECT_EQ(scan.counts().mostAttributes, 300);
    EXPECT_EQ(scan.counts().elements, 2); // <d> is not ended yet
}

} // namespace
