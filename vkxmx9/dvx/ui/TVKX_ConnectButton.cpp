/*
 * Shows the connection state as an image, the serial number or a connect prompt below it, and an
 * image animation while a connection is being made. The popup menu's entries only emit signals.
 * The owning page sets the state through SetConnectedState, SetSerial, SetAnimate, ConnectType and
 * MeasReadActive, and the button only reflects it. Entry captions are kept untranslated so that
 * they can be translated again when the language changes.
 */
#include "TVKX_ConnectButton.h"

#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

TVKX_ConnectButton::TVKX_ConnectButton(QWidget* parent)
    : QWidget(parent), m_animation(new QTimer(this)), m_image(new QLabel(this)), m_lbSerial(new QLabel(this)),
      m_popupMenu(new QMenu(this)) {
    // This is the starting size; showState widens the button when the text below the image needs
    // it.
    resize(55, 58);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_image->setFixedHeight(37);
    m_image->setAlignment(Qt::AlignCenter);
    m_lbSerial->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_image);
    layout->addWidget(m_lbSerial);
    layout->addStretch();
    m_animation->setInterval(250);
    connect(m_animation, &QTimer::timeout, this, &TVKX_ConnectButton::AnimateStep);
    connect(m_popupMenu, &QMenu::aboutToShow, this, &TVKX_ConnectButton::PopupOpening);
    // The entries must be created in this order, because PopupOpening enables them by their
    // position in the menu, separators included.
    CreatePopup();
    setCursor(Qt::PointingHandCursor);
    showState();
}

void TVKX_ConnectButton::showState() {
    // Under the image: the connected device's serial number, else what a click offers.
    const bool connected = m_connectedState != buCoNotConnected;
    // For example, not connected with no serial shows "Verbinden". Connected with no serial yet
    // shows an empty line.
    m_lbSerial->setText(connected || !m_serial.isEmpty() ? m_serial : tr("Verbinden"));
    const QString state = m_connectedState == buCoIRConnect   ? tr("Über Infrarot verbunden")
                          : m_connectedState == buCoBTConnect ? tr("Über Bluetooth verbunden")
                                                              : tr("Nicht verbunden");
    const QString tip = m_serial.isEmpty() ? state : QStringLiteral("%1: %2").arg(state, m_serial);
    setToolTip(tip + u'\n' + tr("Klicken: Verbinden, Trennen, Messdaten lesen, LINK Einstellungen"));
    setAccessibleName(tip);
    // The text is never cut off; the button keeps its right edge.
    const int right = x() + width();
    resize(std::max(55, m_lbSerial->sizeHint().width() + 4), 58);
    move(right - width(), y());
}

QAction* TVKX_ConnectButton::addEntry(const char* caption, int image,
                                      void (TVKX_ConnectButton::*event)(QObject*), bool entryIsSender) {
    // The caption is a static string marked with QT_TR_NOOP, so the raw pointer kept in m_captions
    // stays valid for retranslate.
    QAction* entry = m_popupMenu->addAction(tr(caption));
    m_captions << std::pair{entry, caption};
    if (image >= 0)
        m_popupImages << std::pair{entry, image};
    connect(entry, &QAction::triggered, this, [this, entry, event, entryIsSender] {
        // Only entries created with entryIsSender pass the action as sender; all others pass the
        // button.
        emit(this->*event)(entryIsSender ? static_cast<QObject*>(entry) : this);
    });
    return entry;
}

void TVKX_ConnectButton::CreatePopup() {
    // The resulting action positions are: 0 link settings, 1 remove BT device, 3 IR connect, 4 BT
    // connect, 6 disconnect, 8 and 9 read measurements; 2, 5 and 7 are separators.
    addEntry(QT_TR_NOOP("LINK Einstellungen"), 3, &TVKX_ConnectButton::OnLinkSettingsClick, true);
    addEntry(QT_TR_NOOP("BT-Gerät entfernen"), -1, &TVKX_ConnectButton::OnBTDeviceDeleteClick);
    m_popupMenu->addSeparator();
    addEntry(QT_TR_NOOP("Verbinden IR"), 0, &TVKX_ConnectButton::OnIRConnectClick);
    addEntry(QT_TR_NOOP("Verbinden BT"), 1, &TVKX_ConnectButton::OnBTConnectClick);
    m_popupMenu->addSeparator();
    addEntry(QT_TR_NOOP("Verbindung trennen"), 2, &TVKX_ConnectButton::OnCloseClick);
    m_popupMenu->addSeparator();
    addEntry(QT_TR_NOOP("Messdaten lesen IR"), 0, &TVKX_ConnectButton::OnIRMeasReadClick);
    addEntry(QT_TR_NOOP("Messdaten lesen BT"), 1, &TVKX_ConnectButton::OnBTMeasReadClick);
}

