/*
 * Reads and writes report templates as JSON inside a TemplateDocument, lays their bands out on
 * output pages, paints those pages and writes them as PDF files. fromBlob clamps every number and
 * keeps only known names and colours; toBlob leaves out the values fromBlob would fill in by
 * default. Constructing a ReportRenderer runs layout(), which groups each template page's bands
 * into data units and fills m_pages with placed bands, their y positions in millimetres and the
 * data rows each was placed for. paintPage then draws the page header, those placed bands and the
 * page footers, and text objects expand their expressions against the stored rows. writeReportPdf
 * paints all pages into a replacement file, appends a PDF information dictionary and only then
 * puts the file in place.
 */
#include "ReportLayout.h"

#include "AtomicFile.h"
#include "ChartData.h"
#include "DatabaseError.h"
#include "DisplayText.h"
#include "MemTable.h"
#include "RecordCopy.h"
#include "ReportData.h"
#include "TfrmDatenModul.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using Band = ReportTemplate::Band;
using Object = ReportTemplate::Object;

// The JSON name of each band kind. kindOf and nameOf translate in both directions, and a name
// missing from this list makes fromBlob fail.
const QList<QPair<Band::Kind, QString>> BandKinds = {{Band::Kind::ReportTitle, "reportTitle"},
                                                     {Band::Kind::PageHeader, "pageHeader"},
                                                     {Band::Kind::MasterData, "masterData"},
                                                     {Band::Kind::DetailData, "detailData"},
                                                     {Band::Kind::PageFooter, "pageFooter"},
                                                     {Band::Kind::ReportSummary, "reportSummary"},
                                                     {Band::Kind::Header, "header"},
                                                     {Band::Kind::Footer, "footer"},
                                                     {Band::Kind::GroupHeader, "groupHeader"},
                                                     {Band::Kind::GroupFooter, "groupFooter"},
                                                     {Band::Kind::Child, "child"}};
// The JSON name of each object kind, used like BandKinds.
const QList<QPair<Object::Kind, QString>> ObjectKinds = {{Object::Kind::Text, "text"},
                                                         {Object::Kind::Image, "image"},
                                                         {Object::Kind::Chart, "chart"},
                                                         {Object::Kind::Line, "line"},
                                                         {Object::Kind::Shape, "shape"}};
// The accepted line directions and shape names. Any other value read from a template leaves the
// object's field unchanged.
const QStringList LineDirections = {"horizontal", "vertical", "diagonal", "diagonalUp"};
const QStringList Shapes = {"rectangle", "roundRectangle", "ellipse", "triangle", "diamond", "diagonal1",
                            "diagonal2"};

// A linear search that returns the first pair with that name; an unknown name gives nullopt.
template <class K> std::optional<K> kindOf(const QList<QPair<K, QString>>& list, const QString& name) {
    for (const auto& [k, n] : list)
        if (n == name)
            return k;
    return std::nullopt;
}

// A kind missing from the list gives an empty name.
template <class K> QString nameOf(const QList<QPair<K, QString>>& list, K kind) {
    for (const auto& [k, n] : list)
        if (k == kind)
            return n;
    return {};
}

// The flags are tested in this order, so a value with several horizontal bits set is named by the
// first one found. Left is the answer when none is set.
QString alignName(Qt::Alignment a) {
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignJustify)
        return QStringLiteral("justify");
    return QStringLiteral("left");
}

// An unknown horizontal name gives left and an unknown vertical name gives top. toBlob writes the
// vertical bit back as "valign".
Qt::Alignment alignOf(const QString& s, const QString& vertical) {
    const Qt::Alignment v = vertical == u"center"   ? Qt::AlignVCenter
                            : vertical == u"bottom" ? Qt::AlignBottom
                                                    : Qt::AlignTop;
    if (s == u"center")
        return Qt::AlignHCenter | v;
    if (s == u"right")
        return Qt::AlignRight | v;
    if (s == u"justify")
        return Qt::AlignJustify | v;
    return Qt::AlignLeft | v;
}

// Anything QColor cannot parse becomes empty, so a stored colour is either valid or empty, and
// empty means the painter's default.
QString validColor(const QJsonValue& v) {
    const QString name = v.toString();
    return QColor::isValidColorName(name) ? name : QString();
}

// All report text starts from DejaVu Sans, so pages render alike wherever that family is
// installed.
QFont reportFont(double size, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(size);
    f.setBold(bold);
    return f;
}

// The template's family is tried first, with DejaVu Sans behind it as a fallback for missing
// glyphs.
QFont objectFont(const Object& o) {
    QFont f = reportFont(o.fontSize, o.bold);
    if (!o.font.isEmpty())
        f.setFamilies({o.font, QStringLiteral("DejaVu Sans")});
    f.setItalic(o.italic);
    f.setUnderline(o.underline);
    return f;
}

} // namespace

// paperSize is kept in portrait (fromBlob sorts it), so landscape swaps the sides: 210×297 becomes
// 297×210.
QSizeF ReportTemplate::Page::sheet() const {
    return orientation == QPageLayout::Landscape ? paperSize.transposed() : paperSize;
}

// Empty when everything was carried over; otherwise a heading naming the template, then one "- "
// line for each part left out.
QString notCarriedMessage(const QString& templateName, const QStringList& notCarried) {
    if (notCarried.isEmpty())
        return {};
    return QCoreApplication::translate("ReportLayout",
                                       "Die Vorlage \"%1\" stammt aus einer älteren Programmversion. Nicht "
                                       "übernommen wurde:")
               .arg(templateName) +
           QStringLiteral("\n- ") + notCarried.join(QStringLiteral("\n- "));
}

