// mx9-source-reader: reads one address source (a spreadsheet, a dBase, HTML or XML table, an SPSS file, a
// Lotus or Quattro sheet, an Access or a Word table, also of a Word 97 document, a table of the legacy engine
// with its blob file) and writes its table names or its records to standard output in the frames of
// SourceProcess. The program starts it under limits, so that a format library that
// crashes, runs away or fills memory on a hostile file ends this process, never the program. Before the
// format library sees the file, this process keeps only the system calls reading needs and reads only its
// file and what it needs to run (ReaderSandbox); while
// the library parses, it sends a sign of life every --alive milliseconds, so that a long sound parse is not
// taken for silence. A record that passes the program's budgets (a cell longer than an address field holds, a
// record longer than any address) is refused here, naming row and column.
//   mx9-source-reader [--translation FILE]... [--tables | [--table NAME] [--records N]] [--alive MS] -- FILE
// An ODBC data source is read the same way, its name, user and password coming on standard input (in the
// frames of SourceProcess::dataSourceFrames): the database's driver connects where the data source says, so
// this road keeps the sockets the driver needs, in a sandbox of its own, until the connection stands.
//   mx9-source-reader [--translation FILE]... --odbc [--tables | [--table NAME] [--records N]] [--alive MS]

#include "AddressSources.h"
#include "DocFile.h"
#include "OdbcSource.h"
#include "ReaderSandbox.h"
#include "SourceProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTranslator>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

std::mutex& output() {
    static std::mutex m;
    return m;
}

// Writes all bytes to standard output, one frame at a time; the program ends when the pipe is gone (the
// program stopped reading).
void put(const QByteArray& bytes) {
    const std::lock_guard<std::mutex> lock(output());
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            ::_exit(1);
        done += n;
    }
}

// Sends a sign of life at the given interval from a thread of its own while it exists.
class SignsOfLife {
public:
    explicit SignsOfLife(int milliseconds) {
        if (milliseconds > 0)
            m_thread = std::thread([this, milliseconds] {
                std::unique_lock<std::mutex> lock(m_mutex);
                while (
                    !m_cv.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_stop; }))
                    put(SourceProcess::frame(SourceProcess::Alive));
            });
    }
    ~SignsOfLife() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    SignsOfLife(const SignsOfLife&) = delete;
    SignsOfLife& operator=(const SignsOfLife&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_stop = false;
    std::thread m_thread;
};

// Says that the sandbox could not be entered (the source is then not read).
void refuseUnguarded(ReaderSandbox::Road road, const QString& cannotRead, const QString& name,
                     const std::string& why) {
    const bool file = road == ReaderSandbox::Road::File;
    std::fprintf(stderr, "mx9-source-reader: %s\n", why.c_str());
    put(SourceProcess::frame(
        SourceProcess::Refusal,
        cannotRead
            .arg(name,
                 file ? QCoreApplication::translate("AddressImport",
                                                    "der Leser konnte sich nicht gegen die Datei absichern.")
                      : QCoreApplication::translate(
                            "AddressImport", "der Leser konnte sich nicht gegen die Datenquelle absichern."))
            .toUtf8()));
}

// Enters the sandbox of the road, and on the file road the path rule with it; when the system refuses it,
// says so (the source is then not read).
bool sandboxed(ReaderSandbox::Road road, const QString& cannotRead, const QString& name,
               const ReaderSandbox::Paths& paths = {}) {
    std::string why;
    if (ReaderSandbox::enter(road, &why) &&
        (road != ReaderSandbox::Road::File || ReaderSandbox::confine(road, paths, &why)))
        return true;
    refuseUnguarded(road, cannotRead, name, why);
    return false;
}

