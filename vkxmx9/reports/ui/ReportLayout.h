#pragma once

#include "TemplateStore.h"

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <QString>

#include <functional>
#include <optional>

class QPainter;
class ReportData;

// A report template of this program's own format (vkxmx9/TEMPLATE-FORMAT.md): pages of bands, each band a
// strip of fixed height holding text, image, chart, line and shape objects placed in millimetres.
struct ReportTemplate {
    struct Frame {
        QString sides; // any of "l", "t", "r", "b"
        double width = 0.26; // mm
        QString color = QStringLiteral("#000000");
    };
    struct Object {
        enum class Kind { Text, Image, Chart, Line, Shape };
        Kind kind = Kind::Text;
        QRectF rect; // mm, relative to the band
        QString text;
        double fontSize = 10;
        int decimals = -1; // numbers in the text with this many decimals; -1: up to 15 significant digits
        bool bold = false;
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
        QString image;       // "companyLogo": the Logo of table Company
        ChartTemplate chart; // series drawn by a chart object
        QString name;        // optional; lets the program find the object (e.g. a picture it fills)
        bool visible = true;
        QImage picture; // set by the program before printing (never stored): drawn by an image object
        // Texts: font family (empty: the report font), style and colour, dates and times in this form, and
        // whether "[...]" is an expression at all.
        QString font;
        bool italic = false;
        bool underline = false;
        QString color;
        bool wordWrap = true;
        QString dateFormat;
        bool expressions = true;
        bool hideEmptyLines = false; // a line whose expressions all print nothing is left out
        // Texts and shapes: fill colour (empty: none) and frame lines.
        QString fill;
        Frame frame;
        // Lines and shapes: "horizontal", "vertical", "diagonal", "diagonalUp"; "rectangle", "roundRectangle",
        // "ellipse", "triangle", "diamond", "diagonal1", "diagonal2"; pen width (0: the default) and colour.
        QString direction = QStringLiteral("horizontal");
        QString shape = QStringLiteral("rectangle");
        double lineWidth = 0;
        // Images: the picture's own file bytes (PNG, JPEG, BMP, GIF) stored in the template, and whether it
        // fills its box instead of keeping its proportions.
        QByteArray imageData;
        bool stretch = false;
    };
    struct Band {
        enum class Kind {
            ReportTitle,
            PageHeader,
            MasterData,
            DetailData,
            PageFooter,
            ReportSummary,
            Header,
            Footer,
            GroupHeader,
            GroupFooter,
            Child
        };
        Kind kind = Kind::MasterData;
        QString dataset;    // master and detail bands: the dataset whose rows they repeat over
        double height = 10; // mm
        QList<Object> objects;
        QString condition; // group headers: a new group starts where this text's value changes
        int rows = 1;      // master and detail bands without a dataset: printed this often
        bool visible = true;

        // An empty data band of a kind over a dataset.
        static Band of(Kind kind, const QString& dataset, double height) {
            Band b;
            b.kind = kind;
            b.dataset = dataset;
            b.height = height;
            return b;
        }
    };
    struct Page {
        QPageLayout::Orientation orientation = QPageLayout::Portrait;
        QMarginsF margins{15, 15, 15, 15}; // mm
        QSizeF paperSize{210, 297};       // mm, upright
        // The report title comes above the page header on the first page (as older reports had it).
        bool titleBeforeHeader = false;
        QList<Band> bands;

        // The sheet as printed (turned for landscape).
        QSizeF sheet() const;
    };

    QString title;
    QList<Page> pages;
    // Read from an older template: what its conversion could not carry over (never stored).
    QStringList notCarried;

    // Empty (with *error) when the blob is not an own report document or its layout cannot be read.
    static std::optional<ReportTemplate> fromBlob(const QByteArray& blob, QString* error = nullptr);
    QByteArray toBlob() const;

