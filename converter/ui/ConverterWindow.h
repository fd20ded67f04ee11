#pragma once

#include "ConverterRun.h"

#include <QWidget>

class QLabel;
class QProgressBar;

// The converter's only window: title, table being filled, progress. One conversion runs a second after the
// window is shown; the window closes when it has ended, and exitCode() tells the caller how it went.
class ConverterWindow : public QWidget, public ConverterUi {
    Q_OBJECT
public:
    explicit ConverterWindow(ConverterArguments arguments, QWidget* parent = nullptr);
    ~ConverterWindow() override;

    int exitCode() const { return m_exitCode; }

    QLabel* Lb_ConvTitle = nullptr;
    QLabel* Lb_Tbl_Title = nullptr;
    QLabel* Lb_Count = nullptr;
    QLabel* Lb_Total = nullptr;
    QProgressBar* JvSpecialProgress1 = nullptr;

    void tableStarted(const QString& targetTable, int total) override;
    void rowReached(int recNo) override;
    bool askGoOn(const QString& question) override;
    void showError(const QString& text) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Timer1Timer();
    void message(const QString& text);

    ConverterArguments m_args;
    bool m_started = false;
    int m_exitCode = ConverterExit::Failed;
};
