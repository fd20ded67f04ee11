#pragma once

#include <QString>
#include <QStringList>

class OperationUi;

// How a started program ended.
struct ProgramResult {
    bool started = false;
    bool exitedNormally = false; // false when it crashed or was killed
    int exitCode = -1;

    bool succeeded() const { return started && exitedNormally && exitCode == 0; }
};

// Starts a program with its argument vector (no shell, its folder as the working folder) and waits for its
// end. Meanwhile the main window is disabled and the event loop keeps running, so the window stays painted
// but takes no command. An empty name, a missing program or a failed start is reported through the user
// interface and gives a result that was not started.
ProgramResult ProgrammStartenUndWarten(const QString& program, const QStringList& arguments, OperationUi& ui);
