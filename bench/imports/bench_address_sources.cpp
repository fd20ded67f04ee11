// The address import of a sound file of one million cells of each kind the reader program reads (200 000
// records of five columns; Excel 97 and Lotus sheets as many records as a sheet holds, with more columns):
// rows per second, the peak resident memory of the program's process and of the reader process, and the
// program's bytes per cell (its peak above what it held before). Each import runs in a child process of its
// own, so that each peak is that import's. Target: the program keeps at most about 100 bytes a cell, and the
// reader stays inside its limit (SourceProcess::MemoryLimit).
//   bench_address_sources [KIND...]   (xlsx ods xls dbf html xml sav wk1 wq1 docx; all when none is named)
#include "AddressImport.h"
#include "AtomicFile.h"
#include "ExportWriters.h"
#include "SourceProcess.h"
#include "TfrmDatenModul.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <chrono>
#include <cstdio>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int Columns = 5;
constexpr int Records = 200000;

QString cellText(int row, int column) {
    static const QStringList cities = {QStringLiteral("Köln"), QStringLiteral("Bad Weißensee"),
                                       QStringLiteral("Aachen")};
    switch (column) {
    case 0:
        return QStringLiteral("Müller %1").arg(row);
    case 1:
        return cities[row % cities.size()];
    case 2:
        return QStringLiteral("Ringstraße");
    case 3:
        return QString::number(10000 + row % 89999);
    default:
        return QStringLiteral("Anna-Lena");
    }
}

ExportWriters::Sheet sheet() {
    ExportWriters::Sheet s;
    s.name = QStringLiteral("Adressen");
    s.columns = {QStringLiteral("Name"), QStringLiteral("Ort"), QStringLiteral("Strasse"),
                 QStringLiteral("PLZ"), QStringLiteral("Vorname")};
    s.rows = Records;
    s.value = [](int row, int column) { return QVariant(cellText(row, column)); };
    s.text = cellText;
    return s;
}

bool save(const QString& file, const QByteArray& bytes) {
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QByteArray lotusRecord(quint16 opcode, const QByteArray& data) {
    QByteArray out(4, Qt::Uninitialized);
    qToLittleEndian(opcode, out.data());
    qToLittleEndian(quint16(data.size()), out.data() + 2);
    return out + data;
}

// A Lotus or Quattro sheet of 8 192 rows of 128 labels (the first row names the columns).
QByteArray lotus(bool quattro) {
    QByteArray bof(2, Qt::Uninitialized);
    qToLittleEndian(quint16(quattro ? 0x5120 : 0x0406), bof.data());
    QByteArray out = lotusRecord(0x0000, bof);
    for (quint16 row = 0; row < 8192; ++row)
        for (quint16 column = 0; column < 128; ++column) {
            QByteArray cell(5, Qt::Uninitialized);
            cell[0] = char(0x71);
            qToLittleEndian(column, cell.data() + 1);
            qToLittleEndian(row, cell.data() + 3);
            const QByteArray text = (row == 0 ? QByteArray("S") + QByteArray::number(column)
                                              : QByteArray("Wert ") + QByteArray::number(row));
            cell += '\'';
            cell += quattro ? QByteArray(1, char(text.size())) + text : text + '\0';
            out += lotusRecord(0x000F, cell);
        }
    return out + lotusRecord(0x0001, {});
}

// The source file of a kind; false when it cannot be made here.
bool make(const QString& kind, const QString& file) {
    QString error;
    QByteArray bytes;
    const ExportWriters::Sheet s = sheet();
    if (kind == u"ods")
        return ExportWriters::ods(s, bytes, &error) && save(file, bytes);
    if (kind == u"sav")
        return ExportWriters::sav(s, bytes, &error) && save(file, bytes);
    if (kind == u"docx")
        return ExportWriters::docx(s, bytes, &error) && save(file, bytes);
    if (kind == u"xlsx" || kind == u"dbf") {
        AtomicFile::Replacement r(file);
        return r.create(&error) &&
               (kind == u"xlsx" ? ExportWriters::xlsx(s, r, &error) : ExportWriters::dbf(s, r, &error)) &&
               r.commit(&error);
    }
    if (kind == u"html" || kind == u"xml") {
        const bool html = kind == u"html";
        QString out = html ? QStringLiteral("<html><body><table>") : QStringLiteral("<adressen>");
        if (html)
            out += QStringLiteral("<tr><th>") + s.columns.join(QStringLiteral("<th>"));
        for (int r = 0; r < Records; ++r) {
            out += html ? QStringLiteral("<tr>") : QStringLiteral("<a");
            for (int c = 0; c < Columns; ++c)
                out += html ? QStringLiteral("<td>%1").arg(cellText(r, c))
                            : QStringLiteral(" %1=\"%2\"").arg(s.columns[c], cellText(r, c));
            if (!html)
                out += QStringLiteral("/>");
        }
        out += html ? QStringLiteral("</table></body></html>") : QStringLiteral("</adressen>");
        return save(file, out.toUtf8());
    }
    if (kind == u"wk1" || kind == u"wq1")
        return save(file, lotus(kind == u"wq1"));
    if (kind == u"xls") {
        // Excel 97 through python's xlwt: 65 535 records of 16 columns.
        QProcess p;
        p.start(QStringLiteral("python3"),
                {QStringLiteral("-c"),
                 QStringLiteral("import sys, xlwt\n"
                                "b = xlwt.Workbook(); s = b.add_sheet('A')\n"
                                "for r in range(65535):\n"
                                "    for c in range(16):\n"
                                "        s.write(r, c, 'S%d' % c if r == 0 else 'Wert %d' % r)\n"
                                "b.save(sys.argv[1])\n"),
                 file});
        return p.waitForFinished(-1) && p.exitCode() == 0;
    }
    return false;
}

long statusKb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return 0;
}

