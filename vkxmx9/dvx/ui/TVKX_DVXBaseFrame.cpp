#include "TVKX_DVXBaseFrame.h"

#include "DeviceTexts.h"

#include "DvxSharedRoutines.h"
#include "MessageText.h"
#include "TFrmDVX_Datenmodul.h"
#include "TVKX_ConnectButton.h"
#include "TVKX_RestWaitDialog.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSqlQuery>
#include <QToolButton>

#include <algorithm>

namespace {

// The breadcrumb buttons' images (28 x 28): 0 back usable, 1 back unusable, 2 forward usable, 3 forward
// unusable; an arrow in a circle, blue when a step exists, light grey when not.
const QList<QIcon>& naviImages() {
    static const QList<QIcon> images = [] {
        QList<QIcon> list;
        for (const bool forward : {false, true})
            for (const bool usable : {true, false}) {
                QPixmap pixmap(28, 28);
                pixmap.fill(Qt::transparent);
                QPainter p(&pixmap);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(usable ? QColor(0x15, 0x65, 0xc0) : QColor(0xc8, 0xc8, 0xc8));
                p.drawEllipse(QRectF(1, 1, 26, 26));
                p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                const qreal tip = forward ? 18 : 10, tail = forward ? 11 : 17;
                p.drawPolyline(QList<QPointF>{{tail, 7}, {tip, 14}, {tail, 21}});
                list << QIcon(pixmap);
            }
        return list;
    }();
    return images;
}

} // namespace

TVKX_DVXBaseFrame::TVKX_DVXBaseFrame(TFrmDVX_Datenmodul& dm, QString caption, bool deviceOnly,
                                     QWidget* parent)
    : QWidget(parent), m_dm(dm), FCaption(std::move(caption)), FIsDeviceOnly(deviceOnly),
      paNaviBar(new QWidget(this)), buBack(new QToolButton(paNaviBar)), buForward(new QToolButton(paNaviBar)),
      fltopBar(new QWidget(paNaviBar)), lbNotice(new QLabel(paNaviBar)), ActivityIndicator(new QLabel(this)) {
    setMinimumSize(850, 600);
    paNaviBar->setAutoFillBackground(true);
    paNaviBar->setStyleSheet(QStringLiteral("background: white"));
    paNaviBar->setGeometry(0, 0, width(), 41);
    for (QToolButton* button : {buBack, buForward}) {
        button->setAutoRaise(true);
        button->setIconSize(QSize(28, 28));
    }
    buBack->setGeometry(8, 7, 28, 28);
    buForward->setGeometry(38, 7, 28, 28);
    showNaviImages();
    fltopBar->setGeometry(72, 0, 0, 41);
    auto* flow = new QHBoxLayout(fltopBar);
    flow->setContentsMargins(0, 0, 0, 0);
    ActivityIndicator->hide();
    lbNotice->setObjectName(QStringLiteral("lbNotice"));
    lbNotice->setWordWrap(true);
    lbNotice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbNotice->setStyleSheet(QStringLiteral("color: #806000"));
    lbNotice->hide();
    connect(buBack, &QToolButton::clicked, this, &TVKX_DVXBaseFrame::buBackClick);
    connect(buForward, &QToolButton::clicked, this, &TVKX_DVXBaseFrame::buForwardClick);
}

TVKX_DVXBaseFrame::~TVKX_DVXBaseFrame() {
    UnbindLinkEvents();
}

void TVKX_DVXBaseFrame::showMessage(const QString& text) const {
    if (m_dm.ui())
        m_dm.ui()->showMessage(text);
}

void TVKX_DVXBaseFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    paNaviBar->setGeometry(0, 0, width(), 41);
    layoutNotice();
    ActivityIndicator->move(qRound(width() / 2.0 - 32), qRound(height() / 2.0 - 32));
}

void TVKX_DVXBaseFrame::InitFrame() {
    ActivityIndicator->show();
    EnableControls(false);
}

void TVKX_DVXBaseFrame::InitFrame(TVKX_ConnectButton* connectButton, QStringList* frameList) {
    RefreshLinkEvents();
    FConnectButton = connectButton;
    if (connectButton)
        connectButton->MeasReadActive = false;
    BuildNaviBar(frameList);
    InitFrame();
}

