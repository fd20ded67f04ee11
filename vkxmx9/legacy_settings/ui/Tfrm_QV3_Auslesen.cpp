/*
 * Builds the QV2a and QV3 read-out window on top of the generic read-out window and runs the read.
 * The constructor hides the inherited read and settings buttons, puts a status label in front of
 * the button panel, adds "Auslesen neu", and takes the QV2a port from section "QV3" of the INI
 * file, falling back to COM2. A read wraps the logger library call in runDeviceOperation and
 * connects its messages, status lines, progress and event pumping to this window.
 */
#include "Tfrm_QV3_Auslesen.h"

#include "QvLoggerDevice.h"

#include <IniFile.h>
#include <TfrmDatenModul.h>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

QPointer<Tfrm_QV3_Auslesen> frm_QV3_Auslesen;

Tfrm_QV3_Auslesen::Tfrm_QV3_Auslesen(TfrmDatenModul& dm, QWidget* parent, ReadoutUi* ui)
    : TReadoutWindow(dm, ReadoutWindowKind::QvLogger, QStringLiteral("QV3"), ui, parent) {
    setObjectName(QStringLiteral("frm_QV3_Auslesen"));
    setWindowTitle(tr("Gerät auslesen"));
    Button1->setText(tr("Auslesen"));
    Button1->hide();
    BtnSettings->hide();
    Button2 = new QPushButton(tr("Auslesen neu"), Panel1);
    Button2->hide();
    StatusInfo = new QLabel(QStringLiteral("---"), Panel1);
    // Index 0 puts the status label before the panel's existing buttons; the cast requires
    // Panel1's layout to be a QHBoxLayout.
    static_cast<QHBoxLayout*>(Panel1->layout())->insertWidget(0, StatusInfo);
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    m_qv2aPort = IniFile(dm.IniDateiFileName)
                     .readString(QStringLiteral("QV3"), QStringLiteral("Port"), QStringLiteral("COM2"));
    FormCreate();
}

TReadoutWindow::Texts Tfrm_QV3_Auslesen::texts() const {
    return standardTexts(QString());
}

void Tfrm_QV3_Auslesen::readButtonClick() {
    bool closeWindow = false;
    runDeviceOperation([&] {
        beginRead();
        qvlogger::LoggerDialogs dialogs;
        dialogs.message = [this](const QString& text) { ui().showMessage(text); };
        dialogs.status = [this](const QString& text) { StatusInfo->setText(text); };
        dialogs.progress = [this](int percent) { updateProgress(percent, 100); };
        dialogs.pump = [] { QCoreApplication::processEvents(); };
        // The read state stays Incomplete while the library call runs.
        setReadState(ReadState::Incomplete);
        // The result only decides whether the window closes once the read is over.
        closeWindow = qvlogger::readAllLoggers(IrPort1, Loggerart, m_qv2aPort, dataModule().Readout, dialogs);
        setReadState(ReadState::Complete);
    });
    refreshColours();
    if (closeWindow)
        closeWhenIdle();
}

Tfrm_QV3_Auslesen* openQvLoggerReadout(TfrmDatenModul& dm, const QString& loggerKind, QWidget* parent,
                                       ReadoutUi* ui) {
    auto* window = new Tfrm_QV3_Auslesen(dm, parent, ui);
    window->Loggerart = loggerKind;
    frm_QV3_Auslesen = window;
    window->show();
    // Loggerart is set first because the read started here uses it to pick the logger kind.
    window->Button2Click();
    return window;
}