// Returns nullopt on failure and writes the reason to error only when error is given. The first
// unknown band or object kind rejects the whole template.
std::optional<ReportTemplate> ReportTemplate::fromBlob(const QByteArray& blob, QString* error) {
    const auto failed = [error](const QString& why) -> std::optional<ReportTemplate> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const TemplateDocument doc = TemplateDocument::fromBlob(blob);
    // Only documents in this program's own format and of report type are read.
    if (!doc.isOwn() || doc.type != TemplateDocument::Type::Report)
        return failed(QCoreApplication::translate("ReportLayout", "Die Vorlage hat kein Format, das dieses Programm lesen kann."));
    ReportTemplate r;
    r.title = doc.body.value(u"title").toString();
    r.notCarried = doc.notCarried;
    for (const QJsonValue& pv : doc.body.value(u"pages").toArray()) {
        const QJsonObject po = pv.toObject();
        Page page;
        if (po.value(u"orientation").toString() == u"landscape")
            page.orientation = QPageLayout::Landscape;
        const QJsonArray m = po.value(u"margins").toArray();
        // Margins are taken only when all four are present, each clamped to 0–200 mm; otherwise
        // the page keeps its defaults.
        if (m.size() == 4)
            page.margins = QMarginsF(qBound(0.0, m[0].toDouble(), 200.0), qBound(0.0, m[1].toDouble(), 200.0),
                                     qBound(0.0, m[2].toDouble(), 200.0), qBound(0.0, m[3].toDouble(), 200.0));
        page.titleBeforeHeader = po.value(u"titleBeforeHeader").toBool();
        const QJsonArray paper = po.value(u"paperSize").toArray();
        if (paper.size() == 2) {
            // Each side falls back to 210 or 297 when it is not a number and is clamped to 20–2000
            // mm, then the two are sorted. So [297, 210] is stored as 210×297.
            const double a = qBound(20.0, paper[0].toDouble(210), 2000.0);
            const double b = qBound(20.0, paper[1].toDouble(297), 2000.0);
            page.paperSize = QSizeF(std::min(a, b), std::max(a, b));
        }
        for (const QJsonValue& bv : po.value(u"bands").toArray()) {
            const QJsonObject bo = bv.toObject();
            const auto kind = kindOf(BandKinds, bo.value(u"kind").toString());
            // An unknown band kind rejects the template rather than silently dropping the band.
            if (!kind)
                return failed(
                    QStringLiteral("Unbekannter Bereich \"%1\".").arg(bo.value(u"kind").toString()));
            Band band;
            band.kind = *kind;
            band.dataset = bo.value(u"dataset").toString();
            // A band of no height (a strip the older engine kept for its children) still takes a sliver.
            band.height = qBound(0.1, bo.value(u"height").toDouble(10), 280.0);
            band.condition = bo.value(u"condition").toString();
            // The row count defaults to 1 and is clamped to 0–10000. It is used only by bands
            // without a dataset; print takes the data's row count otherwise.
            band.rows = qBound(0, bo.value(u"rows").toInt(1), 10000);
            band.visible = bo.value(u"visible").toBool(true);
            for (const QJsonValue& ov : bo.value(u"objects").toArray()) {
                const QJsonObject oo = ov.toObject();
                const auto ok = kindOf(ObjectKinds, oo.value(u"kind").toString());
                if (!ok)
                    return failed(
                        QStringLiteral("Unbekanntes Objekt \"%1\".").arg(oo.value(u"kind").toString()));
                Object o;
                o.kind = *ok;
                o.rect = QRectF(qBound(-2000.0, oo.value(u"x").toDouble(), 2000.0),
                                qBound(-2000.0, oo.value(u"y").toDouble(), 2000.0),
                                qBound(0.0, oo.value(u"w").toDouble(), 2000.0),
                                qBound(0.0, oo.value(u"h").toDouble(), 2000.0));
                o.text = oo.value(u"text").toString();
                o.fontSize = qBound(4.0, oo.value(u"fontSize").toDouble(10), 72.0);
                o.bold = oo.value(u"bold").toBool();
                // -1 means no fixed number of decimals, and toBlob omits it.
                o.decimals = qBound(-1, oo.value(u"decimals").toInt(-1), 15);
                o.align = alignOf(oo.value(u"align").toString(), oo.value(u"valign").toString());
                o.image = oo.value(u"image").toString();
                o.name = oo.value(u"name").toString();
                o.visible = oo.value(u"visible").toBool(true);
                // Font family and date format are cut to 64 characters.
                o.font = oo.value(u"font").toString().left(64);
                o.italic = oo.value(u"italic").toBool();
                o.underline = oo.value(u"underline").toBool();
                o.color = validColor(oo.value(u"color"));
                o.wordWrap = oo.value(u"wordWrap").toBool(true);
                o.dateFormat = oo.value(u"dateFormat").toString().left(64);
                o.expressions = oo.value(u"expressions").toBool(true);
                o.hideEmptyLines = oo.value(u"hideEmptyLines").toBool();
                o.fill = validColor(oo.value(u"fill"));
                const QJsonObject frame = oo.value(u"frame").toObject();
                // Only l, t, r and b are kept, each once, in the order of first appearance: "llbx"
                // gives "lb".
                for (const QChar c : frame.value(u"sides").toString())
                    if (QStringLiteral("ltrb").contains(c) && !o.frame.sides.contains(c))
                        o.frame.sides += c;
                // The default width is 0.26 mm, clamped to 0–10.
                o.frame.width = qBound(0.0, frame.value(u"width").toDouble(0.26), 10.0);
                if (const QString c = validColor(frame.value(u"color")); !c.isEmpty())
                    o.frame.color = c;
                if (const QString d = oo.value(u"direction").toString(); LineDirections.contains(d))
                    o.direction = d;
                if (const QString sh = oo.value(u"shape").toString(); Shapes.contains(sh))
                    o.shape = sh;
                o.lineWidth = qBound(0.0, oo.value(u"lineWidth").toDouble(0), 10.0);
                // Embedded image bytes travel as base64 text under "data".
                o.imageData = QByteArray::fromBase64(oo.value(u"data").toString().toLatin1());
                o.stretch = oo.value(u"stretch").toBool();
                if (o.kind == Object::Kind::Chart) {
                    // The chart's JSON is wrapped as a chart document again so that
                    // ChartTemplate::fromBlob applies its own checks. An unreadable chart leaves
                    // the object's default chart.
                    QJsonObject chartDoc = oo.value(u"chart").toObject();
                    if (const auto c = ChartTemplate::fromBlob(
                            TemplateDocument::toBlob(TemplateDocument::Type::Chart, chartDoc)))
                        o.chart = *c;
                }
                band.objects << o;
            }
            page.bands << band;
        }
        r.pages << page;
    }
    // A template with no pages is refused, so the renderer always has page 0.
    if (r.pages.isEmpty())
        return failed(QCoreApplication::translate("ReportLayout", "Die Vorlage hat keine Seite."));
    return r;
}

