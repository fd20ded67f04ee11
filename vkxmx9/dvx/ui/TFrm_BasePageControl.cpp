#include "TFrm_BasePageControl.h"

#include "DeviceTexts.h"

#include "TFrmDVX_Datenmodul.h"
#include "TFrm_DVXAnalysis.h"
#include "TFrm_DVXAnalysisDetails.h"
#include "TFrm_EditDVXConfig.h"
#include "TFrm_LinkSettings.h"
#include "TVKX_ConnectButton.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QPainter>
#include <QSqlQuery>
#include <QTabWidget>
#include <QThread>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

struct FrameKind {
    const char* name;
    int tab; // 0 measurements, 1 information, 2 settings, 3 mobile data collection
    const char* caption;
    bool deviceOnly;
};

// The frames the page creates by name, with their tab and breadcrumb caption.
const FrameKind FrameKinds[] = {
    {"Frm_DVXAnalysis", 0, QT_TRANSLATE_NOOP("TFrm_BasePageControl", "Übersicht"), false},
    {"Frm_DVXInfo", 1, QT_TRANSLATE_NOOP("TFrm_BasePageControl", "Geräteinformationen"), true},
    {"Frm_DVXConfig", 2, QT_TRANSLATE_NOOP("TFrm_BasePageControl", "Geräteeinstellungen"), true},
    {"Frm_DVXMeasTexte", 3, QT_TRANSLATE_NOOP("TFrm_BasePageControl", "Mobile Datenerfassung"), true},
    // Its caption is the measurement's menu name.
    {"Frm_DVXAnalysisDetails", 0, "", false},
    {"Frm_EditDVXConfig", 2, "", true}, // captioned with its option's name
    {"Frm_DVXAddMeasTexte", 3, QT_TRANSLATE_NOOP("TFrm_BasePageControl", "Texte hinzufügen"), true},
    {"Frm_DVXEditMeasTexte", 3, QT_TRANSLATE_NOOP("TFrm_BasePageControl", "Texte bearbeiten"), true},
};

// A coloured shape (a circle, or a square with rounded corners) with a short white bold text in it, on a
// transparent image of that size.
QIcon badge(QSize size, const QRectF& area, const QColor& colour, const QString& text, int pixelSize,
            bool circle) {
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    if (circle)
        p.drawEllipse(area);
    else
        p.drawRoundedRect(area, 4, 4);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setBold(true);
    font.setPixelSize(pixelSize);
    p.setFont(font);
    p.drawText(area, Qt::AlignCenter, text);
    return QIcon(pixmap);
}

// The connect button's images (40 x 37): 0 not connected, 1 infrared, 2 Bluetooth connected, then three
// animation steps each of the default, infrared and Bluetooth connect.
QList<QIcon> connectImages() {
    const QColor grey(0x90, 0x90, 0x90), ir(0xc6, 0x28, 0x28), bt(0x15, 0x65, 0xc0);
    const auto state = [](const QColor& colour, const QString& text) {
        return badge(QSize(40, 37), QRectF(4, 2, 32, 32), colour, text, 12, true);
    };
    QList<QIcon> images = {state(grey, QStringLiteral("—")), state(ir, QStringLiteral("IR")),
                           state(bt, QStringLiteral("BT"))};
    for (const QColor& colour : {grey, ir, bt})
        for (int dots = 1; dots <= 3; ++dots) {
            QPixmap pixmap(40, 37);
            pixmap.fill(Qt::transparent);
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            for (int i = 0; i < dots; ++i)
                p.drawEllipse(QRectF(6 + i * 11, 14, 8, 8));
            images << QIcon(pixmap);
        }
    return images;
}

