#pragma once

#include <QDialog>

class QCheckBox;
class QPushButton;
class WindowUi;

// The program settings: the two start-up switches of SET.INI. They take effect at the next start.
class TfrmProgrammeinstellungen : public QDialog {
    Q_OBJECT
public:
    TfrmProgrammeinstellungen(QString iniFileName, WindowUi& ui, QWidget* parent = nullptr);

    // OK: writes both switches and closes. False (the dialog stays open) when SET.INI cannot be written.
    bool OKClick();

    QCheckBox* CheckBox1; // [NEWS] SHOWNEWS
    QCheckBox* CheckBox2; // [UPDATE] CHECK_FOR_LANUPDATE
    QPushButton* OK;
    QPushButton* Abbruch;

private:
    QString m_iniFileName;
    WindowUi& m_ui;
};
