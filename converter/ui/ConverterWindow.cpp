/*
 * Shows the converter's progress window and runs one conversion from it. The first showEvent
 * schedules Timer1Timer a second later. Timer1Timer checks the source type, builds a ConversionRun
 * with this window as its ConverterUi, stores the run's exit code and closes the window. During
 * the run, the run object calls tableStarted, rowReached, askGoOn and showError, which update the
 * labels and progress bar or open modal message boxes. A std::exception from the run sets the exit
 * code to Failed and is shown with its class name and message.
 */
#include "ConverterWindow.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

namespace {
// Used as the window title and as the caption of every message box the window opens.
const QString kCaption = QStringLiteral("MX9 Converter");
}

ConverterWindow::ConverterWindow(ConverterArguments arguments, QWidget* parent)
    : QWidget(parent), m_args(std::move(arguments)) {
    setWindowTitle(kCaption);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setFixedSize(441, 147);
    QFont f(QStringLiteral("Tahoma"));
    f.setBold(true);
    f.setPixelSize(16);
    setFont(f);
    auto* grid = new QGridLayout(this);
    Lb_ConvTitle = new QLabel(this);
    Lb_Tbl_Title = new QLabel(this);
    JvSpecialProgress1 = new QProgressBar(this);
    JvSpecialProgress1->setTextVisible(false);
    Lb_Count = new QLabel(QStringLiteral("0"), this);
    Lb_Total = new QLabel(QStringLiteral("0"), this);
    grid->addWidget(Lb_ConvTitle, 0, 0, 1, 3);
    grid->addWidget(Lb_Tbl_Title, 1, 0, 1, 3);
    grid->addWidget(JvSpecialProgress1, 2, 0, 1, 3);
    grid->addWidget(Lb_Count, 3, 0, Qt::AlignRight);
    grid->addWidget(new QLabel(QStringLiteral("of"), this), 3, 1, Qt::AlignCenter);
    grid->addWidget(Lb_Total, 3, 2, Qt::AlignLeft);
    // Centred on the screen, as a window that the main program's user waits on.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

ConverterWindow::~ConverterWindow() = default;

// Show events can arrive more than once, for example after a minimised window is restored;
// m_started lets only the first one schedule a conversion.
void ConverterWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    Lb_ConvTitle->setText(QStringLiteral("Converting ") + QFileInfo(m_args.source).fileName());
    // The conversion runs inside this timer callback on the GUI thread, so the window gets painted
    // first.
    QTimer::singleShot(1000, this, &ConverterWindow::Timer1Timer);
}

void ConverterWindow::message(const QString& text) {
    QMessageBox::information(this, kCaption, text);
}

// m_exitCode keeps its initial Failed unless the run returns a code, so a close that comes from
// any other path still reports failure.
void ConverterWindow::Timer1Timer() {
    if (m_args.sourceType() == ConverterArguments::SourceType::None) {
        m_exitCode = ConverterExit::UnknownFileType;
        message(QStringLiteral("Unknown file type: \"") + m_args.extension() + u'"');
        close();
        return;
    }
    LegacySampleStreams streams;
    ConversionRun run(m_args, *this, streams);
    try {
        m_exitCode = run.run();
    } catch (const std::exception& e) {
        m_exitCode = ConverterExit::Failed;
        message(QStringLiteral("Exception class name = ") + errorClassName(e) +
                QStringLiteral("\r\nException message = ") + errorMessage(e));
        close();
        return;
    }
    // A table that was not converted has been told already: in its own error message, or in the question the
    // user declined. The exit code tells the main program, which adds no message of its own.
    close();
}

void ConverterWindow::tableStarted(const QString& targetTable, int total) {
    Lb_Tbl_Title->setText(targetTable);
    // A negative total is clamped to 0. With a range of 0 to 0, QProgressBar shows a busy
    // indicator instead of a fraction.
    JvSpecialProgress1->setRange(0, std::max(total, 0));
    JvSpecialProgress1->setValue(0);
    Lb_Total->setText(QString::number(total));
    Lb_Count->setText(QStringLiteral("0"));
    // The GUI thread is busy with the run, so pending paint events would not be handled; repaint
    // draws at once.
    repaint();
}

void ConverterWindow::rowReached(int recNo) {
    // This is the only point during a table where queued events are handled, so the window stays
    // responsive while rows are converted.
    QApplication::processEvents();
    JvSpecialProgress1->setValue(recNo);
    Lb_Count->setText(QString::number(recNo));
    repaint();
}

// Any answer other than Yes, including dismissing the box, counts as declining.
bool ConverterWindow::askGoOn(const QString& question) {
    return QMessageBox::warning(this, kCaption, question, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

// The box is modal, so the run waits here until the user dismisses it.
void ConverterWindow::showError(const QString& text) {
    message(text);
}
