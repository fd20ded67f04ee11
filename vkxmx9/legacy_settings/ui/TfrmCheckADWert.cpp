/*
 * Runs the "Prüfe AD-Wert" dialog, which watches one channel's AD value. The constructor builds
 * the layout and moves the window to the position stored in the INI file. Callers set the public
 * limits and then show the window, because showEvent copies those fields into the labels and the
 * time bar. Start runs a blocking loop: each second it reads the AD value through m_port, feeds it
 * to vortan::AdCheck, and updates the text, the scope and the bar. On exit the window position is
 * saved if it moved. The default waitFor keeps the window's event loop running, so the two check
 * boxes can be ticked during the loop.
 */
#include "TfrmCheckADWert.h"

#include <AppFolders.h>
#include <IniFile.h>
#include <irport.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace {

// Holds both keys, ADXPos and ADYPos.
const QString kSection = QStringLiteral("WertPosition");

// Beside the program; an installed program's folder is not writable, then the settings folder keeps it.
QString defaultPositionFile() {
    // Takes the program's base name with an ".ini" suffix, e.g. "prog.exe" gives "prog.ini".
    const QString name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() + QStringLiteral(".ini");
    const QString folder = QFileInfo(AppFolders::programFolder()).isWritable() ? AppFolders::programFolder()
                                                                               : AppFolders::settingsFolder();
    return folder + u'/' + name;
}

// Waits while the window's messages are processed; the time is measured, not counted in slices.
void liveWait(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        // Each pass handles events for at most 20 ms and then sleeps 10 ms, so a wait can overrun
        // its time by about one pass.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
}

} // namespace

AdScope::AdScope(QWidget* parent) : QWidget(parent) {
    setMinimumSize(300, 120);
}

void AdScope::add(int position) {
    m_positions.append(position);
    update();
}

void AdScope::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    p.setPen(QColor(0, 96, 0));
    for (int k = 1; k < 4; ++k)
        p.drawLine(0, height() * k / 4, width(), height() * k / 4);
    if (m_positions.isEmpty())
        return;
    // The last values fill the width, two pixels a second.
    const int shown = std::max(2, width() / 2);
    // Example: width 300 gives shown 150; with 200 positions, first is 50, and segments are drawn
    // from x 0 to 298.
    const int first = std::max(0, int(m_positions.size()) - shown);
    // Positions are clamped to 0..100, with 100 at the top. At height 121, position 50 maps to y =
    // 120 − 50·120/100 = 60.
    auto y = [this](int pos) { return height() - 1 - std::clamp(pos, 0, 100) * (height() - 1) / 100; };
    p.setPen(QPen(Qt::green, 1));
    for (int i = first + 1; i < m_positions.size(); ++i)
        p.drawLine((i - 1 - first) * 2, y(m_positions[i - 1]), (i - first) * 2, y(m_positions[i]));
}

TfrmCheckADWert::TfrmCheckADWert(TIrPort& port, QWidget* parent, QString positionFile)
    : QDialog(parent), m_port(port),
      m_positionFile(positionFile.isEmpty() ? defaultPositionFile() : std::move(positionFile)) {
    setWindowTitle(tr("Prüfe AD-Wert"));
    setModal(false);
    // Callers may replace waitFor before Start, for example with a faster clock.
    waitFor = liveWait;

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    LabelADWert = new QLabel(tr("AD-Wert"), this);
    EditWert = new QLineEdit(this);
    EditWert->setReadOnly(true);
    EditAenderung = new QLineEdit(this);
    EditAenderung->setReadOnly(true);
    LabelAbweichung = new QLabel(this);
    LabelMin = new QLabel(this);
    LabelMax = new QLabel(this);
    grid->addWidget(LabelADWert, 0, 0);
    grid->addWidget(EditWert, 0, 1);
    grid->addWidget(new QLabel(tr("Letzte Änderung"), this), 1, 0);
    grid->addWidget(EditAenderung, 1, 1);
    grid->addWidget(LabelAbweichung, 1, 2);
    layout->addLayout(grid);

    auto* scopeRow = new QHBoxLayout;
    auto* scale = new QVBoxLayout;
    scale->addWidget(LabelMax);
    scale->addStretch();
    scale->addWidget(LabelMin);
    scopeRow->addLayout(scale);
    Scope = new AdScope(this);
    scopeRow->addWidget(Scope, 1);
    layout->addLayout(scopeRow);

    Aktion = new QLabel(this);
    layout->addWidget(Aktion);
    TrackBar = new QProgressBar(this);
    TrackBar->setTextVisible(false);
    layout->addWidget(TrackBar);

    auto* buttons = new QHBoxLayout;
    CheckManuellOK = new QCheckBox(tr("manuell OK"), this);
    CheckAbbrechen = new QCheckBox(tr("Abbrechen"), this);
    ButtonOK = new QPushButton(tr("OK"), this);
    ButtonSchliessen = new QPushButton(tr("&Schließen"), this);
    buttons->addWidget(CheckManuellOK);
    buttons->addWidget(CheckAbbrechen);
    buttons->addStretch();
    buttons->addWidget(ButtonOK);
    buttons->addWidget(ButtonSchliessen);
    layout->addLayout(buttons);
    connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonSchliessen, &QPushButton::clicked, this, &QDialog::reject);

    // Both coordinates default to 100 when their keys are missing. StartX and StartY are
    // remembered so that savePosition writes only after a move.
    const IniFile ini(m_positionFile);
    StartX = ini.readInteger(kSection, QStringLiteral("ADXPos"), 100);
    StartY = ini.readInteger(kSection, QStringLiteral("ADYPos"), 100);
    move(StartX, StartY);
}

