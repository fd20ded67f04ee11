#include "SourceProcess.h"

#include "AddressSources.h"
#include "SourceCells.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

// A sanitizer's shadow memory takes terabytes of address space: there the reader's resident memory is watched
// instead of its address space being limited.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MX9_SOURCE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define MX9_SOURCE_SANITIZED 1
#endif
#endif

extern char** environ;

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("AddressImport", source);
}

struct Setup {
    QStringList translations;
    QString program;
    SourceProcess::Limits limits;
};

Setup& setup() {
    static Setup s;
    return s;
}

// How often the reader is watched and the progress told while waiting; how much is read from the pipe at
// once.
constexpr int WatchMilliseconds = 100;
constexpr qsizetype ChunkBytes = 65536;
// The reader's sign of life comes this often (more often under a shorter silence limit).
constexpr int AliveMilliseconds = 2000;
// A frame's header: its type and its payload's length.
constexpr qsizetype HeaderBytes = 5;

// The resident memory of a process in bytes; -1 when it is gone.
qint64 residentBytes(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// The bytes a text takes in UTF-8.
qint64 utf8Bytes(QStringView s) {
    qint64 n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80) {
            n += 1;
        } else if (c < 0x800) {
            n += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < s.size() &&
                   QChar::isLowSurrogate(s[i + 1].unicode())) {
            n += 4;
            ++i;
        } else {
            n += 3;
        }
    }
    return n;
}

// The child between fork and exec: only async-signal-safe calls. It ends with the thread that started it,
// takes /dev/null as standard input, the pipe as standard output and a pipe of its own as standard error (so
// that nothing it does to that descriptor changes the program's), keeps the report descriptor (closed by
// exec), closes everything else, and gives up every privilege.
[[noreturn]] void becomeReader(const char* path, char* const* argv, int in, int out, int err, int report,
                               pid_t parent, const rlimit* memory, const rlimit& cpu) {
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
        ::_exit(127);
    // Moved above the places they go first, so that none is overwritten by another's move.
    const int i = ::fcntl(in, F_DUPFD_CLOEXEC, 10);
    const int o = ::fcntl(out, F_DUPFD_CLOEXEC, 10);
    const int e = ::fcntl(err, F_DUPFD_CLOEXEC, 10);
    const int r = ::fcntl(report, F_DUPFD_CLOEXEC, 10);
    if (i < 0 || o < 0 || e < 0 || r < 0 || ::dup2(i, STDIN_FILENO) < 0 || ::dup2(o, STDOUT_FILENO) < 0 ||
        ::dup2(e, STDERR_FILENO) < 0 || ::dup2(r, 3) < 0 || ::fcntl(3, F_SETFD, FD_CLOEXEC) < 0)
        ::_exit(127);
    if (::close_range(4, ~0U, 0) != 0) {
        rlimit files{};
        ::getrlimit(RLIMIT_NOFILE, &files);
        for (rlim_t fd = 4; fd < files.rlim_cur; ++fd)
            ::close(int(fd));
    }
    // No privilege reaches the reader, also when the program runs as root: with the bounding, inheritable and
    // ambient sets empty, exec gives it no capability, and it can gain none.
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    for (int cap = 0; cap < 64; ++cap)
        if (::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) == 1)
            ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct noCapability[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capset, &header, noCapability) != 0 || ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        ::_exit(127);
    if (memory)
        ::setrlimit(RLIMIT_AS, memory);
    ::setrlimit(RLIMIT_CPU, &cpu);
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    // Signals as a fresh program has them: none blocked, the limit's and the pipe's with their default
    // action.
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    ::sigaction(SIGXCPU, &plain, nullptr);
    ::sigaction(SIGPIPE, &plain, nullptr);
    ::execve(path, argv, environ);
    const int failure = errno;
    [[maybe_unused]] const ssize_t n = ::write(3, &failure, sizeof failure);
    ::_exit(127);
}

