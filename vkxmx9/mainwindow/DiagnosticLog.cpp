/*
 * Sends Qt diagnostic messages to a log file while it is switched on. start opens the file and
 * installs handler as Qt's message handler; stop puts the previous handler back and closes the
 * file. The file, its path and the previous handler are shared by these calls and by the handler,
 * and the mutex guards all of them, since Qt can call a message handler from any thread. Each
 * message becomes one timestamped line, flushed at once.
 */
#include "DiagnosticLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <memory>

namespace DiagnosticLog {

namespace {

QMutex mutex;
std::unique_ptr<QFile> file;
QString path;
QtMessageHandler previous = nullptr;

const char* levelText(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return "DEBUG";
    case QtInfoMsg:
        return "INFO";
    case QtWarningMsg:
        return "WARNING";
    case QtCriticalMsg:
        return "ERROR";
    case QtFatalMsg:
        return "FATAL";
    }
    return "?";
}

// Runs after each write. Once the file reaches MaxSizeKiB, the old .1 copy is deleted, the current
// file is renamed to .1, and a new empty file is opened at path. If that reopen fails, isOpen
// stays false and the handler writes nothing more.
void rotateIfFull() {
    if (file->size() < MaxSizeKiB * 1024)
        return;
    file->close();
    QFile::remove(path + QStringLiteral(".1"));
    QFile::rename(path, path + QStringLiteral(".1"));
    file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    {
        QMutexLocker lock(&mutex);
        if (file && file->isOpen()) {
            const QString line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + u' ' +
                                 QLatin1String(levelText(type)) + u' ' + message + u'\n';
            file->write(line.toUtf8());
            file->flush();
            rotateIfFull();
        }
    }
    // Only fatal messages are passed on to the previous handler; all other messages go only to the
    // file.
    if (type == QtFatalMsg && previous)
        previous(type, context, message);
}

} // namespace

bool isRequested(const QStringList& arguments) {
    // Index 1 is the first argument after the program name; "debug1" also matches, because the
    // argument is upper-cased first.
    return arguments.size() >= 2 && arguments.at(1).toUpper() == QLatin1String("DEBUG1");
}

bool start(const QString& folder) {
    QMutexLocker lock(&mutex);
    auto f = std::make_unique<QFile>(QDir(folder).filePath(FileName));
    if (!f->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    path = f->fileName();
    file = std::move(f);
    QtMessageHandler old = qInstallMessageHandler(handler);
    // When start runs again, handler is already installed; leaving previous unchanged keeps it
    // from pointing at handler itself.
    if (old != handler)
        previous = old;
    return true;
}

void stop() {
    QMutexLocker lock(&mutex);
    if (!file)
        return;
    // When previous is null, this puts Qt's default handler back.
    qInstallMessageHandler(previous);
    previous = nullptr;
    file.reset();
}

bool isActive() {
    QMutexLocker lock(&mutex);
    return file != nullptr;
}

QString filePath() {
    QMutexLocker lock(&mutex);
    return path;
}

} // namespace DiagnosticLog
