#pragma once
// "Kopfdaten für Protokolldrucker" of a first-generation Quenda: the framed head block, read and written in
// the device and kept as a template in SET.INI.
#include "QuendaHeadData.h"
#include "SettingsWindow.h"

class IniFile;
class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;

class TfrmQuendaKopfdaten : public SettingsWindow {
    Q_OBJECT
public:
    // ini and section: where the template is kept (SET.INI, the upper-cased device key).
    TfrmQuendaKopfdaten(TIrPort& port, TransportHost& host, ReadoutUi& ui, IniFile& ini, QString section,
                        QWidget* parent = nullptr);

    void BitBtn1Click(); // "Lesen"
    void Button1Click(); // "Setzen"
    void Button2Click(); // "Speichern" (template)
    void Button3Click(); // "Laden" (template)

    QLineEdit* Zeile[quendahead::kLines];
    QCheckBox *CheckBox1, *CheckBox2;
    QSpinBox* Zeilenabstand;
    QPushButton *BitBtn1, *Button1, *Button2, *Button3;
    QProgressBar* ProgressBar1;

private:
    quendahead::HeadData shown() const;
    void showData(const quendahead::HeadData& data);
    void ZeilenabstandChange();

    IniFile& m_ini;
    QString m_section;
};
