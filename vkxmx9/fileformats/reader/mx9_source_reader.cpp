// mx9-source-reader: reads one address source (a spreadsheet, a dBase, HTML or XML table, an SPSS file, a
// Lotus or Quattro sheet, an Access or a Word table, also of a Word 97 document) and writes its table names
// or its records to standard output in the frames of SourceProcess. The program starts it under limits, so
// that a format library that crashes, runs away or fills memory on a hostile file ends this process, never
// the program.
//   mx9-source-reader [--translation FILE]... [--tables | [--table NAME] [--records N]] -- FILE

#include "AddressSources.h"
#include "DocFile.h"
#include "SourceProcess.h"

#include <QCoreApplication>
#include <QTranslator>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

// Writes all bytes to standard output; the program ends when the pipe is gone (the program stopped reading).
void put(const QByteArray& bytes) {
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

int run(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<std::unique_ptr<QTranslator>> translators;
    bool listTables = false;
    QString table;
    qint64 maxRecords = -1;
    QString fileName;
    const QStringList args = app.arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--" && i + 1 < args.size()) {
            fileName = args[i + 1];
            break;
        }
        if (a == u"--tables") {
            listTables = true;
        } else if (a == u"--table" && i + 1 < args.size()) {
            table = args[++i];
        } else if (a == u"--records" && i + 1 < args.size()) {
            maxRecords = args[++i].toLongLong();
        } else if (a == u"--translation" && i + 1 < args.size()) {
            auto t = std::make_unique<QTranslator>();
            if (t->load(args[++i]) && QCoreApplication::installTranslator(t.get()))
                translators.push_back(std::move(t));
        } else {
            std::fputs("usage: mx9-source-reader [--translation FILE]... [--tables | [--table NAME] "
                       "[--records N]] -- FILE\n",
                       stderr);
            return 2;
        }
    }
    if (fileName.isEmpty())
        return 2;
    const AddressSources::Kind kind = AddressSources::kindOf(fileName);
    QString error;
    if (listTables) {
        const std::optional<QStringList> names = kind == AddressSources::Kind::Doc
                                                     ? DocFile::tables(fileName, &error)
                                                     : AddressSources::tables(fileName, kind, &error);
        if (!names) {
            put(SourceProcess::frame(SourceProcess::Refusal, error.toUtf8()));
            return 0;
        }
        for (const QString& name : *names)
            put(SourceProcess::frame(SourceProcess::TableName, name.toUtf8()));
        put(SourceProcess::frame(SourceProcess::End, {}));
        return 0;
    }
    const std::optional<SourceCells::Rows> records =
        kind == AddressSources::Kind::Doc
            ? DocFile::read(fileName, table, &error, maxRecords)
            : AddressSources::readRows(fileName, kind, &error, table, maxRecords);
    if (!records) {
        put(SourceProcess::frame(SourceProcess::Refusal, error.toUtf8()));
        return 0;
    }
    // Sources read whole by their library give more records than wanted.
    const qint64 count = maxRecords >= 0 ? std::min<qint64>(maxRecords, records->size()) : records->size();
    char counted[8];
    qToLittleEndian(count, counted);
    put(SourceProcess::frame(SourceProcess::Count, QByteArray(counted, 8)));
    // Each record is made only to be sent.
    qint64 sent = 0;
    records->forEach([&](QStringList& record) {
        if (sent++ < count)
            put(SourceProcess::recordFrame(record));
    });
    put(SourceProcess::frame(SourceProcess::End, {}));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // A program that stops reading ends this one quietly.
    std::signal(SIGPIPE, SIG_DFL);
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // Memory ran out within the limit the program set: said by the exit status, which the program turns
        // into its message.
        ::_exit(SourceProcess::OutOfMemoryExit);
    }
}
