#pragma once

#include "ShownTexts.h"
#include "TVKX_DVXBaseFrame.h"

#include <QByteArray>
#include <QStringList>

#include <atomic>
#include <thread>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The "Information" tab: what the connected device reports about itself, its service date, its additional
// information (a log the user appends dated lines to or removes the last line from, written back whole) and
// its service information (shown only).
class TFrm_DVXInfo : public TVKX_DVXBaseFrame {
    Q_OBJECT
public:
    static constexpr const char* AddInfoFile = "/sdcard/EXT/SINFO/ADDINFO.TMP";
    static constexpr const char* ServiceInfoFile = "/sdcard/EXT/SINFO/SEINFO.TMP";

    TFrm_DVXInfo(TFrmDVX_Datenmodul& dm, QString caption, QWidget* parent);
    // Waits for the background load: it must not outlive the frame.
    ~TFrm_DVXInfo() override;

    void LoadInfo();
    void buSaveClick();
    void buDeleteClick();
    void AddInfoPosted(TVKX_DVX_COM* connection, bool success);

    // A text file of the device as lines: UTF-8, a byte-order mark skipped, lines ended by CR LF or LF.
    static QStringList linesOfFile(const QByteArray& file);
    // The lines as the device keeps them: UTF-8 with byte-order mark, each line ended by CR LF.
    static QByteArray fileOfLines(const QStringList& lines);

    QWidget* paDVXInfo;
    QLabel* lbDeviceName;
    QLabel* Image1;
    QLabel* lbSerial;
    QLabel* lbDeviceTyp;
    QLabel* lbSoftVersion;
    QLabel* lbServiceDate;
    QTabWidget* pcInformations;
    QWidget* tbsAdditionInfo;
    QWidget* tbsServiceInfo;
    QLineEdit* edAddText;
    QPushButton* buSave;
    QPushButton* buDelete;
    QPlainTextEdit* meAdditionInfo;
    QPlainTextEdit* meServiceInfo;

protected:
    void EnableControls(bool enable) override;
    void InitFrame() override;
    // Another language: the captions follow at once.
    void changeEvent(QEvent* event) override;

private:
    void writeAddInfo();
    void setLines(QPlainTextEdit* box, const QStringList& lines);
    QStringList lines(const QPlainTextEdit* box) const;

    std::thread m_loader;
    ShownTexts m_texts{"TFrm_DVXInfo"};
};
