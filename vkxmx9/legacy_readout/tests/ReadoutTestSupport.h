#pragma once
// Helpers of the read-out window tests: a widget application for the offscreen platform and a user interface
// that records what the windows show and answers from a script.
#include "ReadoutUi.h"

#include "tests/DatabaseTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace readouttest {

// Creates the widget application before any test (the database fixtures then find it).
class WidgetApp : public ::testing::Environment {
public:
    void SetUp() override {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "readout_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QApplication(argc, argv);
    }
};

class FakeReadoutUi : public ReadoutUi {
public:
    void showMessage(const QString& text) override {
        messages << text;
        if (afterMessage)
            afterMessage(text);
    }
    void showError(const QString& className, const QString& message) override {
        errors << className + QStringLiteral(": ") + message;
    }
    void showProblem(const QString& text, const QString& details) override {
        problemDetails << details;
        showMessage(text);
    }
    bool askYesNo(const QString& text, Icon) override { return m_dialogue.askYesNo(text); }
    int execDialog(QDialog& dialog) override {
        ++dialogs;
        return dialogAction ? dialogAction(dialog) : QDialog::Rejected;
    }

private:
    dbtest::FakeUi m_dialogue; // records the questions and answers them from its queue (No when empty)

public:
    QStringList messages;
    QStringList errors;
    QStringList problemDetails; // behind the details button of the messages shown with one
    QStringList& questions = m_dialogue.questions;
    std::deque<bool>& answers = m_dialogue.answers;
    int dialogs = 0;
    std::function<int(QDialog&)> dialogAction;
    // Runs when a message was shown, as the closing message box would (for example activating a window).
    std::function<void(const QString&)> afterMessage;
};

} // namespace readouttest
