#pragma once
// Programming of the QV2 pressure loggers: the list of measuring times (entered one by one or as a weekly
// pattern, kept in "STimeQV.dat"), the estimate of the measuring time left, and the list, interval, weekday
// and clock written into the logger over its echo port.
#include "Qv2Logger.h"
#include "ReadoutUi.h"
#include "les_port.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class TfrmDatenModul;

// One measuring time: start and stop as "dd.mm.yy" and "hh:mm".
class Tfrm_QV2_Messzeiten : public QDialog {
    Q_OBJECT
public:
    Tfrm_QV2_Messzeiten(ReadoutUi& ui, QWidget* parent = nullptr);

    void setEntry(const qv2::Messzeit& m);
    // "Setzen": each field checked (the dialog stays open on a wrong one), then closes with OK.
    void SetzenClick();
    const qv2::Messzeit& entry() const { return m_entry; }

    QLineEdit* StartDatum;
    QLineEdit* StartZeit;
    QLineEdit* StopDatum;
    QLineEdit* StopZeit;
    QLabel* Panel1; // the PC's date and time
    QPushButton* Setzen;
    QPushButton* Abbruch;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ReadoutUi& m_ui;
    qv2::Messzeit m_entry;
};

class Tfrm_QV2_programmieren : public QDialog {
    Q_OBJECT
public:
    // The port name comes from section "QV3" of SET.INI; the list file lies in the settings folder.
    Tfrm_QV2_programmieren(const QString& iniFileName, const QString& settingsFolder,
                           QWidget* parent = nullptr, ReadoutUi* ui = nullptr);

    void Button1Click(); // "Lese QV-Daten"
    void BitBtn1Click(); // "Neue Messung"
    void BitBtn4Click(); // "Messung bearbeiten"
    void BitBtn2Click(); // "Messung löschen"
    void BitBtn5Click(); // "Wochenmessung"
    void BitBtn7Click(); // "Liste Speichern"
    void BitBtn8Click(); // "Liste Laden"
    void BitBtn3Click(); // "in QV speichern"
    void MesszeitBerechnenClick();
    // The PC's date, time and weekday into the clock fields.
    void Timer3Timer();

    const std::vector<qv2::Messzeit>& Messzeiten() const { return m_list; }
    QString listFile() const;

    ReadoutTransportHost Host;
    TLESPort LESPort1{Host};
    QLineEdit* Edit1;     // serial number
    QLineEdit* Edit2;     // device number
    QLineEdit* MaskEdit1; // date dd.mm.yy
    QLineEdit* MaskEdit2; // time hh:mm
    QComboBox* ComboBox1; // weekday
    QComboBox* ComboBox2; // interval
    QProgressBar* Gauge1; // battery
    QLabel* Label9;       // measuring time left in minutes
    QProgressBar* PBar1;
    QListWidget* ListBox1;
    QPushButton* Button1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn4;
    QPushButton* BitBtn2;
    QPushButton* BitBtn5;
    QPushButton* BitBtn7;
    QPushButton* BitBtn8;
    QPushButton* BitBtn3;
    QPushButton* BtnClose;
    QTimer* Timer1;
    QTimer* Timer3;

private:
    void setDeviceButtons(bool enabled);
    void addEntry(const qv2::Messzeit& m);
    void rebuildList();
    qvlogger::LoggerDialogs dialogs();
    // The clock fields as a date and time; the PC's when they do not parse.
    QDateTime clockFields() const;

    ReadoutUi& m_ui;
    QString m_folder;
    std::vector<qv2::Messzeit> m_list;
};

// Entry point of the device frame ("Programmiere QV2"): shows the window modally; the logger is read half a
// second after it is shown.
void openQv2Programming(TfrmDatenModul& dm, QWidget* parent = nullptr, ReadoutUi* ui = nullptr);
