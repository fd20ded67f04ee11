#pragma once

#include "DatabaseError.h"
#include "DatabaseUi.h"
#include "PreparedSaves.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QWidget;

// What the database windows ask of the user beside messages and Yes/No questions: files, fonts and colours.
// The program uses QtWindowUi (standard dialogs); tests answer through a fake.
class WindowUi : public DatabaseUi {
public:
    // A file to open; an empty text when the user cancelled.
    virtual QString getOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                                    const QString& filter) = 0;
    // The same, also telling which entry of the filter the user chose (1 for the first; 0 when not known).
    // Without an override: getOpenFileName, entry 0.
    virtual QString getOpenFileNameInFilter(QWidget* parent, const QString& title, const QString& folder,
                                            const QString& filter, int& filterEntry);
    // A folder, the dialog opened at startFolder; an empty text when the user cancelled. The standard folder
    // dialog unless overridden.
    virtual QString chooseFolder(QWidget* parent, const QString& title, const QString& startFolder);
    // A file to write, the dialog opened at proposed (a folder or a path) with a default suffix; an empty
    // text when the user cancelled. The standard save dialog, which asks before an existing file is chosen,
    // unless overridden.
    virtual QString getSaveFileName(QWidget* parent, const QString& title, const QString& proposed,
                                    const QString& filter, const QString& defaultSuffix);
    virtual std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) = 0;
    virtual std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) = 0;
    // A line of text (window caption, prompt, the text offered at first); no value when the user cancelled.
    virtual std::optional<QString> askText(QWidget* parent, const QString& caption, const QString& prompt,
                                           const QString& initial = {}) = 0;
    // Hands a file to the desktop's opener (the application registered for its type). False when none took
    // it.
    virtual bool openWithDesktop(const QString& path) = 0;

    // Shows an error the way the program shows every unhandled one: its class name and its message. A lock
    // that another installation or an interrupted save holds is said in words of its own.
    void showException(const QString& className, const QString& message) {
        if (PreparedSaves::isLockRefusal(message))
            showMessage(PreparedSaves::lockedTextOfWorkingConnection());
        else
            showMessage(exceptionText(className, message));
    }
};

// A warning box on the active window with the technical text behind its details button (none when empty).
void showProblemBox(const QString& text, const QString& details);

// Standard message boxes and dialogs on the active window.
class QtWindowUi : public WindowUi {
public:
    void showMessage(const QString& text) override;
    void showDetailedMessage(const QString& text, const QString& details) override;
    void showProblem(const QString& text, const QString& details) override { showProblemBox(text, details); }
    bool askYesNo(const QString& text) override;
    bool askDelete(const QString& text) override;
    QString getOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                            const QString& filter) override;
    QString getOpenFileNameInFilter(QWidget* parent, const QString& title, const QString& folder,
                                    const QString& filter, int& filterEntry) override;
    std::optional<QFont> chooseFont(QWidget* parent, const QFont& initial) override;
    std::optional<QColor> chooseColor(QWidget* parent, const QColor& initial) override;
    std::optional<QString> askText(QWidget* parent, const QString& caption, const QString& prompt,
                                   const QString& initial = {}) override;
    bool openWithDesktop(const QString& path) override;

    // The instance windows use when their owner gives them none.
    static QtWindowUi& instance();
};