struct Measure {
    bool ok = false;
    double seconds = 0;
    long records = 0;
    long cells = 0;
    long programPeakKb = 0;
    long programBeforeKb = 0;
    long readerPeakKb = 0;
};

// The import of one file in a child process: its measures over a pipe.
Measure measure(const QString& file, const QString& dataRoot) {
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        Measure m;
        qputenv("MX9_DATA_ROOT", dataRoot.toLocal8Bit());
        TfrmDatenModul dm;
        dm.DataModuleCreate();
        ImportSpecification spec;
        spec.mapping = {{0, QStringLiteral("Name")}, {1, QStringLiteral("City")}};
        m.programBeforeKb = statusKb("VmRSS:");
        const auto t0 = std::chrono::steady_clock::now();
        const AddressImport::Result r = AddressImport::run(dm, spec, file);
        m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        m.ok = r.ok;
        if (!r.ok)
            std::fprintf(stderr, "%s\n", qPrintable(r.message));
        m.records = r.imported;
        m.programPeakKb = statusKb("VmHWM:");
        rusage children{};
        ::getrusage(RUSAGE_CHILDREN, &children);
        m.readerPeakKb = children.ru_maxrss;
        ssize_t n = ::write(pipeEnds[1], &m, sizeof m);
        ::_exit(n == sizeof m ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    Measure m;
    if (::read(pipeEnds[0], &m, sizeof m) != sizeof m)
        m = {};
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return m;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList kinds = app.arguments().mid(1);
    if (kinds.isEmpty())
        kinds = {"xlsx", "ods", "xls", "dbf", "html", "xml", "sav", "wk1", "wq1", "docx"};
    QTemporaryDir dir;
    std::printf("%-5s %9s %8s %12s %16s %16s %14s\n", "kind", "records", "cells", "rows/s",
                "program peak MiB", "reader peak MiB", "program B/cell");
    for (const QString& kind : kinds) {
        const QString file = dir.path() + QStringLiteral("/adressen.") + kind;
        if (!make(kind, file)) {
            std::printf("%-5s not made here\n", qPrintable(kind));
            continue;
        }
        const QString root = dir.path() + QStringLiteral("/data-") + kind;
        const Measure m = measure(file, root);
        if (!m.ok) {
            std::printf("%-5s import failed\n", qPrintable(kind));
            continue;
        }
        // The records of the sheets hold the columns the file has.
        const long cells = kind == u"xls"                     ? m.records * 16
                           : kind == u"wk1" || kind == u"wq1" ? m.records * 128
                                                              : m.records * Columns;
        std::printf("%-5s %9ld %8ld %12.0f %16.1f %16.1f %14.1f\n", qPrintable(kind), m.records, cells,
                    double(m.records) / m.seconds, m.programPeakKb / 1024.0, m.readerPeakKb / 1024.0,
                    double(m.programPeakKb - m.programBeforeKb) * 1024.0 / double(cells));
    }
    std::printf("reader limit %lld MiB\n", SourceProcess::MemoryLimit >> 20);
    return 0;
}
