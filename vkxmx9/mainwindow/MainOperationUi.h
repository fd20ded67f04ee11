#pragma once

#include "ProgramVersion.h"
#include "TFrmDVX_Datenmodul.h"
#include "TfrmMain.h"
#include "WindowUi.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressBar>

// What the whole-database operations of both data modules ask of the main window: messages and questions
// through the window's user interface, its file dialogs, the progress bar of the status panel, the busy
// cursor and the window disabled while another program runs.
class MainOperationUi : public DvxDataUi {
public:
    MainOperationUi(TfrmMain& window, WindowUi& ui) : m_window(window), m_ui(ui) {}

    void showMessage(const QString& text) override { m_ui.showMessage(text); }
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
    void showProgress(int position, int maximum) override {
        m_window.ProgressBar1->setMaximum(maximum);
        m_window.ProgressBar1->setValue(position);
        m_window.ProgressBar1->setVisible(true);
    }
    void hideProgress() override { m_window.ProgressBar1->setVisible(false); }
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
};
