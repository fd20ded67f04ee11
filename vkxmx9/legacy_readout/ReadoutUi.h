#pragma once
// What the read-out windows ask of the user: messages, error boxes, Yes/No questions (with "No" as the default
// button) and modal dialogs. The program uses QtReadoutUi; tests answer through their own implementation.
#include "transport_host.h"

#include <QString>

class QDialog;
class QWidget;

class ReadoutUi {
public:
    enum class Icon { Confirmation, Warning };
    virtual ~ReadoutUi() = default;
    virtual void showMessage(const QString& text) = 0;
    // An error that ends an operation, shown as class name and message.
    virtual void showError(const QString& className, const QString& message) = 0;
    // A problem said in words the user can act on, the technical text behind a details button.
    virtual void showProblem(const QString& text, const QString& /*details*/) { showMessage(text); }
    // "No" is the default button.
    virtual bool askYesNo(const QString& text, Icon icon) = 0;
    // Runs a modal dialog; returns its result code.
    virtual int execDialog(QDialog& dialog) = 0;

    static ReadoutUi& standard();
};

class QtReadoutUi : public ReadoutUi {
public:
    void showMessage(const QString& text) override;
    void showError(const QString& className, const QString& message) override;
    void showProblem(const QString& text, const QString& details) override;
    bool askYesNo(const QString& text, Icon icon) override;
    int execDialog(QDialog& dialog) override;
};

// A text of the transport (a message, an error) in the program's language, line by line; lines it does not know
// are fault texts of the lower layers (deviceText) or stay as they are (port names, numbers).
QString transportText(const std::string& text);

// The transport's host in the program: its boxes go through the read-out user interface, and waits keep the
// windows painted and responsive. The windows disable what could start a second exchange while one waits.
class ReadoutTransportHost : public TransportHost {
public:
    explicit ReadoutTransportHost(ReadoutUi& ui) : m_ui(ui) {}
    void showMessage(const std::string& text) override;
    void showWarning(const std::string& text) override;
    void processEvents() override;
    void busyCursor(bool on) override;

private:
    ReadoutUi& m_ui;
};
