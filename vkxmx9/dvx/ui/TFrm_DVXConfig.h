#pragma once

#include "ShownTexts.h"
#include "TVKX_DVXBaseFrame.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class TVKX_OptionEntry_Panel;

// The "Einstellungen" tab: the connected device's name (renamed here) and serial, and one bar per option of
// the device configuration that the user may change. A bar opens the configuration editor of its option
// (through the page). The configuration stays open for the editor.
class TFrm_DVXConfig : public TVKX_DVXBaseFrame {
    Q_OBJECT
public:
    TFrm_DVXConfig(TFrmDVX_Datenmodul& dm, QString caption, QWidget* parent);

    void LoadOptions();
    // Stores the typed name in the connected device's row.
    void buSetClick();
    void OptionButtonClick(QObject* sender, quint32 optionID, const QString& optionName);
    // The option bars, top down.
    QList<TVKX_OptionEntry_Panel*> optionBars() const;

    quint32 ActiveOptionID = 0;
    QString ActiveOptionName;

    QScrollArea* ScrollBox1;
    QGroupBox* GroupBox1;
    QLineEdit* DBEdit1;
    QPushButton* buSet;
    QLabel* name;
    QGroupBox* gbMenuEntry;
    // Shown in place of the bars when there are none.
    QLabel* lbNoOptions = nullptr;

signals:
    void ConfigButtonClick(QObject* sender);

protected:
    void EnableControls(bool enable) override;
    void InitFrame() override;
    // Another language: the captions follow at once.
    void changeEvent(QEvent* event) override;

private:
    QString m_serial;
    ShownTexts m_texts{"TFrm_DVXConfig"};
};
