#pragma once

#include <QIcon>
#include <QList>
#include <QWidget>

class QLabel;
class QMenu;
class QAction;
class QTimer;

enum TConnectedStateType { buCoBTConnect = 0, buCoIRConnect = 1, buCoNotConnected = 2 };
enum TConnectedType { btConnect = 0, irConnect = 1, DefaultConnect = 2 };

// The connect button at the top right of the DVX page: the connection state as an image, the connected
// device's serial text below it, an animation while a connection is being made, and the popup menu whose
// entries only fire events; the page and its frames set the state.
class TVKX_ConnectButton : public QWidget {
    Q_OBJECT
public:
    explicit TVKX_ConnectButton(QWidget* parent = nullptr);

    bool Animate() const { return m_animate; }
    void SetAnimate(bool value);
    TConnectedStateType ConnectedState() const { return m_connectedState; }
    void SetConnectedState(TConnectedStateType value);
    TConnectedType ConnectType = DefaultConnect;
    const QString& Serial() const { return m_serial; }
    void SetSerial(const QString& value);
    // Images: 0 not connected, 1 infrared, 2 Bluetooth, 3-5 / 6-8 / 9-11 the animations of the default,
    // infrared and Bluetooth connect.
    void SetImageList(const QList<QIcon>& images);
    void SetPopupImageList(const QList<QIcon>& images);
    int ImageIndex() const { return m_imageIndex; }
    void SetImageIndex(int value);
    QMenu* PopupMenu() const { return m_popupMenu; }
    bool MeasReadActive = false;

    // One step of the animation (every 250 ms while Animate is true).
    void AnimateStep();
    // Sets the enabled states of the popup entries; runs each time before the menu shows.
    void PopupOpening();
    // Pops the menu up below the button.
    void popupAtButton(QMenu* menu) const;

signals:
    void OnIRConnectClick(QObject* sender);
    void OnBTConnectClick(QObject* sender);
    void OnIRMeasReadClick(QObject* sender);
    void OnBTMeasReadClick(QObject* sender);
    void OnLinkSettingsClick(QObject* sender);
    void OnBTDeviceDeleteClick(QObject* sender);
    void OnCloseClick(QObject* sender);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void CreatePopup();
    // The text under the image, the tooltip and the accessible name for the state and the serial.
    void showState();
    // The entries' captions in the language shown.
    void retranslate();
    QAction* addEntry(const char* caption, int image, void (TVKX_ConnectButton::*event)(QObject*),
                      bool entryIsSender = false);

    bool m_animate = false;
    QTimer* m_animation;
    TConnectedStateType m_connectedState = buCoNotConnected;
    QString m_serial;
    int m_imageIndex = 0;
    QLabel* m_image;
    QLabel* m_lbSerial;
    QMenu* m_popupMenu;
    QList<QIcon> m_imageList;
    QList<QIcon> m_popupImageList;
    QList<std::pair<QAction*, int>> m_popupImages;
    QList<std::pair<QAction*, const char*>> m_captions; // each entry with its German caption
};