// The popup entries' images (20 x 20): 0 infrared, 1 Bluetooth, 2 disconnect, 3 link settings.
QList<QIcon> popupImages() {
    const auto image = [](const QColor& colour, const QString& text) {
        return badge(QSize(20, 20), QRectF(1, 1, 18, 18), colour, text, text.size() > 1 ? 9 : 13, false);
    };
    return {image(QColor(0xc6, 0x28, 0x28), QStringLiteral("IR")),
            image(QColor(0x15, 0x65, 0xc0), QStringLiteral("BT")),
            image(QColor(0x60, 0x60, 0x60), QStringLiteral("\u00d7")),
            image(QColor(0x2e, 0x7d, 0x32), QStringLiteral("L"))};
}

} // namespace

TFrm_BasePageControl::TFrm_BasePageControl(TFrmDVX_Datenmodul& dm, QWidget* parent,
                                           TVKX_RestSettings restSettings)
    : QWidget(parent), pcMain(new QTabWidget(this)), tbsAnalysis(new QWidget), tbsInfo(new QWidget),
      tbsConfig(new QWidget), tbsFreeText(new QWidget), buConnect(new TVKX_ConnectButton(this)),
      PomBTDevice(new QMenu(this)), m_dm(dm), m_restSettings(std::move(restSettings)) {
    setMinimumSize(850, 600);
    // A visit of the page tries the parametrisation download again, once.
    m_dm.ParamDownloadFailed = false;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(pcMain);
    for (QWidget* tab : {tbsAnalysis, tbsInfo, tbsConfig, tbsFreeText})
        pcMain->addTab(tab, QString());
    retranslate();
    for (QWidget* tab : {tbsAnalysis, tbsInfo, tbsConfig, tbsFreeText}) {
        auto* tabLayout = new QVBoxLayout(tab);
        tabLayout->setContentsMargins(0, 0, 0, 0);
    }
    buConnect->SetImageList(connectImages());
    buConnect->SetPopupImageList(popupImages());
    buConnect->raise();
    connect(buConnect, &TVKX_ConnectButton::OnIRConnectClick, this, &TFrm_BasePageControl::ConnectionIRClick);
    connect(buConnect, &TVKX_ConnectButton::OnBTConnectClick, this, &TFrm_BasePageControl::ConnectionBTClick);
    connect(buConnect, &TVKX_ConnectButton::OnCloseClick, this, &TFrm_BasePageControl::ConnectionCloseClick);
    connect(buConnect, &TVKX_ConnectButton::OnLinkSettingsClick, this,
            &TFrm_BasePageControl::buConnectLinkSettingsClick);
    connect(buConnect, &TVKX_ConnectButton::OnBTDeviceDeleteClick, this,
            &TFrm_BasePageControl::buConnectBTDeviceDeleteClick);
    SetDeviceTabsVisible(false);
    pcMain->setCurrentWidget(tbsAnalysis);
    connect(pcMain, &QTabWidget::currentChanged, this, &TFrm_BasePageControl::pcMainChange);
    ShowRootFrameOfPage();
}

TFrm_BasePageControl::~TFrm_BasePageControl() {
    hide();
    // The frames go first (also one whose deferred deletion is still pending): a read-out one runs is ended
    // before the connections it uses are closed.
    const QList<TVKX_DVXBaseFrame*> frames = findChildren<TVKX_DVXBaseFrame*>();
    for (TVKX_DVXBaseFrame* frame : frames)
        delete frame;
    // Every connection and the adapter are closed when the page goes.
    m_dm.VKX_Link->CloseLink();
}

void TFrm_BasePageControl::retranslate() {
    pcMain->setTabText(pcMain->indexOf(tbsAnalysis), tr("Messungen"));
    pcMain->setTabText(pcMain->indexOf(tbsInfo), tr("Information"));
    pcMain->setTabText(pcMain->indexOf(tbsConfig), tr("Einstellungen"));
    pcMain->setTabText(pcMain->indexOf(tbsFreeText), tr("Mobile Datenerfassung"));
}