// What the file road reads: what every reader needs to run, the one input, and the files its format keeps
// beside it (a dBase table's code page, a legacy table's blob file, found in the input's folder whatever the
// case of their names; that folder's names are then listed by the reader too, to find them so).
ReaderSandbox::Paths fileRoadPaths(const QString& fileName, AddressSources::Kind kind) {
    ReaderSandbox::Paths paths;
    paths.readable = ReaderSandbox::systemPaths();
    paths.readable.push_back(QFile::encodeName(fileName).toStdString());
    const QFileInfo input(fileName);
    QStringList beside;
    if (kind == AddressSources::Kind::Dbf)
        beside << input.completeBaseName() + QStringLiteral(".cpg");
    else if (kind == AddressSources::Kind::Dat)
        beside << input.completeBaseName() + QStringLiteral(".blb");
    if (beside.isEmpty())
        return paths;
    const QDir folder = input.absoluteDir();
    for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden))
        if (beside.contains(entry, Qt::CaseInsensitive))
            paths.readable.push_back(QFile::encodeName(folder.filePath(entry)).toStdString());
    paths.listed.push_back(QFile::encodeName(folder.path()).toStdString());
    return paths;
}

// A source's table names and the end, or why they could not be read.
void sendTables(const std::optional<QStringList>& names, const QString& error) {
    if (!names) {
        put(SourceProcess::frame(SourceProcess::Refusal, error.toUtf8()));
        return;
    }
    for (const QString& name : *names)
        put(SourceProcess::frame(SourceProcess::TableName, name.toUtf8()));
    put(SourceProcess::frame(SourceProcess::End, {}));
}

// The data source on standard input, read up to its end within a bound.
std::optional<SourceProcess::DataSource> dataSourceFromInput() {
    QByteArray bytes;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer, n);
        if (bytes.size() > 65536)
            return std::nullopt;
    }
    return SourceProcess::readDataSourceFrames(bytes);
}

// An ODBC data source's tables or records, sent as they come, each record within the program's budgets.
int runOdbc(bool listTables, const QString& table, qint64 maxRecords, int aliveMilliseconds) {
    const std::optional<SourceProcess::DataSource> source = dataSourceFromInput();
    if (!source)
        return 2;
    const QString shownName = SourceProcess::withoutPassword(source->name);
    const QString cannotRead =
        QCoreApplication::translate("AddressImport", "Die Datenquelle %1 konnte nicht gelesen werden: %2");
    // Before the driver is loaded: it may reach its database and read its files, nothing more.
    if (!sandboxed(ReaderSandbox::Road::DataSource, cannotRead, shownName))
        return 0;
    QString error;
    const SignsOfLife alive(aliveMilliseconds);
    if (!OdbcSource::connect(*source, &error)) {
        put(SourceProcess::frame(SourceProcess::Refusal, error.toUtf8()));
        return 0;
    }
    // Once the connection stands, the driver keeps it and reads through it: no new connection, and of the
    // files only what the reader needs to run (the database a driver reads is open already).
    {
        std::string why;
        ReaderSandbox::Paths paths;
        paths.readable = ReaderSandbox::systemPaths();
        if (!ReaderSandbox::confine(ReaderSandbox::Road::DataSource, paths, &why)) {
            refuseUnguarded(ReaderSandbox::Road::DataSource, cannotRead, shownName, why);
            return 0;
        }
    }
    if (listTables) {
        const std::optional<QStringList> names = OdbcSource::tables(*source, &error);
        sendTables(names, error);
        return 0;
    }
    qint64 sent = 0;
    QString refusal;
    const bool ok = OdbcSource::read(
        *source, table, maxRecords,
        [](qint64 count) {
            char counted[8];
            qToLittleEndian(count, counted);
            put(SourceProcess::frame(SourceProcess::Count, QByteArray(counted, 8)));
        },
        [&](const QStringList& record) {
            if (!refusal.isEmpty())
                return;
            refusal = SourceProcess::overBudget(record, ++sent, shownName);
            if (refusal.isEmpty())
                put(SourceProcess::recordFrame(record));
        },
        &error);
    if (!refusal.isEmpty())
        put(SourceProcess::frame(SourceProcess::Refusal, refusal.toUtf8()));
    else
        put(ok ? SourceProcess::frame(SourceProcess::End, {})
               : SourceProcess::frame(SourceProcess::Refusal, error.toUtf8()));
    return 0;
}

