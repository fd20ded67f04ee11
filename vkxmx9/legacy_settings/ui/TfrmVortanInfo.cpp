/*
 * Lets the user read or write the info text of a Vortan or Pelkin detector in a plain text area.
 * Both buttons run Button1Click. For writing, it encodes the text before any device contact. It
 * then borrows the IR port of a temporary read-out window, checks that the device belongs to the
 * current family, and transfers with a progress bar and a status line. Each showing of the window
 * starts single-shot Timer1, which clicks "Lesen" 500 ms later, so opening the window reads the
 * device.
 */
#include "TfrmVortanInfo.h"

#include <TfrmDatenModul.h>
#include <Tfrm_Vortan_Auslesen.h>
#include <VortanInfoText.h>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

TfrmVortanInfo::TfrmVortanInfo(TfrmDatenModul& dm, QWidget* parent, ReadoutUi* ui)
    : QDialog(parent), m_dm(dm), m_ui(ui ? ui : &ReadoutUi::standard()) {
    setObjectName(QStringLiteral("frmVortanInfo"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Infotext:"), this));
    Memo1 = new QPlainTextEdit(this);
    // No wrapping and both scroll bars always on, so lines show as they are stored.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(Memo1);
    auto* buttons = new QHBoxLayout;
    ButtonLesen = new QPushButton(tr("Lesen"), this);
    ButtonSchreiben = new QPushButton(tr("Schreiben"), this);
    buttons->addWidget(ButtonLesen);
    buttons->addWidget(ButtonSchreiben);
    layout->addLayout(buttons);
    // The transfer of the whole text area takes a while on a slow line: the window says what it does.
    StatusLabel = new QLabel(this);
    StatusLabel->setWordWrap(true);
    layout->addWidget(StatusLabel);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    layout->addWidget(ProgressBar1);
    connect(ButtonLesen, &QPushButton::clicked, this, [this] { Button1Click(ButtonLesen); });
    connect(ButtonSchreiben, &QPushButton::clicked, this, [this] { Button1Click(ButtonSchreiben); });
    Timer1.setSingleShot(true);
    Timer1.setInterval(500);
    connect(&Timer1, &QTimer::timeout, this, [this] { ButtonLesen->click(); });
    // The family follows from which device type object AktGeraeteTyp points to.
    const bool pelkin = dm.Geraet->AktGeraeteTyp == &dm.Geraet->Vkx_Pelkin;
    setWindowTitle(pelkin ? tr("Pelkin Infotext") : tr("Vortan Infotext"));
}

void TfrmVortanInfo::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Started on every show, so each reopening reads the device again.
    Timer1.start();
}

void TfrmVortanInfo::Button1Click(QPushButton* sender) {
    const bool reading = sender == ButtonLesen;
    ButtonLesen->setEnabled(false);
    ButtonSchreiben->setEnabled(false);
    ProgressBar1->setValue(0);
    StatusLabel->setText(reading ? tr("Der Infotext wird aus dem Gerät gelesen …")
                                 : tr("Der Infotext wird in das Gerät geschrieben …"));
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor set just above and re-enables both buttons on every
    // return, and also when an exception leaves the handler.
    struct Enable {
        TfrmVortanInfo& w;
        ~Enable() {
            QGuiApplication::restoreOverrideCursor();
            w.ButtonLesen->setEnabled(true);
            w.ButtonSchreiben->setEnabled(true);
        }
    } enable{*this};
    // Every outcome leaves its text in the window; a message box says it as well where the steps ask for one.
    const auto report = [this](const QString& text, bool box) {
        StatusLabel->setText(text);
        if (box)
            m_ui->showMessage(text);
    };
    std::string bytes;
    if (reading) {
        // Cleared before the transfer, so a failed read leaves the area empty.
        Memo1->clear();
    } else {
        // Encoding first means a text longer than kInfoTextMaxBytes is refused without touching
        // the device.
        const auto encoded = vortan::encodeInfoText(Memo1->toPlainText());
        if (!encoded) {
            report(tr("Der Infotext ist zu lang: höchstens %1 Zeichen.").arg(vortan::kInfoTextMaxBytes),
                   true);
            return;
        }
        bytes = *encoded;
    }
    const TVkxGeraete& g = *m_dm.Geraet;
    const bool pelkin = g.AktGeraeteTyp == &g.Vkx_Pelkin;
    const bool vortan = g.AktGeraeteTyp == &g.Vkx_Vortan;
    // The family's read-out window lends its port (configured and opened from the family's section).
    std::unique_ptr<Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen> readout(
        new Tfrm_Vortan_Pelkin_QV4_QP7100NL_Auslesen(m_dm, pelkin ? R593Kind::Pelkin : R593Kind::Vortan,
                                                     nullptr, m_ui));
    // readout has no parent and is owned by the unique_ptr, so port is usable only until this
    // handler returns.
    TIrPort& port = readout->IrPort1;
    bool isFamily = false;
    try {
        // Only the check for the current family runs; a device type that is neither family leaves
        // isFamily false.
        isFamily = (vortan && port.Vortan_Typ(true)) || (pelkin && port.Pelkin_Typ(true));
    } catch (const std::exception&) {
        report(tr("IR-Kommunikationsfehler!"), true);
        return;
    }
    if (!isFamily) {
        StatusLabel->clear();
        // The read-out window reports the wrong device itself.
        readout->GeraetIstKein();
        return;
    }
    // Percentages outside 0..100 are clamped, e.g. 120 shows as 100.
    port.OnProcess = [this](TIrPort&, int percent) { ProgressBar1->setValue(std::clamp(percent, 0, 100)); };
    try {
        if (reading) {
            const QString text = vortan::readInfoText(port);
            Memo1->setPlainText(text);
            // A successful read reports in the status line only; a write and every failure also
            // show a box.
            report(text.isEmpty() ? tr("Das Gerät enthält keinen Infotext.")
                                  : tr("Infotext gelesen: %n Zeichen.", nullptr, int(text.size())),
                   false);
        } else {
            vortan::writeInfoText(port, bytes);
            report(tr("Infotext in das Gerät geschrieben."), true);
        }
    } catch (const std::exception&) {
        report(reading ? tr("Fehler beim Lesen!") : tr("Fehler beim Schreiben!"), true);
    }
    // Reached after success and after a caught transfer error, so the port keeps no callback into
    // this window.
    port.OnProcess = nullptr;
}