void TFrm_BasePageControl::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    retranslate();
    // The breadcrumbs of the program's own frames in the new language.
    for (QString& entry : FFrameList) {
        const QString name = entry.section(u'=', 0, 0);
        for (const FrameKind& kind : FrameKinds)
            if (name == QLatin1String(kind.name) && *kind.caption)
                entry = name + u'=' + tr(kind.caption);
    }
    if (FActiveFrame) {
        for (const FrameKind& kind : FrameKinds)
            if (FActiveFrame->objectName() == QLatin1String(kind.name) && *kind.caption)
                FActiveFrame->SetCaption(tr(kind.caption));
        // An option's editor is named by the option's text, a measurement's details by the measurement's
        // kind; each has a text of each language as well.
        QString title;
        if (const auto* editor = qobject_cast<TFrm_EditDVXConfig*>(FActiveFrame.data()))
            title = editor->optionTitle();
        else if (const auto* details = qobject_cast<TFrm_DVXAnalysisDetails*>(FActiveFrame.data()))
            title = details->measName();
        if (!title.isEmpty() && !FFrameList.isEmpty() &&
            FFrameList.last().section(u'=', 0, 0) == FActiveFrame->objectName()) {
            FActiveFrame->SetCaption(title);
            FFrameList.last() = FActiveFrame->objectName() + u'=' + title;
        }
        FActiveFrame->RefreshNaviBar();
    }
}

void TFrm_BasePageControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    buConnect->move(width() - buConnect->width() - 3, 3);
}

void TFrm_BasePageControl::showMessage(const QString& text) const {
    if (m_dm.ui())
        m_dm.ui()->showMessage(text);
}

QString TFrm_BasePageControl::GetDataBaseName() const {
    return m_dm.DatabaseName();
}

QWidget* TFrm_BasePageControl::tabOf(const QString& frameName) const {
    for (const FrameKind& kind : FrameKinds)
        if (frameName == QLatin1String(kind.name))
            return pcMain->widget(kind.tab);
    return nullptr;
}

TVKX_DVXBaseFrame* TFrm_BasePageControl::CreateFrameByName(const QString& name) {
    for (const FrameKind& kind : FrameKinds) {
        if (name != QLatin1String(kind.name))
            continue;
        QWidget* tab = pcMain->widget(kind.tab);
        TVKX_DVXBaseFrame* frame = nullptr;
        if (name == QLatin1String("Frm_DVXAnalysis")) {
            auto* analysis = new TFrm_DVXAnalysis(m_dm, tr(kind.caption), tab);
            connect(analysis, &TFrm_DVXAnalysis::OnMeasDblClick, this,
                    &TFrm_BasePageControl::AnalysisMeasDblClick);
            // Back from a measurement's details: the overview has that measurement current, so that
            // forward shows its details again.
            if (const auto* details = qobject_cast<TFrm_DVXAnalysisDetails*>(FActiveFrame.data()))
                analysis->selectMeas(details->meas().id);
            frame = analysis;
        } else if (name == QLatin1String("Frm_DVXAnalysisDetails")) {
            // The details of the measurement that is current in the analysis frame.
            const auto* analysis = qobject_cast<TFrm_DVXAnalysis*>(FActiveFrame.data());
            const QString measId = analysis ? analysis->currentMeasId() : QString();
            if (measId.isEmpty())
                return nullptr;
            auto* details = new TFrm_DVXAnalysisDetails(m_dm, measId, tab);
            details->pickAddress = pickAddress;
            frame = details;
        } else if (!CreateDeviceFrame(name, tr(kind.caption), tab, frame)) {
            frame = new TVKX_DVXBaseFrame(m_dm, tr(kind.caption), kind.deviceOnly, tab);
        }
        if (frame == nullptr)
            return nullptr;
        frame->hide();
        frame->restSettings = m_restSettings;
        frame->setObjectName(name);
        connect(frame, &TVKX_DVXBaseFrame::OnBackClick, this, &TFrm_BasePageControl::BuBackClick);
        connect(frame, &TVKX_DVXBaseFrame::OnForwardClick, this, &TFrm_BasePageControl::BuBackClick);
        connect(frame, &TVKX_DVXBaseFrame::OnConnectWithDevice, this,
                &TFrm_BasePageControl::FrameConnectedWithDevice);
        connect(frame, &TVKX_DVXBaseFrame::OnDisconnectWithDevice, this,
                &TFrm_BasePageControl::FrameDisconnectedWithDevice);
        return frame;
    }
    return nullptr;
}

