/*
 * Implements the base that the settings windows share, plus a few drawing and layout helpers. Port
 * failures reach the user through the ReadoutUi. For a failed write, writeStepText translates the
 * step name and keeps the step number and the reason. The names in kWriteStepNames exist only so
 * QT_TRANSLATE_NOOP marks them for extraction; nothing reads the array at run time. ButtonsBusy
 * keeps buttons disabled, and optionally the wait cursor set, for its own lifetime. printPreview
 * draws a fixed-size chart preview, and setUpPrinterLine sizes an edit for a given number of
 * fixed-pitch characters.
 */
#include "SettingsWindow.h"

#include "DeviceTexts.h"
#include "ScreenFit.h"

#include "irport.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

#include <QRegularExpression>

#include <cmath>

namespace {

// Names the device writes give their steps ("Zeile 3", "Speicher löschen: <reason>"), for the failure
// message.
[[maybe_unused]] constexpr const char* kWriteStepNames[] = {
    QT_TRANSLATE_NOOP("SettingsWindow", "Anzahl"),
    QT_TRANSLATE_NOOP("SettingsWindow", "Autom. AUS"),
    QT_TRANSLATE_NOOP("SettingsWindow", "Autostart"),
    QT_TRANSLATE_NOOP("SettingsWindow", "Beleuchtung"),
    QT_TRANSLATE_NOOP("SettingsWindow", "Datum/Uhrzeit"),
    QT_TRANSLATE_NOOP("SettingsWindow", "Freigaben"),
    QT_TRANSLATE_NOOP("SettingsWindow", "LCD Kontrast"),
    QT_TRANSLATE_NOOP("SettingsWindow", "Menüpunkt"),
    QT_TRANSLATE_NOOP("SettingsWindow", "Messung"),
    QT_TRANSLATE_NOOP("SettingsWindow", "Reset"),
    QT_TRANSLATE_NOOP("SettingsWindow", "Schnelldruck"),
    QT_TRANSLATE_NOOP("SettingsWindow", "Speicher löschen"),
    QT_TRANSLATE_NOOP("SettingsWindow", "Sprache"),
    QT_TRANSLATE_NOOP("SettingsWindow", "Uhrzeit setzen"),
    QT_TRANSLATE_NOOP("SettingsWindow", "Zeile"),
    QT_TRANSLATE_NOOP("SettingsWindow", "O2 unterer Wert"),
    QT_TRANSLATE_NOOP("SettingsWindow", "O2 oberer Wert"),
    QT_TRANSLATE_NOOP("SettingsWindow", "WT"),
    QT_TRANSLATE_NOOP("SettingsWindow", "CO/H2S"),
    QT_TRANSLATE_NOOP("SettingsWindow", "HL"),
};

// The step name of a failed write in the program's language; a number after it and a reason behind ": "
// stay as they are.
QString writeStepText(const std::string& what) {
    // A lazy name, then an optional number, then an optional reason. "Zeile 3" gives "Zeile" and "
    // 3"; "Speicher löschen: Zeitüberschreitung" gives "Speicher löschen" and ":
    // Zeitüberschreitung". The dot-matches-all flag keeps reasons that contain line breaks
    // matching. The static compiles the pattern once.
    static const QRegularExpression step(QStringLiteral("^(.*?)( \\d+)?(: .*)?$"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = step.match(QString::fromStdString(what));
    // translate takes a UTF-8 source text and returns it unchanged when no translation exists, so
    // unknown step names still appear.
    return QCoreApplication::translate("SettingsWindow", m.captured(1).toUtf8().constData()) + m.captured(2) +
           m.captured(3);
}

} // namespace

SettingsWindow::SettingsWindow(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent)
    : QDialog(parent), m_port(port), m_host(host), m_ui(ui) {
    // What a read fills in never pushes the window off a small screen.
    keepWithinScreen(*this);
    // Uses a dialog object rather than the static save call so a default suffix can be set.
    // Cancelling, or accepting with no selection, yields an empty string.
    chooseSaveFile = [this](const QString& filter, const QString& defaultExt) {
        QFileDialog d(this, QString(), QString(), filter);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(defaultExt);
        return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first()
                                                                             : QString();
    };
    chooseOpenFile = [this](const QString& filter) {
        return QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    };
}

std::optional<std::uint8_t> SettingsWindow::askTollexType() {
    // A transfer exception is shown here and becomes an empty optional, so callers only check
    // whether a value came back.
    try {
        return m_port.Tollex_Typ(true);
    } catch (const std::exception& e) {
        showTransferError(e);
        return std::nullopt;
    }
}

void SettingsWindow::showTransferError(const std::exception& e) {
    m_ui.showMessage(tr("IR-Kommunikationsfehler!") + QStringLiteral("\n") +
                     deviceText(e.what()));
}

void SettingsWindow::showWriteFailure(const DeviceWriteFailed& e) {
    // The heading alone tells the user whether the device was partly written; the failed step
    // follows on the second line.
    const QString head = e.partial() ? tr("Achtung! Das Gerät wurde nur teilweise beschrieben.")
                                     : tr("IR-Kommunikationsfehler!");
    m_ui.showMessage(head + QStringLiteral("\n") + tr("Fehler bei: ") + writeStepText(e.what()));
}

void SettingsWindow::showRefusedCharacter(QChar refused) {
    m_ui.showMessage(tr("Zeichen nicht erlaubt:") + QStringLiteral(" \"") + refused + QStringLiteral("\" "));
}

std::optional<std::vector<std::string>>
SettingsWindow::deviceLines(const std::vector<const QLineEdit*>& edits, const DeviceLineOf& toDevice) {
    std::vector<std::string> lines;
    for (const QLineEdit* edit : edits) {
        QChar refused;
        auto line = toDevice(edit->text(), &refused);
        if (!line) {
            showRefusedCharacter(refused);
            return std::nullopt;
        }
        lines.push_back(std::move(*line));
    }
    return lines;
}

// Disables the buttons for this object's lifetime. The destructor enables every given button
// again, including one that was already off before.
ButtonsBusy::ButtonsBusy(std::initializer_list<QPushButton*> buttons, bool cursor)
    : m_buttons(buttons), m_cursor(cursor) {
    for (QPushButton* b : m_buttons)
        b->setEnabled(false);
    // The override cursor is pushed only when asked for, and the destructor pops it only under the
    // same flag, so the cursor stack stays balanced.
    if (m_cursor)
        QApplication::setOverrideCursor(Qt::WaitCursor);
}

ButtonsBusy::~ButtonsBusy() {
    if (m_cursor)
        QApplication::restoreOverrideCursor();
    for (QPushButton* b : m_buttons)
        b->setEnabled(true);
}

QPixmap printPreview(int lines, const QString& minText, const QString& maxText, const QString& axisCaption) {
    QPixmap pic(400, 140);
    pic.fill(Qt::white);
    QPainter p(&pic);
    p.setPen(Qt::black);
    const int right = pic.width() - 20;
    p.drawLine(20, 120, right, 120);
    p.drawLine(20, 120, 20, 20);
    // For example, lines = 4 puts lines at y = 95, 70, 45 and 20, so the last line meets the top
    // of the vertical axis. With zero or fewer lines, only the axes are drawn.
    for (int j = 1; j <= lines; ++j) {
        const int y = 120 - int(std::lround(j * 100.0 / lines));
        p.drawLine(20, y, right, y);
    }
    QFont f = p.font();
    // A 4-point font keeps the labels small inside the 400 x 140 picture.
    f.setPointSize(4);
    p.setFont(f);
    p.drawText(10, 110, minText);
    p.drawText(10, 10, maxText);
    p.drawText(pic.width() / 2, pic.height() - 14, axisCaption);
    return pic;
}

void setUpPrinterLine(QLineEdit& edit, int characters) {
    edit.setMaxLength(characters);
    edit.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // The edit's frame and text margins beside the text.
    constexpr int kEditFrame = 16;
    // Reserves the width of `characters` copies of 'M'. In the fixed-pitch font every glyph has
    // that advance, so the whole line fits. For example, 24 characters get 24 advances plus 16
    // pixels.
    edit.setMinimumWidth(edit.fontMetrics().horizontalAdvance(QString(characters, QLatin1Char('M'))) + kEditFrame);
}