// The program's log learns once when readers run without the kernel's path rule.
void sayOnceWithoutPathRule() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (::syscall(SYS_landlock_create_ruleset, nullptr, 0, 1U /* the version */) <= 0)
            qWarning().noquote()
                << "address reader: this kernel has no Landlock (Linux 5.13 or later with Landlock enabled); "
                   "readers of address sources run under their system call filter alone and may read every "
                   "file "
                   "of the user";
    });
}

} // namespace

QByteArray SourceProcess::frame(Frame type, const QByteArray& payload) {
    QByteArray out(HeaderBytes, Qt::Uninitialized);
    out[0] = type;
    qToLittleEndian(quint32(payload.size()), out.data() + 1);
    return out + payload;
}

QByteArray SourceProcess::recordFrame(const QStringList& cells) {
    QByteArray payload;
    for (const QString& cell : cells) {
        const QByteArray bytes = cell.toUtf8();
        char length[4];
        qToLittleEndian(quint32(bytes.size()), length);
        payload.append(length, 4).append(bytes);
    }
    return frame(Record, payload);
}

QString SourceProcess::cellTooLong(const QString& fileName, qint64 row, qint64 column) {
    return text("Die Datei %1 konnte nicht gelesen werden: %2")
        .arg(fileName, text("Zeile %1, Spalte %2 ist länger als %3 Byte; so viel fasst kein Adressfeld.")
                           .arg(row)
                           .arg(column)
                           .arg(MaxCellBytes));
}

QString SourceProcess::recordTooLong(const QString& fileName, qint64 row) {
    return text("Die Datei %1 konnte nicht gelesen werden: %2")
        .arg(fileName, text("Zeile %1 ist länger als %2 Byte.").arg(row).arg(MaxRecordBytes));
}

qint64 SourceProcess::acceptedLength(char type, qint64 length) {
    switch (type) {
    case TableName:
        return length <= MaxNameBytes ? length : -1;
    case Count:
        return length == 8 ? length : -1;
    case Record:
        return length <= MaxRecordBytes + 4 * qint64(AddressSources::MaxColumns) ? length : -1;
    case Alive:
    case End:
        return length == 0 ? 0 : -1;
    case Refusal:
        // The last frame: what passes the cap is never read.
        return std::min(length, MaxRefusalBytes);
    default:
        return -1;
    }
}

