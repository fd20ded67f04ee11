#include "ReportLayout.h"

#include "ChartData.h"
#include "DatabaseError.h"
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

namespace {

using Band = ReportTemplate::Band;
using Object = ReportTemplate::Object;

const QList<QPair<Band::Kind, QString>> BandKinds = {{Band::Kind::ReportTitle, "reportTitle"},
                                                     {Band::Kind::PageHeader, "pageHeader"},
                                                     {Band::Kind::MasterData, "masterData"},
                                                     {Band::Kind::DetailData, "detailData"},
                                                     {Band::Kind::PageFooter, "pageFooter"}};
const QList<QPair<Object::Kind, QString>> ObjectKinds = {{Object::Kind::Text, "text"},
                                                         {Object::Kind::Image, "image"},
                                                         {Object::Kind::Chart, "chart"},
                                                         {Object::Kind::Line, "line"}};

template <class K> std::optional<K> kindOf(const QList<QPair<K, QString>>& list, const QString& name) {
    for (const auto& [k, n] : list)
        if (n == name)
            return k;
    return std::nullopt;
}

template <class K> QString nameOf(const QList<QPair<K, QString>>& list, K kind) {
    for (const auto& [k, n] : list)
        if (k == kind)
            return n;
    return {};
}

QString alignName(Qt::Alignment a) {
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

Qt::Alignment alignOf(const QString& s) {
    if (s == u"center")
        return Qt::AlignHCenter | Qt::AlignTop;
    if (s == u"right")
        return Qt::AlignRight | Qt::AlignTop;
    return Qt::AlignLeft | Qt::AlignTop;
}

QSizeF a4(QPageLayout::Orientation o) {
    return o == QPageLayout::Landscape ? QSizeF(297, 210) : QSizeF(210, 297);
}

QFont reportFont(double size, bool bold) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(size);
    f.setBold(bold);
    return f;
}

} // namespace

