#pragma once
// What the settings windows of the older families share: the port of the family's read-out window, the user
// interface for messages and questions, file choices that tests can answer, and the reporting of a failed
// device write.
#include "ReadoutUi.h"
#include "SettingsWrite.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QPixmap;
class QPushButton;
class TIrPort;
class TransportHost;

class SettingsWindow : public QDialog {
    Q_OBJECT
public:
    SettingsWindow(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent);

    // File dialogs: the chosen file, or empty when the user cancelled. Replaceable (tests).
    std::function<QString(const QString& filter, const QString& defaultExt)> chooseSaveFile;
    std::function<QString(const QString& filter)> chooseOpenFile;

    TIrPort& port() const { return m_port; }

protected:
    // The Tollex type answer; nothing (after the transfer error was shown) when the question failed.
    std::optional<std::uint8_t> askTollexType();
    // "IR-Kommunikationsfehler!" with the transfer error's text.
    void showTransferError(const std::exception& e);
    // A write that failed: names the failed step and says whether the device is partly written.
    void showWriteFailure(const DeviceWriteFailed& e);
    // A character the device's print cannot take: nothing was written.
    void showRefusedCharacter(QChar refused);
    // The texts of the edits as device lines through `toDevice`; nothing, with the refused character shown,
    // when an edit holds a character the device cannot print.
    using DeviceLineOf = std::function<std::optional<std::string>(const QString& text, QChar* refused)>;
    std::optional<std::vector<std::string>> deviceLines(const std::vector<const QLineEdit*>& edits,
                                                        const DeviceLineOf& toDevice);

    TIrPort& m_port;
    TransportHost& m_host;
    ReadoutUi& m_ui;
};

// While the device works: the given buttons off (and the busy cursor when asked for); on again at the end in
// every case.
class ButtonsBusy {
public:
    explicit ButtonsBusy(std::initializer_list<QPushButton*> buttons, bool cursor = true);
    ~ButtonsBusy();
    ButtonsBusy(const ButtonsBusy&) = delete;
    ButtonsBusy& operator=(const ButtonsBusy&) = delete;

private:
    std::vector<QPushButton*> m_buttons;
    bool m_cursor;
};

// Sets up an edit of a printer line: the fixed-pitch font the printer's lines are laid out in, at most
// `characters` characters, and room to show them all.
void setUpPrinterLine(QLineEdit& edit, int characters);

// The 400 x 140 preview of a printed pressure chart: axes, `lines` horizontal lines up to the top line, the
// pressure limits and the time-axis caption.
QPixmap printPreview(int lines, const QString& minText, const QString& maxText, const QString& axisCaption);