std::optional<QStringList> SourceProcess::decodeRecord(const QByteArray& payload, qint64 row,
                                                       const QString& fileName, QString* refusal) {
    const auto refuse = [&](const QString& why) -> std::optional<QStringList> {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    const QString malformed = text("Die Datei %1 konnte nicht gelesen werden: %2")
                                  .arg(fileName, text("der Leser hat unlesbare Daten geliefert."));
    QStringList cells;
    qint64 total = 0;
    for (qsizetype at = 0; at < payload.size();) {
        if (payload.size() - at < 4 || cells.size() >= AddressSources::MaxColumns)
            return refuse(malformed);
        const qint64 length = qFromLittleEndian<quint32>(payload.constData() + at);
        at += 4;
        if (length > payload.size() - at)
            return refuse(malformed);
        if (length > MaxCellBytes)
            return refuse(cellTooLong(fileName, row, cells.size() + 1));
        total += length;
        if (total > MaxRecordBytes)
            return refuse(recordTooLong(fileName, row));
        cells << QString::fromUtf8(payload.constData() + at, length);
        at += length;
    }
    return cells;
}

QString SourceProcess::overBudget(const QStringList& cells, qint64 row, const QString& fileName) {
    qint64 total = 0;
    for (qsizetype c = 0; c < cells.size(); ++c) {
        const qint64 bytes = utf8Bytes(cells[c]);
        if (bytes > MaxCellBytes)
            return cellTooLong(fileName, row, c + 1);
        total += bytes;
    }
    return total > MaxRecordBytes ? recordTooLong(fileName, row) : QString();
}

void SourceProcess::setTranslationFiles(const QStringList& files) {
    setup().translations = files;
}

void SourceProcess::setReaderProgram(const QString& path) {
    setup().program = path;
}

QString SourceProcess::readerProgram() {
    if (!setup().program.isEmpty())
        return setup().program;
    // The executable's own folder, also where no application object tells it.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(self).absolutePath() + QStringLiteral("/mx9-source-reader");
}

void SourceProcess::setLimits(const Limits& limits) {
    setup().limits = limits;
}

SourceProcess::Limits SourceProcess::limits() {
    return setup().limits;
}

SourceProcess::SourceProcess(const QString& fileName, const Progress& progress)
    : m_fileName(fileName), m_progress(progress) {}

SourceProcess::SourceProcess(const DataSource& source, const Progress& progress)
    : m_fileName(withoutPassword(source.name)), m_source(source), m_progress(progress) {}

namespace {

// The attributes of a connection string ("KEY=value;…", a value in braces may hold ";" and "}}").
QStringList attributes(const QString& text) {
    QStringList out;
    QString current;
    bool braced = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (braced) {
            current += c;
            if (c == u'}') {
                if (i + 1 < text.size() && text[i + 1] == u'}')
                    current += text[++i];
                else
                    braced = false;
            }
        } else if (c == u';') {
            out << current.trimmed();
            current.clear();
        } else {
            if (c == u'{' && current.trimmed().endsWith(u'='))
                braced = true;
            current += c;
        }
    }
    out << current.trimmed();
    out.removeIf([](const QString& a) { return a.trimmed().isEmpty(); });
    return out;
}

QString key(const QString& attribute) {
    return attribute.section(u'=', 0, 0).trimmed().toUpper();
}

QString braced(const QString& value) {
    return u'{' + QString(value).replace(u'}', QStringLiteral("}}")) + u'}';
}

// The frames of the data source on the reader's standard input.
constexpr char NameFrame = 'S', UserFrame = 'U', PasswordFrame = 'P';
constexpr qsizetype MaxDataSourceBytes = 65536;

} // namespace

QString SourceProcess::withoutPassword(const QString& name) {
    if (!name.contains(u'='))
        return name;
    QStringList kept = attributes(name);
    kept.removeIf([](const QString& a) { return key(a) == u"PWD" || key(a) == u"PASSWORD"; });
    return kept.join(u';');
}

QString SourceProcess::connectionText(const DataSource& source) {
    QStringList parts = attributes(source.name.trimmed());
    const bool string = source.name.contains(u'=');
    const bool named = std::any_of(parts.cbegin(), parts.cend(), [](const QString& a) {
        return key(a) == u"DRIVER" || key(a) == u"SERVER" || key(a) == u"FILEDSN";
    });
    if (string && !named) {
        // The DSN's value first, without its key: the driver puts "DSN=" before it.
        for (qsizetype i = 0; i < parts.size(); ++i)
            if (key(parts[i]) == u"DSN") {
                parts.move(i, 0);
                parts[0] = parts[0].section(u'=', 1);
                break;
            }
    }
    if (!source.user.isEmpty())
        parts << QStringLiteral("UID=") + braced(source.user);
    if (!source.password.isEmpty())
        parts << QStringLiteral("PWD=") + braced(source.password);
    return parts.join(u';');
}

QByteArray SourceProcess::dataSourceFrames(const DataSource& source) {
    return frame(Frame(NameFrame), source.name.toUtf8()) + frame(Frame(UserFrame), source.user.toUtf8()) +
           frame(Frame(PasswordFrame), source.password.toUtf8());
}

std::optional<SourceProcess::DataSource> SourceProcess::readDataSourceFrames(const QByteArray& bytes) {
    if (bytes.size() > MaxDataSourceBytes)
        return std::nullopt;
    QStringList values;
    qsizetype at = 0;
    for (const char type : {NameFrame, UserFrame, PasswordFrame}) {
        if (bytes.size() - at < 5 || bytes[at] != type)
            return std::nullopt;
        const qint64 length = qFromLittleEndian<quint32>(bytes.constData() + at + 1);
        if (length > bytes.size() - at - 5)
            return std::nullopt;
        values << QString::fromUtf8(bytes.constData() + at + 5, length);
        at += 5 + length;
    }
    if (at != bytes.size())
        return std::nullopt;
    return DataSource{values[0], values[1], values[2]};
}