void TFrm_BasePageControl::SetActiveFrame(TVKX_DVXBaseFrame* frame, bool addToList) {
    if (frame == nullptr)
        return;
    if (addToList)
        FFrameList << frame->objectName() + u'=' + frame->Caption();
    frame->InitFrame(buConnect, &FFrameList);
    if (QWidget* tab = frame->parentWidget())
        tab->layout()->addWidget(frame);
    frame->show();
    if (TVKX_DVXBaseFrame* previous = FActiveFrame) {
        // The previous frame may still be handling a message of its own: it goes once that has returned.
        // Until then the connect button's entries must not reach it (a second read-out would start).
        buConnect->disconnect(previous);
        previous->UnbindLinkEvents();
        previous->hide();
        previous->deleteLater();
    }
    FActiveFrame = frame;
}

void TFrm_BasePageControl::ShowRootFrameOfPage() {
    FFrameList.clear();
    const QWidget* page = pcMain->currentWidget();
    for (const FrameKind& kind : FrameKinds) {
        if (pcMain->widget(kind.tab) == page) {
            SetActiveFrame(CreateFrameByName(QLatin1String(kind.name)), true);
            return;
        }
    }
}

void TFrm_BasePageControl::StartFrameListAtActive() {
    FFrameList.clear();
    if (FActiveFrame)
        FFrameList << FActiveFrame->objectName() + u'=' + FActiveFrame->Caption();
}

void TFrm_BasePageControl::SetDeviceTabsVisible(bool visible) {
    for (QWidget* tab : {tbsConfig, tbsFreeText, tbsInfo})
        pcMain->setTabVisible(pcMain->indexOf(tab), visible);
}

void TFrm_BasePageControl::pcMainChange() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    while (FActiveFrame && !FActiveFrame->LoadReady()) {
        QApplication::processEvents();
        QThread::msleep(100);
    }
    QApplication::restoreOverrideCursor();
    ShowRootFrameOfPage();
}

void TFrm_BasePageControl::BuBackClick(QObject*, int nextFrameIndex) {
    if (nextFrameIndex < 0 || nextFrameIndex >= FFrameList.size())
        return;
    TVKX_DVXBaseFrame* frame = CreateFrameByName(FFrameList.at(nextFrameIndex).section(u'=', 0, 0));
    // Forward to a measurement's details: its step is named as the details name the measurement now (the
    // step may have kept its name from before a change of language).
    if (qobject_cast<TFrm_DVXAnalysisDetails*>(frame))
        FFrameList[nextFrameIndex] = frame->objectName() + u'=' + frame->Caption();
    SetActiveFrame(frame, false);
}

void TFrm_BasePageControl::AnalysisMeasDblClick() {
    // The details of the measurement that is current in the analysis frame, as a new step after it.
    // A measurement that cannot be read (no longer stored, a file that cannot be decoded) is reported; the
    // analysis frame stays.
    TVKX_DVXBaseFrame* details = nullptr;
    try {
        details = CreateFrameByName(QStringLiteral("Frm_DVXAnalysisDetails"));
        if (details == nullptr)
            return;
        StartFrameListAtActive();
        SetActiveFrame(details, true);
    } catch (const std::exception& e) {
        if (details && FActiveFrame != details) {
            if (!FFrameList.isEmpty() && FFrameList.last().startsWith(details->objectName() + u'='))
                FFrameList.removeLast();
            delete details;
        }
        showMessage(deviceText(e.what()));
    }
}

void TFrm_BasePageControl::FrameConnectedWithDevice() {
    SetDeviceTabsVisible(true);
}

