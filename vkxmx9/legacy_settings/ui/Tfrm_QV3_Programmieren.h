#pragma once
// Programming of the QV2a and QV3 pressure loggers: the list of programmed measurements (entered one by one
// or as a weekly pattern), the attached loggers with the memory and battery they will have left, and the
// programming of the list into one QV2a or every attached QV3.
#include "QvLoggerCodec.h"
#include "QvLoggerDevice.h"
#include "ReadoutUi.h"
#include "irport.h"

#include <QColor>
#include <QDialog>

#include <array>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QTimer;
class TEmiStringGrid;
class TfrmDatenModul;

// "Neue Messung": one programmed measurement.
class Tfrm_QV3_NeueMessung : public QDialog {
    Q_OBJECT
public:
    Tfrm_QV3_NeueMessung(ReadoutUi& ui, QWidget* parent = nullptr);

    void setEntry(const qvlogger::ProgrammedMeasurement& m);
    qvlogger::ProgrammedMeasurement entry() const;
    // OK: warns about a resolution below 5 mbar; an entry that cannot be programmed (interval out of range,
    // stop not after start) is refused and the dialog stays open.
    void OKClick();

    QTimeEdit* Edit1; // start time
    QDateEdit* Edit2; // start date
    QTimeEdit* Edit3; // stop time
    QDateEdit* Edit4; // stop date
    QSpinBox* Edit5;  // interval in seconds
    QSpinBox* Edit6;  // resolution in mbar
    QPushButton* BtnOK;
    QPushButton* BtnAbbruch;

private:
    ReadoutUi& m_ui;
};

// "Wochenmessung": measurements on chosen weekdays between two dates.
class TFrm_QV3_Wochenmessung : public QDialog {
    Q_OBJECT
public:
    TFrm_QV3_Wochenmessung(ReadoutUi& ui, bool showValues, QWidget* parent = nullptr);

    // "Setzen": checks the inputs; the dialog closes with OK when they make a pattern.
    void SetzenClick();
    qvlogger::WeeklyPattern pattern() const;

    std::array<QCheckBox*, 7> Days; // Sunday .. Saturday
    QLineEdit* EditStartDatum;
    QLineEdit* EditStoppDatum;
    QLineEdit* EditStartzeit;
    QLineEdit* EditDauer;
    QLineEdit* EditAnzahl;
    QLineEdit* EditAbstand;
    QSpinBox* EditIntervall;
    QSpinBox* EditAufloesung;
    QPushButton* BtnSetzen;
    QPushButton* BtnAbbrechen;

private:
    ReadoutUi& m_ui;
    qvlogger::WeeklyPattern m_pattern;
};

class Tfrm_QV3_Programmieren : public QDialog {
    Q_OBJECT
public:
    // The port is configured from section "QV3" of the settings file.
    Tfrm_QV3_Programmieren(const QString& iniFileName, QWidget* parent = nullptr, ReadoutUi* ui = nullptr);

    void BitBtn1Click();     // "Neu"
    void editEntry(int row); // double-click on a row of the measurement grid
    void BitBtn2Click();     // "Löschen"
    void BitBtn5Click();     // "Wochenmessung"
    void Timer1Timer();      // the attached QV3, once
    void Button2Click();     // "Daten aus QV2a abrufen"
    void BitBtn4Click();     // "Programmiere QV3"
    void BitBtn3Click();     // "Programmiere QV2a"
    void Button1Click();     // grids and estimates anew

    // The list in programming order (by start).
    const std::vector<qvlogger::ProgrammedMeasurement>& ProgrMess() const { return m_list; }

    ReadoutTransportHost Host;
    TIrPort IrPort1;
    TEmiStringGrid* EmiStringGrid_Mess;
    TEmiStringGrid* EmiStringGrid1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn5;
    QPushButton* BitBtn2;
    QPushButton* BitBtn4;
    QPushButton* BitBtn3;
    QPushButton* Button2;
    QPushButton* BtnClose;
    QProgressBar* ProgressBar1;
    QTimer* Timer1;

    // Background of a cell of the device grid (red for low values); nothing for the default.
    static std::optional<QColor> cellColour(int col, const QString& text);

private:
    qvlogger::LoggerDialogs dialogs();
    void addEntry(const qvlogger::ProgrammedMeasurement& m);
    void addDeviceRow(const qvlogger::LoggerRow& row);
    // Runs a programming with both buttons disabled, enabled again whatever happens.
    void programming(const std::function<void()>& run);

    ReadoutUi& m_ui;
    QString m_qv2aPort;
    std::vector<qvlogger::ProgrammedMeasurement> m_list;
    std::vector<qvlogger::LoggerRow> m_devices;
};

// Entry point of the device frame ("Programmiere QV2a / QV3"): shows the window modally and releases it.
void openQvLoggerProgramming(TfrmDatenModul& dm, QWidget* parent = nullptr, ReadoutUi* ui = nullptr);
