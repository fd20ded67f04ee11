#pragma once
// The measurements a QV4 starts by itself: a list of up to 50 entries, each edited in its own dialog, written
// into every QV4 attached through a USB converter.
#include "QvLoggerCodec.h"
#include "QvLoggerDevice.h"
#include "ReadoutUi.h"
#include "irport.h"

#include <MemTable.h>

#include <QDialog>

#include <functional>

class QDateEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimeEdit;
class TDBSpinEdit;
class TDBValueComboBox;

// "programmierte Messung": the current entry of the list.
class Tfrm_QV4_EinzelneProgrammierteMessung : public QDialog {
    Q_OBJECT
public:
    Tfrm_QV4_EinzelneProgrammierteMessung(MemTable& list, ReadoutUi& ui, QWidget* parent = nullptr);

    // OK: the entry is posted when its stop lies after its start, else refused and discarded.
    void OKClick();

    QDateEdit* EditStartDatum;
    QTimeEdit* EditStartZeit;
    QDateEdit* EditStopDatum;
    QTimeEdit* EditStopZeit;
    TDBValueComboBox* ComboSpeichermodus;
    TDBSpinEdit* EditIntervall;
    QPushButton* BtnOK;
    QPushButton* BtnAbbruch;

private:
    MemTable& m_list;
    ReadoutUi& m_ui;
};

class Tfrm_QV4_ProgrammierteMessungen : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_QV4_ProgrammierteMessungen(QWidget* parent = nullptr, ReadoutUi* ui = nullptr);
    ~Tfrm_QV4_ProgrammierteMessungen() override;

    void BitBtn3Click(); // "Neue Messung"
    void editCurrent();  // double-click on the grid
    void BitBtn4Click(); // "Messung löschen"
    void BitBtn2Click(); // "Messung programmieren"

    // The list as the loggers receive it.
    std::vector<qvlogger::Qv4Programmed> entries() const;
    // Now, for new entries (replaceable in tests).
    std::function<QDateTime()> now;

    ReadoutTransportHost Host;
    TIrPort IrPort1;
    MemTable ProgrMessungen{QStringLiteral("ProgrMessungen")};
    QTableView* DBGrid1;
    QPushButton* BitBtn3;
    QPushButton* BitBtn4;
    QPushButton* BitBtn2;
    QPushButton* BtnClose;
    QProgressBar* ProgressBar1; // entries written
    QProgressBar* ProgressBar2; // the transport's progress

private:
    void showDialog();
    ReadoutUi& m_ui;
};

// Entry point of the device frame ("Programmiere QV4"): shows the window modally and releases it (its port is
// closed then).
void openQv4Programming(QWidget* parent = nullptr, ReadoutUi* ui = nullptr);
