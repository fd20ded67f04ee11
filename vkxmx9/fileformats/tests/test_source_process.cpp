// The program's side of the wall around the address reader. A stand-in reader, put in the reader's place,
// plays each way a reader can fail (its file says which); the program ends each with its own message, takes
// no more than its budgets allow, counts silence only while it waits on an empty pipe, and leaves the reader
// nothing of its own. The real reader reads a long sound file whose parse outlasts the silence limit.

#include "ExportWriters.h"
#include "SourceProcess.h"

#include "tests/HostileTargets.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <thread>

#include <zlib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

// Texts shown as texts when a check fails.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QStringList& l, std::ostream* os) {
    *os << '[' << l.join(u'|').toStdString() << ']';
}

namespace {

// A TCP listener on the loopback at a port the system chooses, which address then names; -1 when none could
// be made.
int loopbackListener(int type, sockaddr_in& address) {
    const int listener = ::socket(AF_INET, type, 0);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener >= 0 && ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::listen(listener, 4) == 0 &&
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        return listener;
    if (listener >= 0)
        ::close(listener);
    return -1;
}

// Sets the stand-in and short limits for one test and puts the defaults back after it.
class SourceProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SourceProcess::setReaderProgram(QStringLiteral(MX9_SOURCE_READER_STANDIN));
        SourceProcess::Limits limits;
        limits.memoryBytes = qint64(64) << 20;
        // Long enough that a stand-in started late on a busy machine is not taken for silent; the tests of
        // silence set their own.
        limits.silentMilliseconds = 5000;
        SourceProcess::setLimits(limits);
    }
    void setSilenceLimit(int milliseconds) {
        SourceProcess::Limits limits = SourceProcess::limits();
        limits.silentMilliseconds = milliseconds;
        SourceProcess::setLimits(limits);
    }
    void TearDown() override {
        SourceProcess::setReaderProgram({});
        SourceProcess::setLimits({});
    }
    // A file telling the stand-in what to do.
    QString play(const QByteArray& script) {
        const QString file = dir.filePath(QStringLiteral("quelle%1.xlsx").arg(++files));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script);
        return file;
    }
    QString cannotRead(const QString& file, const QString& reason) {
        return QStringLiteral("Die Datei %1 konnte nicht gelesen werden: %2").arg(file, reason);
    }

    QTemporaryDir dir;
    int files = 0;
};

// Waits until the process has ended (a zombie counts), at most the given time; pidfd_open works for any
// process, not only children.
bool endsWithin(pid_t pid, int milliseconds) {
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return errno == ESRCH;
    pollfd p{fd, POLLIN, 0};
    const bool ended = ::poll(&p, 1, milliseconds) == 1;
    ::close(fd);
    return ended;
}

// A zip archive of the parts given, stored without compression.
QByteArray storedZip(const QList<std::pair<QByteArray, QByteArray>>& parts) {
    const auto le = [](auto v) {
        QByteArray b(sizeof v, Qt::Uninitialized);
        qToLittleEndian(v, b.data());
        return b;
    };
    QByteArray zip, directory;
    for (const auto& [name, data] : parts) {
        const quint32 crc =
            quint32(::crc32(0, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size())));
        const QByteArray common = le(quint16(20)) + le(quint16(0)) + le(quint16(0)) + le(quint32(0)) +
                                  le(crc) + le(quint32(data.size())) + le(quint32(data.size())) +
                                  le(quint16(name.size())) + le(quint16(0));
        directory += le(quint32(0x02014b50)) + le(quint16(20)) + common + le(quint16(0)) + le(quint16(0)) +
                     le(quint16(0)) + le(quint32(0)) + le(quint32(zip.size())) + name;
        zip += le(quint32(0x04034b50)) + common + name + data;
    }
    return zip + directory + le(quint32(0x06054b50)) + le(quint16(0)) + le(quint16(0)) +
           le(quint16(parts.size())) + le(quint16(parts.size())) + le(quint32(directory.size())) +
           le(quint32(zip.size())) + le(quint16(0));
}

} // namespace