// The inverse of fromBlob: each object writes only the keys of its kind. Values equal to
// fromBlob's defaults (visible, wordWrap and expressions true, no decimals, A4 paper) are left
// out, so reading them back gives the same values.
QByteArray ReportTemplate::toBlob() const {
    QJsonArray pageArray;
    for (const Page& p : pages) {
        QJsonArray bands;
        for (const Band& b : p.bands) {
            QJsonArray objects;
            for (const Object& o : b.objects) {
                QJsonObject oo{{"kind", objectKindName(o.kind)},
                               {"x", o.rect.x()},
                               {"y", o.rect.y()},
                               {"w", o.rect.width()},
                               {"h", o.rect.height()}};
                // Unnamed objects carry no "name", and findObject never matches them.
                if (!o.name.isEmpty())
                    oo.insert("name", o.name);
                if (!o.visible)
                    oo.insert("visible", false);
                if (o.kind == Object::Kind::Text) {
                    oo.insert("text", o.text);
                    oo.insert("fontSize", o.fontSize);
                    oo.insert("bold", o.bold);
                    if (o.decimals >= 0)
                        oo.insert("decimals", o.decimals);
                    oo.insert("align", alignName(o.align));
                    // Top alignment writes no "valign"; alignOf reads its absence as top.
                    if (o.align & Qt::AlignVCenter)
                        oo.insert("valign", "center");
                    else if (o.align & Qt::AlignBottom)
                        oo.insert("valign", "bottom");
                    if (!o.font.isEmpty())
                        oo.insert("font", o.font);
                    if (o.italic)
                        oo.insert("italic", true);
                    if (o.underline)
                        oo.insert("underline", true);
                    if (!o.color.isEmpty())
                        oo.insert("color", o.color);
                    if (!o.wordWrap)
                        oo.insert("wordWrap", false);
                    if (!o.dateFormat.isEmpty())
                        oo.insert("dateFormat", o.dateFormat);
                    if (!o.expressions)
                        oo.insert("expressions", false);
                    if (o.hideEmptyLines)
                        oo.insert("hideEmptyLines", true);
                } else if (o.kind == Object::Kind::Image) {
                    if (!o.image.isEmpty())
                        oo.insert("image", o.image);
                    if (!o.imageData.isEmpty())
                        oo.insert("data", QString::fromLatin1(o.imageData.toBase64()));
                    if (o.stretch)
                        oo.insert("stretch", true);
                } else if (o.kind == Object::Kind::Chart) {
                    // Only the chart document's body is stored, nested as a plain JSON object;
                    // fromBlob wraps it again.
                    oo.insert("chart", TemplateDocument::fromBlob(o.chart.toBlob()).body);
                } else if (o.kind == Object::Kind::Line) {
                    if (o.direction != u"horizontal")
                        oo.insert("direction", o.direction);
                } else if (o.kind == Object::Kind::Shape) {
                    oo.insert("shape", o.shape);
                }
                // Lines and shapes share the stroke width and colour; width 0 means the painter's
                // 0.3 mm default.
                if ((o.kind == Object::Kind::Line || o.kind == Object::Kind::Shape)) {
                    if (o.lineWidth > 0)
                        oo.insert("lineWidth", o.lineWidth);
                    if (!o.color.isEmpty())
                        oo.insert("color", o.color);
                }
                if (o.kind == Object::Kind::Text || o.kind == Object::Kind::Shape) {
                    if (!o.fill.isEmpty())
                        oo.insert("fill", o.fill);
                }
                if (o.kind == Object::Kind::Text && !o.frame.sides.isEmpty())
                    oo.insert("frame", QJsonObject{{"sides", o.frame.sides},
                                                   {"width", o.frame.width},
                                                   {"color", o.frame.color}});
                objects << oo;
            }
            QJsonObject bo{{"kind", bandKindName(b.kind)}, {"height", b.height}, {"objects", objects}};
            if (!b.dataset.isEmpty())
                bo.insert("dataset", b.dataset);
            if (!b.condition.isEmpty())
                bo.insert("condition", b.condition);
            // A band with a dataset takes its row count from the data, so its rows field is not
            // written.
            if (b.rows != 1 && b.dataset.isEmpty())
                bo.insert("rows", b.rows);
            if (!b.visible)
                bo.insert("visible", false);
            bands << bo;
        }
        QJsonObject po{
            {"orientation", p.orientation == QPageLayout::Landscape ? "landscape" : "portrait"},
            {"margins", QJsonArray{p.margins.left(), p.margins.top(), p.margins.right(), p.margins.bottom()}},
            {"bands", bands}};
        // A4 portrait is the default and is omitted.
        if (p.paperSize != QSizeF(210, 297))
            po.insert("paperSize", QJsonArray{p.paperSize.width(), p.paperSize.height()});
        if (p.titleBeforeHeader)
            po.insert("titleBeforeHeader", true);
        pageArray << po;
    }
    return TemplateDocument::toBlob(TemplateDocument::Type::Report, {{"title", title}, {"pages", pageArray}});
}

// Replaces the title, every text object's text and every chart's texts with the shown form
// SystemTemplates gives; images, lines and shapes are untouched.
void ReportTemplate::translateSystemTexts() {
    title = SystemTemplates::shownText(title);
    for (Page& page : pages)
        for (Band& band : page.bands)
            for (Object& o : band.objects) {
                if (o.kind == Object::Kind::Text)
                    o.text = SystemTemplates::shownText(o.text);
                else if (o.kind == Object::Kind::Chart)
                    o.chart.translateSystemTexts();
            }
}

// The first object, in page, band and object order, whose name matches case-insensitively. The
// pointer points into pages and becomes invalid when those lists change.
ReportTemplate::Object* ReportTemplate::findObject(const QString& name) {
    for (Page& p : pages)
        for (Band& b : p.bands)
            for (Object& o : b.objects)
                if (!o.name.isEmpty() && o.name.compare(name, Qt::CaseInsensitive) == 0)
                    return &o;
    return nullptr;
}

// Collects every dataset a template refers to: band datasets plus the Name.field references inside
// band conditions and inside text objects that expand expressions. Names keep their first spelling
// and order; later ones differing only in case are dropped.
QStringList ReportTemplate::datasetNames() const {
    QStringList names;
    const auto add = [&names](const QString& n) {
        if (!n.isEmpty() && !names.contains(n, Qt::CaseInsensitive))
            names << n;
    };
    // A field reference inside an expression: a name, a dot and a quoted or plain field name. Texts in single
    // quotes are skipped, so that a dotted text is no reference.
    static const QRegularExpression field(
        QStringLiteral("'(?:[^']|'')*'|([A-Za-z_][A-Za-z0-9_#]*)\\s*\\.\\s*[\"A-Za-z_]"));
    // Scans each [...] segment. A '[' without a ']' scans to the end of the text and stops.
    // Traced: "[Data.\"Result1\" * 2]" adds "Data". In "['x.y']" the quoted branch matches without
    // a capture, so add receives an empty name and ignores it.
    const auto addReferences = [&](const QString& text) {
        qsizetype from = 0;
        while ((from = text.indexOf(u'[', from)) >= 0) {
            const qsizetype to = text.indexOf(u']', from);
            // A length of -1 takes the rest of the text.
            const QString expr = text.mid(from + 1, to < 0 ? -1 : to - from - 1);
            for (auto it = field.globalMatch(expr); it.hasNext();)
                add(it.next().captured(1));
            if (to < 0)
                break;
            from = to + 1;
        }
    };
    // Objects that are not text, or that print their text literally, hold no references.
    for (const Page& p : pages)
        for (const Band& b : p.bands) {
            add(b.dataset);
            addReferences(b.condition);
            for (const Object& o : b.objects)
                if (o.kind == Object::Kind::Text && o.expressions)
                    addReferences(o.text);
        }
    return names;
}

