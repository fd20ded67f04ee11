/*
 * Builds the QV2 logger read-out window on top of TReadoutWindow. The constructor reads the port
 * name from INI section "QV3" and sets it on LESPort1 before FormCreate runs. F2 stands for the
 * read button. readButtonClick runs qv2::readLogger inside runDeviceOperation, with callbacks that
 * route the logger's messages, progress and caption into the window. showQv2Readout creates the
 * window, shows it application-modal and starts the first read one second later from a single-shot
 * timer.
 */
#include "TFrm_QV2_Messungen.h"

#include "Qv2Logger.h"

#include <IniFile.h>
#include <TfrmDatenModul.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

TFrm_QV2_Messungen::TFrm_QV2_Messungen(TfrmDatenModul& dm, QWidget* parent, ReadoutUi* ui)
    : TReadoutWindow(dm, ReadoutWindowKind::QvLogger, QStringLiteral("QV3"), ui, parent) {
    setObjectName(QStringLiteral("TFrm_QV2_Messungen"));
    setWindowTitle(tr("QV2 Messungen"));
    Button1->setText(tr("F2 Neu auslesen"));
    BtnSettings->hide();
    const QString port =
        IniFile(dm.IniDateiFileName)
            .readString(QStringLiteral("QV3"), QStringLiteral("Port"), QStringLiteral("ERROR"));
    // "ERROR" is the fallback for a missing key. In that case LESPort1.Port is left as it was, and
    // only the message is shown.
    if (port == QLatin1String("ERROR"))
        this->ui().showMessage(tr("Fehler in INI-Datei"));
    else
        LESPort1.Port = port.toStdString();
    FormCreate();
}

TReadoutWindow::Texts TFrm_QV2_Messungen::texts() const {
    return standardTexts(tr("kein QV"));
}

void TFrm_QV2_Messungen::keyPressEvent(QKeyEvent* event) {
    // F2 acts only while the read button is enabled. Any other key, or F2 on a disabled button,
    // goes to the base class.
    if (event->key() == Qt::Key_F2 && Button1->isEnabled()) {
        Button1->click();
        return;
    }
    TReadoutWindow::keyPressEvent(event);
}

void TFrm_QV2_Messungen::readButtonClick() {
    // Holds Finished unless the lambda stores readLogger's result. The check after
    // runDeviceOperation sees only what the lambda left here.
    qv2::ReadOutcome outcome = qv2::ReadOutcome::Finished;
    runDeviceOperation([&] {
        beginRead();
        qv2::ReadDialogs dialogs;
        dialogs.base.message = [this](const QString& text) { ui().showMessage(text); };
        // Progress keeps whatever maximum Gauge1 currently has. The maximum callback below sets a
        // new maximum and restarts the position at 0.
        dialogs.base.progress = [this](int position) { updateProgress(position, Gauge1->maximum()); };
        dialogs.progressMaximum = [this](int maximum) { updateProgress(0, maximum); };
        dialogs.caption = [this](const QString& text) { setWindowTitle(text); };
        // The read state is Incomplete for the whole exchange. It is set to Complete only once
        // readLogger has returned.
        setReadState(ReadState::Incomplete);
        outcome = qv2::readLogger(LESPort1, dataModule().Readout, dialogs);
        setReadState(ReadState::Complete);
    });
    refreshColours();
    // The colours are refreshed first. Only a TransferError outcome shows the message and then
    // closes the window once it is idle.
    if (outcome == qv2::ReadOutcome::TransferError) {
        ui().showMessage(tr("Übertragungsfehler!"));
        closeWhenIdle();
    }
}

TFrm_QV2_Messungen* showQv2Readout(TfrmDatenModul& dm, QWidget* parent, ReadoutUi* ui) {
    auto* window = new TFrm_QV2_Messungen(dm, parent, ui);
    window->setWindowModality(Qt::ApplicationModal);
    // The timer below uses the window as its context object, so Qt drops the call if the window is
    // destroyed within that second.
    window->show();
    // The read starts by itself a moment after the window is shown.
    QTimer::singleShot(1000, window, [window] { window->readButtonClick(); });
    return window;
}
