#pragma once

#include "ProgramVersion.h"
#include "TFrmDVX_Datenmodul.h"
#include "TfrmMain.h"
#include "WindowUi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>

#include <memory>

// What the whole-database operations of both data modules ask of the main window: messages and questions
// through the window's user interface, its file dialogs, the progress bar of the status panel, the busy
// cursor and the window disabled while another program runs.
class MainOperationUi : public DvxDataUi {
public:
    MainOperationUi(TfrmMain& window, WindowUi& ui) : m_window(window), m_ui(ui) {}

    void showMessage(const QString& text) override { m_ui.showMessage(text); }
    void showDetailedMessage(const QString& text, const QString& details) override {
        m_ui.showDetailedMessage(text, details);
    }
    bool askYesNo(const QString& text) override { return m_ui.askYesNo(text); }
    bool askYesNoCancel(const QString& text) override {
        return QMessageBox::question(&m_window, ProgramVersion::applicationTitle(), text,
                                     QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel) ==
               QMessageBox::Yes;
    }
    void setMainWindowEnabled(bool enabled) override { m_window.setEnabled(enabled); }
    void setBusy(bool busy) override {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }
    // The bar shows the progress; the window is painted anew every tenth of a second while the work runs.
    // Work that may be cancelled shows a window-modal progress dialog with Cancel besides, which alone takes
    // the user's input meanwhile.
    void showProgress(int position, int maximum) override {
        m_window.ProgressBar1->setMaximum(maximum);
        m_window.ProgressBar1->setValue(position);
        m_window.ProgressBar1->setVisible(true);
        if (m_cancellable && !m_dialog) {
            m_dialog = std::make_unique<QProgressDialog>(
                QCoreApplication::translate("TfrmMain", "Daten werden übertragen …"),
                QCoreApplication::translate("TfrmMain", "Abbrechen"), 0, maximum, &m_window);
            m_dialog->setWindowModality(Qt::WindowModal);
            m_dialog->setAutoClose(false);
            m_dialog->setAutoReset(false);
            m_dialog->setMinimumDuration(500);
        }
        if (m_painted.isValid() && m_painted.elapsed() < 100 && position < maximum)
            return;
        m_painted.start();
        if (m_dialog) {
            m_dialog->setMaximum(maximum);
            m_dialog->setValue(position); // once shown, the modal dialog lets the events run here
            if (m_dialog->isVisible())
                return;
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    void hideProgress() override {
        m_window.ProgressBar1->setVisible(false);
        m_dialog.reset();
        m_painted.invalidate();
    }
    void setCancellable(bool cancellable) override {
        m_cancellable = cancellable;
        if (!cancellable)
            m_dialog.reset();
    }
    bool cancelRequested() override { return m_dialog && m_dialog->wasCanceled(); }
    // The progress dialog of cancellable work while it runs (none otherwise).
    QProgressDialog* progressDialog() const { return m_dialog.get(); }
    QString saveFileName(const QString& caption, const QString& filter,
                         const QString& defaultSuffix) override {
        return m_ui.getSaveFileName(&m_window, caption, QString(), qtFilter(filter), defaultSuffix);
    }
    QString openFileName(const QString& caption, const QString& filter) override {
        return m_ui.getOpenFileName(&m_window, caption, QString(), qtFilter(filter));
    }

    // A filter of "text|pattern|text|pattern" pairs in the form the file dialogs take ("text (pattern);;…");
    // a filter already in that form is kept.
    static QString qtFilter(const QString& pairs) {
        if (!pairs.contains(u'|'))
            return pairs;
        const QStringList parts = pairs.split(u'|');
        QStringList entries;
        for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
            QString patterns = parts[i + 1].trimmed();
            patterns.replace(u';', u' ');
            entries << parts[i].trimmed() + QStringLiteral(" (") + patterns.simplified() + u')';
        }
        return entries.join(QStringLiteral(";;"));
    }

private:
    TfrmMain& m_window;
    WindowUi& m_ui;
    bool m_cancellable = false;
    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_painted;
};
