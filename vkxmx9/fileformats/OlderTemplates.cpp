/*
 * Turns report templates stored as XML and chart templates stored as component streams into JSON
 * bodies, plus a list of what could not be carried over. convert chooses the path: component
 * streams go to convertChart, which maps each series to a kind, a data source and a field. XML
 * reports are size-checked, measured by MarkupScan against fixed limits, read into an Element tree
 * and handed to ReportConverter. ReportConverter walks pages, then bands in vertical order with
 * their child bands, then each band's objects, converting pixels to millimetres and BGR numbers or
 * colour names to #rrggbb through Units. Everything it cannot represent becomes a de-duplicated
 * note returned as notCarried.
 */
#include "OlderTemplates.h"

#include "ComponentStream.h"
#include "MarkupScan.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>
#include <cmath>

namespace OlderTemplates {

namespace {

// --- units and colours -------------------------------------------------------------------------------------

struct NamedColor {
    // Matched against input case-insensitively by colorName(QString), so "CLRED" and "clRed" give
    // the same colour.
    const char* name;
    // Stored with red in the low byte and blue in the high byte; bgrName reverses the order for
    // the #rrggbb text.
    quint32 bgr;
};
// Looked up before any numeric parsing, so a name here wins over reading the text as a number.
const NamedColor ColorNames[] = {
    {"clBlack", 0x000000},  {"clMaroon", 0x000080},     {"clGreen", 0x008000},   {"clOlive", 0x008080},
    {"clNavy", 0x800000},   {"clPurple", 0x800080},     {"clTeal", 0x808000},    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0}, {"clRed", 0x0000FF},        {"clLime", 0x00FF00},    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},   {"clFuchsia", 0xFF00FF},    {"clAqua", 0xFFFF00},    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF}, {"clMedGray", 0xA4A0A0},
    {"clLtGray", 0xC0C0C0}, {"clDkGray", 0x808080},
};

// System colours by their index, as a Windows desktop of the former platform showed them.
QString systemColor(int index) {
    // The index is the low byte that colorName(qint64) extracts; every index not listed falls
    // through to black.
    switch (index) {
    case 5:  // window
    case 14: // highlighted text
        return QStringLiteral("#ffffff");
    case 15: // button face
        return QStringLiteral("#f0f0f0");
    case 13: // highlight
        return QStringLiteral("#0078d7");
    case 16: // button shadow
    case 17: // grey text
        return QStringLiteral("#a0a0a0");
    case 24: // information background
        return QStringLiteral("#ffffe1");
    default: // texts, borders and the rest: black
        return QStringLiteral("#000000");
    }
}

