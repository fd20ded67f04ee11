#pragma once
// Read-out window of the QV2a and QV3 pressure loggers: every attached QV3 (or the QV2a on the configured
// port) read into the read-out list, shown coloured by whether it is stored, saved with an address.
#include "TReadoutWindow.h"

#include <QPointer>

class QLabel;

class Tfrm_QV3_Auslesen : public TReadoutWindow {
    Q_OBJECT
public:
    // Creates the window with its port configured from section "QV3" (opened only while a logger is read).
    explicit Tfrm_QV3_Auslesen(TfrmDatenModul& dm, QWidget* parent = nullptr, ReadoutUi* ui = nullptr);

    // "QV2a" or "QV3", set by the opener before the read.
    QString Loggerart = QStringLiteral("QV3");

    // "Auslesen neu": the list emptied, every logger of the kind read; closes the window when none was found
    // or a logger did not answer.
    void readButtonClick() override;
    void Button2Click() { readButtonClick(); }

    QPushButton* Button2; // "Auslesen neu"
    QLabel* StatusInfo;

protected:
    Texts texts() const override;
    // The loggers are cleared by programming only: closing never offers it.
    bool dataFromDevice() const override { return false; }

private:
    QString m_qv2aPort;
};

extern QPointer<Tfrm_QV3_Auslesen> frm_QV3_Auslesen;

// Entry point of the device frame ("Auslesen QV2a", "Auslesen QV3"): creates the window for the kind into
// frm_QV3_Auslesen (modeless, freed when closed), shows it and starts the read.
Tfrm_QV3_Auslesen* openQvLoggerReadout(TfrmDatenModul& dm, const QString& loggerKind,
                                       QWidget* parent = nullptr, ReadoutUi* ui = nullptr);
