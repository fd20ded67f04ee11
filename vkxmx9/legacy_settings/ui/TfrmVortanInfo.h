#pragma once
// Reads and writes the free information text of a Vortan or Pelkin detector. The device is reached through
// the family's read-out window, which knows the port and tells a device of another family.
#include <ReadoutUi.h>

#include <QDialog>
#include <QTimer>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TfrmDatenModul;

class TfrmVortanInfo : public QDialog {
    Q_OBJECT
public:
    TfrmVortanInfo(TfrmDatenModul& dm, QWidget* parent = nullptr, ReadoutUi* ui = nullptr);

    // "Lesen" and "Schreiben" share this handler; `sender` is the button pressed.
    void Button1Click(QPushButton* sender);

    QPlainTextEdit* Memo1;
    QPushButton* ButtonLesen;
    QPushButton* ButtonSchreiben;
    // What the window is doing or what its last read or write gave, and how far the transfer is.
    QLabel* StatusLabel;
    QProgressBar* ProgressBar1;
    QTimer Timer1;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TfrmDatenModul& m_dm;
    ReadoutUi* m_ui;
};