std::optional<ReportTemplate> ReportTemplate::fromBlob(const QByteArray& blob, QString* error) {
    const auto failed = [error](const QString& why) -> std::optional<ReportTemplate> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const TemplateDocument doc = TemplateDocument::fromBlob(blob);
    if (!doc.isOwn() || doc.type != TemplateDocument::Type::Report)
        return failed(QCoreApplication::translate("ReportLayout", "Die Vorlage hat kein Format, das dieses Programm lesen kann."));
    ReportTemplate r;
    r.title = doc.body.value(u"title").toString();
    for (const QJsonValue& pv : doc.body.value(u"pages").toArray()) {
        const QJsonObject po = pv.toObject();
        Page page;
        if (po.value(u"orientation").toString() == u"landscape")
            page.orientation = QPageLayout::Landscape;
        const QJsonArray m = po.value(u"margins").toArray();
        if (m.size() == 4)
            page.margins = QMarginsF(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble());
        for (const QJsonValue& bv : po.value(u"bands").toArray()) {
            const QJsonObject bo = bv.toObject();
            const auto kind = kindOf(BandKinds, bo.value(u"kind").toString());
            if (!kind)
                return failed(
                    QStringLiteral("Unbekannter Bereich \"%1\".").arg(bo.value(u"kind").toString()));
            Band band;
            band.kind = *kind;
            band.dataset = bo.value(u"dataset").toString();
            band.height = qBound(1.0, bo.value(u"height").toDouble(10), 280.0);
            for (const QJsonValue& ov : bo.value(u"objects").toArray()) {
                const QJsonObject oo = ov.toObject();
                const auto ok = kindOf(ObjectKinds, oo.value(u"kind").toString());
                if (!ok)
                    return failed(
                        QStringLiteral("Unbekanntes Objekt \"%1\".").arg(oo.value(u"kind").toString()));
                Object o;
                o.kind = *ok;
                o.rect = QRectF(oo.value(u"x").toDouble(), oo.value(u"y").toDouble(),
                                oo.value(u"w").toDouble(), oo.value(u"h").toDouble());
                o.text = oo.value(u"text").toString();
                o.fontSize = qBound(4.0, oo.value(u"fontSize").toDouble(10), 72.0);
                o.bold = oo.value(u"bold").toBool();
                o.decimals = qBound(-1, oo.value(u"decimals").toInt(-1), 15);
                o.align = alignOf(oo.value(u"align").toString());
                o.image = oo.value(u"image").toString();
                o.name = oo.value(u"name").toString();
                o.visible = oo.value(u"visible").toBool(true);
                if (o.kind == Object::Kind::Chart) {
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
    if (r.pages.isEmpty())
        return failed(QCoreApplication::translate("ReportLayout", "Die Vorlage hat keine Seite."));
    return r;
}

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
                if (o.kind == Object::Kind::Text) {
                    oo.insert("text", o.text);
                    oo.insert("fontSize", o.fontSize);
                    oo.insert("bold", o.bold);
                    if (o.decimals >= 0)
                        oo.insert("decimals", o.decimals);
                    oo.insert("align", alignName(o.align));
                } else if (o.kind == Object::Kind::Image) {
                    oo.insert("image", o.image);
                } else if (o.kind == Object::Kind::Chart) {
                    oo.insert("chart", TemplateDocument::fromBlob(o.chart.toBlob()).body);
                }
                objects << oo;
            }
            QJsonObject bo{{"kind", bandKindName(b.kind)}, {"height", b.height}, {"objects", objects}};
            if (!b.dataset.isEmpty())
                bo.insert("dataset", b.dataset);
            bands << bo;
        }
        pageArray << QJsonObject{
            {"orientation", p.orientation == QPageLayout::Landscape ? "landscape" : "portrait"},
            {"margins", QJsonArray{p.margins.left(), p.margins.top(), p.margins.right(), p.margins.bottom()}},
            {"bands", bands}};
    }
    return TemplateDocument::toBlob(TemplateDocument::Type::Report, {{"title", title}, {"pages", pageArray}});
}

ReportTemplate::Object* ReportTemplate::findObject(const QString& name) {
    for (Page& p : pages)
        for (Band& b : p.bands)
            for (Object& o : b.objects)
                if (!o.name.isEmpty() && o.name.compare(name, Qt::CaseInsensitive) == 0)
                    return &o;
    return nullptr;
}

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
    for (const Page& p : pages)
        for (const Band& b : p.bands) {
            add(b.dataset);
            for (const Object& o : b.objects) {
                if (o.kind != Object::Kind::Text)
                    continue;
                qsizetype from = 0;
                while ((from = o.text.indexOf(u'[', from)) >= 0) {
                    const qsizetype to = o.text.indexOf(u']', from);
                    const QString expr = o.text.mid(from + 1, to < 0 ? -1 : to - from - 1);
                    for (auto it = field.globalMatch(expr); it.hasNext();)
                        add(it.next().captured(1));
                    if (to < 0)
                        break;
                    from = to + 1;
                }
            }
        }
    return names;
}

QString ReportTemplate::bandKindName(Band::Kind kind) {
    return nameOf(BandKinds, kind);
}

QString ReportTemplate::objectKindName(Object::Kind kind) {
    return nameOf(ObjectKinds, kind);
}

ReportRenderer::ReportRenderer(const ReportTemplate& report, const ReportData& data, const QLocale& locale)
    : m_report(report), m_data(data), m_locale(locale) {
    layout();
}

