#include "ServerWaitNotice.h"

#include "ServerWaits.h"

#include <QApplication>
#include <QBackingStore>
#include <QPainter>
#include <QWindow>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <mutex>

namespace {
std::atomic<bool> noticeShown{false};
std::mutex noticeTextMutex;
QString noticeText;

void setNoticeText(const QString& text) {
    const std::lock_guard lock(noticeTextMutex);
    noticeText = text;
}
} // namespace

ServerWaitNotice::ServerWaitNotice(QWidget* mainWindow) : QObject(mainWindow), m_mainWindow(mainWindow) {
    ServerWaits::setPresenter([this](qint64 waitedMs) { present(waitedMs); });
    // Made and laid out now (fonts loaded), so that showing it while the server is silent is quick.
    makeNotice(mainWindow);
    m_notice->setText(tr("Warte auf den Datenbankserver … %1 s").arg(0));
    m_notice->adjustSize();
}

void ServerWaitNotice::makeNotice(QWidget* host) {
    if (m_notice && m_notice->parentWidget() == host)
        return;
    if (m_notice) {
        // One notice, moved into the window that waits.
        m_notice->setParent(host);
        return;
    }
    m_notice = new QLabel(host);
    m_notice->hide();
    m_notice->setObjectName(QStringLiteral("ServerWaitNotice"));
    m_notice->setFrameShape(QFrame::Box);
    m_notice->setAutoFillBackground(true);
    m_notice->setBackgroundRole(QPalette::ToolTipBase);
    m_notice->setForegroundRole(QPalette::ToolTipText);
    m_notice->setMargin(8);
}

ServerWaitNotice::~ServerWaitNotice() {
    ServerWaits::setPresenter({});
    end();
}

bool ServerWaitNotice::shown() {
    return noticeShown.load(std::memory_order_acquire);
}

QString ServerWaitNotice::shownText() {
    const std::lock_guard lock(noticeTextMutex);
    return shown() ? noticeText : QString();
}

void ServerWaitNotice::present(qint64 waitedMs) {
    // The seconds count from the first wait of the action on: one action may wait several times.
    if (!m_active)
        m_since.start();
    const qint64 seconds = std::max(waitedMs, m_since.elapsed()) / 1000;
    if (m_active && seconds == m_seconds)
        return;
    m_seconds = seconds;
    const QString text = tr("Warte auf den Datenbankserver … %1 s").arg(seconds);
    if (!m_active) {
        m_active = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QWidget* host = QApplication::activeWindow();
        if (!host)
            host = m_mainWindow;
        if (host)
            makeNotice(host);
        // Ends as soon as the event loop runs again: after the action, or when its message is shown.
        QTimer::singleShot(0, this, &ServerWaitNotice::end);
    }
    setNoticeText(text);
    if (m_notice) {
        m_notice->setText(text);
        m_notice->adjustSize();
        QWidget* host = m_notice->parentWidget();
        m_notice->move((host->width() - m_notice->width()) / 2, std::max(0, host->height() / 3));
        paintNow();
    }
    noticeShown.store(true, std::memory_order_release);
}

void ServerWaitNotice::paintNow() {
    // Painted straight into the window's backing store and flushed: only the notice. A repaint through the
    // widgets would paint whatever else is due in the window, and views may read the database while they
    // paint, which the connection cannot serve in the middle of a statement.
    QWidget* top = m_notice->window();
    QWindow* window = top->windowHandle();
    QBackingStore* store = top->backingStore();
    if (!window || !store || !window->isExposed())
        return;
    const QRect rect(m_notice->mapTo(top, QPoint(0, 0)), m_notice->size());
    store->beginPaint(rect);
    if (QPaintDevice* device = store->paintDevice()) {
        QPainter painter(device);
        m_notice->render(&painter, rect.topLeft(), QRegion(), QWidget::DrawWindowBackground);
    }
    store->endPaint();
    store->flush(rect, window);
    m_painted = m_painted.united(rect);
}

void ServerWaitNotice::end() {
    if (!m_active)
        return;
    m_active = false;
    m_seconds = -1;
    noticeShown.store(false, std::memory_order_release);
    // What the notice covered is painted again by the window.
    if (m_notice && !m_painted.isEmpty())
        m_notice->window()->update(m_painted);
    m_painted = QRect();
    QApplication::restoreOverrideCursor();
}
