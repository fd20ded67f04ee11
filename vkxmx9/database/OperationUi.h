#pragma once

#include "DatabaseUi.h"

#include <QString>

// What the whole-database operations (restore, exchange files) ask of the program's window beyond messages
// and questions: the main window disabled while another program runs, the busy cursor and the progress bar.
// The defaults do nothing, for callers without a window.
class OperationUi : public DatabaseUi {
public:
    virtual void setMainWindowEnabled(bool /*enabled*/) {}
    virtual void setBusy(bool /*busy*/) {}
    // Progress from 0 to maximum; hideProgress() when the work has ended.
    virtual void showProgress(int /*position*/, int /*maximum*/) {}
    virtual void hideProgress() {}
    // While set, the progress offers Cancel, and cancelRequested() tells whether the user chose it. Only work
    // that keeps nothing until it is complete is cancellable.
    virtual void setCancellable(bool /*cancellable*/) {}
    virtual bool cancelRequested() { return false; }
    // A warning with OK and Cancel; true for OK.
    virtual bool askOkCancel(const QString& text) { return askYesNo(text); }
};
