/*
 * Implements the read-out user interface with Qt message boxes and turns the transport's German
 * texts into the program's language. transportText splits a text at its line breaks and translates
 * each line in the TIrPort context. A line that context leaves unchanged goes through deviceText,
 * and the line breaks are copied as they stand. ReadoutUi::standard hands out one QtReadoutUi
 * shared by every caller. ReadoutTransportHost passes the transport's messages and warnings
 * through transportText to its ReadoutUi, and lets the event loop run while the transport waits.
 */
#include "ReadoutUi.h"

#include "DeviceTexts.h"

#include "ProgramVersion.h"
#include "WindowUi.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>

namespace {

// The fixed lines of the transport's messages and errors, for the translation files.
[[maybe_unused]] const char* const kTransportLines[] = {
    QT_TRANSLATE_NOOP("TIrPort", "Ungültiger oder nicht unterstützter ID !! "),
    QT_TRANSLATE_NOOP("TIrPort", "Port konnte nicht korrekt initialisiert werden !!"),
    QT_TRANSLATE_NOOP("TIrPort", "Fehler bei initialisierung der Schnittstelle"),
    QT_TRANSLATE_NOOP("TIrPort", "Anzahl der Datenbits nicht möglich"),
    QT_TRANSLATE_NOOP("TIrPort", "Parität nicht möglich"),
    QT_TRANSLATE_NOOP("TIrPort", "Anzahl der Stopbits nicht möglich"),
    QT_TRANSLATE_NOOP("TIrPort", "Baudrate für IR-Adapter nicht erlaubt"),
    QT_TRANSLATE_NOOP("TIrPort", "Fehler"),
    QT_TRANSLATE_NOOP("TIrPort", "Fehler in Länge"),
    QT_TRANSLATE_NOOP("TIrPort", "Portübergabe nicht in Ordnung"),
    QT_TRANSLATE_NOOP("TIrPort", "konnte Zeichenkette nicht senden!!"),
    QT_TRANSLATE_NOOP("TIrPort", "PC Time out"),
    QT_TRANSLATE_NOOP("TIrPort", "Pc Time out."),
    QT_TRANSLATE_NOOP("TIrPort", "nicht alle Zeichen angekommen"),
    QT_TRANSLATE_NOOP("TIrPort", "PC Fehler in Checksumme"),
    QT_TRANSLATE_NOOP("TIrPort", "unbekannter Übertragungsfehler"),
    QT_TRANSLATE_NOOP("TIrPort", "µC Fehler in Blocklänge"),
    QT_TRANSLATE_NOOP("TIrPort", "µC Time out"),
    QT_TRANSLATE_NOOP("TIrPort", "µC Framelänge stimmt nicht mit Blocklänge überein"),
    QT_TRANSLATE_NOOP("TIrPort", "µC Fehler in Checksumme"),
    QT_TRANSLATE_NOOP("TIrPort", "µC unbekanntes Kommando"),
    QT_TRANSLATE_NOOP("TIrPort", "Übertragungsfehler"),
    QT_TRANSLATE_NOOP("TIrPort", "Übertragungsfehler: Antwort zu kurz"),
    QT_TRANSLATE_NOOP("TIrPort", "Adresse außerhalb des Speichers"),
};

} // namespace

QString transportText(const std::string& text) {
    const QString all = QString::fromStdString(text);
    QString out;
    qsizetype start = 0;
    while (start < all.size()) {
        qsizetype end = start;
        while (end < all.size() && all[end] != u'\r' && all[end] != u'\n')
            ++end;
        const QString line = all.mid(start, end - start);
        // translate returns its source text when the translation files hold none, so a result
        // equal to the line marks a line the transport's texts do not know; empty lines are not
        // looked up at all.
        const QString known =
            line.isEmpty() ? line : QCoreApplication::translate("TIrPort", line.toUtf8().constData());
        // A line the transport's own texts do not hold may be a fault text of a lower layer.
        out += known == line ? deviceText(line) : known;
        // Each run of CR and LF is copied unchanged, so "A\r\nB" gives the text for A, then \r\n,
        // then the text for B.
        while (end < all.size() && (all[end] == u'\r' || all[end] == u'\n'))
            out += all[end++];
        start = end;
    }
    return out;
}

ReadoutUi& ReadoutUi::standard() {
    // Function-local static: built on the first call, then the same object for the rest of the
    // run.
    static QtReadoutUi ui;
    return ui;
}

void QtReadoutUi::showMessage(const QString& text) {
    QMessageBox::information(QApplication::activeWindow(), ProgramVersion::applicationTitle(), text);
}

void QtReadoutUi::showError(const QString& className, const QString& message) {
    QMessageBox::critical(QApplication::activeWindow(), className, message);
}

void QtReadoutUi::showProblem(const QString& text, const QString& details) {
    showProblemBox(text, details);
}

bool QtReadoutUi::askYesNo(const QString& text, Icon icon) {
    QMessageBox box(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::Question,
                    ProgramVersion::applicationTitle(), text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    // No is both the default and the escape button, so Enter and Esc both make askYesNo return
    // false.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int QtReadoutUi::execDialog(QDialog& dialog) {
    return dialog.exec();
}

void ReadoutTransportHost::showMessage(const std::string& text) {
    m_ui.showMessage(transportText(text));
}

void ReadoutTransportHost::showWarning(const std::string& text) {
    // Warnings are shown the same way as plain messages.
    m_ui.showMessage(transportText(text));
}

void ReadoutTransportHost::processEvents() {
    // Handles pending events for at most 5 ms per call, so a transport wait that calls this often
    // keeps the windows painted without stalling the exchange.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void ReadoutTransportHost::busyCursor(bool on) {
    // Qt stacks override cursors, so each call with true needs one call with false to bring back
    // the previous cursor.
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}