// Emits the low byte first, so 0x123456 becomes "#563412"; each byte is padded to two lowercase
// hex digits.
QString bgrName(quint32 bgr) {
    return QStringLiteral("#%1%2%3")
        .arg(bgr & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((bgr >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((bgr >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

} // namespace

namespace Units {

// Converts at 96 pixels per inch and rounds to three decimals: 100 px gives 26.458 mm and 1 px
// gives 0.265 mm.
double pixelsToMm(double px) {
    // NaN and infinities map to 0 so no non-finite number reaches the JSON output.
    if (!std::isfinite(px))
        return 0;
    return std::round(px * 25.4 / 96.0 * 1000.0) / 1000.0;
}

QString colorName(qint64 value) {
    // Negative values are read as their 32-bit pattern: -2147483643 is 0x80000005, whose marker
    // byte 0x80 selects systemColor(5).
    if (value < 0) {
        const quint32 v = quint32(value);
        // System colours carry their index in the low byte behind a marker byte.
        if ((v & 0xFF000000u) == 0xFF000000u || (v & 0xFF000000u) == 0x80000000u)
            return systemColor(int(v & 0xFF));
        // A negative value without either marker byte has no colour, and callers treat the empty
        // string as "leave the colour out".
        return {};
    }
    // Values above 24 bits are not plain BGR colours and yield an empty string.
    if (value > 0xFFFFFF) // "no colour", "default" and palette-relative numbers
        return {};
    return bgrName(quint32(value));
}

QString colorName(const QString& value) {
    // Trimming lets padded attribute values still match a name or parse as a number.
    const QString v = value.trimmed();
    for (const NamedColor& c : ColorNames)
        if (v.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return bgrName(c.bgr);
    bool ok = false;
    // A leading '$' marks hexadecimal, so "$FF" and "255" both reach colorName(255); text that is
    // neither a known name nor a number, such as "clNone", fails to parse and gives an empty
    // string.
    const qint64 n = v.startsWith(u'$') ? v.mid(1).toLongLong(&ok, 16) : v.toLongLong(&ok);
    return ok ? colorName(n) : QString();
}

// Rewrites a format written with d/m/y/h/n/s/z letters into a Qt date-time pattern, consuming runs
// of the same letter at once. Example: "dd/mm/yyyy hh:nn" yields "dd.MM.yyyy HH:mm", and "hh:mm"
// yields "HH:mm" because 'm' right after an hour run means minutes.
QString dateTimeFormat(const QString& format) {
    const QString f = format;
    // Decided over the whole string before the loop, so an hour run that precedes its am/pm marker
    // still gets the 12-hour 'h'.
    const bool twelveHours = f.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
                             f.contains(QLatin1String("a/p"), Qt::CaseInsensitive) ||
                             f.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
    QString out;
    // Set only by an hour run; separators leave it alone so "h:m" keeps the minute meaning, while
    // any other token clears it.
    bool afterHour = false;
    // Wraps text in Qt's single-quote literal syntax, doubling inner quotes, so letters in it are
    // not read as pattern letters.
    const auto literal = [&out](const QString& text) {
        if (text.isEmpty())
            return;
        out += u'\'' + QString(text).replace(u'\'', QLatin1String("''")) + u'\'';
    };
    qsizetype i = 0;
    while (i < f.size()) {
        const QChar c = f[i];
        const QChar lc = c.toLower();
        // Runs compare case-insensitively, so "DD" and "dD" are one run of length two.
        qsizetype run = 1;
        while (i + run < f.size() && f[i + run].toLower() == lc)
            ++run;
        if (c == u'"' || c == u'\'') {
            // An unclosed quote takes the rest of the format as literal text and ends the loop.
            const qsizetype end = f.indexOf(c, i + 1);
            literal(f.mid(i + 1, end < 0 ? -1 : end - i - 1));
            i = end < 0 ? f.size() : end + 1;
            continue;
        }
        // The am/pm forms are checked before the letter switch, otherwise their 'a', 'm' and 'p'
        // would be treated as separate tokens.
        if (f.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += QLatin1String("AP");
            i += 5;
            continue;
        }
        if (f.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
            out += QLatin1String("AP");
            i += 4;
            continue;
        }
        if (f.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            out += QLatin1String("ap");
            i += 3;
            continue;
        }
        switch (lc.unicode()) {
        case 'd':
            // Five d's expand to a fixed short date and six or more to a fixed long date; shorter
            // runs are copied unchanged.
            if (run == 5)
                out += QLatin1String("dd.MM.yyyy");
            else if (run >= 6)
                out += QLatin1String("dddd, d. MMMM yyyy");
            else
                out += QString(run, u'd');
            afterHour = false;
            break;
        case 'm':
            // Months keep up to four letters (full name in Qt); minutes are capped at two.
            out += afterHour ? QString(std::min<qsizetype>(run, 2), u'm') : QString(std::min<qsizetype>(run, 4), u'M');
            afterHour = false;
            break;
        case 'n':
            out += QString(std::min<qsizetype>(run, 2), u'm');
            afterHour = false;
            break;
        case 'y':
            // One or two y's give a two-digit year; three or more give four digits.
            out += run <= 2 ? QLatin1String("yy") : QLatin1String("yyyy");
            afterHour = false;
            break;
        case 'h':
            out += QString(std::min<qsizetype>(run, 2), twelveHours ? u'h' : u'H');
            afterHour = true;
            break;
        case 's':
            out += QString(std::min<qsizetype>(run, 2), u's');
            afterHour = false;
            break;
        case 'z':
            out += run >= 3 ? QLatin1String("zzz") : QLatin1String("z");
            afterHour = false;
            break;
        // 'c' and 't' stand for whole fixed date or time patterns; a run is consumed as one token,
        // so "cc" still emits one pattern.
        case 'c':
            out += QLatin1String("dd.MM.yyyy HH:mm:ss");
            afterHour = false;
            break;
        case 't':
            out += run >= 2 ? QLatin1String("HH:mm:ss") : QLatin1String("HH:mm");
            afterHour = false;
            break;
        // Slashes become dots, one per slash in the run.
        case '/':
            out += QString(run, u'.');
            break;
        case ':':
        case ' ':
        case '.':
        case ',':
        case '-':
            out += QString(run, c);
            break;
        // Any other character is quoted so Qt never interprets it as a pattern letter.
        default:
            literal(QString(run, c));
            afterHour = false;
            break;
        }
        i += run;
    }
    return out;
}

} // namespace Units

namespace {

// --- report templates ----------------------------------------------------------------------------------------

// Report templates with their pictures stay far below these; the document is measured against them before it
// is parsed (the XML reader checks each attribute against all before it), then read whole into a tree.
constexpr qsizetype MaxReport = qsizetype(32) << 20;
// Limits on nesting depth, element count, attributes per element, attributes in total and
// namespace declarations; any count above one of them rejects the document.
constexpr int MaxDepth = 64;
constexpr int MaxElements = 100000;
constexpr int MaxElementAttributes = 256;
constexpr qint64 MaxAttributes = 1000000;
constexpr int MaxNamespaces = 64;

// One XML element as a plain tree node: attributes keep document order and children are stored by
// value.
struct Element {
    QString name;
    QList<QPair<QString, QString>> attributes;
    QList<Element> children;

    // Keys compare case-insensitively and the first match wins; a missing key gives the fallback.
    QString attr(const QString& key, const QString& fallback = {}) const {
        for (const auto& [k, v] : attributes)
            if (k.compare(key, Qt::CaseInsensitive) == 0)
                return v;
        return fallback;
    }
    bool has(const QString& key) const {
        for (const auto& [k, v] : attributes)
            if (k.compare(key, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    // Non-numeric or non-finite text yields the fallback, so a malformed geometry value becomes 0
    // or the given default.
    double number(const QString& key, double fallback = 0) const {
        bool ok = false;
        const double v = attr(key).toDouble(&ok);
        return ok && std::isfinite(v) ? v : fallback;
    }
    // Only an absent or empty attribute gives the fallback; any value other than "True" in some
    // case, including "1", reads as false.
    bool flag(const QString& key, bool fallback) const {
        const QString v = attr(key);
        if (v.isEmpty())
            return fallback;
        return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    }
};

// Returns the root element, or nullopt on unreadable text, a count above a limit, a DTD or an XML
// error.
std::optional<Element> readXml(const QByteArray& blob) {
    const std::optional<QString> document = MarkupScan::xmlText(blob);
    if (!document)
        return std::nullopt;
    // The whole text is measured before QXmlStreamReader builds anything, so an oversized tree is
    // rejected without allocating it.
    const MarkupScan::Counts counts = MarkupScan::count(*document, MarkupScan::Syntax::Xml);
    if (counts.elements > MaxElements || counts.depth > MaxDepth || counts.mostAttributes > MaxElementAttributes ||
        counts.attributes > MaxAttributes || counts.namespaces > MaxNamespaces)
        return std::nullopt;
    QXmlStreamReader xml(*document);
    QList<Element> stack;
    std::optional<Element> root;
    int count = 0;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            // Repeats the element and depth checks while building, so the tree never exceeds the
            // limits even if the counts disagree.
            if (++count > MaxElements || stack.size() >= MaxDepth)
                return std::nullopt;
            Element e;
            e.name = xml.name().toString();
            for (const QXmlStreamAttribute& a : xml.attributes())
                e.attributes << qMakePair(a.name().toString(), a.value().toString());
            stack << std::move(e);
            break;
        }
        case QXmlStreamReader::EndElement: {
            // Each finished element is moved into its parent; the one that empties the stack
            // becomes the root.
            Element done = stack.takeLast();
            if (stack.isEmpty())
                root = std::move(done);
            else
                stack.last().children << std::move(done);
            break;
        }
        case QXmlStreamReader::DTD:
            // Entity declarations have no place in a report template.
            return std::nullopt;
        default:
            break;
        }
    }
    if (xml.hasError() || !root)
        return std::nullopt;
    return root;
}

// Drops the "Tfrx" prefix for note text only: "TfrxOverlay" becomes "Overlay"; other names pass
// unchanged.
QString shortClass(const QString& className) {
    QString s = className;
    if (s.startsWith(QLatin1String("Tfrx")))
        s = s.mid(4);
    return s;
}

// Converts one parsed report tree; it keeps a reference to the root, which must outlive the
// converter, and run should be called once because notes and datasets accumulate in members.
class ReportConverter {
public:
    explicit ReportConverter(const Element& root) : m_root(root) {}

    Converted run() {
        Converted out;
        QJsonArray pages;
        // Datasets are collected before any page is converted, because datasetName on bands and
        // objects looks them up.
        for (const Element& e : m_root.children) {
            if (e.name == u"Datasets") {
                for (const Element& item : e.children)
                    m_datasets << qMakePair(item.attr(QStringLiteral("DataSet")),
                                            item.attr(QStringLiteral("DataSetName")));
            }
        }
        const QString script = m_root.attr(QStringLiteral("ScriptText.Text"));
        // Matches an empty script or a bare "begin end" with an optional dot; any other script
        // text is reported as not carried.
        static const QRegularExpression emptyScript(QStringLiteral("^\\s*(begin\\s*end\\s*\\.?)?\\s*$"),
                                                    QRegularExpression::CaseInsensitiveOption);
        if (!emptyScript.match(script).hasMatch())
            note(QCoreApplication::translate("OlderTemplates", "Skript des Berichts"));
        // Only report pages become JSON pages; dialog pages are noted and other root children are
        // ignored.
        for (const Element& e : m_root.children) {
            if (e.name == u"TfrxReportPage")
                pages << page(e);
            else if (e.name == u"TfrxDialogPage")
                note(QCoreApplication::translate("OlderTemplates", "Dialogseite \"%1\"").arg(e.attr(QStringLiteral("Name"))));
        }
        QString title = m_root.attr(QStringLiteral("ReportOptions.Name"));
        out.body.insert(QStringLiteral("title"), title);
        out.body.insert(QStringLiteral("pages"), pages);
        out.notCarried = m_notes;
        return out;
    }

private:
    // Keeps the first occurrence only, so repeated problems appear once and in the order they were
    // first met.
    void note(const QString& what) {
        if (!m_notes.contains(what))
            m_notes << what;
    }

    // An explicit DataSetName wins; otherwise the DataSet component is looked up
    // case-insensitively in m_datasets, and an unknown component name is returned as it stands,
    // possibly empty.
    QString datasetName(const Element& e) const {
        QString name = e.attr(QStringLiteral("DataSetName"));
        if (!name.isEmpty())
            return name;
        const QString component = e.attr(QStringLiteral("DataSet"));
        for (const auto& [c, n] : m_datasets)
            if (c.compare(component, Qt::CaseInsensitive) == 0)
                return n;
        return component;
    }

    // Reports every attribute shaped like an event handler, "On" plus an uppercase letter, that
    // names a handler; "Online" is skipped because its third character is lowercase.
    void noteEvents(const Element& e) {
        for (const auto& [k, v] : e.attributes)
            if (k.startsWith(QLatin1String("On")) && k.size() > 2 && k[2].isUpper() && !v.isEmpty())
                note(QCoreApplication::translate("OlderTemplates", "Skript \"%1\" von \"%2\"").arg(v, e.attr(QStringLiteral("Name"))));
    }

    // Builds one page: paper and margins in millimetres, then the bands in print order.
    QJsonObject page(const Element& e) {
        QJsonObject p;
        // Missing sizes default to A4 in millimetres; both are clamped to 20–2000 so a broken
        // value cannot give a zero or huge page.
        double w = e.number(QStringLiteral("PaperWidth"), 210), h = e.number(QStringLiteral("PaperHeight"), 297);
        w = qBound(20.0, w, 2000.0);
        h = qBound(20.0, h, 2000.0);
        const QString orientation = e.attr(QStringLiteral("Orientation"));
        // Without an Orientation attribute the shape decides: PaperWidth 297 and PaperHeight 210
        // give landscape, with paperSize stored as [210, 297], short side first.
        const bool landscape = orientation == u"poLandscape" || (orientation.isEmpty() && w > h);
        p.insert(QStringLiteral("orientation"), landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
        p.insert(QStringLiteral("paperSize"), QJsonArray{std::min(w, h), std::max(w, h)});
        p.insert(QStringLiteral("margins"),
                 QJsonArray{qBound(0.0, e.number(QStringLiteral("LeftMargin"), 10), 200.0),
                            qBound(0.0, e.number(QStringLiteral("TopMargin"), 10), 200.0),
                            qBound(0.0, e.number(QStringLiteral("RightMargin"), 10), 200.0),
                            qBound(0.0, e.number(QStringLiteral("BottomMargin"), 10), 200.0)});
        // The key is written when the flag is absent or true and left out otherwise.
        if (e.flag(QStringLiteral("TitleBeforeHeader"), true))
            p.insert(QStringLiteral("titleBeforeHeader"), true);
        if (e.number(QStringLiteral("Columns"), 1) > 1)
            note(QCoreApplication::translate("OlderTemplates", "Spalten der Seite \"%1\"").arg(e.attr(QStringLiteral("Name"))));
        noteEvents(e);

        // Bands in their places from top to bottom, each child band moved right behind the band it belongs to.
        QList<const Element*> bands;
        for (const Element& c : e.children) {
            // Only classes with a known band kind become bands; other Tfrx children are noted as
            // unsupported bands or stray objects, and non-Tfrx children are skipped silently.
            if (bandKind(c.name).isEmpty()) {
                if (!c.name.startsWith(QLatin1String("Tfrx")))
                    continue;
                if (isBandClass(c.name))
                    note(QCoreApplication::translate("OlderTemplates", "Bereich \"%1\" (%2)").arg(c.attr(QStringLiteral("Name")), shortClass(c.name)));
                else
                    note(QCoreApplication::translate("OlderTemplates", "Objekt \"%1\" außerhalb eines Bereichs").arg(c.attr(QStringLiteral("Name"))));
                continue;
            }
            bands << &c;
        }
        // Stable, so bands with equal Top keep their document order.
        std::stable_sort(bands.begin(), bands.end(), [](const Element* a, const Element* b) {
            return a->number(QStringLiteral("Top")) < b->number(QStringLiteral("Top"));
        });
        QList<const Element*> ordered;
        QList<const Element*> children;
        for (const Element* b : bands)
            (b->name == u"TfrxChild" ? children : ordered) << b;
        QList<const Element*> withChildren;
        // Appends a band, then pulls its named child band out of the remaining child bands and
        // recurses, so each child appears once right after its owner. Example: MasterData1 at Top
        // 100 naming Child1, PageFooter at Top 300, Child1 at Top 500 gives MasterData1, Child1,
        // PageFooter. Depth above 16 stops long chains.
        const std::function<void(const Element*, int)> add = [&](const Element* b, int depth) {
            withChildren << b;
            const QString child = b->attr(QStringLiteral("Child"));
            if (child.isEmpty() || depth > 16)
                return;
            for (qsizetype i = 0; i < children.size(); ++i)
                if (children[i]->attr(QStringLiteral("Name")).compare(child, Qt::CaseInsensitive) == 0) {
                    // Removing the child here keeps it from being claimed twice and leaves only
                    // unclaimed ones for the note loop below.
                    const Element* c = children.takeAt(i);
                    add(c, depth + 1);
                    return;
                }
        };
        for (const Element* b : ordered)
            add(b, 0);
        // Child bands still in the list were named by no band; they are noted and not added to the
        // bands output.
        for (const Element* c : children) // a child band no band names is printed where it stands
            note(QCoreApplication::translate("OlderTemplates", "Bereich \"%1\" ohne übergeordneten Bereich").arg(c->attr(QStringLiteral("Name"))));

        QJsonArray out;
        for (const Element* b : withChildren)
            out << band(*b);
        p.insert(QStringLiteral("bands"), out);
        return p;
    }

    // Used only to word the note for an unconverted band class versus a loose object.
    static bool isBandClass(const QString& name) {
        static const QStringList others = {QStringLiteral("TfrxOverlay"), QStringLiteral("TfrxColumnHeader"),
                                           QStringLiteral("TfrxColumnFooter"), QStringLiteral("TfrxNullBand")};
        return others.contains(name) || name.endsWith(QLatin1String("Band"));
    }

    // Maps a class to the output band kind, with exact, case-sensitive comparison; sub-detail data
    // shares the detailData kind and unknown classes give an empty string.
    static QString bandKind(const QString& name) {
        static const QList<QPair<QString, QString>> kinds = {
            {QStringLiteral("TfrxReportTitle"), QStringLiteral("reportTitle")},
            {QStringLiteral("TfrxReportSummary"), QStringLiteral("reportSummary")},
            {QStringLiteral("TfrxPageHeader"), QStringLiteral("pageHeader")},
            {QStringLiteral("TfrxPageFooter"), QStringLiteral("pageFooter")},
            {QStringLiteral("TfrxMasterData"), QStringLiteral("masterData")},
            {QStringLiteral("TfrxDetailData"), QStringLiteral("detailData")},
            {QStringLiteral("TfrxSubdetailData"), QStringLiteral("detailData")},
            {QStringLiteral("TfrxHeader"), QStringLiteral("header")},
            {QStringLiteral("TfrxFooter"), QStringLiteral("footer")},
            {QStringLiteral("TfrxGroupHeader"), QStringLiteral("groupHeader")},
            {QStringLiteral("TfrxGroupFooter"), QStringLiteral("groupFooter")},
            {QStringLiteral("TfrxChild"), QStringLiteral("child")},
        };
        for (const auto& [c, k] : kinds)
            if (c == name)
                return k;
        return {};
    }

    // Height is converted to millimetres and clamped to 0–2000; data bands get a dataset or,
    // without one, a row count.
    QJsonObject band(const Element& e) {
        const QString kind = bandKind(e.name);
        QJsonObject b{{QStringLiteral("kind"), kind},
                      {QStringLiteral("height"), qBound(0.0, Units::pixelsToMm(e.number(QStringLiteral("Height"))), 2000.0)}};
        if (kind == u"masterData" || kind == u"detailData") {
            const QString ds = datasetName(e);
            if (!ds.isEmpty())
                b.insert(QStringLiteral("dataset"), ds);
            else
                b.insert(QStringLiteral("rows"), qBound(0, int(e.number(QStringLiteral("RowCount"), 1)), 10000));
        }
        if (kind == u"groupHeader") {
            QString condition = e.attr(QStringLiteral("Condition")).trimmed();
            // Wraps a bare condition in brackets: <Data."Group"> becomes [<Data."Group">], while
            // text already starting with '[' is kept.
            if (!condition.isEmpty() && !condition.startsWith(u'['))
                condition = u'[' + condition + u']';
            b.insert(QStringLiteral("condition"), condition);
        }
        if (!e.flag(QStringLiteral("Visible"), true))
            b.insert(QStringLiteral("visible"), false);
        noteEvents(e);
        QJsonArray objects;
        // Children that object cannot convert are dropped here, after object has recorded a note
        // for the Tfrx ones.
        for (const Element& o : e.children)
            if (const std::optional<QJsonObject> converted = object(o))
                objects << *converted;
        b.insert(QStringLiteral("objects"), objects);
        return b;
    }

    // A numeric value is a bit set, with bit 1 left, 4 top, 2 right and 8 bottom, always emitted
    // in l, t, r, b order: "15" gives "ltrb" and "5" gives "lt". Otherwise flag names are
    // searched, so "ftLeft,ftBottom" gives "lb"; an empty value gives "".
    static QString frameSides(const QString& typ) {
        bool ok = false;
        const int bits = typ.toInt(&ok);
        QString sides;
        if (ok) {
            if (bits & 1)
                sides += u'l';
            if (bits & 4)
                sides += u't';
            if (bits & 2)
                sides += u'r';
            if (bits & 8)
                sides += u'b';
            return sides;
        }
        if (typ.contains(QLatin1String("ftLeft")))
            sides += u'l';
        if (typ.contains(QLatin1String("ftTop")))
            sides += u't';
        if (typ.contains(QLatin1String("ftRight")))
            sides += u'r';
        if (typ.contains(QLatin1String("ftBottom")))
            sides += u'b';
        return sides;
    }

    // Shared geometry for boxes: each pixel value is converted with no clamping, so negative
    // positions pass through.
    static void place(QJsonObject& o, const Element& e) {
        o.insert(QStringLiteral("x"), Units::pixelsToMm(e.number(QStringLiteral("Left"))));
        o.insert(QStringLiteral("y"), Units::pixelsToMm(e.number(QStringLiteral("Top"))));
        o.insert(QStringLiteral("w"), Units::pixelsToMm(e.number(QStringLiteral("Width"))));
        o.insert(QStringLiteral("h"), Units::pixelsToMm(e.number(QStringLiteral("Height"))));
        const QString name = e.attr(QStringLiteral("Name"));
        if (!name.isEmpty())
            o.insert(QStringLiteral("name"), name);
        if (!e.flag(QStringLiteral("Visible"), true))
            o.insert(QStringLiteral("visible"), false);
    }

    // Frame lines and their width and colour, and the fill colour.
    static void frameAndFill(QJsonObject& o, const Element& e) {
        // The frame is written only when at least one side is set; an unknown colour falls back to
        // black and the width defaults to 1 px.
        const QString sides = frameSides(e.attr(QStringLiteral("Frame.Typ")));
        const double width = Units::pixelsToMm(e.number(QStringLiteral("Frame.Width"), 1));
        const QString color = Units::colorName(e.attr(QStringLiteral("Frame.Color"), QStringLiteral("0")));
        if (!sides.isEmpty())
            o.insert(QStringLiteral("frame"), QJsonObject{{QStringLiteral("sides"), sides},
                                                          {QStringLiteral("width"), width},
                                                          {QStringLiteral("color"), color.isEmpty() ? QStringLiteral("#000000") : color}});
        // The default "clNone" is no known name and no number, so an element without Color gets no
        // fill.
        const QString fill = Units::colorName(e.attr(QStringLiteral("Color"), QStringLiteral("clNone")));
        if (!fill.isEmpty())
            o.insert(QStringLiteral("fill"), fill);
    }

    // Returns a decimal count: "%2.2f" gives 2, "%d" gives 0, "%g" gives -1, a conversion without
    // precision such as "%f" gives 2, and precision is capped at 15. The regex also accepts ','
    // before the precision.
    static int decimalsOf(const QString& format) {
        static const QRegularExpression printf(QStringLiteral("%-?\\d*(?:[.,](\\d+))?([dfgnme])"),
                                               QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = printf.match(format);
        if (m.hasMatch()) {
            const QChar conv = m.captured(2).at(0).toLower();
            if (conv == u'd')
                return 0;
            if (conv == u'g')
                return -1;
            return m.captured(1).isEmpty() ? 2 : qBound(0, m.captured(1).toInt(), 15);
        }
        // A picture form such as "#,##0.00": its digits after the point.
        const qsizetype point = format.lastIndexOf(u'.');
        if (point < 0)
            return format.contains(u'0') || format.contains(u'#') ? 0 : -1;
        int digits = 0;
        for (qsizetype i = point + 1; i < format.size() && (format[i] == u'0' || format[i] == u'#'); ++i)
            ++digits;
        return std::min(digits, 15);
    }

    // Sets decimals or dateFormat from the element's display format, then from formats written
    // inside the text; the inline ones are inserted later and so replace the element-level value.
    // The text is rewritten in place.
    void displayFormat(QJsonObject& o, const Element& e, QString& text) {
        const QString name = e.attr(QStringLiteral("Name"));
        const QString kind = e.attr(QStringLiteral("DisplayFormat.Kind"));
        const QString format = e.attr(QStringLiteral("DisplayFormat.FormatStr"));
        if (kind == u"fkNumeric" && !format.isEmpty())
            o.insert(QStringLiteral("decimals"), decimalsOf(format));
        else if (kind == u"fkDateTime" && !format.isEmpty())
            o.insert(QStringLiteral("dateFormat"), Units::dateTimeFormat(format));
        else if (kind == u"fkBoolean")
            note(QCoreApplication::translate("OlderTemplates", "Anzeigeformat von \"%1\"").arg(name));
        // A format written into an expression: "[<Data."Value"> #n%2.2f]", "[Date #dd.mm.yyyy]".
        static const QRegularExpression inline_(QStringLiteral("\\s+#([nd])([^\\]]*)\\]"));
        // Example: "[Date #dd.mm.yyyy]" sets dateFormat to "dd.MM.yyyy" and the text becomes
        // "[Date]"; the regex needs whitespace before '#'.
        for (auto it = inline_.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(1) == u"n")
                o.insert(QStringLiteral("decimals"), decimalsOf(m.captured(2)));
            else
                o.insert(QStringLiteral("dateFormat"), Units::dateTimeFormat(m.captured(2)));
        }
        text.replace(inline_, QStringLiteral("]"));
    }

    // Aggregate calls are only noted; the text itself is kept unchanged.
    void checkExpressions(const QString& text, const QString& name) {
        static const QRegularExpression aggregate(QStringLiteral("\\b(SUM|AVG|MIN|MAX|COUNT)\\s*\\("),
                                                  QRegularExpression::CaseInsensitiveOption);
        if (aggregate.match(text).hasMatch())
            note(QCoreApplication::translate("OlderTemplates", "Summenfunktion in \"%1\"").arg(name));
    }

    // Reads the first present text key even if its value is empty, normalises line breaks, then
    // applies formats and expression settings before the font and layout attributes.
    QJsonObject text(const Element& e) {
        QJsonObject o{{QStringLiteral("kind"), QStringLiteral("text")}};
        place(o, e);
        const QString name = e.attr(QStringLiteral("Name"));
        QString text;
        for (const char* key : {"Text", "Memo.UTF8W", "Memo.UTF8", "Memo.Text", "Memo"})
            if (e.has(QLatin1String(key))) {
                text = e.attr(QLatin1String(key));
                break;
            }
        text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
        const QString field = e.attr(QStringLiteral("DataField"));
        if (text.isEmpty() && !field.isEmpty())
            text = QStringLiteral("[%1.\"%2\"]").arg(datasetName(e), field);
        // Must run before checkExpressions and before the text is stored, so inline format
        // suffixes are already removed.
        displayFormat(o, e, text);
        // Only the default "[,]" delimiters are carried; other pairs are noted while the text is
        // kept.
        const QString delimiters = e.attr(QStringLiteral("ExpressionDelimiters"), QStringLiteral("[,]"));
        if (!e.flag(QStringLiteral("AllowExpressions"), true))
            o.insert(QStringLiteral("expressions"), false);
        else if (delimiters != u"[,]")
            note(QCoreApplication::translate("OlderTemplates", "Ausdrucksklammern \"%1\" von \"%2\"").arg(delimiters, name));
        checkExpressions(text, name);
        o.insert(QStringLiteral("text"), text);

        const QString font = e.attr(QStringLiteral("Font.Name"));
        if (!font.isEmpty())
            o.insert(QStringLiteral("font"), font);
        double size = 10;
        if (e.has(QStringLiteral("Font.Size")))
            size = e.number(QStringLiteral("Font.Size"), 10);
        else if (e.has(QStringLiteral("Font.Height")))
            size = std::abs(e.number(QStringLiteral("Font.Height"), -13)) * 72.0 / 96.0;
        o.insert(QStringLiteral("fontSize"), qBound(4.0, std::round(size * 100) / 100, 72.0));
        // Style bits: 1 bold, 2 italic, 4 underline; other bits are ignored.
        const int style = int(e.number(QStringLiteral("Font.Style"), 0));
        if (style & 1)
            o.insert(QStringLiteral("bold"), true);
        if (style & 2)
            o.insert(QStringLiteral("italic"), true);
        if (style & 4)
            o.insert(QStringLiteral("underline"), true);
        // Black and unknown colours are both left out, so output carries a colour only when it
        // differs from black.
        const QString color = Units::colorName(e.attr(QStringLiteral("Font.Color"), QStringLiteral("0")));
        if (!color.isEmpty() && color != u"#000000")
            o.insert(QStringLiteral("color"), color);
        const QString h = e.attr(QStringLiteral("HAlign"));
        o.insert(QStringLiteral("align"), h == u"haCenter"  ? QStringLiteral("center")
                                          : h == u"haRight" ? QStringLiteral("right")
                                          : h == u"haBlock" ? QStringLiteral("justify")
                                                            : QStringLiteral("left"));
        const QString v = e.attr(QStringLiteral("VAlign"));
        if (v == u"vaCenter")
            o.insert(QStringLiteral("valign"), QStringLiteral("center"));
        else if (v == u"vaBottom")
            o.insert(QStringLiteral("valign"), QStringLiteral("bottom"));
        if (!e.flag(QStringLiteral("WordWrap"), true))
            o.insert(QStringLiteral("wordWrap"), false);
        if (e.number(QStringLiteral("Rotation"), 0) != 0)
            note(QCoreApplication::translate("OlderTemplates", "Drehung von \"%1\"").arg(name));
        frameAndFill(o, e);
        return o;
    }

    // Lines skip place because their extent may be negative; the direction is decided from the
    // signs before they are normalised.
    QJsonObject line(const Element& e) {
        QJsonObject o{{QStringLiteral("kind"), QStringLiteral("line")}};
        double w = e.number(QStringLiteral("Width")), h = e.number(QStringLiteral("Height"));
        QString direction = QStringLiteral("horizontal");
        if (e.flag(QStringLiteral("Diagonal"), false))
            direction = (w < 0) != (h < 0) ? QStringLiteral("diagonalUp") : QStringLiteral("diagonal");
        else if (std::abs(h) > std::abs(w))
            direction = QStringLiteral("vertical");
        // A line drawn upwards or to the left has a negative extent: the same line from its other end.
        double x = e.number(QStringLiteral("Left")), y = e.number(QStringLiteral("Top"));
        // Left 100 with Width -50 becomes x 50 and w 50, the same segment from its other end.
        if (w < 0) {
            x += w;
            w = -w;
        }
        if (h < 0) {
            y += h;
            h = -h;
        }
        o.insert(QStringLiteral("x"), Units::pixelsToMm(x));
        o.insert(QStringLiteral("y"), Units::pixelsToMm(y));
        o.insert(QStringLiteral("w"), Units::pixelsToMm(w));
        o.insert(QStringLiteral("h"), Units::pixelsToMm(h));
        const QString name = e.attr(QStringLiteral("Name"));
        if (!name.isEmpty())
            o.insert(QStringLiteral("name"), name);
        if (!e.flag(QStringLiteral("Visible"), true))
            o.insert(QStringLiteral("visible"), false);
        o.insert(QStringLiteral("direction"), direction);
        // Width defaults to 1 px, which converts to 0.265 mm.
        o.insert(QStringLiteral("lineWidth"), Units::pixelsToMm(e.number(QStringLiteral("Frame.Width"), 1)));
        const QString color = Units::colorName(e.attr(QStringLiteral("Frame.Color"), QStringLiteral("0")));
        if (!color.isEmpty())
            o.insert(QStringLiteral("color"), color);
        return o;
    }

    // Unknown Shape values fall back to rectangle; the outline colour is always written, black
    // when unknown.
    QJsonObject shape(const Element& e) {
        QJsonObject o{{QStringLiteral("kind"), QStringLiteral("shape")}};
        place(o, e);
        const QString s = e.attr(QStringLiteral("Shape"), QStringLiteral("skRectangle"));
        static const QList<QPair<QString, QString>> shapes = {
            {QStringLiteral("skRectangle"), QStringLiteral("rectangle")},
            {QStringLiteral("skRoundRectangle"), QStringLiteral("roundRectangle")},
            {QStringLiteral("skEllipse"), QStringLiteral("ellipse")},
            {QStringLiteral("skTriangle"), QStringLiteral("triangle")},
            {QStringLiteral("skDiamond"), QStringLiteral("diamond")},
            {QStringLiteral("skDiagonal1"), QStringLiteral("diagonal1")},
            {QStringLiteral("skDiagonal2"), QStringLiteral("diagonal2")}};
        QString shape = QStringLiteral("rectangle");
        for (const auto& [k, n] : shapes)
            if (k == s)
                shape = n;
        o.insert(QStringLiteral("shape"), shape);
        o.insert(QStringLiteral("lineWidth"), Units::pixelsToMm(e.number(QStringLiteral("Frame.Width"), 1)));
        const QString color = Units::colorName(e.attr(QStringLiteral("Frame.Color"), QStringLiteral("0")));
        o.insert(QStringLiteral("color"), color.isEmpty() ? QStringLiteral("#000000") : color);
        const QString fill = Units::colorName(e.attr(QStringLiteral("Color"), QStringLiteral("clNone")));
        if (!fill.isEmpty())
            o.insert(QStringLiteral("fill"), fill);
        return o;
    }

    // A picture property as the former platform saved it: the picture class's name (a length byte and the
    // name), then the picture's own file bytes, for some classes behind a 4-byte length.
    static QByteArray pictureBytes(const QByteArray& prop) {
        // Returns the picture bytes starting at the first known signature within the first nine
        // offsets after the class name, or empty when the name length runs past the data or no
        // signature is found. Bytes after the picture are kept.
        if (prop.isEmpty())
            return {};
        const int nameLength = quint8(prop[0]);
        if (1 + nameLength > prop.size())
            return {};
        const QByteArray rest = prop.mid(1 + nameLength);
        static const QByteArray signatures[] = {QByteArray("\x89PNG", 4), QByteArray("\xFF\xD8\xFF", 3),
                                                QByteArray("BM"), QByteArray("GIF8")};
        for (qsizetype at = 0; at <= 8 && at < rest.size(); ++at)
            for (const QByteArray& s : signatures)
                if (rest.mid(at, s.size()) == s)
                    return rest.mid(at);
        return {};
    }

    // Returns nullopt only for a field-bound picture other than the company logo; unknown picture
    // data still gives an empty image box.
    std::optional<QJsonObject> picture(const Element& e) {
        QJsonObject o{{QStringLiteral("kind"), QStringLiteral("image")}};
        place(o, e);
        const QString name = e.attr(QStringLiteral("Name"));
        const QString field = e.attr(QStringLiteral("DataField"));
        if (!field.isEmpty()) {
            // Dataset and field names compare case-insensitively, so "company"/"LOGO" also map to
            // the shared logo reference.
            if (datasetName(e).compare(QLatin1String("Company"), Qt::CaseInsensitive) == 0 &&
                field.compare(QLatin1String("Logo"), Qt::CaseInsensitive) == 0) {
                o.insert(QStringLiteral("image"), QStringLiteral("companyLogo"));
                return o;
            }
            note(QCoreApplication::translate("OlderTemplates", "Bild \"%1\" aus dem Datenfeld %2").arg(name, field));
            return std::nullopt;
        }
        const QString hex = e.attr(QStringLiteral("Picture.PropData"));
        const QByteArray bytes = pictureBytes(QByteArray::fromHex(hex.toLatin1()));
        if (bytes.isEmpty()) {
            if (!hex.isEmpty())
                note(QCoreApplication::translate("OlderTemplates", "Bild \"%1\" in einem unbekannten Format").arg(name));
            return o; // an empty picture box, as the report had it
        }
        o.insert(QStringLiteral("data"), QString::fromLatin1(bytes.toBase64()));
        // Stretch is set only when Stretched is absent or true and KeepAspectRatio is explicitly
        // not "True".
        if (e.flag(QStringLiteral("Stretched"), true) && !e.flag(QStringLiteral("KeepAspectRatio"), true))
            o.insert(QStringLiteral("stretch"), true);
        return o;
    }

    // Dispatches on the exact class name; events are noted first so they are reported even for
    // objects that are then dropped. Unknown Tfrx classes are noted, other names are dropped
    // silently.
    std::optional<QJsonObject> object(const Element& e) {
        noteEvents(e);
        const QString name = e.attr(QStringLiteral("Name"));
        if (e.name == u"TfrxMemoView" || e.name == u"TfrxSysMemoView")
            return text(e);
        if (e.name == u"TfrxLineView")
            return line(e);
        if (e.name == u"TfrxShapeView")
            return shape(e);
        if (e.name == u"TfrxPictureView")
            return picture(e);
        if (e.name == u"TfrxSubreport")
            note(QCoreApplication::translate("OlderTemplates", "Unterbericht \"%1\"").arg(name));
        else if (e.name.contains(QLatin1String("Cross")))
            note(QCoreApplication::translate("OlderTemplates", "Kreuztabelle \"%1\"").arg(name));
        else if (e.name.startsWith(QLatin1String("Tfrx")))
            note(QCoreApplication::translate("OlderTemplates", "Objekt \"%1\" (%2)").arg(name, shortClass(e.name)));
        return std::nullopt;
    }

    // Reference to the tree passed to the constructor; nothing here copies it.
    const Element& m_root;
    // Pairs of component name and dataset name from the Datasets element, searched in order by
    // datasetName.
    QList<QPair<QString, QString>> m_datasets;
    // Ordered, duplicate-free notes filled by note and returned as notCarried.
    QStringList m_notes;
};

bool looksLikeReport(const QByteArray& blob) {
    // The document's root element is the report object; a byte-order mark or declaration may come first.
    const QByteArray head = blob.left(512);
    // A substring test in the first 512 bytes, so it also matches "<TfrxReportPage"; convert
    // checks the real root name after parsing.
    return head.contains("<TfrxReport");
}

// --- chart templates -------------------------------------------------------------------------------------------

QString textOf(const ComponentStream::Value* v) {
    // Text and identifiers give their text; a list joins its text items with spaces, skipping
    // other item types; null or other types give an empty string.
    if (!v)
        return {};
    if (v->type == ComponentStream::Value::Type::Text || v->type == ComponentStream::Value::Type::Identifier)
        return v->text;
    if (v->type == ComponentStream::Value::Type::List) {
        QStringList lines;
        for (const ComponentStream::Value& item : v->items)
            if (item.type == ComponentStream::Value::Type::Text)
                lines << item.text;
        return lines.join(u' ');
    }
    return {};
}

QString colorOf(const ComponentStream::Value* v) {
    // Integers are read as colour numbers and identifiers as colour names; other types and null
    // give an empty string.
    if (!v)
        return {};
    if (v->type == ComponentStream::Value::Type::Integer)
        return Units::colorName(v->integer);
    if (v->type == ComponentStream::Value::Type::Identifier)
        return Units::colorName(v->text);
    return {};
}

// Converts a chart component tree; only direct children whose class ends in "Series" are read, and
// series with no usable source or field are noted and skipped.
Converted convertChart(const ComponentStream::Object& root) {
    Converted out;
    out.chart = true;
    const auto note = [&out](const QString& what) {
        if (!out.notCarried.contains(what))
            out.notCarried << what;
    };
    // The title is always written, empty when the chart has none; the axis titles only when
    // present.
    out.body.insert(QStringLiteral("title"), textOf(root.property(QStringLiteral("Title.Text.Strings"))));
    const QString valueAxis = textOf(root.property(QStringLiteral("LeftAxis.Title.Caption")));
    if (!valueAxis.isEmpty())
        out.body.insert(QStringLiteral("valueAxisTitle"), valueAxis);
    const QString timeAxis = textOf(root.property(QStringLiteral("BottomAxis.Title.Caption")));
    if (!timeAxis.isEmpty())
        out.body.insert(QStringLiteral("timeAxisTitle"), timeAxis);

    static const QList<QPair<QString, QString>> kinds = {
        {QStringLiteral("TLineSeries"), QStringLiteral("line")},
        {QStringLiteral("TFastLineSeries"), QStringLiteral("line")},
        {QStringLiteral("TPointSeries"), QStringLiteral("point")},
        {QStringLiteral("TAreaSeries"), QStringLiteral("area")}};
    // Accepts a table name with or without a qualifier: "Query.Messdaten3" gives table 3, while
    // "Messdaten5" matches neither pattern.
    static const QRegularExpression sampleTable(QStringLiteral("(?:^|\\.)Messdaten([0-4])$"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression channelTable(QStringLiteral("(?:^|\\.)(MeasData_Phase\\d+_Channel\\d+)$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QJsonArray series;
    for (const ComponentStream::Object& s : root.children) {
        if (!s.className.endsWith(QLatin1String("Series")))
            continue;
        const QString title = textOf(s.property(QStringLiteral("Title")));
        // Notes name a series by its title, or by its component name when it has none.
        const QString shown = title.isEmpty() ? s.name : title;
        QString kind;
        for (const auto& [c, k] : kinds)
            if (c.compare(s.className, Qt::CaseInsensitive) == 0)
                kind = k;
        // Unknown series classes still convert, as lines; the note drops the class name's first
        // character.
        if (kind.isEmpty()) {
            note(QCoreApplication::translate("OlderTemplates", "Reihe \"%1\" der Art %2 wird als Linie gezeigt").arg(shown, s.className.mid(1)));
            kind = QStringLiteral("line");
        }
        const QString source = textOf(s.property(QStringLiteral("DataSource")));
        const QString field = textOf(s.property(QStringLiteral("YValues.ValueSource")));
        QJsonObject o{{QStringLiteral("kind"), kind}};
        if (const auto m = sampleTable.match(source); m.hasMatch())
            o.insert(QStringLiteral("table"), m.captured(1).toInt());
        else if (const auto c = channelTable.match(source); c.hasMatch())
            o.insert(QStringLiteral("dataset"), c.captured(1));
        else {
            note(QCoreApplication::translate("OlderTemplates", "Reihe \"%1\" ohne bekannte Datenquelle").arg(shown));
            continue;
        }
        // A matched source alone is not enough; the series also needs a value field to be kept.
        if (field.isEmpty()) {
            note(QCoreApplication::translate("OlderTemplates", "Reihe \"%1\" ohne bekannte Datenquelle").arg(shown));
            continue;
        }
        o.insert(QStringLiteral("field"), field);
        if (!title.isEmpty())
            o.insert(QStringLiteral("title"), title);
        const QString color = colorOf(s.property(QStringLiteral("SeriesColor")));
        if (!color.isEmpty())
            o.insert(QStringLiteral("color"), color);
        series << o;
    }
    out.body.insert(QStringLiteral("series"), series);
    return out;
}

} // namespace

// Only the component-stream test and the head check on the first 512 bytes are applied; nothing is
// parsed.
bool isOlderTemplate(const QByteArray& blob) {
    return ComponentStream::isComponentStream(blob) || looksLikeReport(blob);
}

std::optional<Converted> convert(const QByteArray& blob) {
    // Component streams are checked first, so data that passes both tests goes the chart path.
    if (ComponentStream::isComponentStream(blob)) {
        const std::optional<ComponentStream::Object> root = ComponentStream::read(blob);
        if (!root)
            return std::nullopt;
        return convertChart(*root);
    }
    // The size limit is checked before any text decoding or counting.
    if (!looksLikeReport(blob) || blob.size() > MaxReport)
        return std::nullopt;
    const std::optional<Element> root = readXml(blob);
    // The root must be exactly TfrxReport, which rules out documents that only passed the head
    // check through a longer element name.
    if (!root || root->name != u"TfrxReport")
        return std::nullopt;
    return ReportConverter(*root).run();
}

} // namespace OlderTemplates