    // A shipped system report's own texts (title, captions, the titles of its charts) in the shown language
    // (SystemTemplates::shownText); the values its expressions give are not touched.
    void translateSystemTexts();
    // The first object with this name (compared without case) on any page; null when there is none.
    Object* findObject(const QString& name);
    // The datasets the template names: those of its bands and those its texts read fields of, each once, in
    // the order met (as written in the template).
    QStringList datasetNames() const;

    static QString bandKindName(Band::Kind kind);
    static QString objectKindName(Object::Kind kind);
};

// The message shown when an older template is opened whose conversion left things out; empty when nothing was
// left out.
QString notCarriedMessage(const QString& templateName, const QStringList& notCarried);

// Lays a template out over a measurement's data and paints its pages. Layout first decides which band row
// lands on which page, so that page numbers and the page count are known when the pages are painted.
class ReportRenderer {
public:
    ReportRenderer(const ReportTemplate& report, const ReportData& data, const QLocale& locale = {});

    int pageCount() const { return m_pages.size(); }
    // The first printed page of a page template (0-based both); -1 when there is no such page template.
    int firstPageOf(int templatePage) const;
    QPageLayout pageLayout(int page) const;
    // Paints page (0-based) with painter on a device of the given resolution (dots per inch), the page's
    // top-left corner at the device's origin.
    void paintPage(QPainter& painter, int page, double dpi) const;
    // One page as a picture (white background) at dpi.
    QImage pageImage(int page, double dpi) const;

private:
    // The current row of each dataset a placed band reads (the band's own and those of the bands it is
    // printed inside) and its running number within its data band.
    struct Rows {
        QList<QPair<QString, int>> rows;
        int line = 0;
        int rowOf(const QString& dataset) const;
    };
    struct Placed {
        const ReportTemplate::Band* band;
        double y; // mm from the page's top edge
        Rows rows;
    };
    struct Unit;
    struct PageOut {
        int templatePage;
        QList<Placed> bands;
        double headerAt = -1; // mm from the top edge where the page header goes; -1: at the top margin
    };
    void layout();
    void paintObject(QPainter& p, const ReportTemplate::Object& o, const QRectF& mm, double dpi, const Rows& rows,
                     int page) const;
    // A text with its expressions replaced, read at the given rows.
    QString expandText(const QString& text, const Rows& rows, int page, int decimals = -1,
                       const QString& dateFormat = {}, bool hideEmptyLines = false) const;

    const ReportTemplate& m_report;
    const ReportData& m_data;
    QLocale m_locale;
    QList<PageOut> m_pages;
};

// Document information that every PDF of the program carries.
struct PdfInfo {
    QString title;
    QString author = QStringLiteral("Valmor GmbH");
    QString subject = QStringLiteral("MX9 PDF export");
};

// Writes the rendered report as a PDF file; false with *error when the file cannot be written.
bool writeReportPdf(const ReportRenderer& renderer, const QString& fileName, const PdfInfo& info,
                    QString* error = nullptr);

// Removes from a PDF file name the characters no file name may hold: in the folder part (up to the last
// path separator) / * ? " < > | except separators, in the file part also \ / and :. "\" and "/" both count
// as path separators.
QString RemoveInvalidCharsFromPDFFileName(const QString& sPDFFileName);

// Prints measurements through one report template, one PDF document per measurement, into folder. The file
// of a measurement is named "<template> <SerialNo> <IntIncNo>.pdf", cleaned. progress(done, total) is called
// before each measurement and at the end; it returns false to cancel. Returns the files written.
struct ReportPrintResult {
    QStringList files;
    bool cancelled = false;
    QString error;
};
ReportPrintResult printMeasurementsToPdf(TfrmDatenModul& dm, const QString& templateName,
                                         const ReportTemplate& report, const QList<qint64>& keys,
                                         const QString& folder,
                                         const std::function<bool(int done, int total)>& progress = {},
                                         const QLocale& locale = {});
