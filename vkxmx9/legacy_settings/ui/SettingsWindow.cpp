#include "SettingsWindow.h"

#include <QFileDialog>

SettingsWindow::SettingsWindow(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent)
    : QDialog(parent), m_port(port), m_host(host), m_ui(ui) {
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

void SettingsWindow::showTransferError(const std::exception& e) {
    m_ui.showMessage(tr("IR-Kommunikationsfehler!") + QStringLiteral("\n") +
                     QString::fromStdString(e.what()));
}

void SettingsWindow::showWriteFailure(const DeviceWriteFailed& e) {
    const QString head = e.partial() ? tr("Achtung! Das Gerät wurde nur teilweise beschrieben.")
                                     : tr("IR-Kommunikationsfehler!");
    m_ui.showMessage(head + QStringLiteral("\n") + tr("Fehler bei: ") + QString::fromStdString(e.what()));
}
