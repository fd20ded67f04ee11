/*
 * Runs an external program and blocks the caller until it ends, while a local event loop keeps the
 * window painting. A start failure is caught through the errorOccurred signal and reported through
 * the user interface, and the result's started flag then stays false. Otherwise the exit status
 * and exit code are copied into the result.
 */
#include "ProgramRun.h"

#include "OperationUi.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>

ProgramResult ProgrammStartenUndWarten(const QString& program, const QStringList& arguments,
                                       OperationUi& ui) {
    ProgramResult result;
    if (program.isEmpty())
        return result;
    const QFileInfo file(program);
    if (!file.exists()) {
        ui.showMessage(QCoreApplication::translate("TfrmDatenModul", "Datei existiert nicht: ") + u'\r' +
                       program);
        return result;
    }
    QProcess process;
    process.setProgram(file.absoluteFilePath());
    process.setArguments(arguments);
    process.setWorkingDirectory(file.absolutePath());
    // The child's output goes straight to this process's own standard output and error instead of
    // being buffered here.
    process.setProcessChannelMode(QProcess::ForwardedChannels);

    QEventLoop loop;
    bool failedToStart = false;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            failedToStart = true;
            loop.quit();
        }
    });

    ui.setMainWindowEnabled(false);
    process.start();
    // A failure reported inside start() has already set the flag, and a program that ended at once
    // is no longer running. In either case no loop is entered that nothing would quit.
    if (!failedToStart && process.state() != QProcess::NotRunning)
        loop.exec();
    ui.setMainWindowEnabled(true);

    if (failedToStart) {
        ui.showMessage(process.errorString());
        return result;
    }
    result.started = true;
    result.exitedNormally = process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    return result;
}
