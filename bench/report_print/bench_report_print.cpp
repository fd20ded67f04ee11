// Printing 100 stored measurements (each 120 samples, as a 3-page protocol) through the shipped system
// template into one PDF each, reported as measurements per second. Beside it: the share of the time spent
// loading the measurement (database row and blob), and a raw QPdfWriter run that draws the same number of
// text items on the same number of pages without the report layer: the limit the layer works against.
#include "ReadoutTables.h"
#include "RecordCopy.h"
#include "ReportData.h"
#include "ReportLayout.h"
#include "TemplateStore.h"
#include "TfrmDatenModul.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

double seconds(const std::function<void()>& work) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    qputenv("MX9_DATA_ROOT", dir.path().toLocal8Bit());
    QApplication app(argc, argv);
    TfrmDatenModul dm;
    dm.DataModuleCreate();

    const int count = 100, samples = 120;
    QList<qint64> ids;
    ReadoutTables& ro = dm.Readout;
    ro.MakeMemoryTables();
    const QDateTime t0(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC);
    for (int m = 0; m < count; ++m) {
        for (int i = 0; i < 5; ++i)
            ro.Messdaten(i).emptyTable();
        for (int i = 0; i < samples; ++i)
            ro.Messdaten(0).appendRecord({t0.addSecs(i), 150 + 20 * std::sin(i / 4.0), 21.5});
        SqlRow row(dm, QStringLiteral("Data"));
        row.setValue(u"Type", "Vortan");
        row.setValue(u"SerialNo", QStringLiteral("22DL%1").arg(m, 4, 10, QChar(u'0')));
        row.setValue(u"Name", "Musterfrau");
        row.setValue(u"ResultName1", "Dichtheit [mbar]");
        row.setValue(u"Result1", 150.0 + m);
        ids << row.insert().toLongLong();
        ro.SaveMessTable2(dm, ids.last());
    }
    const auto stored = TemplateStore(dm, "Vortan", TemplateStore::Kind::Report).find("SYS_STANDARD");
    const auto report = stored ? ReportTemplate::fromBlob(stored->report) : std::nullopt;
    if (!report) {
        std::fprintf(stderr, "system template missing\n");
        return 1;
    }
    const QString out = dir.path() + "/out";
    QDir().mkpath(out);

    int pages = 0, texts = 0;
    const double load = seconds([&] {
        for (qint64 id : ids) {
            const ReportData d = ReportData::load(dm, id);
            pages += ReportRenderer(*report, d).pageCount();
        }
    });
    for (const auto& b : report->pages[0].bands)
        for (const auto& o : b.objects)
            if (o.kind == ReportTemplate::Object::Kind::Text)
                texts += b.kind == ReportTemplate::Band::Kind::DetailData ? samples : 1;
    ReportPrintResult result;
    const double total = seconds(
        [&] { result = printMeasurementsToPdf(dm, "SYS_STANDARD", *report, ids, out, {}, QLocale::c()); });
    if (result.files.size() != count) {
        std::fprintf(stderr, "printing failed: %s\n", qPrintable(result.error));
        return 1;
    }
    // The same number of pages and text items drawn straight onto a PDF writer, one file per measurement.
    const int perPage = texts * count / pages;
    const double raw = seconds([&] {
        for (int m = 0; m < count; ++m) {
            QPdfWriter w(out + QStringLiteral("/raw%1.pdf").arg(m));
            w.setResolution(300);
            QPainter p(&w);
            p.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
            for (int pg = 0; pg < pages / count; ++pg) {
                if (pg > 0)
                    w.newPage();
                for (int t = 0; t < perPage; ++t)
                    p.drawText(QRectF(100, 100 + t * 60, 1000, 60), Qt::AlignLeft,
                               QString::number(t * 1.2345));
            }
        }
    });
    std::printf("report printing to PDF: %d measurements, %d pages, %.1f measurements/s (%.1f pages/s)\n",
                count, pages, count / total, pages / total);
    std::printf("  loading row, samples and layout: %.0f %% of the time\n", 100 * load / total);
    std::printf("  raw PDF writer, same pages and text items: %.1f measurements/s; ratio %.2f\n", count / raw,
                raw / total);
    return 0;
}