void TFrm_BasePageControl::FrameDisconnectedWithDevice(QObject* sender) {
    // Only a disconnect that nobody asked for (the device went away) is reported.
    const auto* frame = qobject_cast<const TVKX_DVXBaseFrame*>(sender);
    const bool asked = frame && frame->DisconnectAsked();
    if (FActiveFrame && FActiveFrame->IsDeviceOnly()) {
        const QSignalBlocker quiet(pcMain);
        pcMain->setCurrentWidget(tbsAnalysis);
        ShowRootFrameOfPage();
    }
    SetDeviceTabsVisible(false);
    if (!asked)
        showMessage(tr("Die Verbindung zum Gerät wurde getrennt!"));
}

void TFrm_BasePageControl::ConnectionIRClick() {
    if (!m_dm.ConnectLink())
        return;
    m_dm.VKX_Link->ConnectIR();
    buConnect->ConnectType = irConnect;
    buConnect->SetAnimate(true);
}

void TFrm_BasePageControl::FillBTDeviceMenu(void (TFrm_BasePageControl::*handler)(const QString&,
                                                                                  const QString&)) {
    PomBTDevice->clear();
    QSqlQuery q(m_dm.connection());
    q.exec(QStringLiteral("SELECT Name, Serial, Bt_mac FROM Devices ORDER BY rowid"));
    while (q.next()) {
        const QString serial = q.value(1).toString();
        const QString mac = q.value(2).toString();
        QAction* entry = PomBTDevice->addAction(QStringLiteral("%1 (%2)").arg(q.value(0).toString(), serial));
        // The entry carries its row's serial and address: a name may hold brackets of its own.
        connect(entry, &QAction::triggered, this,
                [this, handler, serial, mac] { (this->*handler)(serial, mac); });
    }
}

void TFrm_BasePageControl::ConnectionBTClick() {
    FillBTDeviceMenu(&TFrm_BasePageControl::OnPopupDeviceItemClick);
    buConnect->popupAtButton(PomBTDevice);
}

void TFrm_BasePageControl::OnPopupDeviceItemClick(const QString&, const QString& mac) {
    if (!m_dm.ConnectLink())
        return;
    buConnect->ConnectType = btConnect;
    buConnect->SetAnimate(true);
    // Not awaited: the device's connect arrives as a queued event.
    TVKX_DVX_Link* link = m_dm.VKX_Link;
    QThreadPool::globalInstance()->start([link, address = mac.toLatin1()] { link->ConnectBT(address); });
}

void TFrm_BasePageControl::ConnectionCloseClick() {
    const auto close = [this] {
        if (TVKX_DVX_COM* com = m_dm.VKX_Link->GetActiveCom())
            com->SetDevMode(TVKX_DVX_COM::DEV_MODE_RESET);
        m_dm.VKX_Link->CloseLink();
    };
    // A read-out under way is ended first and says itself what was left; the disconnect the user asked for
    // is not reported as a lost connection.
    if (auto* analysis = qobject_cast<TFrm_DVXAnalysis*>(FActiveFrame.data());
        analysis && analysis->readThreadRunning())
        analysis->EndReadoutByDisconnect(close);
    else if (FActiveFrame)
        FActiveFrame->CloseConnections(close);
    else
        close();
    buConnect->SetConnectedState(buCoNotConnected);
}

void TFrm_BasePageControl::buConnectLinkSettingsClick() {
    TFrm_LinkSettings::ShowModal(m_dm, this);
}

void TFrm_BasePageControl::buConnectBTDeviceDeleteClick() {
    FillBTDeviceMenu(&TFrm_BasePageControl::OnPopupDeviceDeleteClick);
    buConnect->popupAtButton(PomBTDevice);
}

void TFrm_BasePageControl::OnPopupDeviceDeleteClick(const QString& serial, const QString&) {
    if (!m_dm.ui() || !m_dm.ui()->askYesNoCancel(tr("Soll dieses Gerät wirklich gelöscht werden?")))
        return;
    // The device's stored measurements stay.
    QSqlQuery q(m_dm.connection());
    q.prepare(QStringLiteral("DELETE FROM Devices WHERE Serial = ?"));
    q.addBindValue(serial);
    q.exec();
}
