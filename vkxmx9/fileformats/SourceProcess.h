#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QProcess;

// An address source of the kinds AddressSources reads (not separated text), read apart from the program: the
// reader program mx9-source-reader, beside the program's executable, opens the file with the format libraries
// in a process of its own, under limits on its address space, CPU time and core files, and streams the table
// names or the records back over a pipe. Its records are taken one at a time, so the program holds only the
// record at hand. A reader that crashes, passes a limit, goes silent or sends what is no frame ends with a
// message naming the file; the program goes on.
//
// While it waits for the reader, a program with an event loop runs a local one (the window keeps answering);
// without one the pipe is waited on directly.
class SourceProcess {
public:
    // Told the records received so far and the records the reader announced (0 while it is still reading the
    // file); returns false to cancel.
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    // The reader's limits: its address space (or, where a sanitizer's shadow memory fills the address space,
    // its resident memory, watched from here), its CPU time, and the time it may go without sending anything.
    static constexpr qint64 MemoryLimit = qint64(1) << 30;
    static constexpr int CpuSeconds = 60;
    static constexpr int SilentSeconds = 60;
    // No frame the reader sends is larger: a record holds at most a file's text.
    static constexpr qint64 MaxFrameBytes = qint64(64) << 20;

    // The frames of the pipe: a type byte, the payload's length (32 bits, little-endian), the payload.
    enum Frame : char {
        TableName = 'N', // one table name (UTF-8)
        Count = 'C',     // the number of records that follow (64 bits)
        Record = 'R',    // the cells: each its length (32 bits) and its text (UTF-8)
        Refusal = 'E',   // the reading failed: the message (UTF-8); the last frame
        End = 'Z',       // all sent; the last frame
    };
    // The reader's exit status when memory ran out inside it.
    static constexpr int OutOfMemoryExit = 3;

    static QByteArray frame(Frame type, const QByteArray& payload);
    static QByteArray recordFrame(const QStringList& cells);

    // The translation files the reader loads, so that its refusals come in the language the program shows.
    static void setTranslationFiles(const QStringList& files);
    // The reader program beside this program's executable.
    static QString readerProgram();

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

private:
    enum class Stop { None, Cancelled, Memory, Silent };
    void launch(const QStringList& arguments);
    // The next frame's type and payload; false when there is none (error() says why, or the stream ended).
    bool nextFrame(char& type, QByteArray& payload);
    void waitForData();
    void watch();
    void stop(Stop why);
    void fail(const QString& why);
    QString endedMessage();
    // The refusal of a source the reader could not read, for the reason given.
    QString unreadable(const QString& reason) const;

    QString m_fileName; // for a data source: its name without a password
    std::optional<DataSource> m_source;
    Progress m_progress;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_in;
    qsizetype m_at = 0;
    QElapsedTimer m_sinceData;
    QElapsedTimer m_sinceWatch;
    Stop m_stopped = Stop::None;
    bool m_done = false;
    bool m_cancelled = false;
    qint64 m_records = 0;
    qint64 m_cells = 0;
    qint64 m_announced = 0;
    QString m_error;
};
