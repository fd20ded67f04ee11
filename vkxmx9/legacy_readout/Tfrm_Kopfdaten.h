#pragma once
// The footer-text dialog ("Fußdaten"): reads the footer text of a KLV, Quenda or Tollex device into an
// editable text box and writes it back, through the port of the family's read-out window.
#include "FooterText.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class ReadoutUi;
class TIrPort;

class Tfrm_Kopfdaten : public QDialog {
    Q_OBJECT
public:
    // `deviceName` is the public name of the current device type (shown in the caption).
    Tfrm_Kopfdaten(TIrPort& port, FooterFamily family, const QString& deviceName, ReadoutUi& ui,
                   QWidget* parent = nullptr);

    void Button1Click(); // "Lesen"
    void Button2Click(); // "Schreiben"

    // The text box holds at most this many characters.
    static constexpr int kMaxChars = 249;

    QLabel* Label1;
    QPlainTextEdit* Memo1;
    QPushButton* Button1;
    QPushButton* Button2;

private:
    void setButtonsEnabled(bool enabled);
    QStringList lines() const;

    TIrPort& m_port;
    FooterFamily m_family;
    ReadoutUi& m_ui;
};
