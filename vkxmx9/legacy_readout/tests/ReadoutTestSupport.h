#pragma once
// Helpers of the read-out window tests: a widget application for the offscreen platform and a user interface
// that records what the windows show and answers from a script.
#include "ReadoutUi.h"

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
    void showMessage(const QString& text) override { messages << text; }
    void showError(const QString& className, const QString& message) override {
        errors << className + QStringLiteral(": ") + message;
    }
    bool askYesNo(const QString& text, Icon) override {
        questions << text;
        if (answers.empty())
            return false;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    int execDialog(QDialog& dialog) override {
        ++dialogs;
        return dialogAction ? dialogAction(dialog) : QDialog::Rejected;
    }

    QStringList messages;
    QStringList errors;
    QStringList questions;
    std::deque<bool> answers;
    int dialogs = 0;
    std::function<int(QDialog&)> dialogAction;
};

} // namespace readouttest
