#pragma once
// The read-out settings dialog: the port, the clear-after-read question and (Pelkin) the ppm alarm threshold of
// the current device type's SET.INI section.
#include "ReadoutUi.h"
#include "irport.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TfrmDatenModul;

class Tfrm_Settings : public QDialog {
    Q_OBJECT
public:
    // listPorts gives the selectable port names; without it the transport lists them.
    explicit Tfrm_Settings(TfrmDatenModul& dm, QWidget* parent = nullptr, ReadoutUi* ui = nullptr,
                           std::function<QStringList()> listPorts = {});
    ~Tfrm_Settings() override;

    // OK: writes the keys, then closes the dialog with OK.
    void BitBtn1Click();

    QLabel* Label1;
    QComboBox* ComboBox1;
    QCheckBox* CheckBox1;
    QLabel* Lb_ppmAlarmThresholdGgglEarth;
    QLineEdit* Ed_ppmAlarmThresholdGgglEarth;
    QPushButton* BitBtn1;

private:
    void FormCreate();

    TfrmDatenModul& m_dm;
    ReadoutUi& m_ui;
    ReadoutTransportHost m_host;
    TIrPort IrPort1; // lists the ports
    std::function<QStringList()> m_listPorts;
    QString m_deviceKey;
};