QString ReportTemplate::bandKindName(Band::Kind kind) {
    return nameOf(BandKinds, kind);
}

QString ReportTemplate::objectKindName(Object::Kind kind) {
    return nameOf(ObjectKinds, kind);
}

// Matches case-insensitively and returns the first entry. Since print prepends, the innermost
// band's row wins. A dataset not in the list reads row 0.
int ReportRenderer::Rows::rowOf(const QString& dataset) const {
    for (const auto& [ds, row] : rows)
        if (ds.compare(dataset, Qt::CaseInsensitive) == 0)
            return row;
    return 0;
}

// A data band with the bands that belong to it: the headers and group headers above it, the child bands
// under it, the detail bands printed for each of its rows, and the group footers and footers below it.
struct ReportRenderer::Unit {
    // band is the data band itself. headers and groupHeaders come before it in template order,
    // groupFooters and footers after it. details holds the detail units read under a master band.
    const Band* band = nullptr;
    QList<const Band*> headers, groupHeaders, groupFooters, footers;
    std::vector<Unit> details;
};

// Layout happens once, here; pageCount and paintPage read the result.
ReportRenderer::ReportRenderer(const ReportTemplate& report, const ReportData& data, const QLocale& locale)
    : m_report(report), m_data(data), m_locale(locale) {
    layout();
}

namespace {

// The child bands right behind bands[i].
QList<const Band*> childrenOf(const QList<Band>& bands, qsizetype i) {
    // Stops at the first band that is not a Child, so only the run right after i counts.
    QList<const Band*> list;
    for (qsizetype k = i + 1; k < bands.size() && bands[k].kind == Band::Kind::Child; ++k)
        list << &bands[k];
    return list;
}

} // namespace