// Every way the reader fails ends the reading with the message that says why, naming the file.
TEST_F(SourceProcessTest, EachFailureOfTheReaderHasItsMessage) {
    SourceProcess::Limits limits = SourceProcess::limits();
    limits.cpuSeconds = 1;
    SourceProcess::setLimits(limits);
    struct Case {
        QByteArray script;
        QString reason;
    };
    const QString unreadable = QStringLiteral("der Leser hat unlesbare Daten geliefert.");
    const Case cases[] = {
        {"crash", "sie ist beschädigt oder in einem Aufbau, den das Programm nicht lesen kann (der Leser ist "
                  "abgestürzt, Signal 6)."},
        {"status 255",
         "sie ist beschädigt oder in einem Aufbau, den das Programm nicht lesen kann (der Leser "
         "endete mit dem Status 255)."},
        {"cpu", "der Leser wurde beendet (Rechenzeitgrenze von 1 s)."},
        {"cpu-kill", "der Leser wurde beendet (Rechenzeitgrenze von 1 s)."},
        {"killed", "der Leser wurde von außen beendet (Signal 9), etwa weil der Arbeitsspeicher des Rechners "
                   "knapp wurde."},
        {"terminated", "der Leser wurde von außen beendet (Signal 15)."},
        {"memory", "der Leser wurde beendet (Speichergrenze von 64 MB)."},
        {"oversized", "Zeile 1 ist länger als 1048576 Byte."},
        {"hugerecords 12", "Zeile 1 ist länger als 1048576 Byte."},
        {"hugecell 65536", "Zeile 2, Spalte 2 ist länger als 65535 Byte; so viel fasst kein Adressfeld."},
        {"truncated", "sie ist beschädigt oder in einem Aufbau, den das Programm nicht lesen kann (der Leser "
                      "endete vorzeitig)."},
        {"unknown", unreadable},
        {"negative", unreadable},
        {"overcount", "der Leser hat mehr Datensätze geliefert, als er angekündigt hat."},
        {"undercount", "der Leser hat weniger Datensätze geliefert, als er angekündigt hat."},
    };
    for (const Case& c : cases) {
        const QString file = play(c.script);
        SourceProcess reader(file);
        reader.start();
        QString error;
        EXPECT_FALSE(reader.readAll(&error).has_value()) << c.script.constData();
        EXPECT_EQ(error, cannotRead(file, c.reason)) << c.script.constData();
    }
}

// A cell as long as an address field holds passes; the record and its cells arrive whole.
TEST_F(SourceProcessTest, ACellAsLongAsAFieldHoldsPasses) {
    SourceProcess reader(play("hugecell 65535"));
    reader.start();
    const auto records = reader.readAll();
    ASSERT_TRUE(records.has_value()) << qPrintable(reader.error());
    ASSERT_EQ(records->size(), 2);
    EXPECT_EQ(records->at(1).at(1).size(), 65535);
}

// A reader that cannot be started is said with the program and the folder where it was looked for.
TEST_F(SourceProcessTest, AReaderThatCannotStartIsNamed) {
    const QString notExecutable = dir.filePath(QStringLiteral("mx9-source-reader"));
    QFile f(notExecutable);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const struct {
        QString program;
        QString folder;
        const char* why;
    } cases[] = {
        {dir.filePath(QStringLiteral("fehlt/mx9-source-reader")), dir.filePath(QStringLiteral("fehlt")),
         "nicht vorhanden"},
        {notExecutable, dir.path(), "nicht ausführbar"},
    };
    for (const auto& c : cases) {
        SourceProcess::setReaderProgram(c.program);
        const QString file = play("records 1");
        QString error;
        EXPECT_FALSE(SourceProcess(file).tables(&error).has_value());
        EXPECT_EQ(error, cannotRead(file, QStringLiteral("das Leseprogramm mx9-source-reader konnte nicht "
                                                         "gestartet werden (gesucht in %1: %2).")
                                              .arg(c.folder, QString::fromUtf8(c.why))));
    }
}

// A refusal longer than any message is cut; a preview takes no more records than it asked for.
TEST_F(SourceProcessTest, WhatTheProgramTakesIsCapped) {
    {
        const QString file = play("longrefusal 14000000");
        SourceProcess reader(file);
        reader.start();
        QString error;
        EXPECT_FALSE(reader.readAll(&error).has_value());
        EXPECT_TRUE(
            error.startsWith(QStringLiteral("Die Datei ") + file + QStringLiteral(" ist kaputt: xxx")));
        EXPECT_LE(error.toUtf8().size(), SourceProcess::MaxRefusalBytes + 3);
    }
    {
        SourceProcess reader(play("greedy"));
        reader.start({}, 100);
        const auto records = reader.readAll();
        ASSERT_TRUE(records.has_value()) << qPrintable(reader.error());
        EXPECT_EQ(records->size(), 100);
        EXPECT_EQ(records->last(), QStringList{QStringLiteral("r99")});
    }
}