void TVKX_DVXBaseFrame::RefreshLinkEvents() {
    UnbindLinkEvents();
    // The library fires these on its own thread; the queued connection hands them to this frame's thread,
    // and drops them when the frame is gone, or when they were queued under a binding that has ended since.
    const int epoch = m_linkEpoch;
    for (TVKX_DVX_COM* com : {m_dm.VKX_COM_IR, m_dm.VKX_COM_BT}) {
        m_linkEvents << connect(
            com, &TVKX_DVX_COM::OnConnect, this,
            [this, epoch](TVKX_DVX_COM* sender, quint64) {
                if (epoch == m_linkEpoch)
                    WMDeviceConnected(sender);
            },
            Qt::QueuedConnection);
        // A connection that is closed by the time its disconnect arrives was closed by the program, which
        // has handled that already (the device library may still report such a drop after the close).
        m_linkEvents << connect(
            com, &TVKX_DVX_COM::OnDisconnect, this,
            [this, epoch](TVKX_DVX_COM* sender) {
                if (epoch == m_linkEpoch && sender && sender->GetComState())
                    WMDeviceDisconnected();
            },
            Qt::QueuedConnection);
    }
}

void TVKX_DVXBaseFrame::UnbindLinkEvents() {
    for (const QMetaObject::Connection& c : std::as_const(m_linkEvents))
        disconnect(c);
    m_linkEvents.clear();
    ++m_linkEpoch;
}

void TVKX_DVXBaseFrame::CloseConnections(const std::function<void()>& close) {
    const bool hadConnection = m_dm.VKX_COM_IR->GetComState() || m_dm.VKX_COM_BT->GetComState();
    const bool bound = !m_linkEvents.isEmpty();
    UnbindLinkEvents();
    try {
        close();
    } catch (...) {
        if (bound)
            RefreshLinkEvents();
        throw;
    }
    if (bound)
        RefreshLinkEvents();
    if (hadConnection)
        handleDisconnect(true);
}

