#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

class QSocketNotifier;

// An address source of the kinds AddressSources reads (not separated text), read apart from the program: the
// reader program mx9-source-reader, beside the program's executable, opens the file with the format libraries
// in a process of its own and streams the table names or the records back over a pipe.
//
// The reader is walled off: it inherits no descriptor but that pipe and a pipe of its own as standard error,
// whose lines the program passes on to its own standard error (standard input is /dev/null), it runs under
// limits on its address space, CPU time and core files, and it ends with the thread that started it (a
// parent-death signal). What it sends is hostile until checked: every frame's length against its type before
// its payload is read, each cell against what an address field can hold, each record against a byte budget,
// the records against the count announced and against the count asked for. The pipe is read only as records
// are taken, so a reader ahead of a slow consumer waits on the full pipe and the program holds one frame at a
// time.
//
// Silence counts only while the program waits on an empty pipe: the reader sends signs of life while its
// library parses, and frames already sent are never called silent, however slowly they are taken. A reader
// that crashes, passes a limit, goes silent or sends what is no frame ends with a message naming the file;
// the program goes on.
//
// While it waits for the reader, a program with an event loop runs a local one (the window keeps answering);
// without one the pipe is waited on directly. A SourceProcess is used once: either tables() or start() with
// next() / readAll(), once; a second use, or next() without start(), ends with an error.
class SourceProcess {
public:
    // Told the records received so far and the records the reader announced (0 while it is still reading the
    // file); returns false to cancel.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // The reader's limits: its address space (or, where a sanitizer's shadow memory fills the address space,
    // its resident memory, watched from here), its CPU time, and the time the program may wait on an empty
    // pipe without anything arriving.
    static constexpr qint64 MemoryLimit = qint64(1) << 30;
    static constexpr int CpuSeconds = 60;
    static constexpr int SilentSeconds = 60;
    struct Limits {
        qint64 memoryBytes = MemoryLimit;
        int cpuSeconds = CpuSeconds;
        int silentMilliseconds = SilentSeconds * 1000;
    };

    // What the program takes from the reader. A cell holds at most what an address field can hold (a memo
    // of 65 535 bytes); a record at most 1 MiB of cell text; a table name or a refusal at most 4 KiB.
    static constexpr qint64 MaxCellBytes = 65535;
    static constexpr qint64 MaxRecordBytes = qint64(1) << 20;
    static constexpr qint64 MaxNameBytes = 4096;
    static constexpr qint64 MaxRefusalBytes = 4096;
    // What the program passes on of a reader's standard error to its own.
    static constexpr qint64 MaxErrorBytes = 65536;
    // More tables than a database or a document holds.
    static constexpr int MaxTables = 100000;

    // The frames of the pipe: a type byte, the payload's length (32 bits, little-endian), the payload.
    enum Frame : char {
        TableName = 'N', // one table name (UTF-8)
        Count = 'C',     // the number of records that follow (64 bits, signed); before the first record
        Record = 'R',    // the cells: each its length (32 bits) and its text (UTF-8)
        Alive = 'L',     // a sign of life while the library parses; no payload
        Refusal = 'E',   // the reading failed: the message (UTF-8); the last frame
        End = 'Z',       // all sent; the last frame
    };
    // The reader's exit status when memory ran out inside it.
    static constexpr int OutOfMemoryExit = 3;

    static QByteArray frame(Frame type, const QByteArray& payload = {});
    static QByteArray recordFrame(const QStringList& cells);
    // Why a record (row: 1-based in the stream) passes the budgets of a cell or of a record, naming the file,
    // row and column; empty when it fits. The reader checks before sending, the program again on receiving.
    static QString overBudget(const QStringList& cells, qint64 row, const QString& fileName);
    // The refusals of a cell and of a record that pass their budgets.
    static QString cellTooLong(const QString& fileName, qint64 row, qint64 column);
    static QString recordTooLong(const QString& fileName, qint64 row);

    // The bytes of a frame's payload the program takes, checked against its type before the payload is read
    // (a refusal is cut at MaxRefusalBytes); -1 when no frame of that type has that length, or the type is
    // unknown.
    static qint64 acceptedLength(char type, qint64 length);
    // The cells of a record frame's payload (row: 1-based, for the refusal); empty with the refusal in
    // *refusal when the payload is malformed or a cell or the record passes its budget.
    static std::optional<QStringList> decodeRecord(const QByteArray& payload, qint64 row,
                                                   const QString& fileName, QString* refusal = nullptr);

