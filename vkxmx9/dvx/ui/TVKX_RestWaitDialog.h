#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QProgressDialog;
class QWidget;
class TVKX_Rest_Connection;

// Watches the requests of a web API client that waits on the user-interface thread. A request that takes
// longer than a moment gets a modal progress window whose cancel button ends it; while that window is shown
// the client lets user input through (the window keeps the rest of the program out of reach).
class TVKX_RestWaitDialog : public QObject {
    Q_OBJECT
public:
    TVKX_RestWaitDialog(TVKX_Rest_Connection& rest, const QString& label, QWidget* parent,
                        int showAfterMs = 1000);
    ~TVKX_RestWaitDialog() override;

    QProgressDialog* dialog() const { return m_dialog; }

private:
    void Tick();
    void Progress(qint64 received, qint64 total);

    TVKX_Rest_Connection& m_rest;
    QProgressDialog* m_dialog;
    QTimer m_tick;
    QElapsedTimer m_busySince;
    int m_showAfterMs;
};
