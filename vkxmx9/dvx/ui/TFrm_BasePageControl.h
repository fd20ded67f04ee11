#pragma once

#include "TFrm_DVXAnalysisDetails.h"
#include "TVKX_DVXBaseFrame.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class QMenu;
class QTabWidget;
class TFrmDVX_Datenmodul;
class TVKX_ConnectButton;

// The DVX page: four tabs, the connect button at the right end of the tab row and one content frame at a
// time, with the breadcrumb history of the frames shown.
class TFrm_BasePageControl : public QWidget {
    Q_OBJECT
public:
    explicit TFrm_BasePageControl(TFrmDVX_Datenmodul& dm, QWidget* parent = nullptr,
                                  TVKX_RestSettings restSettings = {});
    ~TFrm_BasePageControl() override;

    QString GetDataBaseName() const;
    TVKX_DVXBaseFrame* CreateFrameByName(const QString& name);
    void SetActiveFrame(TVKX_DVXBaseFrame* frame, bool addToList);
    void ShowRootFrameOfPage();
    void StartFrameListAtActive();
    void SetDeviceTabsVisible(bool visible);

    void pcMainChange();
    void BuBackClick(QObject* sender, int nextFrameIndex);
    void AnalysisMeasDblClick();
    // The configuration overview's option bar: its editor.
    void ConfigImageButtonClick();
    // The measurement-text list's add and edit buttons and its double-click.
    void Frm_DVXMeasTextbuAddClick();
    void Frm_DVXMeasTextbuEditClick();
    void MdeTabeleDblClick();
    void FrameConnectedWithDevice();
    void FrameDisconnectedWithDevice(QObject* sender);
    void ConnectionIRClick();
    void ConnectionBTClick();
    void ConnectionCloseClick();
    void buConnectLinkSettingsClick();
    void buConnectBTDeviceDeleteClick();
    // Fills PomBTDevice with the known devices (caption "name (serial)"); the handler runs with the chosen
    // entry's serial and Bluetooth address.
    void FillBTDeviceMenu(void (TFrm_BasePageControl::*handler)(const QString& serial, const QString& mac));
    void OnPopupDeviceItemClick(const QString& serial, const QString& mac);
    void OnPopupDeviceDeleteClick(const QString& serial, const QString& mac);

    // The address picker of the address book, handed to the details frames.
    std::function<std::optional<TFrm_DVXAnalysisDetails::PickedAddress>()> pickAddress;

    QTabWidget* pcMain;
    QWidget* tbsAnalysis;
    QWidget* tbsInfo;
    QWidget* tbsConfig;
    QWidget* tbsFreeText;
    TVKX_ConnectButton* buConnect;
    QMenu* PomBTDevice;
    const QStringList& frameList() const { return FFrameList; }
    TVKX_DVXBaseFrame* activeFrame() const { return FActiveFrame; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Another language: the tabs' titles and the program's own breadcrumb captions follow at once.
    void changeEvent(QEvent* event) override;

private:
    QWidget* tabOf(const QString& frameName) const;
    void retranslate();
    // The device frames (information, configuration, measurement texts): true when the name is one of
    // theirs, with the new frame or null when it cannot be shown now.
    bool CreateDeviceFrame(const QString& name, const QString& caption, QWidget* tab,
                           TVKX_DVXBaseFrame*& frame);
    void showMessage(const QString& text) const;

    TFrmDVX_Datenmodul& m_dm;
    TVKX_RestSettings m_restSettings;
    QStringList FFrameList;
    QPointer<TVKX_DVXBaseFrame> FActiveFrame;
};