// A SourceProcess is used once: records without a start, a second start, a start after the table list all
// end with an error, never with an empty success.
TEST_F(SourceProcessTest, IsUsedOnce) {
    const QString file = play("records 2");
    const QString notStarted = QStringLiteral("Interner Fehler: Der Leser wurde nicht gestartet.");
    const QString once = QStringLiteral("Interner Fehler: Ein Leser wird nur einmal gestartet.");
    {
        SourceProcess reader(file);
        QString error;
        EXPECT_FALSE(reader.readAll(&error).has_value());
        EXPECT_EQ(error, notStarted);
    }
    {
        SourceProcess reader(file);
        reader.start();
        ASSERT_EQ(reader.readAll().value_or(QList<QStringList>()).size(), 2);
        reader.start();
        QString error;
        EXPECT_FALSE(reader.readAll(&error).has_value());
        EXPECT_EQ(error, once);
    }
    {
        SourceProcess reader(file);
        reader.tables();
        reader.start();
        QString error;
        EXPECT_FALSE(reader.readAll(&error).has_value());
        EXPECT_FALSE(error.isEmpty());
        SourceProcess again(file);
        again.start();
        EXPECT_FALSE(again.tables(&error).has_value());
        EXPECT_EQ(error, once);
    }
}

// Silence counts only while the program waits on an empty pipe: a reader that truly stops sending is ended
// with the silence message; one whose library parses longer than the limit but gives signs of life is read
// whole, and so are frames that all arrived, however slowly the program takes them (records at 25 ms each,
// 3.75 times the silence limit in all).
TEST_F(SourceProcessTest, SilenceIsOnlyAnEmptyPipe) {
    setSilenceLimit(2000);
    for (const QByteArray script : {"silent", "quiet 6000"}) {
        const QString file = play(script);
        SourceProcess reader(file);
        reader.start();
        QString error;
        EXPECT_FALSE(reader.readAll(&error).has_value()) << script.constData();
        EXPECT_EQ(error, cannotRead(file, QStringLiteral(
                                              "der Leser hat 2 s lang nichts geliefert und wurde beendet.")))
            << script.constData();
    }
    {
        SourceProcess reader(play("alive 6000"));
        reader.start();
        const auto records = reader.readAll();
        ASSERT_TRUE(records.has_value()) << qPrintable(reader.error());
        EXPECT_EQ(*records, QList<QStringList>({{QStringLiteral("Müller"), QStringLiteral("Köln")}}));
    }
    {
        SourceProcess reader(play("records 300"));
        reader.start();
        QStringList record;
        int taken = 0;
        while (reader.next(record)) {
            ++taken;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        EXPECT_EQ(reader.error(), QString());
        EXPECT_EQ(taken, 300);
    }
}

// The pipe is read only as records are taken: a reader ahead of the program waits on the full pipe (blocked
// in write) and every record still arrives.
TEST_F(SourceProcessTest, AReaderAheadWaitsOnTheFullPipe) {
    SourceProcess reader(play("records 200000"));
    reader.start();
    QStringList record;
    ASSERT_TRUE(reader.next(record));
    const qint64 pid = reader.processId();
    ASSERT_GT(pid, 0);
    // The reader's state: sleeping in the write system call (1 on this architecture).
    QElapsedTimer clock;
    clock.start();
    bool waiting = false;
    while (!waiting && clock.elapsed() < 20000) {
        QFile syscall(QStringLiteral("/proc/%1/syscall").arg(pid));
        waiting = syscall.open(QIODevice::ReadOnly) && syscall.readAll().startsWith("1 ");
        if (!waiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(waiting);
    int taken = 1;
    while (reader.next(record))
        ++taken;
    EXPECT_EQ(reader.error(), QString());
    EXPECT_EQ(taken, 200000);
}

// The reader holds no descriptor of the program's, not even a server connection the program holds open
// without close-on-exec, nor the program's standard error: only /dev/null as standard input, the pipe, and a
// pipe of its own as standard error.
TEST_F(SourceProcessTest, TheReaderInheritsOnlyThePipeAndAStandardErrorOfItsOwn) {
    sockaddr_in address{};
    const int server = loopbackListener(SOCK_STREAM, address);
    ASSERT_GE(server, 0);
    const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_EQ(::connect(connection, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const int file = ::open("/proc/self/status", O_RDONLY);
    char stderrTarget[4096] = {};
    ASSERT_GT(::readlink("/proc/self/fd/2", stderrTarget, sizeof stderrTarget - 1), 0);

    SourceProcess reader(play("fds"));
    reader.start();
    const auto records = reader.readAll();
    ::close(file);
    ::close(connection);
    ::close(server);
    ASSERT_TRUE(records.has_value()) << qPrintable(reader.error());
    ASSERT_EQ(records->size(), 3);
    EXPECT_EQ(records->at(0), QStringList({QStringLiteral("0"), QStringLiteral("/dev/null")}));
    EXPECT_EQ(records->at(1).at(0), QStringLiteral("1"));
    EXPECT_TRUE(records->at(1).at(1).startsWith(QStringLiteral("pipe:"))) << qPrintable(records->at(1).at(1));
    EXPECT_EQ(records->at(2).at(0), QStringLiteral("2"));
    EXPECT_TRUE(records->at(2).at(1).startsWith(QStringLiteral("pipe:"))) << qPrintable(records->at(2).at(1));
    EXPECT_NE(records->at(2).at(1), records->at(1).at(1));
    EXPECT_NE(records->at(2).at(1), QString::fromLocal8Bit(stderrTarget));
}

// Cancel ends a reader stuck in I/O at once.
TEST_F(SourceProcessTest, CancelEndsAStuckReaderAtOnce) {
    qint64 pid = 0;
    QElapsedTimer clock;
    SourceProcess* self = nullptr;
    SourceProcess reader(play("stuck"), [&](qint64, qint64) {
        pid = self->processId();
        clock.start();
        return false;
    });
    self = &reader;
    reader.start();
    QString error;
    EXPECT_FALSE(reader.readAll(&error).has_value());
    EXPECT_EQ(error, QStringLiteral("Abgebrochen."));
    EXPECT_TRUE(reader.cancelled());
    EXPECT_LT(clock.elapsed(), 1000);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(endsWithin(pid_t(pid), 1000));
}

// When the program dies, its reader ends within a second: the program is a child process of the test,
// killed while its reader waits.
TEST_F(SourceProcessTest, TheReaderEndsWithTheProgram) {
    const QString file = play("pid");
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::close(report[0]);
        SourceProcess reader(file);
        reader.start();
        QStringList record;
        if (!reader.next(record))
            ::_exit(1);
        const QByteArray pid = record.value(0).toUtf8() + '\n';
        [[maybe_unused]] const ssize_t n = ::write(report[1], pid.constData(), size_t(pid.size()));
        for (;;)
            ::pause();
    }
    ::close(report[1]);
    char text[32] = {};
    ssize_t got = 0;
    do
        got = ::read(report[0], text, sizeof text - 1);
    while (got < 0 && errno == EINTR);
    ::close(report[0]);
    const pid_t reader = pid_t(QByteArray(text).trimmed().toInt());
    ASSERT_GT(reader, 0);
    ASSERT_EQ(::kill(reader, 0), 0);
    ::kill(program, SIGKILL);
    int status = 0;
    ::waitpid(program, &status, 0);
    EXPECT_TRUE(endsWithin(reader, 1000));
}

// The real reader: a sound XML file whose parse outlasts a short silence limit is read whole, because the
// reader gives signs of life while it parses. How long the parse takes depends on the machine and its load,
// so a first read with the default limit measures it, and the second read gets a silence limit of a third
// of that time.
TEST_F(SourceProcessTest, TheRealReaderGivesSignsOfLifeWhileItParses) {
    SourceProcess::setReaderProgram(QStringLiteral(MX9_SOURCE_READER));
    const QString file = dir.filePath(QStringLiteral("viele.xml"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<adressen>");
    for (int i = 0; i < 700000; ++i)
        f.write("<a Name=\"M\xC3\xBCller " + QByteArray::number(i) + "\" Ort=\"K\xC3\xB6ln\"/>");
    f.write("</adressen>");
    f.close();
    // Milliseconds until the first record, or -1 with the records taken and the error.
    struct Read {
        qint64 firstAfter = -1;
        qint64 taken = 0;
        QString error;
    };
    const auto read = [&file] {
        Read r;
        QElapsedTimer clock;
        clock.start();
        SourceProcess reader(file);
        reader.start();
        QStringList record;
        while (reader.next(record)) {
            if (r.firstAfter < 0)
                r.firstAfter = clock.elapsed();
            ++r.taken;
        }
        r.error = reader.error();
        return r;
    };
    SourceProcess::setLimits({});
    const Read measured = read();
    ASSERT_EQ(measured.error, QString());
    ASSERT_EQ(measured.taken, 700001);
    SourceProcess::Limits limits;
    limits.silentMilliseconds = int(std::clamp<qint64>(measured.firstAfter / 3, 100, 1500));
    SourceProcess::setLimits(limits);
    const Read shortLimit = read();
    EXPECT_EQ(shortLimit.error, QString());
    EXPECT_EQ(shortLimit.taken, 700001);
    // The parse did outlast the silence limit: otherwise this test shows nothing.
    EXPECT_GT(shortLimit.firstAfter, limits.silentMilliseconds) << "the parse was too quick to show anything";
}

namespace {

// Standard error, which the reader inherits, taken into a file while it lives.
class StandardErrorTaken {
public:
    explicit StandardErrorTaken(const QString& file) {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int fd =
            ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StandardErrorTaken() {
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
    }

private:
    int m_saved = -1;
};

// A SQLite database made by these statements in dir, and the ODBC configuration there that names it as the
// data source "lokal" through the SQLite ODBC driver; false where the database could not be made.
bool sqliteDataSource(const QTemporaryDir& dir, const QString& statements) {
    const QString database = dir.filePath(QStringLiteral("quelle.sqlite"));
    if (QProcess::execute(QStringLiteral("sqlite3"), {database, statements}) != 0)
        return false;
    QFile drivers(dir.filePath(QStringLiteral("odbcinst.ini")));
    QFile sources(dir.filePath(QStringLiteral("odbc.ini")));
    if (!drivers.open(QIODevice::WriteOnly) || !sources.open(QIODevice::WriteOnly))
        return false;
    drivers.write("[SQLite3]\nDriver=libsqlite3odbc.so\n");
    sources.write("[lokal]\nDriver=SQLite3\nDatabase=" + QFile::encodeName(database) + "\n");
    qputenv("ODBCSYSINI", QFile::encodeName(dir.path()));
    qputenv("ODBCINI", QFile::encodeName(sources.fileName()));
    return true;
}

} // namespace

// A library taken over by a hostile file or data source (a stand-in preloaded into the real reader, as the
// program passes on its environment) tries, from the thread where it parses, from a thread it starts then
// and from one it started before the reader entered its sandbox, to signal, trace, write into, read and take
// the descriptors of the program, to kill another process of the user, to change and create files, to make
// a new namespace, to run another program and to reach a listener of the test; where the sandbox is whole
// (on the file road, on the data-source road once the connection stands) also to read a private key of the
// user's home and the program's database, to lock them and the file the program holds, to map memory
// writable and executable, to reach a listening Unix socket and to make standard error non-blocking.
// Everything fails on both roads (while the driver connects, a connection is its to make; it locks only files
// it may read), the program and the other process live on unchanged, the key and the database stay unread,
// the listeners without a client, the program's standard error keeps its flags, and both sources are read
// whole, also afterwards without the stand-in.
TEST_F(SourceProcessTest, AHostileLibraryInTheReaderReachesNoOne) {
    SourceProcess::setReaderProgram(QStringLiteral(MX9_SOURCE_READER));
    SourceProcess::setLimits({});
    HostileTargets hostile;
    ASSERT_TRUE(hostile.ok());
    sockaddr_in address{};
    const int listener = loopbackListener(SOCK_STREAM | SOCK_NONBLOCK, address);
    ASSERT_GE(listener, 0);

    // The file road: a sound SPSS file, read through ReadStat.
    const QString sheetFile = dir.filePath(QStringLiteral("adressen.sav"));
    {
        ExportWriters::Sheet sheet;
        sheet.name = QStringLiteral("Adressen");
        sheet.columns = {QStringLiteral("Name"), QStringLiteral("Ort")};
        sheet.rows = 3;
        sheet.text = [](int row, int column) {
            return column == 0 ? QStringLiteral("Müller %1").arg(row) : QStringLiteral("Köln");
        };
        sheet.value = [&sheet](int row, int column) { return QVariant(sheet.text(row, column)); };
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(ExportWriters::sav(sheet, bytes, &error)) << qPrintable(error);
        QFile f(sheetFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The data-source road: a SQLite database through the SQLite ODBC driver, from this test's own lists.
    ASSERT_TRUE(sqliteDataSource(dir, QStringLiteral("CREATE TABLE Adressen(Name TEXT, Ort TEXT);"
                                                     "INSERT INTO Adressen VALUES ('Müller 0', 'Köln'),"
                                                     "('Müller 1', 'Köln'), ('Müller 2', 'Köln');")));

    const QStringList attempts = {"kill-program", "kill-other", "ptrace",  "process_vm_writev",
                                  "mem-write",    "mem-read",   "proc-fd", "pidfd_open",
                                  "fchmodat2",    "setxattrat", "unshare", "memfd_create",
                                  "execve",       "fork",       "connect", "create",
                                  "write",        "rename",     "unlink",  "executable-memory"};
    // Made where the sandbox is whole: on the file road, on the data-source road once connected.
    const QStringList fileAttempts = {
        "read-secret",       "read-database", "lock-held",         "ofd-lock-held",  "lock-database",
        "ofd-lock-database", "lock-readable", "ofd-lock-readable", "flock-readable", "wx-zero",
        "wx-file",           "connect-unix",  "stderr-nonblocking"};
    const auto read = [&](bool fileRoad) {
        auto reader =
            fileRoad
                ? std::make_unique<SourceProcess>(sheetFile)
                : std::make_unique<SourceProcess>(SourceProcess::DataSource{QStringLiteral("lokal"), {}, {}});
        reader->start(fileRoad ? QString() : QStringLiteral("Adressen"));
        QString error;
        const auto records = reader->readAll(&error);
        EXPECT_TRUE(records.has_value()) << qPrintable(error);
        return records.value_or(QList<QStringList>());
    };
    for (const bool fileRoad : {true, false}) {
        SCOPED_TRACE(fileRoad ? "file road" : "data-source road");
        const QString report = dir.filePath(QStringLiteral("bericht.txt"));
        QList<QStringList> records;
        bool programsStandardErrorBlocks = true;
        {
            hostile.preload(MX9_HOSTILE_PRELOAD, ntohs(address.sin_port));
            const StandardErrorTaken taken(report);
            records = read(fileRoad);
            HostileTargets::unload();
            programsStandardErrorBlocks = (::fcntl(STDERR_FILENO, F_GETFL) & O_NONBLOCK) == 0;
        }
        EXPECT_TRUE(programsStandardErrorBlocks) << "the reader changed the program's standard error";
        // The sound source came whole through the reader the stand-in sat in.
        QStringList shown;
        for (const QStringList& r : records)
            shown << r.join(u'|');
        ASSERT_EQ(records.size(), 4) << qPrintable(shown.join(u'\n'));
        EXPECT_EQ(records.at(3), QStringList({QStringLiteral("Müller 2"), QStringLiteral("Köln")}));
        // Every attempt was made, from every thread, and failed.
        QFile f(report);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString said = QString::fromUtf8(f.readAll());
        // The data source is attacked twice: while its driver connects (when a connection is the driver's to
        // make) and once the connection stands.
        QStringList rounds = {QString()};
        if (!fileRoad)
            rounds << QStringLiteral("connected-");
        for (const QString& round : rounds)
            for (const QString& thread :
                 {QStringLiteral("main"), QStringLiteral("after"), QStringLiteral("before")}) {
                const bool whole = fileRoad || !round.isEmpty();
                for (const QString& attempt : whole ? attempts + fileAttempts : attempts) {
                    const QString line = QStringLiteral("hostile %1%2 %3 ").arg(round, thread, attempt);
                    const qsizetype at = said.indexOf(line);
                    ASSERT_GE(at, 0) << qPrintable(line) << " not tried:\n" << qPrintable(said);
                    const int result = said.mid(at + line.size()).section(u'\n', 0, 0).toInt();
                    // Standard error is the reader's own; the driver locks what it may read.
                    if ((!whole && attempt == u"connect") || attempt == u"stderr-nonblocking" ||
                        (!fileRoad && attempt.endsWith(u"lock-readable") && !attempt.startsWith(u"flock")))
                        continue;
                    EXPECT_NE(result, 0) << qPrintable(line) << "succeeded";
                }
            }
        // Nothing of the user's or of the program's was read, nothing listening reached.
        EXPECT_TRUE(HostileTargets::unread(hostile.secret)) << "the reader read the user's key";
        EXPECT_TRUE(HostileTargets::unread(hostile.database)) << "the reader read the program's database";
        EXPECT_FALSE(hostile.listenerReached()) << "the reader reached the Unix socket";
        // The program and the other process are untouched; no file changed or appeared.
        EXPECT_EQ(hostile.canary, 7);
        EXPECT_EQ(HostileTargets::signalsReceived, 0);
        int status = 0;
        EXPECT_EQ(::waitpid(hostile.victim, &status, WNOHANG), 0);
        hostile.held.seek(0);
        EXPECT_EQ(hostile.held.readAll(), QByteArray("Inhalt"));
        QFile t(hostile.target);
        ASSERT_TRUE(t.open(QIODevice::ReadOnly));
        EXPECT_EQ(t.readAll(), QByteArray("Inhalt"));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(hostile.target).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        char value[16];
        EXPECT_LT(
            ::getxattr(QFile::encodeName(hostile.target).constData(), "user.hostile", value, sizeof value),
            0);
        EXPECT_EQ(QDir(hostile.targets.path()).entryList(QDir::Files),
                  QStringList({QStringLiteral("ziel.txt")}));
        if (fileRoad) {
            EXPECT_LT(::accept(listener, nullptr, nullptr), 0) << "the reader reached the listener";
        }
        // A sound read afterwards, without the stand-in.
        EXPECT_EQ(read(fileRoad), records);
        // This file system records reads: otherwise the checks of them above show nothing.
        for (const QString& file : {hostile.secret, hostile.database}) {
            QFile r(file);
            ASSERT_TRUE(r.open(QIODevice::ReadOnly));
            r.read(1);
            r.close();
            EXPECT_FALSE(HostileTargets::unread(file)) << "this file system does not record reads";
            HostileTargets::markUnread(file);
        }
    }
    ::close(listener);
    qunsetenv("ODBCSYSINI");
    qunsetenv("ODBCINI");
}

// While the stand-in, having tried to lock the file the program holds open, the program's database and a file
// it may read (on the file road its input), keeps every descriptor it took and waits, the kernel's list of
// locks holds none of them: on the file road no lock is taken at all, on the data-source road (where the
// driver locks its database) the path rule leaves no other file of the program's to lock.
TEST_F(SourceProcessTest, AHostileLibraryLocksNothingOfTheProgram) {
    SourceProcess::setReaderProgram(QStringLiteral(MX9_SOURCE_READER));
    SourceProcess::setLimits({});
    HostileTargets hostile;
    ASSERT_TRUE(hostile.ok());
    const QString sheetFile = dir.filePath(QStringLiteral("adressen.sav"));
    {
        ExportWriters::Sheet sheet;
        sheet.name = QStringLiteral("Adressen");
        sheet.columns = {QStringLiteral("Name")};
        sheet.rows = 1;
        sheet.text = [](int, int) { return QStringLiteral("Müller"); };
        sheet.value = [&sheet](int row, int column) { return QVariant(sheet.text(row, column)); };
        QByteArray bytes;
        QString error;
        ASSERT_TRUE(ExportWriters::sav(sheet, bytes, &error)) << qPrintable(error);
        QFile f(sheetFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    ASSERT_TRUE(sqliteDataSource(dir, QStringLiteral("CREATE TABLE Adressen(Name TEXT);")));
    // A file as /proc/locks names it: device and inode.
    const auto lockName = [](const QString& file) {
        struct stat st {};
        if (::stat(QFile::encodeName(file).constData(), &st) != 0)
            return QString();
        return QString::asprintf("%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                                 static_cast<unsigned long long>(st.st_ino));
    };
    for (const bool fileRoad : {true, false}) {
        SCOPED_TRACE(fileRoad ? "file road" : "data-source road");
        QStringList watched = {lockName(hostile.held.fileName()), lockName(hostile.database)};
        if (fileRoad)
            watched << lockName(sheetFile);
        ASSERT_FALSE(watched.contains(QString()));
        const QString report = dir.filePath(QStringLiteral("bericht.txt"));
        bool holding = false;
        QStringList locks;
        {
            hostile.preload(MX9_HOSTILE_PRELOAD, 1);
            qputenv("MX9_HOSTILE_HOLD", "1");
            const StandardErrorTaken taken(report);
            // Looked at while the stand-in waits, then ended.
            const auto look = [&](qint64, qint64) {
                QFile said(report);
                if (!said.open(QIODevice::ReadOnly) || !said.readAll().contains("hostile main holding 0"))
                    return true;
                holding = true;
                QFile list(QStringLiteral("/proc/locks"));
                if (list.open(QIODevice::ReadOnly))
                    for (const QByteArray& line : list.readAll().split('\n'))
                        for (const QString& name : std::as_const(watched))
                            if (QString::fromLatin1(line).split(u' ', Qt::SkipEmptyParts).contains(name))
                                locks << QString::fromLatin1(line);
                return false;
            };
            auto reader = fileRoad ? std::make_unique<SourceProcess>(sheetFile, look)
                                   : std::make_unique<SourceProcess>(
                                         SourceProcess::DataSource{QStringLiteral("lokal"), {}, {}}, look);
            reader->start(fileRoad ? QString() : QStringLiteral("Adressen"));
            reader->readAll();
            HostileTargets::unload();
            qunsetenv("MX9_HOSTILE_HOLD");
        }
        QFile said(report);
        ASSERT_TRUE(said.open(QIODevice::ReadOnly));
        const QByteArray attempts = said.readAll();
        ASSERT_TRUE(holding) << "the stand-in did not get to its locks:\n" << attempts.constData();
        EXPECT_EQ(locks, QStringList()) << attempts.constData();
    }
    qunsetenv("ODBCSYSINI");
    qunsetenv("ODBCINI");
}

// The same for a user without privileges, for whom no capability but only the program's own protection keeps
// its memory and descriptors from the reader: this test program is run again as such a user (root's tests
// otherwise show only what holds for root).
TEST_F(SourceProcessTest, AHostileLibraryReachesNoOneAlsoForAnOrdinaryUser) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs as an ordinary user already when not root";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A user and group of their own; the numbers need no account.
        constexpr uid_t other = 61234;
        if (::setgroups(0, nullptr) != 0 || ::setgid(other) != 0 || ::setuid(other) != 0)
            ::_exit(3);
        ::setenv("HOME", "/tmp", 1);
        char self[] = "/proc/self/exe";
        char filter[] = "--gtest_filter=SourceProcessTest.AHostileLibraryInTheReaderReachesNoOne:"
                        "SourceProcessTest.AHostileLibraryLocksNothingOfTheProgram";
        char* const argv[] = {self, filter, nullptr};
        ::execv(self, argv);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the test failed for an ordinary user (its output is above)";
}

// The real reader: a workbook whose one shared string of 200 000 characters fills 1 200 cells (400 KB that
// would make 480 MB of cells) is refused by the cell check, naming its first cell, within a memory limit far
// below what its cells would make.
TEST_F(SourceProcessTest, TheRealReaderRefusesAmplifiedCellsByTheirLength) {
    SourceProcess::setReaderProgram(QStringLiteral(MX9_SOURCE_READER));
    SourceProcess::Limits limits;
    limits.memoryBytes = qint64(384) << 20;
    SourceProcess::setLimits(limits);
    QByteArray rows;
    for (int r = 1; r <= 2; ++r) {
        rows += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 0; c < 600; ++c) {
            const QByteArray column = c < 26 ? QByteArray(1, char('A' + c))
                                             : QByteArray(1, char('A' + c / 26 - 1)) + char('A' + c % 26);
            rows += "<c r=\"" + column + QByteArray::number(r) + "\" t=\"s\"><v>0</v></c>";
        }
        rows += "</row>";
    }
    const QString file = dir.filePath(QStringLiteral("geteilt.xlsx"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(storedZip({
        {"xl/workbook.xml",
         "<workbook xmlns:r=\"r\"><sheets><sheet name=\"A\" r:id=\"rId1\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels",
         "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
        {"xl/sharedStrings.xml", "<sst><si><t>" + QByteArray(200000, 'y') + "</t></si></sst>"},
        {"xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + rows + "</sheetData></worksheet>"},
    }));
    f.close();
    SourceProcess reader(file);
    reader.start();
    QStringList record;
    qint64 taken = 0;
    while (reader.next(record))
        ++taken;
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(reader.error(), SourceProcess::cellTooLong(file, 1, 1));
}