SourceProcess::~SourceProcess() {
    endReader();
}

QString SourceProcess::cannotRead(const QString& reason) const {
    return m_source ? text("Die Datenquelle %1 konnte nicht gelesen werden: %2").arg(m_fileName, reason)
                    : text("Die Datei %1 konnte nicht gelesen werden: %2").arg(m_fileName, reason);
}

bool SourceProcess::launch(Use use, const QStringList& arguments) {
    if (m_use != Use::Fresh) {
        fail(text("Interner Fehler: Ein Leser wird nur einmal gestartet."));
        return false;
    }
    m_use = use;
    m_limits = limits();
    const QString program = readerProgram();
    QStringList args;
    for (const QString& file : std::as_const(setup().translations))
        args << QStringLiteral("--translation") << file;
    const int alive = std::max(10, std::min(AliveMilliseconds, m_limits.silentMilliseconds / 4));
    // The file comes last, after "--": a file name is never taken for an option. A data source comes on the
    // standard input, so that its password is in no argument list.
    if (m_source)
        args << QStringLiteral("--odbc") << arguments << QStringLiteral("--alive") << QString::number(alive);
    else
        args << arguments << QStringLiteral("--alive") << QString::number(alive) << QStringLiteral("--")
             << m_fileName;
    std::vector<QByteArray> texts{QFile::encodeName(program)};
    for (const QString& a : std::as_const(args))
        texts.push_back(QFile::encodeName(a));
    std::vector<char*> argv;
    for (QByteArray& t : texts)
        argv.push_back(t.data());
    argv.push_back(nullptr);

    const auto startFailed = [&](int e) {
        const QFileInfo info(program);
        const QString why = e == ENOENT   ? text("nicht vorhanden")
                            : e == EACCES ? text("nicht ausführbar")
                                          : QString::fromLocal8Bit(std::strerror(e));
        fail(cannotRead(text("das Leseprogramm %1 konnte nicht gestartet werden (gesucht in %2: %3).")
                            .arg(info.fileName(), info.absolutePath(), why)));
        return false;
    };
    sayOnceWithoutPathRule();
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    int report[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0)
        return startFailed(errno);
    if (::pipe2(err, O_CLOEXEC) != 0) {
        const int e = errno;
        ::close(out[0]);
        ::close(out[1]);
        return startFailed(e);
    }
    if (::pipe2(report, O_CLOEXEC) != 0) {
        const int e = errno;
        for (const int fd : {out[0], out[1], err[0], err[1]})
            ::close(fd);
        return startFailed(e);
    }
    // Standard input: /dev/null, or for a data source a pipe that already holds its frames (they fit the
    // pipe's buffer, so nothing waits on the reader) and whose writing end is closed before the reader
    // starts.
    int null = -1;
    if (m_source) {
        const QByteArray frames = dataSourceFrames(*m_source);
        int in[2] = {-1, -1};
        if (frames.size() <= MaxDataSourceBytes && ::pipe2(in, O_CLOEXEC) == 0) {
            qsizetype done = 0;
            while (done < frames.size()) {
                const ssize_t w = ::write(in[1], frames.constData() + done, size_t(frames.size() - done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    break;
                done += w;
            }
            ::close(in[1]);
            if (done == frames.size())
                null = in[0];
            else
                ::close(in[0]);
        }
    } else {
        null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    }
#ifdef MX9_SOURCE_SANITIZED
    const rlimit* memory = nullptr;
#else
    const rlimit memoryLimit{rlim_t(m_limits.memoryBytes), rlim_t(m_limits.memoryBytes)};
    const rlimit* memory = &memoryLimit;
#endif
    const rlimit cpu{rlim_t(m_limits.cpuSeconds), rlim_t(m_limits.cpuSeconds + 5)};
    // The program's memory, descriptors and environment (a server password among them) are kept from every
    // process of the user without CAP_SYS_PTRACE, the reader first: it cannot trace the program, read or
    // write its memory through /proc or process_vm_*, or take its descriptors. The reader, which holds no
    // capability, is thereby kept out by the kernel's own check, whatever its system call filter allows.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    const pid_t parent = ::getpid();
    const pid_t pid = null < 0 ? -1 : ::fork();
    if (pid == 0)
        becomeReader(argv[0], argv.data(), null, out[1], err[1], report[1], parent, memory, cpu);
    const int forkErrno = errno;
    ::close(out[1]);
    ::close(err[1]);
    ::close(report[1]);
    if (null >= 0)
        ::close(null);
    if (pid < 0) {
        ::close(out[0]);
        ::close(err[0]);
        ::close(report[0]);
        return startFailed(forkErrno);
    }
    m_pid = pid;
    m_pipe = out[0];
    m_errors = err[0];
    ::fcntl(m_errors, F_SETFL, ::fcntl(m_errors, F_GETFL) | O_NONBLOCK);
    // The report descriptor closes with exec; an errno comes through it when exec failed.
    int childErrno = 0;
    ssize_t n = 0;
    do
        n = ::read(report[0], &childErrno, sizeof childErrno);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    if (n == ssize_t(sizeof childErrno)) {
        reap(true);
        return startFailed(childErrno);
    }
    ::fcntl(m_pipe, F_SETFL, ::fcntl(m_pipe, F_GETFL) | O_NONBLOCK);
    if (QCoreApplication::instance() && QThread::currentThread()->eventDispatcher()) {
        m_notifier = std::make_unique<QSocketNotifier>(m_pipe, QSocketNotifier::Read);
        m_notifier->setEnabled(false);
        m_errorNotifier = std::make_unique<QSocketNotifier>(m_errors, QSocketNotifier::Read);
        m_errorNotifier->setEnabled(false);
        QObject::connect(m_errorNotifier.get(), &QSocketNotifier::activated, [this] { forwardErrors(); });
    }
    m_sinceWatch.start();
    return true;
}

bool SourceProcess::reap(bool block) {
    if (m_reaped)
        return true;
    if (m_pid <= 0)
        return false;
    int status = 0;
    rusage usage{};
    pid_t r = 0;
    do
        r = ::wait4(m_pid, &status, block ? 0 : WNOHANG, &usage);
    while (r < 0 && errno == EINTR);
    if (r == 0)
        return false;
    m_reaped = true;
    m_status = r == m_pid ? status : -1;
    m_cpuMilliseconds = qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000 +
                        (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    return true;
}

void SourceProcess::forwardErrors() {
    if (m_errors < 0 || m_errorsEnded)
        return;
    char buffer[4096];
    for (;;) {
        ssize_t n = 0;
        do
            n = ::read(m_errors, buffer, sizeof buffer);
        while (n < 0 && errno == EINTR);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            // Closed in endReader(), which may not run inside the notifier's signal.
            m_errorsEnded = true;
            if (m_errorNotifier)
                m_errorNotifier->setEnabled(false);
            return;
        }
        // A reader's lines go to the program's standard error up to a bound; the rest is drained unread, so
        // that the reader never waits on it.
        const qint64 kept = std::min<qint64>(n, std::max<qint64>(0, MaxErrorBytes - m_errorBytes));
        const bool cut = m_errorBytes < MaxErrorBytes && kept < n;
        m_errorBytes += n;
        for (qint64 done = 0; done < kept;) {
            const ssize_t w = ::write(STDERR_FILENO, buffer + done, size_t(kept - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                break;
            done += w;
        }
        if (cut) {
            static const char dropped[] = "\nmx9-source-reader: further output dropped\n";
            [[maybe_unused]] const ssize_t w = ::write(STDERR_FILENO, dropped, sizeof dropped - 1);
        }
    }
}

void SourceProcess::endReader() {
    m_notifier.reset();
    if (m_pipe >= 0) {
        ::close(m_pipe);
        m_pipe = -1;
    }
    // What the reader said before its end reaches the program's standard error; the rest is not waited for.
    forwardErrors();
    m_errorNotifier.reset();
    if (m_errors >= 0) {
        ::close(m_errors);
        m_errors = -1;
    }
    if (m_pid > 0 && !m_reaped) {
        // Ended at once, also when it hangs in I/O: nothing waits for it here; it is reaped when it is gone.
        ::kill(m_pid, SIGKILL);
        if (!reap(false)) {
            const pid_t pid = m_pid;
            std::thread([pid] {
                int status = 0;
                while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }).detach();
            m_reaped = true;
            m_status = -1;
        }
    }
}

void SourceProcess::fail(const QString& why) {
    if (m_error.isEmpty())
        m_error = why;
    m_done = true;
    endReader();
}

void SourceProcess::stop(Stop why) {
    if (why == Stop::Cancelled) {
        m_cancelled = true;
        fail(text("Abgebrochen."));
        return;
    }
    fail(cannotRead(
        why == Stop::Memory
            ? text("der Leser wurde beendet (Speichergrenze von %1 MB).").arg(m_limits.memoryBytes >> 20)
            : text("der Leser hat %1 s lang nichts geliefert und wurde beendet.")
                  .arg(QString::number(m_limits.silentMilliseconds / 1000.0))));
}

QString SourceProcess::endedMessage() const {
    if (m_status == -1)
        return cannotRead(text("der Leser endete unerwartet."));
    if (WIFSIGNALED(m_status)) {
        const int signal = WTERMSIG(m_status);
        // Only a CPU time that reached the limit makes the signal the limit's.
        if ((signal == SIGXCPU || signal == SIGKILL) &&
            m_cpuMilliseconds >= qint64(m_limits.cpuSeconds) * 1000 - 100)
            return cannotRead(
                text("der Leser wurde beendet (Rechenzeitgrenze von %1 s).").arg(m_limits.cpuSeconds));
        // SIGKILL not sent from here: the system's out-of-memory killer or a user.
        if (signal == SIGKILL)
            return cannotRead(
                text("der Leser wurde von außen beendet (Signal %1), etwa weil der Arbeitsspeicher "
                     "des Rechners knapp wurde.")
                    .arg(signal));
        if (signal == SIGXCPU || signal == SIGTERM || signal == SIGINT || signal == SIGHUP ||
            signal == SIGQUIT)
            return cannotRead(text("der Leser wurde von außen beendet (Signal %1).").arg(signal));
        // A crash or an end without reason is the library's answer to a file it cannot take: said as the
        // file's fault, with what ended the reader as a detail.
        return cannotRead(
            text("sie ist beschädigt oder in einem Aufbau, den das Programm nicht lesen kann (der "
                 "Leser ist abgestürzt, Signal %1).")
                .arg(signal));
    }
    const int code = WEXITSTATUS(m_status);
    if (code == OutOfMemoryExit)
        return cannotRead(
            text("der Leser wurde beendet (Speichergrenze von %1 MB).").arg(m_limits.memoryBytes >> 20));
    if (code != 0)
        return cannotRead(
            text("sie ist beschädigt oder in einem Aufbau, den das Programm nicht lesen kann (der "
                 "Leser endete mit dem Status %1).")
                .arg(code));
    return cannotRead(text("sie ist beschädigt oder in einem Aufbau, den das Programm nicht lesen kann (der "
                           "Leser endete vorzeitig)."));
}

void SourceProcess::watch(bool force) {
    if (!force && m_sinceWatch.isValid() && m_sinceWatch.elapsed() < WatchMilliseconds)
        return;
    m_sinceWatch.start();
    if (m_pid > 0 && !m_reaped && residentBytes(m_pid) > m_limits.memoryBytes)
        return stop(Stop::Memory);
    if (m_progress && !m_progress(m_records, m_announced))
        stop(Stop::Cancelled);
}

int SourceProcess::readPipe() {
    forwardErrors();
    if (m_pipeEnded || m_pipe < 0)
        return -1;
    // What was taken is dropped once it makes up most of the buffer.
    if (m_at > 0 && m_at >= m_in.size() / 2) {
        m_in.remove(0, m_at);
        m_at = 0;
    }
    const qsizetype held = m_in.size();
    m_in.resize(held + ChunkBytes);
    ssize_t n = 0;
    do
        n = ::read(m_pipe, m_in.data() + held, ChunkBytes);
    while (n < 0 && errno == EINTR);
    m_in.resize(held + std::max<ssize_t>(n, 0));
    if (n > 0)
        return 1;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0;
    m_pipeEnded = true;
    return -1;
}

void SourceProcess::waitForPipe(int milliseconds) {
    if (!m_notifier) {
        // The reader's standard error is drained while it is waited for.
        pollfd p[2] = {{m_pipeEnded ? -1 : m_pipe, POLLIN, 0}, {m_errorsEnded ? -1 : m_errors, POLLIN, 0}};
        ::poll(p, 2, milliseconds);
        forwardErrors();
        return;
    }
    // A local event loop: the window goes on answering while the reader works.
    QEventLoop loop;
    QTimer tick;
    tick.setSingleShot(true);
    QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
    QMetaObject::Connection ready;
    if (!m_pipeEnded) {
        ready = QObject::connect(m_notifier.get(), &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        m_notifier->setEnabled(true);
    }
    if (m_errorNotifier && !m_errorsEnded)
        m_errorNotifier->setEnabled(true);
    tick.start(milliseconds);
    loop.exec();
    // Left off while records are taken, so that a pipe full of them does not wake every event loop.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        QObject::disconnect(ready);
    }
    if (m_errorNotifier)
        m_errorNotifier->setEnabled(false);
}

bool SourceProcess::waitForExit() {
    while (!reap(false)) {
        if (m_done)
            return false;
        if (!m_waiting.isValid())
            m_waiting.start();
        if (m_waiting.elapsed() >= m_limits.silentMilliseconds) {
            stop(Stop::Silent);
            return false;
        }
        waitForPipe(10);
        watch();
    }
    return !m_done;
}

bool SourceProcess::nextFrame(char& type, QByteArray& payload) {
    const QString malformed = cannotRead(text("der Leser hat unlesbare Daten geliefert."));
    for (;;) {
        if (m_done || m_pid <= 0)
            return false;
        const qsizetype available = m_in.size() - m_at;
        if (available >= HeaderBytes) {
            type = m_in[m_at];
            const qint64 length = qFromLittleEndian<quint32>(m_in.constData() + m_at + 1);
            // Each length is checked against its type before its payload is waited for.
            const qint64 taken = acceptedLength(type, length);
            if (taken < 0) {
                fail(type == Record ? recordTooLong(m_fileName, m_records + 1) : malformed);
                return false;
            }
            if (available >= HeaderBytes + taken) {
                payload = m_in.mid(m_at + HeaderBytes, taken);
                if (type == Refusal && taken < length)
                    payload += "\xE2\x80\xA6";
                m_at += HeaderBytes + taken;
                m_waiting.invalidate();
                watch();
                if (m_done)
                    return false;
                if (type == Alive)
                    continue;
                return true;
            }
        }
        const int got = readPipe();
        if (got > 0) {
            m_waiting.invalidate();
            continue;
        }
        if (got < 0) {
            // The reader closed the pipe: it ended, before its last frame.
            if (waitForExit())
                fail(endedMessage());
            return false;
        }
        // Silence is counted only here, while the pipe is empty and the program waits on it.
        if (!m_waiting.isValid())
            m_waiting.start();
        if (m_waiting.elapsed() >= m_limits.silentMilliseconds) {
            stop(Stop::Silent);
            return false;
        }
        waitForPipe(WatchMilliseconds);
        watch(true);
    }
}

std::optional<QStringList> SourceProcess::tables(QString* error) {
    QStringList names;
    if (launch(Use::Tables, {QStringLiteral("--tables")})) {
        const QString malformed = cannotRead(text("der Leser hat unlesbare Daten geliefert."));
        char type = 0;
        QByteArray payload;
        while (nextFrame(type, payload)) {
            if (type == TableName && names.size() < MaxTables) {
                names << QString::fromUtf8(payload);
            } else if (type == Refusal) {
                fail(QString::fromUtf8(payload));
            } else if (type == End) {
                m_done = true;
                endReader();
                return names;
            } else {
                fail(malformed);
            }
        }
    }
    if (m_error.isEmpty())
        fail(cannotRead(text("der Leser hat unlesbare Daten geliefert.")));
    if (error)
        *error = m_error;
    return std::nullopt;
}

void SourceProcess::start(const QString& table, qint64 maxRecords) {
    QStringList args;
    if (!table.isEmpty())
        args << QStringLiteral("--table") << table;
    if (maxRecords >= 0)
        args << QStringLiteral("--records") << QString::number(maxRecords);
    if (m_use == Use::Fresh)
        m_wanted = maxRecords;
    launch(Use::Records, args);
}

bool SourceProcess::next(QStringList& record) {
    if (m_use != Use::Records) {
        fail(text("Interner Fehler: Der Leser wurde nicht gestartet."));
        return false;
    }
    const QString malformed = cannotRead(text("der Leser hat unlesbare Daten geliefert."));
    char type = 0;
    QByteArray payload;
    while (nextFrame(type, payload)) {
        switch (type) {
        case Count: {
            const qint64 count = qFromLittleEndian<qint64>(payload.constData());
            if (m_counted || count < 0) {
                fail(malformed);
                return false;
            }
            m_counted = true;
            m_announced = m_wanted >= 0 ? std::min(count, m_wanted) : count;
            m_promised = count;
            continue;
        }
        case Record: {
            if (!m_counted) {
                fail(malformed);
                return false;
            }
            if (m_wanted >= 0 && m_records >= m_wanted) {
                m_done = true;
                endReader();
                return false;
            }
            if (m_records >= m_promised) {
                fail(cannotRead(text("der Leser hat mehr Datensätze geliefert, als er angekündigt hat.")));
                return false;
            }
            QString refusal;
            std::optional<QStringList> cells = decodeRecord(payload, m_records + 1, m_fileName, &refusal);
            if (!cells) {
                fail(refusal);
                return false;
            }
            // The cell limit holds for what arrives, whatever the reader counted.
            m_cells += std::max<qint64>(1, cells->size());
            if (m_cells > AddressSources::MaxCells) {
                fail(SourceCells::tooManyCells(m_fileName));
                return false;
            }
            ++m_records;
            record = std::move(*cells);
            // A preview takes no more than it asked for, whatever the reader sends after.
            if (m_wanted >= 0 && m_records >= m_wanted) {
                m_done = true;
                endReader();
            }
            return true;
        }
        case Refusal:
            fail(QString::fromUtf8(payload));
            return false;
        case End:
            if (m_records < m_promised) {
                fail(cannotRead(text("der Leser hat weniger Datensätze geliefert, als er angekündigt hat.")));
                return false;
            }
            m_done = true;
            endReader();
            return false;
        default:
            fail(malformed);
            return false;
        }
    }
    return false;
}

std::optional<QList<QStringList>> SourceProcess::readAll(QString* error) {
    QList<QStringList> records;
    QStringList record;
    while (next(record))
        records << record;
    if (!m_error.isEmpty()) {
        if (error)
            *error = m_error;
        return std::nullopt;
    }
    return records;
}
