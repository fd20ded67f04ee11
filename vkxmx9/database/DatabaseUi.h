#pragma once

#include <QString>

// What the database layer asks of the user interface: messages and Yes/No questions. The program passes an
// implementation with message boxes; without one, messages go to the diagnostic output and questions are
// answered No.
class DatabaseUi {
public:
    virtual ~DatabaseUi() = default;
    virtual void showMessage(const QString& text) = 0;
    // A message with details (a long list) shown on request; without an override the details are left out.
    virtual void showDetailedMessage(const QString& text, const QString& /*details*/) { showMessage(text); }
    virtual bool askYesNo(const QString& text) = 0;
    // A Yes/No question before data is deleted: "No" is the answer a stray Enter gives.
    virtual bool askDelete(const QString& text) { return askYesNo(text); }
    // A problem said in words the user can act on, with the technical text behind a details button. Without
    // an override: one message with both.
    virtual void showProblem(const QString& text, const QString& details) {
        showMessage(details.isEmpty() ? text : text + QStringLiteral("\r\n\r\n") + details);
    }
};
