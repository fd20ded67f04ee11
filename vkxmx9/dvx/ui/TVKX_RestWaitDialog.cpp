#include "TVKX_RestWaitDialog.h"

#include "TVKX_Rest_Connection.h"

#include <QProgressDialog>

#include <algorithm>

TVKX_RestWaitDialog::TVKX_RestWaitDialog(TVKX_Rest_Connection& rest, const QString& label, QWidget* parent,
                                         int showAfterMs)
    : m_rest(rest), m_dialog(new QProgressDialog(parent)), m_showAfterMs(showAfterMs) {
    m_dialog->setLabelText(label);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setRange(0, 0);
    // Shown only by this watcher, never by the dialog's own timer: the watcher lets user input through once
    // the window is up.
    m_dialog->reset();
    m_dialog->hide();
    connect(m_dialog, &QProgressDialog::canceled, this, [this] { m_rest.Cancel(); });
    connect(&m_rest, &TVKX_Rest_Connection::TransferProgress, this, &TVKX_RestWaitDialog::Progress);
    // Timers run inside the client's wait, user input or not.
    connect(&m_tick, &QTimer::timeout, this, &TVKX_RestWaitDialog::Tick);
    m_tick.start(100);
}

TVKX_RestWaitDialog::~TVKX_RestWaitDialog() {
    m_rest.AllowUserInput(false);
    delete m_dialog;
}

void TVKX_RestWaitDialog::Tick() {
    if (!m_rest.IsBusy()) {
        m_busySince.invalidate();
        if (m_dialog->isVisible()) {
            m_dialog->hide();
            m_rest.AllowUserInput(false);
        }
        return;
    }
    if (!m_busySince.isValid())
        m_busySince.start();
    if (!m_dialog->isVisible() && m_busySince.elapsed() >= m_showAfterMs) {
        m_dialog->show();
        m_rest.AllowUserInput(true);
    }
}

void TVKX_RestWaitDialog::Progress(qint64 received, qint64 total) {
    // Only a window this watcher showed gets values: setting one on a hidden dialog may make it show itself.
    if (!m_dialog->isVisible())
        return;
    // Sizes beyond int are shown in KiB.
    const int shift = total > 0x7fffffff || received > 0x7fffffff ? 10 : 0;
    if (total > 0) {
        m_dialog->setRange(0, int(total >> shift));
        m_dialog->setValue(int(std::min(received, total) >> shift));
    } else {
        m_dialog->setRange(0, 0);
    }
}