void ReportRenderer::layout() {
    for (int tp = 0; tp < m_report.pages.size(); ++tp) {
        const ReportTemplate::Page& page = m_report.pages[tp];
        double top = page.margins.top(), bottom = a4(page.orientation).height() - page.margins.bottom();
        for (const Band& b : page.bands) {
            if (b.kind == Band::Kind::PageHeader)
                top += b.height;
            else if (b.kind == Band::Kind::PageFooter)
                bottom -= b.height;
        }
        m_pages << PageOut{tp, {}};
        double y = top;
        const auto place = [&](const Band& b, int row) {
            if (y + b.height > bottom && !m_pages.last().bands.isEmpty()) {
                m_pages << PageOut{tp, {}};
                y = top;
            }
            m_pages.last().bands << Placed{&b, y, row};
            y += b.height;
        };
        for (const Band& b : page.bands) {
            switch (b.kind) {
            case Band::Kind::ReportTitle:
                place(b, 0);
                break;
            case Band::Kind::MasterData:
            case Band::Kind::DetailData: {
                const int rows = b.dataset.isEmpty() ? 1 : m_data.rowCount(b.dataset);
                for (int r = 0; r < rows; ++r)
                    place(b, r);
                break;
            }
            default:
                break;
            }
        }
    }
}

QPageLayout ReportRenderer::pageLayout(int page) const {
    const auto o = m_report.pages.value(m_pages.value(page).templatePage).orientation;
    return QPageLayout(QPageSize(QPageSize::A4), o, QMarginsF());
}

void ReportRenderer::paintPage(QPainter& p, int page, double dpi) const {
    if (page < 0 || page >= m_pages.size())
        return;
    const PageOut& out = m_pages[page];
    const ReportTemplate::Page& tp = m_report.pages[out.templatePage];
    const double pageHeight = a4(tp.orientation).height();
    const auto paintBand = [&](const Band& b, double y, int row) {
        for (const Object& o : b.objects)
            paintObject(p, o, o.rect.translated(tp.margins.left(), y), dpi, b, row, page);
    };
    double y = tp.margins.top();
    for (const Band& b : tp.bands)
        if (b.kind == Band::Kind::PageHeader) {
            paintBand(b, y, 0);
            y += b.height;
        }
    for (const Placed& pl : out.bands)
        paintBand(*pl.band, pl.y, pl.row);
    y = pageHeight - tp.margins.bottom();
    for (auto it = tp.bands.crbegin(); it != tp.bands.crend(); ++it)
        if (it->kind == Band::Kind::PageFooter) {
            y -= it->height;
            paintBand(*it, y, 0);
        }
}

