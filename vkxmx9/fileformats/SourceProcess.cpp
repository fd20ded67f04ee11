#include "SourceProcess.h"

#include "AddressSources.h"
#include "SourceCells.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <csignal>

#include <sys/resource.h>

// A sanitizer's shadow memory takes terabytes of address space: there the reader's resident memory is watched
// instead of its address space being limited.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MX9_SOURCE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define MX9_SOURCE_SANITIZED 1
#endif
#endif

namespace {

QString text(const char* source) {
    return QCoreApplication::translate("AddressImport", source);
}

QStringList& translationFileList() {
    static QStringList files;
    return files;
}

// How often the reader is watched and the progress told while waiting.
constexpr int WatchMilliseconds = 100;
// More tables than a database or a document holds; a refusal longer than any message.
constexpr int MaxTables = 100000;
constexpr qsizetype MaxRefusalBytes = 16384;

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

} // namespace

QByteArray SourceProcess::frame(Frame type, const QByteArray& payload) {
    QByteArray out(5, Qt::Uninitialized);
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

void SourceProcess::setTranslationFiles(const QStringList& files) {
    translationFileList() = files;
}

QString SourceProcess::readerProgram() {
    // The executable's own folder, also where no application object tells it.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(self).absolutePath() + QStringLiteral("/mx9-source-reader");
}

SourceProcess::SourceProcess(const QString& fileName, const Progress& progress)
    : m_fileName(fileName), m_progress(progress) {}

SourceProcess::SourceProcess(const DataSource& source, const Progress& progress)
    : m_fileName(withoutPassword(source.name)), m_source(source), m_progress(progress) {}

QString SourceProcess::unreadable(const QString& reason) const {
    return m_source ? text("Die Datenquelle %1 konnte nicht gelesen werden: %2").arg(m_fileName, reason)
                    : text("Die Datei %1 konnte nicht gelesen werden: %2").arg(m_fileName, reason);
}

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
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

void SourceProcess::launch(const QStringList& arguments) {
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(readerProgram());
    QStringList args;
    for (const QString& file : std::as_const(translationFileList()))
        args << QStringLiteral("--translation") << file;
    // The file comes last, after "--": a file name is never taken for an option. A data source comes on the
    // standard input, so that its password is in no argument list.
    if (m_source)
        args << QStringLiteral("--odbc") << arguments;
    else
        args << arguments << QStringLiteral("--") << m_fileName;
    m_process->setArguments(args);
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!m_source)
        m_process->setStandardInputFile(QProcess::nullDevice());
    m_process->setChildProcessModifier([] {
    // Only async-signal-safe calls between fork and exec.
#ifndef MX9_SOURCE_SANITIZED
        const rlimit memory{rlim_t(MemoryLimit), rlim_t(MemoryLimit)};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        const rlimit cpu{rlim_t(CpuSeconds), rlim_t(CpuSeconds + 5)};
        ::setrlimit(RLIMIT_CPU, &cpu);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
    });
    m_sinceData.start();
    m_sinceWatch.start();
    m_process->start();
    if (m_source) {
        m_process->write(dataSourceFrames(*m_source));
        m_process->closeWriteChannel();
    }
}

void SourceProcess::fail(const QString& why) {
    if (m_error.isEmpty())
        m_error = why;
    m_done = true;
    if (m_process && m_process->state() != QProcess::NotRunning)
        m_process->kill();
}

void SourceProcess::stop(Stop why) {
    m_stopped = why;
    if (why == Stop::Cancelled) {
        m_cancelled = true;
        fail(text("Abgebrochen."));
        return;
    }
    const QString reason =
        why == Stop::Memory
            ? text("der Leser wurde beendet (Speichergrenze von %1 MB).").arg(MemoryLimit >> 20)
            : text("der Leser hat %1 s lang nichts geliefert und wurde beendet.").arg(SilentSeconds);
    fail(unreadable(reason));
}

QString SourceProcess::endedMessage() {
    QString reason;
    if (m_process->error() == QProcess::FailedToStart) {
        reason = text("der Leser konnte nicht gestartet werden (%1).").arg(m_process->errorString());
    } else if (m_process->exitStatus() == QProcess::CrashExit) {
        const int signal = m_process->exitCode();
        reason = signal == SIGXCPU || signal == SIGKILL
                     ? text("der Leser wurde beendet (Rechenzeitgrenze von %1 s).").arg(CpuSeconds)
                     : text("der Leser ist abgestürzt (Signal %1).").arg(signal);
    } else if (m_process->exitCode() == OutOfMemoryExit) {
        reason = text("der Leser wurde beendet (Speichergrenze von %1 MB).").arg(MemoryLimit >> 20);
    } else if (m_process->exitCode() != 0) {
        reason = text("der Leser endete mit dem Status %1.").arg(m_process->exitCode());
    } else {
        reason = text("der Leser hat unlesbare Daten geliefert.");
    }
    return unreadable(reason);
}

