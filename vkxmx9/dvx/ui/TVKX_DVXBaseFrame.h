#pragma once

#include "TVKX_Rest_Connection.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class TFrmDVX_Datenmodul;
class TVKX_ConnectButton;
class TVKX_DVX_COM;

// The base of every content frame of the DVX page: the breadcrumb bar with back and forward, and the
// handling of the device connections. The connections' events arrive on the device library's thread and
// are only queued to this frame; on the user-interface thread a connect checks the device type, switches
// the device into data mode, registers a new device and fetches the parametrisation file.
class TVKX_DVXBaseFrame : public QWidget {
    Q_OBJECT
public:
    TVKX_DVXBaseFrame(TFrmDVX_Datenmodul& dm, QString caption, bool deviceOnly, QWidget* parent);
    ~TVKX_DVXBaseFrame() override;

    const QString& Caption() const { return FCaption; }
    // The frame's caption in the language of the moment.
    void SetCaption(const QString& caption) { FCaption = caption; }
    // Shows the breadcrumb bar again from the page's frame list (after its captions changed).
    void RefreshNaviBar() { BuildNaviBar(FFrameList); }
    bool IsDeviceOnly() const { return FIsDeviceOnly; }
    bool LoadReady() const { return FLoadReady; }
    // Where the parametrisation file is fetched from.
    TVKX_RestSettings restSettings;

    // The page's entry into this frame.
    void InitFrame(TVKX_ConnectButton* connectButton, QStringList* frameList);
    // Queues the connections' connect and disconnect to this frame; UnbindLinkEvents drops that again.
    void RefreshLinkEvents();
    void UnbindLinkEvents();
    void UpdateConnectButton();
    void DownloadParamFile(const QByteArray& token);

    // What the breadcrumb bar shows: the labels' texts, and the images of back (0 usable, 1 not) and
    // forward (2 usable, 3 not).
    QStringList naviTexts() const;
    int backImage() const { return m_backImage; }
    int forwardImage() const { return m_forwardImage; }
    // The image of that index, and the buttons that show them.
    static QIcon naviImage(int index);
    QToolButton* backButton() const { return buBack; }
    QToolButton* forwardButton() const { return buForward; }
    void buBackClick();
    void buForwardClick();
    // A note in the breadcrumb bar (empty: none); the text shown.
    void showNotice(const QString& text);
    QString notice() const;

    // Handling of the queued connect and disconnect.
    void WMDeviceConnected(TVKX_DVX_COM* connection);
    void WMDeviceDisconnected();
    // Closes connections on the program's own account (the user's disconnect, a read-out taking over the
    // link, a refused device): the disconnects that close() causes are not queued to this frame; when a
    // connection was open, its disconnect is handled once, as one that was asked for.
    void CloseConnections(const std::function<void()>& close);
    // True while a disconnect that the program or the user asked for is being handled: nothing is said
    // about it then.
    bool DisconnectAsked() const { return m_disconnectAsked; }

signals:
    void OnBackClick(QObject* sender, int nextFrameIndex);
    void OnForwardClick(QObject* sender, int nextFrameIndex);
    void OnConnectWithDevice(QObject* sender);
    void OnDisconnectWithDevice(QObject* sender);

protected:
    virtual void EnableControls(bool /*enable*/) {}
    virtual void DeviceConnected(TVKX_DVX_COM* /*connection*/) {}
    virtual void DeviceDisconnected() {}
    virtual void InitFrame();
    void resizeEvent(QResizeEvent* event) override;

    TFrmDVX_Datenmodul& m_dm;
    QString FCaption;
    bool FIsDeviceOnly = true;
    bool FLoadReady = true;
    QPointer<TVKX_ConnectButton> FConnectButton;
    QStringList* FFrameList = nullptr;

private:
    void BuildNaviBar(QStringList* list);
    void showNaviImages();
    int indexInList() const;
    void showMessage(const QString& text) const;
    void layoutNotice();

    QWidget* paNaviBar;
    QToolButton* buBack;
    QToolButton* buForward;
    QWidget* fltopBar;
    QLabel* lbNotice; // what the user should know without being stopped (an old parametrisation file in use)
    QLabel* ActivityIndicator;
    int m_backImage = 1;
    int m_forwardImage = 3;
    void handleDisconnect(bool asked);

    QList<QMetaObject::Connection> m_linkEvents;
    // Counts the bindings of the link events: a disconnect queued under an earlier binding is dropped.
    int m_linkEpoch = 0;
    bool m_disconnectAsked = false;
};