int TfrmCheckADWert::CalcPos(int value) const {
    return vortan::adScopePosition(value, MinWert, MaxWert);
}

void TfrmCheckADWert::showEvent(QShowEvent* event) {
    LabelADWert->setText(tr("AD-Wert Kanal") + QLatin1Char(' ') + QString::number(Kanal));
    // Prints the upper deviation first: the defaults give "+15 / -15".
    LabelAbweichung->setText(QStringLiteral("+%1 / %2").arg(Abweichung2).arg(Abweichung1));
    LabelMin->setText(QString::number(MinWert));
    LabelMax->setText(QString::number(MaxWert));
    // A TimeOut of 0 or less still gives the bar a non-empty range.
    TrackBar->setRange(0, std::max(1, TimeOut));
    setRemaining(TimeOut);
    QDialog::showEvent(event);
}

// The bar shrinks with the remaining time, its colour going from lime (all time left) to red.
void TfrmCheckADWert::setRemaining(int remaining) {
    TrackBar->setValue(std::max(0, remaining));
    // Example: TimeOut 600 with 150 remaining gives f = 0.25, which is colour (191, 63, 0). A
    // TimeOut of 0 or less always gives red.
    const double f = TimeOut > 0 ? std::clamp(double(remaining) / TimeOut, 0.0, 1.0) : 0.0;
    const QColor colour(int(255 * (1.0 - f)), int(255 * f), 0);
    TrackBar->setStyleSheet(
        QStringLiteral("QProgressBar::chunk { background-color: %1; }").arg(colour.name()));
}

bool TfrmCheckADWert::Start() {
    bool ok = false;
    try {
        // Waits half a second before the first reading, which becomes the reference for the first
        // step.
        waitFor(500);
        int remaining = TimeOut;
        // A fresh AdCheck for each Start, so no count carries over from an earlier run.
        vortan::AdCheck check({MinWert, MaxWert, Abweichung1, Abweichung2, MinTime});
        CheckAbbrechen->setChecked(false);
        CheckManuellOK->setChecked(false);
        int previous = m_port.Sorik_lese_ADWert(Kanal);
        Scope->add(CalcPos(previous));
        Scope->setActive(true);
        for (;;) {
            waitFor(1000);
            const int current = m_port.Sorik_lese_ADWert(Kanal);
            EditAenderung->setText(QString::number(std::abs(current - previous)));
            EditWert->setText(QString::number(current));
            Scope->add(CalcPos(current));
            const vortan::AdCheckState state = check.step(previous, current);
            // A stable verdict ends the loop before the cancel and time-out checks are looked at.
            if (state == vortan::AdCheckState::Stable) {
                ok = true;
                break;
            }
            switch (state) {
            case vortan::AdCheckState::Unstable:
                Aktion->setText(tr("AD-Wert nicht stabil"));
                break;
            case vortan::AdCheckState::Counting:
                Aktion->setText(tr("AD-Wert stabil") + QLatin1Char(' ') + QString::number(check.counter()));
                break;
            default:
                Aktion->setText(tr("AD-Wert außerhalb Toleranz"));
                break;
            }
            if (onSecond)
                onSecond();
            // With "Abbrechen" ticked, the result is whatever "manuell OK" says.
            if (CheckAbbrechen->isChecked()) {
                ok = CheckManuellOK->isChecked();
                break;
            }
            // Counts loop passes, each about one second of waiting plus one device read.
            --remaining;
            setRemaining(remaining);
            if (remaining <= 0) {
                ok = CheckManuellOK->isChecked();
                break;
            }
            // The reference moves on only after all the end checks, so the next step compares
            // neighbouring seconds.
            previous = current;
            // "manuell OK" alone also ends the loop with success, once this second's update is
            // done.
            if (CheckManuellOK->isChecked()) {
                ok = true;
                break;
            }
        }
    } catch (const std::exception&) {
        // The caller purges the device and ends its run; nothing is shown here.
        ok = false;
    }
    CheckAbbrechen->setChecked(false);
    Scope->setActive(false);
    savePosition();
    return ok;
}

void TfrmCheckADWert::savePosition() {
    const QPoint at = pos();
    // Nothing is written while the window is still where it was started.
    if (at.x() == StartX && at.y() == StartY)
        return;
    IniFile ini(m_positionFile);
    ini.writeInteger(kSection, QStringLiteral("ADXPos"), at.x());
    ini.writeInteger(kSection, QStringLiteral("ADYPos"), at.y());
}