// For each template page: reserves space for page headers and footers, places title bands first
// when asked, then reads the bands into units and places them row by row. placeOne opens a new
// output page whenever the next band would pass the bottom of the body area. Page headers and
// footers are not placed here; paintPage draws them on every output page.
void ReportRenderer::layout() {
    for (int tp = 0; tp < m_report.pages.size(); ++tp) {
        const ReportTemplate::Page& page = m_report.pages[tp];
        const QList<Band>& bands = page.bands;
        // Traced: top margin 10 with a visible 15 mm page header and a visible 5 mm child behind
        // it gives a body top of 30. Page footers move bottom up in the same way.
        double top = page.margins.top(), bottom = page.sheet().height() - page.margins.bottom();
        for (qsizetype i = 0; i < bands.size(); ++i) {
            if (bands[i].kind != Band::Kind::PageHeader && bands[i].kind != Band::Kind::PageFooter)
                continue;
            double h = bands[i].visible ? bands[i].height : 0;
            for (const Band* c : childrenOf(bands, i))
                h += c->visible ? c->height : 0;
            (bands[i].kind == Band::Kind::PageHeader ? top : bottom) += bands[i].kind == Band::Kind::PageHeader ? h : -h;
        }
        // Each template page starts a new output page, even when it places no band.
        m_pages << PageOut{tp, {}};
        double y = top;
        if (page.titleBeforeHeader) {
            // The title bands at the top margin, the page header right below them.
            double at = page.margins.top();
            for (qsizetype k = 0; k < bands.size(); ++k) {
                if (bands[k].kind != Band::Kind::ReportTitle || !bands[k].visible)
                    continue;
                QList<const Band*> list = {&bands[k]};
                for (const Band* c : childrenOf(bands, k))
                    if (c->visible)
                        list << c;
                for (const Band* b : list) {
                    m_pages.last().bands << Placed{b, at, Rows{}};
                    at += b->height;
                }
            }
            // headerAt tells paintPage to start the page header below the titles. Traced: top
            // margin 10, 20 mm of titles and a 15 mm header give at = 30, top = 25 and y = 45.
            m_pages.last().headerAt = at;
            y = top + (at - page.margins.top());
        }
        // Hidden bands take no space. The break test skips an empty page, so a band taller than
        // the whole body is still placed once and overruns the page rather than forcing endless
        // new pages.
        const auto placeOne = [&](const Band& b, const Rows& rows) {
            if (!b.visible)
                return;
            if (y + b.height > bottom && !m_pages.last().bands.isEmpty()) {
                m_pages << PageOut{tp, {}};
                y = top;
            }
            m_pages.last().bands << Placed{&b, y, rows};
            y += b.height;
        };
        // A band and the child bands behind it; a hidden band hides its children too.
        const auto place = [&](const Band& b, const Rows& rows) {
            placeOne(b, rows);
            if (!b.visible)
                return;
            // b is always an element of bands, so its index comes back from its address.
            const qsizetype at = &b - bands.constData();
            for (const Band* c : childrenOf(bands, at))
                placeOne(*c, rows);
        };

        // Read the bands into data units, in the older engine's order: headers and group headers above a
        // data band, its detail bands below it, then its group footers and footers. A detail band takes as
        // many footers as it has headers; the master band takes the rest.
        qsizetype i = 0;
        // i is the read cursor shared by readUnit and the main loop below; Child bands are
        // consumed with the band before them.
        const auto skipChildren = [&] {
            while (i < bands.size() && bands[i].kind == Band::Kind::Child)
                ++i;
        };
        // A std::function so that it can call itself for detail units. On failure i is put back to
        // where it started, so the caller sees nothing consumed.
        const std::function<std::optional<Unit>(bool)> readUnit = [&](bool detail) -> std::optional<Unit> {
            const qsizetype start = i;
            Unit u;
            while (i < bands.size()) {
                const Band::Kind k = bands[i].kind;
                if (k == Band::Kind::Header)
                    u.headers << &bands[i];
                else if (k == Band::Kind::GroupHeader)
                    u.groupHeaders << &bands[i];
                else
                    break;
                ++i;
                skipChildren();
            }
            const Band::Kind wanted = detail ? Band::Kind::DetailData : Band::Kind::MasterData;
            // At the top level a detail band with no master before it is read as a unit of its
            // own. Under a master only detail bands qualify.
            if (i >= bands.size() || !(bands[i].kind == wanted || (!detail && bands[i].kind == Band::Kind::DetailData))) {
                i = start;
                return std::nullopt;
            }
            u.band = &bands[i++];
            skipChildren();
            // A master band collects every detail unit that follows it.
            if (u.band->kind == Band::Kind::MasterData)
                while (std::optional<Unit> d = readUnit(true))
                    u.details.push_back(std::move(*d));
            while (i < bands.size()) {
                const Band::Kind k = bands[i].kind;
                // Traced: a detail unit with one group header takes one group footer; a second
                // group footer is left for the enclosing master unit.
                if (k == Band::Kind::GroupFooter && (!detail || u.groupFooters.size() < u.groupHeaders.size()))
                    u.groupFooters << &bands[i];
                else if (k == Band::Kind::Footer && (!detail || u.footers.size() < u.headers.size()))
                    u.footers << &bands[i];
                else
                    break;
                ++i;
                skipChildren();
            }
            return u;
        };

        // Prints a unit for each of its rows with nested details, and places group headers when a
        // group value changes. Group footers pair with group headers in reverse: the last footer
        // closes the first, outermost group. Traced with group values ["A","x"] then ["A","y"]:
        // changed = 1, so the inner group's footer prints for row 0, then the inner group header
        // for row 1.
        const std::function<void(const Unit&, const Rows&)> print = [&](const Unit& u, const Rows& outer) {
            const QString& ds = u.band->dataset;
            // With no rows, or a hidden data band, not even its headers and footers print.
            const int rows = ds.isEmpty() ? u.band->rows : m_data.rowCount(ds);
            if (rows <= 0 || !u.band->visible)
                return;
            const auto rowsAt = [&](int r) {
                Rows at = outer;
                if (!ds.isEmpty())
                    at.rows.prepend({ds, r});
                at.line = r + 1;
                return at;
            };
            for (const Band* h : u.headers)
                place(*h, rowsAt(0));
            QStringList previous;
            for (int r = 0; r < rows; ++r) {
                const Rows at = rowsAt(r);
                QStringList values;
                // Group values are expanded with page 0, since the page count is not known during
                // layout.
                for (const Band* g : u.groupHeaders)
                    values << expandText(g->condition, at, 0);
                // changed is the index of the first group whose value differs from the previous
                // row; equal up to the end means no group changed.
                qsizetype changed = 0;
                if (r > 0) {
                    while (changed < values.size() && values[changed] == previous[changed])
                        ++changed;
                    // The groups that end here close from the innermost outwards.
                    for (qsizetype g = u.groupHeaders.size() - 1; g >= changed; --g)
                        if (g < u.groupFooters.size())
                            place(*u.groupFooters[u.groupFooters.size() - 1 - g], rowsAt(r - 1));
                }
                // Row 0 opens every group; later rows reopen only the changed group and those
                // inside it.
                if (r == 0 || changed < values.size())
                    for (qsizetype g = changed; g < u.groupHeaders.size(); ++g)
                        place(*u.groupHeaders[g], at);
                previous = values;
                place(*u.band, at);
                for (const Unit& d : u.details)
                    print(d, at);
            }
            // After the last row every group closes, innermost first, with the last row's values.
            for (qsizetype g = u.groupHeaders.size() - 1; g >= 0; --g)
                if (g < u.groupFooters.size())
                    place(*u.groupFooters[u.groupFooters.size() - 1 - g], rowsAt(rows - 1));
            // Group footers without a group header of their own print once at the end.
            for (qsizetype g = u.groupHeaders.size(); g < u.groupFooters.size(); ++g)
                place(*u.groupFooters[u.groupFooters.size() - 1 - g], rowsAt(rows - 1));
            for (const Band* f : u.footers)
                place(*f, rowsAt(rows - 1));
        };

        // A band that starts no unit is placed on its own, and the child bands behind it are
        // skipped. Page headers, page footers and stray Child bands print nothing here.
        while (i < bands.size()) {
            const Band& b = bands[i];
            if (std::optional<Unit> u = readUnit(false)) {
                print(*u, Rows{});
                continue;
            }
            // Title bands already placed above the page header must not appear twice.
            if (b.kind == Band::Kind::ReportTitle && page.titleBeforeHeader) {
                // placed above the page header already
            } else if (b.kind == Band::Kind::ReportTitle || b.kind == Band::Kind::ReportSummary ||
                b.kind == Band::Kind::Header || b.kind == Band::Kind::Footer ||
                b.kind == Band::Kind::GroupHeader || b.kind == Band::Kind::GroupFooter)
                place(b, Rows{}); // a header or footer without its data band prints where it stands
            ++i;
            skipChildren();
        }
    }
}

// Returns -1 when no output page comes from that template page.
int ReportRenderer::firstPageOf(int templatePage) const {
    for (int i = 0; i < m_pages.size(); ++i)
        if (m_pages[i].templatePage == templatePage)
            return i;
    return -1;
}

// An out-of-range page reads a default entry through value(). Exactly 210×297 mm uses the named A4
// size. The layout has zero margins because paintPage offsets everything by the template margins
// itself.
QPageLayout ReportRenderer::pageLayout(int page) const {
    const ReportTemplate::Page& tp = m_report.pages.value(m_pages.value(page).templatePage);
    const QSizeF paper = tp.paperSize;
    // Any other size is given in millimetres; the orientation comes from the template page.
    const QPageSize size = paper == QSizeF(210, 297) ? QPageSize(QPageSize::A4)
                                                     : QPageSize(paper, QPageSize::Millimeter);
    return QPageLayout(size, tp.orientation, QMarginsF());
}

