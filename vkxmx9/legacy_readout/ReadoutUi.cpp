#include "ReadoutUi.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QMessageBox>

ReadoutUi& ReadoutUi::standard() {
    static QtReadoutUi ui;
    return ui;
}

void QtReadoutUi::showMessage(const QString& text) {
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(), text);
}

void QtReadoutUi::showError(const QString& className, const QString& message) {
    QMessageBox::critical(QApplication::activeWindow(), className, message);
}

bool QtReadoutUi::askYesNo(const QString& text, Icon icon) {
    QMessageBox box(icon == Icon::Warning ? QMessageBox::Warning : QMessageBox::Question,
                    QApplication::applicationDisplayName(), text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

int QtReadoutUi::execDialog(QDialog& dialog) {
    return dialog.exec();
}

void ReadoutTransportHost::showMessage(const std::string& text) {
    m_ui.showMessage(QString::fromStdString(text));
}

void ReadoutTransportHost::showWarning(const std::string& text) {
    m_ui.showMessage(QString::fromStdString(text));
}

void ReadoutTransportHost::processEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void ReadoutTransportHost::busyCursor(bool on) {
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}