void ReportRenderer::paintObject(QPainter& p, const Object& o, const QRectF& mm, double dpi, const Band& band,
                                 int row, int page) const {
    if (!o.visible)
        return;
    const double k = dpi / 25.4;
    const QRectF r(mm.x() * k, mm.y() * k, mm.width() * k, mm.height() * k);
    switch (o.kind) {
    case Object::Kind::Text: {
        ReportExpression::Context ctx;
        ctx.locale = m_locale;
        ctx.page = page + 1;
        ctx.totalPages = pageCount();
        ctx.decimals = o.decimals;
        ctx.field = [this, &band, row](const QString& ds, const QString& field) {
            return m_data.value(ds, field, ds.compare(band.dataset, Qt::CaseInsensitive) == 0 ? row : 0);
        };
        if (m_data.scriptFunctions())
            ctx.function = [this](const QString& name, const QList<QVariant>& args) {
                return m_data.scriptFunctions()(m_data, name, args);
            };
        ctx.variable = [this](const QString& name) { return m_data.variable(name); };
        p.setFont(reportFont(o.fontSize, o.bold));
        p.setPen(Qt::black);
        p.drawText(r, int(o.align) | Qt::TextWordWrap, ReportExpression::expand(o.text, ctx));
        break;
    }
    case Object::Kind::Line:
        p.setPen(QPen(Qt::black, std::max(1.0, 0.3 * k)));
        p.drawLine(r.topLeft(), r.topRight());
        break;
    case Object::Kind::Image: {
        if (o.picture.isNull() && o.image != u"companyLogo")
            break;
        const QImage img =
            !o.picture.isNull()
                ? o.picture
                : QImage::fromData(
                      m_data.value(QStringLiteral("Company"), QStringLiteral("Logo"), 0).toByteArray());
        if (img.isNull())
            break;
        QSizeF s = img.size().scaled(r.size().toSize(), Qt::KeepAspectRatio);
        p.drawImage(QRectF(r.topLeft(), s), img);
        break;
    }
    case Object::Kind::Chart: {
        p.setPen(QPen(Qt::gray, std::max(1.0, 0.2 * k)));
        p.drawRect(r);
        QList<QList<QPointF>> series;
        double x0 = INFINITY, x1 = -INFINITY, y0 = INFINITY, y1 = -INFINITY;
        const QList<ChartSeriesSpec> shown = ChartData::expandedSeries(
            o.chart.series, [this](int table) { return m_data.sampleTable(table); });
        for (const ChartSeriesSpec& s : shown) {
            const MemTable* t = m_data.sampleTable(s.table);
            series << (t ? ChartData::seriesPoints(*t, s.field) : QList<QPointF>());
            for (const QPointF& pt : series.last()) {
                x0 = std::min(x0, pt.x());
                x1 = std::max(x1, pt.x());
                y0 = std::min(y0, pt.y());
                y1 = std::max(y1, pt.y());
            }
        }
        if (!(x1 > x0))
            break;
        if (!(y1 > y0)) {
            y0 -= 1;
            y1 += 1;
        }
        const QRectF plot = r.adjusted(12 * k, 2 * k, -2 * k, -6 * k);
        p.setFont(reportFont(7, false));
        p.setPen(Qt::black);
        p.drawText(QRectF(r.left(), plot.top() - 2 * k, 11 * k, 4 * k), Qt::AlignRight,
                   m_locale.toString(y1, 'g', 6));
        p.drawText(QRectF(r.left(), plot.bottom() - 2 * k, 11 * k, 4 * k), Qt::AlignRight,
                   m_locale.toString(y0, 'g', 6));
        const QDateTime from = QDateTime::fromMSecsSinceEpoch(qint64(x0), Qt::UTC);
        const QDateTime to = QDateTime::fromMSecsSinceEpoch(qint64(x1), Qt::UTC);
        p.drawText(QRectF(plot.left(), plot.bottom() + k, plot.width(), 4 * k), Qt::AlignLeft,
                   from.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
        p.drawText(QRectF(plot.left(), plot.bottom() + k, plot.width(), 4 * k), Qt::AlignRight,
                   to.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")));
        static const QList<QColor> palette = {QColor("#c00000"), QColor("#0050c0"), QColor("#008000"),
                                              QColor("#c08000"), QColor("#800080")};
        for (int i = 0; i < series.size(); ++i) {
            if (series[i].isEmpty())
                continue;
            const QString c = shown[i].color;
            p.setPen(QPen(c.isEmpty() ? palette[i % palette.size()] : QColor(c), std::max(1.0, 0.3 * k)));
            QPolygonF line;
            for (const QPointF& pt : series[i])
                line << QPointF(plot.left() + (pt.x() - x0) / (x1 - x0) * plot.width(),
                                plot.bottom() - (pt.y() - y0) / (y1 - y0) * plot.height());
            p.drawPolyline(line);
        }
        break;
    }
    }
}

QImage ReportRenderer::pageImage(int page, double dpi) const {
    const QSizeF mm = pageLayout(page).fullRect(QPageLayout::Millimeter).size();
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
    QByteArray out = "<FEFF";
    for (const QChar c : s)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

// Adds an information dictionary with author and subject to a PDF by an incremental update: a new object, a
// cross-reference section for it and a trailer that points back to the previous one. The bytes written by
// the PDF writer stay as they are.
bool addPdfInfo(const QString& fileName, const PdfInfo& info, QString* error) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadWrite)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    const QByteArray pdf = f.readAll();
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
    const int obj = sizeM.captured(1).toInt();
    QByteArray add = pdf.endsWith('\n') ? QByteArray() : QByteArray("\n");
    const qint64 objOffset = pdf.size() + add.size();
    add += QByteArray::number(obj) + " 0 obj\n<<\n/Title " + pdfText(info.title) + "\n/Author " +
           pdfText(info.author) + "\n/Subject " + pdfText(info.subject) + "\n/Creator " + pdfText("MX9") +
           "\n/CreationDate (D:" + QDateTime::currentDateTimeUtc().toString("yyyyMMddHHmmss").toLatin1() +
           "Z)\n>>\nendobj\n";
    const qint64 xrefOffset = pdf.size() + add.size();
    add += "xref\n" + QByteArray::number(obj) + " 1\n" +
           QByteArray::number(objOffset).rightJustified(10, '0') + " 00000 n \ntrailer\n<< /Size " +
           QByteArray::number(obj + 1) + " /Root " + rootM.captured(1).toLatin1() + " /Info " +
           QByteArray::number(obj) + " 0 R /Prev " + prevM.captured(1).toLatin1() + " >>\nstartxref\n" +
           QByteArray::number(xrefOffset) + "\n%%EOF\n";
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
    {
        QPdfWriter w(fileName);
        const int dpi = 300;
        w.setResolution(dpi);
        w.setTitle(info.title);
        w.setCreator(QStringLiteral("MX9"));
        w.setPageLayout(renderer.pageLayout(0));
        QPainter p;
        if (!p.begin(&w)) {
            if (error)
                *error = QCoreApplication::translate("ReportLayout", "%1 kann nicht geschrieben werden.").arg(fileName);
            return false;
        }
        for (int i = 0; i < renderer.pageCount(); ++i) {
            if (i > 0) {
                w.setPageLayout(renderer.pageLayout(i));
                w.newPage();
            }
            renderer.paintPage(p, i, dpi);
        }
        p.end();
    }
    return addPdfInfo(fileName, info, error);
}

QString RemoveInvalidCharsFromPDFFileName(const QString& sPDFFileName) {
    const qsizetype cut = std::max(sPDFFileName.lastIndexOf(u'\\'), sPDFFileName.lastIndexOf(u'/')) + 1;
    QString folder = sPDFFileName.left(cut), file = sPDFFileName.mid(cut);
    static const QRegularExpression folderBad(QStringLiteral("[*?\"<>|]")),
        fileBad(QStringLiteral("[/\\\\:*?\"<>|]"));
    return folder.remove(folderBad) + file.remove(fileBad);
}

ReportPrintResult printMeasurementsToPdf(TfrmDatenModul& dm, const QString& templateName,
                                         const ReportTemplate& report, const QList<qint64>& keys,
                                         const QString& folder, const std::function<bool(int, int)>& progress,
                                         const QLocale& locale) {
    ReportPrintResult result;
    ReportData::Loader loader(dm);
    for (int i = 0; i < keys.size(); ++i) {
        if (progress && !progress(i, keys.size())) {
            result.cancelled = true;
            return result;
        }
        const ReportData data = loader.load(keys[i]);
        const ReportRenderer renderer(report, data, locale);
        const QString serial = data.value(QStringLiteral("Data"), QStringLiteral("SerialNo"), 0).toString();
        // The name comes from stored data: cleaned, and never allowed to climb out of the folder.
        QString name = QStringLiteral("%1 %2 %3.pdf").arg(templateName, serial).arg(keys[i]);
        name = RemoveInvalidCharsFromPDFFileName(name.replace(u'/', u'_').replace(u'\\', u'_'));
        if (name.startsWith(u'.'))
            name.prepend(u'_');
        const QString file = QDir(folder).filePath(name);
        PdfInfo info;
        info.title = report.title.isEmpty() ? templateName : report.title;
        if (!writeReportPdf(renderer, file, info, &result.error))
            return result;
        result.files << file;
    }
    if (progress)
        progress(keys.size(), keys.size());
    return result;
}