// Draws, in order, the page header bands from headerAt or the top margin, the bands layout placed
// on this page, and then the page footers. Page headers and footers see no data rows. A hidden
// page header or footer also hides its children here.
void ReportRenderer::paintPage(QPainter& p, int page, double dpi) const {
    if (page < 0 || page >= m_pages.size())
        return;
    const PageOut& out = m_pages[page];
    const ReportTemplate::Page& tp = m_report.pages[out.templatePage];
    const QList<Band>& bands = tp.bands;
    const double pageHeight = tp.sheet().height();
    // Object rectangles are in millimetres relative to their band, and are shifted by the left
    // margin and the band's y.
    const auto paintBand = [&](const Band& b, double y, const Rows& rows) {
        for (const Object& o : b.objects)
            paintObject(p, o, o.rect.translated(tp.margins.left(), y), dpi, rows, page);
    };
    const auto withChildren = [&](qsizetype i) {
        QList<const Band*> list;
        if (!bands[i].visible)
            return list;
        list << &bands[i];
        for (const Band* c : childrenOf(bands, i))
            if (c->visible)
                list << c;
        return list;
    };
    // headerAt is set only on pages whose titles print above the header.
    double y = out.headerAt >= 0 ? out.headerAt : tp.margins.top();
    for (qsizetype i = 0; i < bands.size(); ++i)
        if (bands[i].kind == Band::Kind::PageHeader)
            for (const Band* b : withChildren(i)) {
                paintBand(*b, y, Rows{});
                y += b->height;
            }
    for (const Placed& pl : out.bands)
        paintBand(*pl.band, pl.y, pl.rows);
    y = pageHeight - tp.margins.bottom();
    // Walking backwards, each footer group rises by its own height, so the last page footer in the
    // template sits lowest on the page.
    for (qsizetype i = bands.size() - 1; i >= 0; --i)
        if (bands[i].kind == Band::Kind::PageFooter) {
            const QList<const Band*> list = withChildren(i);
            double h = 0;
            for (const Band* b : list)
                h += b->height;
            y -= h;
            double at = y;
            for (const Band* b : list) {
                paintBand(*b, at, Rows{});
                at += b->height;
            }
        }
}

// page is 0-based here and 1-based in the context. The callbacks capture rows by reference, which
// holds because the context lives only for this call.
QString ReportRenderer::expandText(const QString& text, const Rows& rows, int page, int decimals,
                                   const QString& dateFormat, bool hideEmptyLines) const {
    ReportExpression::Context ctx;
    ctx.locale = m_locale;
    ctx.page = page + 1;
    ctx.totalPages = pageCount();
    ctx.decimals = decimals;
    ctx.dateFormat = dateFormat;
    ctx.dropEmptyLines = hideEmptyLines;
    // Each field is read at the row that rows holds for its dataset, row 0 when none is held.
    ctx.field = [this, &rows](const QString& ds, const QString& field) {
        return m_data.value(ds, field, rows.rowOf(ds));
    };
    // Without script functions the context keeps its default function hook.
    if (m_data.scriptFunctions())
        ctx.function = [this](const QString& name, const QList<QVariant>& args) {
            return m_data.scriptFunctions()(m_data, name, args);
        };
    // Line and "Line#" come from the row position; every other name is asked of the data.
    ctx.variable = [this, &rows](const QString& name) -> std::optional<QVariant> {
        // The running number of the row within its data band.
        if (name.compare(QLatin1String("Line"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("Line#"), Qt::CaseInsensitive) == 0)
            return rows.line;
        return m_data.variable(name);
    };
    return ReportExpression::expand(text, ctx);
}

// Converts the millimetre rectangle into device units and draws the object by kind. Invisible
// objects draw nothing.
void ReportRenderer::paintObject(QPainter& p, const Object& o, const QRectF& mm, double dpi, const Rows& rows,
                                 int page) const {
    if (!o.visible)
        return;
    // Device units per millimetre: at 300 dpi, k ≈ 11.81, so a 10 mm object is about 118 px wide.
    const double k = dpi / 25.4;
    const QRectF r(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k);
    // An empty colour means black, and a width of 0 or less means 0.3 mm. The pen is at least one
    // device pixel, and flat caps end lines exactly at the rectangle's edges.
    const auto pen = [&](const QString& color, double widthMm) {
        QPen pen(color.isEmpty() ? QColor(Qt::black) : QColor(color),
                 std::max(1.0, (widthMm > 0 ? widthMm : 0.3) * k));
        pen.setCapStyle(Qt::FlatCap);
        return pen;
    };
    switch (o.kind) {
    case Object::Kind::Text: {
        // The fill is painted first, so text and frame lie on top of it.
        if (!o.fill.isEmpty())
            p.fillRect(r, QColor(o.fill));
        p.setFont(objectFont(o));
        p.setPen(o.color.isEmpty() ? QColor(Qt::black) : QColor(o.color));
        const QString text =
            o.expressions ? expandText(o.text, rows, page, o.decimals, o.dateFormat, o.hideEmptyLines) : o.text;
        // Word wrap is added to the alignment only when the object asks for it.
        p.drawText(r, int(o.align) | (o.wordWrap ? Qt::TextWordWrap : 0), text);
        if (!o.frame.sides.isEmpty()) {
            p.setPen(pen(o.frame.color, o.frame.width));
            if (o.frame.sides.contains(u'l'))
                p.drawLine(r.topLeft(), r.bottomLeft());
            if (o.frame.sides.contains(u't'))
                p.drawLine(r.topLeft(), r.topRight());
            if (o.frame.sides.contains(u'r'))
                p.drawLine(r.topRight(), r.bottomRight());
            if (o.frame.sides.contains(u'b'))
                p.drawLine(r.bottomLeft(), r.bottomRight());
        }
        break;
    }
    case Object::Kind::Line:
        p.setPen(pen(o.color, o.lineWidth));
        // Anything other than the three named directions draws horizontally along the top edge.
        if (o.direction == u"vertical")
            p.drawLine(r.topLeft(), r.bottomLeft());
        else if (o.direction == u"diagonal")
            p.drawLine(r.topLeft(), r.bottomRight());
        else if (o.direction == u"diagonalUp")
            p.drawLine(r.bottomLeft(), r.topRight());
        else
            p.drawLine(r.topLeft(), r.topRight());
        break;
    case Object::Kind::Shape: {
        p.setPen(pen(o.color, o.lineWidth));
        p.setBrush(o.fill.isEmpty() ? QBrush(Qt::NoBrush) : QBrush(QColor(o.fill)));
        if (o.shape == u"ellipse") {
            p.drawEllipse(r);
        } else if (o.shape == u"roundRectangle") {
            // The corner radius is a quarter of the shorter side: 40×20 gives 5.
            const double radius = std::min(r.width(), r.height()) / 4;
            p.drawRoundedRect(r, radius, radius);
        } else if (o.shape == u"triangle") {
            p.drawPolygon(QPolygonF{QPointF(r.center().x(), r.top()), r.bottomRight(), r.bottomLeft()});
        } else if (o.shape == u"diamond") {
            p.drawPolygon(QPolygonF{QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                    QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())});
        } else if (o.shape == u"diagonal1") {
            p.drawLine(r.topLeft(), r.bottomRight());
        } else if (o.shape == u"diagonal2") {
            p.drawLine(r.bottomLeft(), r.topRight());
        } else {
            p.drawRect(r);
        }
        // The brush is reset so that later drawRect calls, such as a chart's frame, are not
        // filled.
        p.setBrush(Qt::NoBrush);
        break;
    }
    case Object::Kind::Image: {
        // Sources in order: a preset picture, then embedded bytes, then the logo stored in field
        // Logo of dataset Company, row 0, when image is "companyLogo". If none gives an image,
        // nothing is drawn.
        QImage img = o.picture;
        if (img.isNull() && !o.imageData.isEmpty())
            img = QImage::fromData(o.imageData);
        if (img.isNull() && o.image == u"companyLogo")
            img = QImage::fromData(
                m_data.value(QStringLiteral("Company"), QStringLiteral("Logo"), 0).toByteArray());
        if (img.isNull())
            break;
        if (o.stretch) {
            p.drawImage(r, img);
            break;
        }
        // Keeps the aspect ratio within the rectangle, anchored at its top left; the target size
        // is rounded to whole units by toSize.
        QSizeF s = img.size().scaled(r.size().toSize(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(r.topLeft(), s), img);
        break;
    }
    case Object::Kind::Chart: {
        p.setPen(QPen(Qt::gray, std::max(1.0, 0.2 * k)));
        p.drawRect(r);
        QList<QList<QPointF>> series;
        // Extents over all series. They stay infinite when there are no points, which the test
        // below detects.
        double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
        // The lookup lets expandedSeries work out which series to show from the sample tables that
        // exist.
        const QList<ChartSeriesSpec> shown = ChartData::expandedSeries(
            o.chart.series, [this](int table) { return m_data.sampleTable(table); });
        for (const ChartSeriesSpec& s : shown) {
            const MemTable* t = m_data.sampleTable(s.table);
            // A missing table still adds an empty series, so series keeps the same indices as
            // shown for its colours.
            series << (t ? ChartData::seriesPoints(*t, s.field) : QList<QPointF>());
            for (const QPointF& pt : series.last()) {
                x0 = std::min(x0, pt.x());
                x1 = std::max(x1, pt.x());
                y0 = std::min(y0, pt.y());
                y1 = std::max(y1, pt.y());
            }
        }
        // With no points, x0 is +∞ and x1 is -∞, so the comparison fails.
        if (!(x0 <= x1)) {
            // A measurement without samples: the frame says so instead of standing empty.
            p.setFont(reportFont(9, false));
            p.setPen(Qt::black);
            p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap, ChartData::noSamplesText());
            break;
        }
        // All points at one instant leave no time span to scale by, so only the frame is drawn.
        if (!(x1 > x0))
            break;
        // A flat series gets a range of ±1: values all 5 are plotted between 4 and 6.
        if (!(y1 > y0)) {
            y0 -= 1;
            y1 += 1;
        }
        // Leaves 12 mm on the left for value labels and 6 mm below for time labels.
        const QRectF plot = r.adjusted(12 * k, 2 * k, -2 * k, -6 * k);
        p.setFont(reportFont(7, false));
        p.setPen(Qt::black);
        p.drawText(QRectF(r.left(), plot.top() - 2 * k, 11 * k, 4 * k), Qt::AlignRight,
                   m_locale.toString(y1, 'g', 6));
        p.drawText(QRectF(r.left(), plot.bottom() - 2 * k, 11 * k, 4 * k), Qt::AlignRight,
                   m_locale.toString(y0, 'g', 6));
        // x values are milliseconds since the epoch in UTC; only the first and last time are
        // labelled.
        const QDateTime from = QDateTime::fromMSecsSinceEpoch(qint64(x0), Qt::UTC);
        const QDateTime to = QDateTime::fromMSecsSinceEpoch(qint64(x1), Qt::UTC);
        p.drawText(QRectF(plot.left(), plot.bottom() + k, plot.width(), 4 * k), Qt::AlignLeft,
                   DisplayText::dateTime(from, m_locale));
        p.drawText(QRectF(plot.left(), plot.bottom() + k, plot.width(), 4 * k), Qt::AlignRight,
                   DisplayText::dateTime(to, m_locale));
        static const QList<QColor> palette = {QColor("#c00000"), QColor("#0050c0"), QColor("#008000"),
                                              QColor("#c08000"), QColor("#800080")};
        for (int i = 0; i < series.size(); ++i) {
            if (series[i].isEmpty())
                continue;
            const QString c = shown[i].color;
            // Without a colour of its own, series i takes palette entry i mod 5.
            p.setPen(QPen(c.isEmpty() ? palette[i % palette.size()] : QColor(c), std::max(1.0, 0.3 * k)));
            QPolygonF line;
            // Linear mapping: x0 lands on the plot's left edge and y0 on its bottom edge, with y
            // growing upward.
            for (const QPointF& pt : series[i])
                line << QPointF(plot.left() + (pt.x() - x0) / (x1 - x0) * plot.width(),
                                plot.bottom() - (pt.y() - y0) / (y1 - y0) * plot.height());
            p.drawPolyline(line);
        }
        break;
    }
    }
}