int run(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<std::unique_ptr<QTranslator>> translators;
    bool listTables = false;
    QString table;
    qint64 maxRecords = -1;
    int aliveMilliseconds = 2000;
    QString fileName;
    bool odbc = false;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--" && i + 1 < args.size()) {
            fileName = args[i + 1];
            break;
        }
        if (a == u"--tables") {
            listTables = true;
        } else if (a == u"--odbc") {
            odbc = true;
        } else if (a == u"--table" && i + 1 < args.size()) {
            table = args[++i];
        } else if (a == u"--records" && i + 1 < args.size()) {
            maxRecords = args[++i].toLongLong();
        } else if (a == u"--alive" && i + 1 < args.size()) {
            aliveMilliseconds = std::clamp(args[++i].toInt(), 0, 60000);
        } else if (a == u"--translation" && i + 1 < args.size()) {
            auto t = std::make_unique<QTranslator>();
            if (t->load(args[++i]) && QCoreApplication::installTranslator(t.get()))
                translators.push_back(std::move(t));
        } else {
            std::fputs("usage: mx9-source-reader [--translation FILE]... [--tables | [--table NAME] "
                       "[--records N]] [--alive MS] (-- FILE | --odbc)\n",
                       stderr);
            return 2;
        }
    }
    if (odbc)
        return runOdbc(listTables, table, maxRecords, aliveMilliseconds);
    if (fileName.isEmpty())
        return 2;
    // The file road: from here on a library taken over by the file can reach no one, change nothing and read
    // nothing but its input and what the reader needs to run.
    const AddressSources::Kind kind = AddressSources::kindOf(fileName);
    if (!sandboxed(
            ReaderSandbox::Road::File,
            QCoreApplication::translate("AddressImport", "Die Datei %1 konnte nicht gelesen werden: %2"),
            fileName, fileRoadPaths(fileName, kind)))
        return 0;
    QString error;
    if (listTables) {
        std::optional<QStringList> names;
        {
            const SignsOfLife alive(aliveMilliseconds);
            names = kind == AddressSources::Kind::Doc ? DocFile::tables(fileName, &error)
                                                      : AddressSources::tables(fileName, kind, &error);
        }
        sendTables(names, error);
        return 0;
    }
    std::optional<SourceCells::Rows> records;
    {
        const SignsOfLife alive(aliveMilliseconds);
        records = kind == AddressSources::Kind::Doc
                      ? DocFile::read(fileName, table, &error, maxRecords)
                      : AddressSources::readRows(fileName, kind, &error, table, maxRecords);
    }
    if (!records) {
        put(SourceProcess::frame(SourceProcess::Refusal, error.toUtf8()));
        return 0;
    }
    // Sources read whole by their library give more records than wanted.
    const qint64 count = maxRecords >= 0 ? std::min<qint64>(maxRecords, records->size()) : records->size();
    char counted[8];
    qToLittleEndian(count, counted);
    put(SourceProcess::frame(SourceProcess::Count, QByteArray(counted, 8)));
    // Each record is made only to be sent, once it fits the budgets.
    qint64 sent = 0;
    QString refusal;
    records->forEach([&](QStringList& record) {
        if (sent >= count || !refusal.isEmpty())
            return;
        refusal = SourceProcess::overBudget(record, ++sent, fileName);
        if (refusal.isEmpty())
            put(SourceProcess::recordFrame(record));
    });
    put(refusal.isEmpty() ? SourceProcess::frame(SourceProcess::End)
                          : SourceProcess::frame(SourceProcess::Refusal, refusal.toUtf8()));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // A program that stops reading ends this one quietly.
    std::signal(SIGPIPE, SIG_DFL);
    // Alive from the start: the program's silence clock runs from its start of this process.
    put(SourceProcess::frame(SourceProcess::Alive));
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Memory ran out within the limit the program set: said by the exit status, which the program turns
        // into its message.
        ::_exit(SourceProcess::OutOfMemoryExit);
    }
}