    // The translation files the reader loads, so that its refusals come in the language the program shows.
    static void setTranslationFiles(const QStringList& files);
    // The reader program: by default mx9-source-reader beside this program's executable; another path
    // replaces it (an empty one restores the default).
    static void setReaderProgram(const QString& path);
    static QString readerProgram();
    // The limits every reader started from now on runs under.
    static void setLimits(const Limits& limits);
    static Limits limits();

    // An ODBC data source: a data source name or a connection string, and the user and password typed for it
    // (either may be empty). The password is handed to the reader on its standard input, never in its
    // arguments, and is never saved or shown.
    struct DataSource {
        QString name;
        QString user;
        QString password;
    };
    // The data source as unixODBC takes it through Qt's ODBC driver: a connection string whose DSN attribute
    // stands first (the driver puts "DSN=" before whatever names no driver or server), the user and password
    // added in braces so that ";" and "}" in them stay theirs.
    static QString connectionText(const DataSource& source);
    // A connection string without its password attributes (PWD, PASSWORD): what is shown and saved of it.
    static QString withoutPassword(const QString& name);
    // The data source as the reader gets it on its standard input, and read back there (empty when the bytes
    // are no such frames).
    static QByteArray dataSourceFrames(const DataSource& source);
    static std::optional<DataSource> readDataSourceFrames(const QByteArray& bytes);

    explicit SourceProcess(const QString& fileName, const Progress& progress = {});
    // The tables or records of an ODBC data source, read by the reader, which loads the driver.
    explicit SourceProcess(const DataSource& source, const Progress& progress = {});
    // Ends a reader still running at once (it is reaped when it is gone).
    ~SourceProcess();
    SourceProcess(const SourceProcess&) = delete;
    SourceProcess& operator=(const SourceProcess&) = delete;

    // The names of the file's tables (Access databases, Word documents); empty with *error otherwise.
    std::optional<QStringList> tables(QString* error = nullptr);
    // Starts reading the records of the named table (the first when empty), at most maxRecords of them when
    // not negative.
    void start(const QString& table = {}, qint64 maxRecords = -1);
    // The next record; false at the end and when reading failed or was cancelled (error() then says why).
    bool next(QStringList& record);
    // All records as next() gives them; empty with *error.
    std::optional<QList<QStringList>> readAll(QString* error = nullptr);

    QString error() const { return m_error; }
    bool cancelled() const { return m_cancelled; }
    qint64 received() const { return m_records; }
    qint64 announced() const { return m_announced; }
    // The reader's process id while it runs (0 before and after).
    qint64 processId() const { return m_pid > 0 && !m_reaped ? m_pid : 0; }

private:
    enum class Stop { None, Cancelled, Memory, Silent };
    enum class Use { Fresh, Tables, Records };
    bool launch(Use use, const QStringList& arguments);
    // The next frame's type and payload; false when there is none (error() says why, or the stream ended).
    bool nextFrame(char& type, QByteArray& payload);
    // Reads what the pipe holds, up to a chunk: >0 bytes taken, 0 nothing yet, -1 the pipe's end.
    int readPipe();
    void waitForPipe(int milliseconds);
    // Waits for the reader's exit after the pipe's end; false when a limit or a cancel stopped it first.
    bool waitForExit();
    bool reap(bool block);
    void watch(bool force = false);
    void stop(Stop why);
    void fail(const QString& why);
    void endReader();
    // Passes what the reader wrote to its standard error on to the program's, up to MaxErrorBytes.
    void forwardErrors();
    QString endedMessage() const;
    QString cannotRead(const QString& reason) const;

    QString m_fileName; // for a data source: its name without a password
    std::optional<DataSource> m_source;
    Progress m_progress;
    Limits m_limits;
    Use m_use = Use::Fresh;
    pid_t m_pid = 0;
    int m_pipe = -1;
    int m_errors = -1; // the reading end of the reader's standard error
    bool m_errorsEnded = false;
    qint64 m_errorBytes = 0;
    std::unique_ptr<QSocketNotifier> m_errorNotifier;
    bool m_pipeEnded = false;
    bool m_reaped = false;
    int m_status = 0;
    qint64 m_cpuMilliseconds = 0;
    int m_startErrno = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_in;
    qsizetype m_at = 0;
    QElapsedTimer m_waiting; // valid while the program waits on an empty pipe
    QElapsedTimer m_sinceWatch;
    bool m_done = false;
    bool m_cancelled = false;
    bool m_counted = false;
    qint64 m_wanted = -1;
    qint64 m_records = 0;
    qint64 m_cells = 0;
    qint64 m_announced = 0;
    qint64 m_promised = 0; // the count the reader announced
    QString m_error;
};