void TVKX_DVXBaseFrame::BuildNaviBar(QStringList* list) {
    FFrameList = list;
    for (QLabel* label : fltopBar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        delete label;
    int k = 0;
    if (list) {
        for (int i = 0; i < list->size(); ++i) {
            const QString value = list->at(i).section(u'=', 1);
            auto* label = new QLabel(value + QStringLiteral(" -> "), fltopBar);
            fltopBar->layout()->addWidget(label);
            // Shown now, not only with the bar's next showing: on a bar that is shown already (the captions
            // built again after a change of language) the layout would otherwise size the bar without it.
            label->show();
            k = i;
            if (value == FCaption)
                break;
        }
    }
    // The whole height of the bar, the captions centred in it: a bar just as high as the captions' size hint
    // cut off the tops of capital umlauts ("Übersicht").
    fltopBar->adjustSize();
    fltopBar->setGeometry(72, 0, fltopBar->width(), paNaviBar->height());
    layoutNotice();
    m_backImage = k > 0 ? 0 : 1;
    m_forwardImage = list && k == list->size() - 1 ? 3 : 2;
    showNaviImages();
    buBack->setEnabled(true);
    buForward->setEnabled(true);
}

void TVKX_DVXBaseFrame::showNaviImages() {
    buBack->setIcon(naviImages().at(m_backImage));
    buForward->setIcon(naviImages().at(m_forwardImage));
}

QIcon TVKX_DVXBaseFrame::naviImage(int index) {
    return naviImages().value(index);
}

QStringList TVKX_DVXBaseFrame::naviTexts() const {
    QStringList texts;
    for (const QLabel* label : fltopBar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        texts << label->text();
    return texts;
}

int TVKX_DVXBaseFrame::indexInList() const {
    if (!FFrameList)
        return -1;
    for (int i = 0; i < FFrameList->size(); ++i)
        if (FFrameList->at(i).section(u'=', 0, 0) == objectName())
            return i;
    return -1;
}

void TVKX_DVXBaseFrame::buBackClick() {
    const int k = indexInList();
    if (k <= 0)
        return;
    const QList<QLabel*> labels = fltopBar->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    if (!labels.isEmpty())
        delete labels.last();
    emit OnBackClick(this, k - 1);
}

void TVKX_DVXBaseFrame::buForwardClick() {
    const int k = indexInList();
    if (FFrameList && k < FFrameList->size() - 1)
        emit OnForwardClick(this, k + 1);
}

void TVKX_DVXBaseFrame::UpdateConnectButton() {
    TVKX_DVX_COM* c = m_dm.VKX_Link->GetActiveCom();
    if (!FConnectButton || c == nullptr)
        return;
    if (c->ConnectedWithDevice()) {
        FConnectButton->SetConnectedState(c == m_dm.VKX_COM_IR   ? buCoIRConnect
                                          : c == m_dm.VKX_COM_BT ? buCoBTConnect
                                                                 : buCoNotConnected);
        FConnectButton->SetSerial(c->GetDVXSeriealNo());
    } else if (c == m_dm.VKX_COM_BT) {
        FConnectButton->SetConnectedState(buCoNotConnected);
    } else if (m_dm.VKX_Link->Connected()) {
        // The infrared channel keeps waiting for a device.
        FConnectButton->SetAnimate(true);
    } else {
        FConnectButton->SetAnimate(false);
        FConnectButton->SetSerial(QString());
    }
}

void TVKX_DVXBaseFrame::WMDeviceConnected(TVKX_DVX_COM* connection) {
    if (connection == nullptr)
        return;
    if (connection->DeviceType() != std::uint32_t(m_dm.CurrentDeviceType())) {
        if (FConnectButton)
            FConnectButton->SetConnectedState(buCoNotConnected);
        showMessage(tr("Das Gerät ist kein %1, die Verbindung wird wieder getrennt!")
                        .arg(TFrmDVX_Datenmodul::GetDeviceName(m_dm.CurrentDeviceType())));
        // The warning has said that the connection goes: its disconnect is not reported again.
        CloseConnections([this] { m_dm.VKX_Link->CloseLink(); });
        return;
    }
    UpdateConnectButton();
    connection->SetDevMode(TVKX_DVX_COM::DEV_MODE_DATAMODE);
    const QString serial = connection->GetDVXSeriealNo();
    QSqlQuery q(m_dm.connection());
    q.prepare(QStringLiteral("SELECT 1 FROM Devices WHERE Serial = ?"));
    q.addBindValue(serial);
    if (q.exec() && !q.next()) {
        QByteArray mac;
        connection->GetMac(mac);
        m_dm.AddDevice(QStringLiteral("Quenda3"), serial, QString::fromLatin1(mac),
                       int(connection->DeviceType()));
    }
    emit OnConnectWithDevice(this);
    DeviceConnected(connection);
    QByteArray token;
    connection->GetDeviceToken(token);
    DownloadParamFile(token);
}

void TVKX_DVXBaseFrame::WMDeviceDisconnected() {
    handleDisconnect(false);
}

void TVKX_DVXBaseFrame::handleDisconnect(bool asked) {
    // The page may replace this frame meanwhile; it is then deleted only once this handling has returned.
    m_disconnectAsked = asked;
    UpdateConnectButton();
    emit OnDisconnectWithDevice(this);
    m_disconnectAsked = false;
    if (m_dm.VKX_Link->GetActiveCom() == m_dm.VKX_COM_BT) {
        // This drop must not queue a second disconnect.
        const QSignalBlocker quiet(m_dm.VKX_COM_BT);
        m_dm.VKX_Link->DisconnectBT();
    }
    DeviceDisconnected();
}

void TVKX_DVXBaseFrame::DownloadParamFile(const QByteArray& token) {
    TVKX_Rest_Connection rest(this, restSettings);
    const TVKX_DVX_ParamFile record = rest.DefaultParamFile();
    m_dm.ParamFile = record.LocalPath;
    if (m_dm.ParamDownloadFailed || !IsInternetConnected())
        return;
    // A slow download can be cancelled by the user.
    const TVKX_RestWaitDialog wait(rest, tr("Parametrierdatei wird geladen …"), this);
    // A failed download keeps the earlier copy, if any, in use; the user learns why the device's settings
    // may be missing or out of date.
    QString reason;
    try {
        if (!rest.GetParamFile(QString::fromLatin1(token), record))
            reason = rest.responseText().trimmed().isEmpty()
                         ? QStringLiteral("HTTP %1").arg(rest.responseCode())
                         : rest.responseText().trimmed();
    } catch (const std::exception& e) {
        reason = deviceText(e.what());
    } catch (...) {
        reason = tr("unbekannter Fehler");
    }
    if (reason.isEmpty())
        return;
    m_dm.ParamDownloadFailed = true;
    // The copy from an earlier download serves: the user is told in the bar, not stopped by a box.
    if (QFileInfo(record.LocalPath).isFile() && QFileInfo(record.LocalPath).size() > 0) {
        showNotice(tr("Parametrierdatei nicht aktualisiert (%1), die gespeicherte wird verwendet.")
                       .arg(shownInMessage(reason, 120)));
        return;
    }
    showMessage(tr("Die Parametrierdatei konnte nicht geladen werden: %1").arg(shownInMessage(reason, 500)));
}

void TVKX_DVXBaseFrame::showNotice(const QString& text) {
    lbNotice->setText(text);
    lbNotice->setToolTip(text);
    lbNotice->setVisible(!text.isEmpty());
    layoutNotice();
}

void TVKX_DVXBaseFrame::layoutNotice() {
    // Right of the breadcrumbs, left of the page's connect button.
    const int left = std::max(fltopBar->geometry().right() + 12, width() / 2);
    lbNotice->setGeometry(left, 0, std::max(0, width() - 90 - left), 41);
}

QString TVKX_DVXBaseFrame::notice() const {
    return lbNotice->isVisibleTo(this) ? lbNotice->text() : QString();
}