// Renders one page onto a white image with antialiasing, sized from the page layout in
// millimetres.
QImage ReportRenderer::pageImage(int page, double dpi) const {
    const QSizeF mm = pageLayout(page).fullRect(QPageLayout::Millimeter).size();
    // Traced for A4 at 96 dpi: 210·96/25.4 rounds to 794 and 297·96/25.4 to 1123 pixels.
    QImage img(qRound(mm.width() * dpi / 25.4), qRound(mm.height() * dpi / 25.4), QImage::Format_RGB32);
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    paintPage(p, page, dpi);
    return img;
}

namespace {

// A PDF text string: UTF-16BE with byte-order mark, written in hex.
QByteArray pdfText(const QString& s) {
    // Each UTF-16 code unit becomes four upper-case hex digits: "Ab" gives <FEFF00410062>.
    QByteArray out = "<FEFF";
    for (const QChar c : s)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

// Adds an information dictionary with author and subject to a PDF by an incremental update: a new object, a
// cross-reference section for it and a trailer that points back to the previous one. The bytes written by
// the PDF writer stay as they are.
bool addPdfInfo(const QString& fileName, const PdfInfo& info, QString* error) {
    // The file is read whole, then the new bytes are written at its end.
    QFile f(fileName);
    if (!f.open(QIODevice::ReadWrite)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray pdf = f.readAll();
    // Takes the last trailer and the last startxref. The trailer text between them must supply
    // /Size and /Root, and the text after startxref the previous cross-reference offset.
    const qsizetype sx = pdf.lastIndexOf("startxref");
    const qsizetype tr = pdf.lastIndexOf("trailer");
    static const QRegularExpression size(QStringLiteral("/Size\\s+(\\d+)")),
        root(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")), number(QStringLiteral("startxref\\s+(\\d+)"));
    const QString trailer = QString::fromLatin1(pdf.mid(tr, sx - tr));
    const auto sizeM = size.match(trailer), rootM = root.match(trailer);
    const auto prevM = number.match(QString::fromLatin1(pdf.mid(sx)));
    if (sx < 0 || tr < 0 || !sizeM.hasMatch() || !rootM.hasMatch() || !prevM.hasMatch()) {
        if (error)
            *error = QStringLiteral("PDF ohne lesbaren Trailer");
        return false;
    }
    // Objects 0 to Size-1 exist already, so the old /Size is the first free object number.
    const int obj = sizeM.captured(1).toInt();
    // Adds a line break when the file lacks one, so the new object starts on its own line; both
    // offsets include it.
    QByteArray add = pdf.endsWith('\n') ? QByteArray() : QByteArray("\n");
    const qint64 objOffset = pdf.size() + add.size();
    add += QByteArray::number(obj) + " 0 obj\n<<\n/Title " + pdfText(info.title) + "\n/Author " +
           pdfText(info.author) + "\n/Subject " + pdfText(info.subject) + "\n/Creator " + pdfText("MX9") +
           "\n/CreationDate (D:" + QDateTime::currentDateTimeUtc().toString("yyyyMMddHHmmss").toLatin1() +
           "Z)\n>>\nendobj\n";
    // A one-entry xref section with a 10-digit offset. The new trailer raises /Size by one, keeps
    // /Root, names the new /Info and chains to the old section through /Prev.
    const qint64 xrefOffset = pdf.size() + add.size();
    add += "xref\n" + QByteArray::number(obj) + " 1\n" +
           QByteArray::number(objOffset).rightJustified(10, '0') + " 00000 n \ntrailer\n<< /Size " +
           QByteArray::number(obj + 1) + " /Root " + rootM.captured(1).toLatin1() + " /Info " +
           QByteArray::number(obj) + " 0 R /Prev " + prevM.captured(1).toLatin1() + " >>\nstartxref\n" +
           QByteArray::number(xrefOffset) + "\n%%EOF\n";
    // readAll left the position at the end of the file, so this write appends.
    if (f.write(add) != add.size()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace

bool writeReportPdf(const ReportRenderer& renderer, const QString& fileName, const PdfInfo& info,
                    QString* error) {
    // Made beside the file and put in its place when complete: a full disk leaves an existing PDF as it was.
    AtomicFile::Replacement pdf(fileName);
    if (!pdf.create(error))
        return false;
    {
        // The writer lives in this scope and is destroyed at its end, so the file is complete
        // before addPdfInfo reads it.
        QPdfWriter w(pdf.path());
        const int dpi = 300;
        w.setResolution(dpi);
        w.setTitle(info.title);
        w.setCreator(QStringLiteral("MX9"));
        // The first page's layout is set before painting starts; later pages set theirs before
        // newPage.
        w.setPageLayout(renderer.pageLayout(0));
        QPainter p;
        if (!p.begin(&w)) {
            if (error)
                *error = QCoreApplication::translate("ReportLayout", "%1 kann nicht geschrieben werden.").arg(fileName);
            return false;
        }
        // Both painter and writer work at 300 dpi, so paintPage's millimetre scaling fits the
        // PDF's device units.
        for (int i = 0; i < renderer.pageCount(); ++i) {
            if (i > 0) {
                w.setPageLayout(renderer.pageLayout(i));
                w.newPage();
            }
            renderer.paintPage(p, i, dpi);
        }
        p.end();
    }
    // The replacement is committed only after the info dictionary is written, so a failure leaves
    // any existing file untouched.
    return addPdfInfo(pdf.path(), info, error) && pdf.commit(error);
}

QString RemoveInvalidCharsFromPDFFileName(const QString& sPDFFileName) {
    const qsizetype cut = std::max(sPDFFileName.lastIndexOf(u'\\'), sPDFFileName.lastIndexOf(u'/')) + 1;
    QString folder = sPDFFileName.left(cut), file = sPDFFileName.mid(cut);
    static const QRegularExpression folderBad(QStringLiteral("[*?\"<>|]")),
        fileBad(QStringLiteral("[/\\\\:*?\"<>|]"));
    return folder.remove(folderBad) + file.remove(fileBad);
}

// Writes one PDF per measurement key into folder and lists the files written. A cancel or the
// first write failure stops the run; result.files then holds the files already done and, on
// failure, error the reason.
ReportPrintResult printMeasurementsToPdf(TfrmDatenModul& dm, const QString& templateName,
                                         const ReportTemplate& report, const QList<qint64>& keys,
                                         const QString& folder, const std::function<bool(int, int)>& progress,
                                         const QLocale& locale) {
    ReportPrintResult result;
    ReportData::Loader loader(dm);
    for (int i = 0; i < keys.size(); ++i) {
        // progress sees the index of the next measurement and the total; returning false cancels
        // before that measurement loads.
        if (progress && !progress(i, keys.size())) {
            result.cancelled = true;
            return result;
        }
        const ReportData data = loader.load(keys[i]);
        const ReportRenderer renderer(report, data, locale);
        const QString serial = data.value(QStringLiteral("Data"), QStringLiteral("SerialNo"), 0).toString();
        // The name comes from stored data: cleaned, and never allowed to climb out of the folder.
        QString name = QStringLiteral("%1 %2 %3.pdf").arg(templateName, serial).arg(keys[i]);
        // Slashes are replaced first, so a serial number such as "12/3" cannot split the name into
        // a folder: "Bericht 12/3 42.pdf" becomes "Bericht 12_3 42.pdf".
        name = RemoveInvalidCharsFromPDFFileName(name.replace(u'/', u'_').replace(u'\\', u'_'));
        // A leading dot would make a hidden file, or a name starting with "..", so an underscore
        // goes in front.
        if (name.startsWith(u'.'))
            name.prepend(u'_');
        const QString file = QDir(folder).filePath(name);
        PdfInfo info;
        info.title = report.title.isEmpty() ? templateName : report.title;
        // On failure the reason is already in result.error.
        if (!writeReportPdf(renderer, file, info, &result.error))
            return result;
        result.files << file;
    }
    // A final call reports the run complete, as done/total.
    if (progress)
        progress(keys.size(), keys.size());
    return result;
}