void TVKX_ConnectButton::retranslate() {
    for (const auto& [entry, caption] : std::as_const(m_captions))
        entry->setText(tr(caption));
}

void TVKX_ConnectButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // showState is needed as well, because the label and tooltip texts are built with tr.
        retranslate();
        showState();
    }
    QWidget::changeEvent(event);
}

void TVKX_ConnectButton::SetAnimate(bool value) {
    // Stopping does not restore an image; SetConnectedState sets the state image after it stops
    // the animation.
    m_animate = value;
    // One timer: starting it again while it runs keeps a single animation.
    if (value)
        m_animation->start();
    else
        m_animation->stop();
}

void TVKX_ConnectButton::SetConnectedState(TConnectedStateType value) {
    // The animation is stopped first, so that a later timer step cannot replace the state image
    // set below.
    SetAnimate(false);
    m_connectedState = value;
    switch (value) {
    case buCoBTConnect:
        SetImageIndex(2);
        break;
    case buCoIRConnect:
        SetImageIndex(1);
        break;
    case buCoNotConnected:
        SetImageIndex(0);
        m_serial.clear();
        // Only a lost connection ends the connecting mode, which re-enables the connect entries in
        // PopupOpening.
        ConnectType = DefaultConnect;
        break;
    }
    showState();
}

void TVKX_ConnectButton::SetSerial(const QString& value) {
    m_serial = value;
    showState();
}

void TVKX_ConnectButton::SetImageList(const QList<QIcon>& images) {
    m_imageList = images;
    // This shows the not-connected image whatever the current state is.
    SetImageIndex(0);
}

void TVKX_ConnectButton::SetPopupImageList(const QList<QIcon>& images) {
    m_popupImageList = images;
    for (const auto& [entry, image] : m_popupImages)
        entry->setIcon(image < images.size() ? images.at(image) : QIcon());
}

void TVKX_ConnectButton::SetImageIndex(int value) {
    m_imageIndex = value;
    // An out-of-range index is still stored, but the shown image stays unchanged.
    if (value >= 0 && value < m_imageList.size())
        m_image->setPixmap(m_imageList.at(value).pixmap(40, 37));
}

void TVKX_ConnectButton::AnimateStep() {
    if (!m_animate)
        return;
    // Each connection type has three frames and a final image. For example, with infrared (first
    // 6, end 1), the image steps 0 → 6 → 7 → 8 → 1 → 6, so it repeats 6, 7, 8, 1 while the
    // animation runs.
    const int first = ConnectType == btConnect ? 9 : ConnectType == irConnect ? 6 : 3;
    const int end = ConnectType == btConnect ? 2 : ConnectType == irConnect ? 1 : 0;
    const int i = m_imageIndex;
    if (i < first)
        SetImageIndex(first);
    else if (i == first || i == first + 1)
        SetImageIndex(i + 1);
    else if (i == first + 2)
        SetImageIndex(end);
}

void TVKX_ConnectButton::PopupOpening() {
    const QList<QAction*> entries = m_popupMenu->actions();
    // A connect type other than DefaultConnect means a connection is chosen. The connect, link
    // settings and remove entries are then disabled, and only disconnect is enabled.
    const bool connecting = ConnectType != DefaultConnect;
    for (int index : {0, 1, 3, 4})
        entries.at(index)->setEnabled(!connecting);
    entries.at(6)->setEnabled(connecting);
    entries.at(8)->setEnabled(MeasReadActive);
    entries.at(9)->setEnabled(MeasReadActive);
}

void TVKX_ConnectButton::popupAtButton(QMenu* menu) const {
    // The menu opens 93 pixels left of the button's left edge, just below its bottom.
    menu->popup(mapToGlobal(QPoint(-93, height())));
}

void TVKX_ConnectButton::mousePressEvent(QMouseEvent* event) {
    // Only a press on the image opens the menu; a press on the serial text does not.
    if (m_image->geometry().contains(event->position().toPoint()))
        popupAtButton(m_popupMenu);
    QWidget::mousePressEvent(event);
}