void SourceProcess::watch() {
    if (m_sinceWatch.elapsed() < WatchMilliseconds)
        return;
    m_sinceWatch.restart();
    if (m_process->state() != QProcess::NotRunning) {
        if (residentBytes(m_process->processId()) > MemoryLimit)
            return stop(Stop::Memory);
        if (m_sinceData.elapsed() > qint64(SilentSeconds) * 1000)
            return stop(Stop::Silent);
    }
    if (m_progress && !m_progress(m_records, m_announced))
        stop(Stop::Cancelled);
}

void SourceProcess::waitForData() {
    const bool eventLoop = QCoreApplication::instance() && QThread::currentThread()->eventDispatcher();
    if (!eventLoop) {
        m_process->waitForReadyRead(WatchMilliseconds);
    } else {
        // A local event loop: the window goes on answering while the reader works.
        QEventLoop loop;
        QTimer tick;
        tick.setSingleShot(true);
        QObject::connect(&tick, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, &loop, &QEventLoop::quit);
        QObject::connect(m_process.get(), &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(m_process.get(), &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        tick.start(WatchMilliseconds);
        if (m_process->state() != QProcess::NotRunning && m_process->bytesAvailable() == 0)
            loop.exec();
    }
    const QByteArray data = m_process->readAllStandardOutput();
    if (!data.isEmpty()) {
        m_sinceData.restart();
        // What was taken is dropped once it makes up most of the buffer.
        if (m_at > 0 && m_at >= m_in.size() / 2) {
            m_in.remove(0, m_at);
            m_at = 0;
        }
        m_in += data;
    }
}

bool SourceProcess::nextFrame(char& type, QByteArray& payload) {
    for (;;) {
        if (m_done || !m_process)
            return false;
        const qsizetype available = m_in.size() - m_at;
        if (available >= 5) {
            const qint64 length = qFromLittleEndian<quint32>(m_in.constData() + m_at + 1);
            if (length > MaxFrameBytes) {
                fail(unreadable(text("der Leser hat unlesbare Daten geliefert.")));
                return false;
            }
            if (available >= 5 + length) {
                type = m_in[m_at];
                payload = m_in.mid(m_at + 5, length);
                m_at += 5 + length;
                watch();
                return !m_done;
            }
        }
        const bool ended = m_process->state() == QProcess::NotRunning;
        if (ended) {
            // What the reader wrote before it ended is still taken.
            const QByteArray rest = m_process->readAllStandardOutput();
            if (!rest.isEmpty()) {
                m_in += rest;
                continue;
            }
            fail(endedMessage());
            return false;
        }
        waitForData();
        watch();
    }
}

std::optional<QStringList> SourceProcess::tables(QString* error) {
    launch({QStringLiteral("--tables")});
    QStringList names;
    char type = 0;
    QByteArray payload;
    while (nextFrame(type, payload)) {
        if (type == TableName && names.size() < MaxTables) {
            names << QString::fromUtf8(payload);
        } else if (type == Refusal) {
            fail(QString::fromUtf8(payload.left(MaxRefusalBytes)));
        } else if (type == End) {
            m_done = true;
            return names;
        } else {
            fail(unreadable(text("der Leser hat unlesbare Daten geliefert.")));
        }
    }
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
    launch(args);
}

bool SourceProcess::next(QStringList& record) {
    const QString malformed = unreadable(text("der Leser hat unlesbare Daten geliefert."));
    char type = 0;
    QByteArray payload;
    while (nextFrame(type, payload)) {
        switch (type) {
        case Count:
            if (payload.size() != 8) {
                fail(malformed);
                return false;
            }
            m_announced = qFromLittleEndian<qint64>(payload.constData());
            continue;
        case Record: {
            QStringList cells;
            for (qsizetype at = 0; at < payload.size();) {
                if (payload.size() - at < 4) {
                    fail(malformed);
                    return false;
                }
                const qint64 length = qFromLittleEndian<quint32>(payload.constData() + at);
                at += 4;
                if (length > payload.size() - at || cells.size() >= AddressSources::MaxColumns) {
                    fail(malformed);
                    return false;
                }
                cells << QString::fromUtf8(payload.constData() + at, length);
                at += length;
            }
            // The cell limit holds for what arrives, whatever the reader counted.
            m_cells += std::max<qint64>(1, cells.size());
            if (m_cells > AddressSources::MaxCells) {
                fail(SourceCells::tooManyCells(m_fileName));
                return false;
            }
            ++m_records;
            record = std::move(cells);
            return true;
        }
        case Refusal:
            fail(QString::fromUtf8(payload.left(MaxRefusalBytes)));
            return false;
        case End:
            m_done = true;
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
