#pragma once
// "Prüfe AD-Wert": watches the raw AD value of one channel of a Vortan once a second until it has stayed
// inside its range without jumps long enough (vortan::AdCheck), drawing it on a scope line with the remaining
// time on a coloured bar. Start() runs the wait loop and returns the verdict; the window lives for one
// Start().
#include <VortanAdCheck.h>

#include <QDialog>
#include <QVector>

#include <cstdint>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class TIrPort;

// The scope: the positions (0..100) of the values seen so far as one line.
class AdScope : public QWidget {
    Q_OBJECT
public:
    explicit AdScope(QWidget* parent = nullptr);
    void add(int position);
    void setActive(bool on) { m_active = on; }
    bool active() const { return m_active; }
    const QVector<int>& positions() const { return m_positions; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVector<int> m_positions;
    bool m_active = false;
};

class TfrmCheckADWert : public QDialog {
    Q_OBJECT
public:
    // port: the transport of the Vortan set-up window. positionFile: the INI file with the window position
    // (empty: the one named like the program beside it).
    explicit TfrmCheckADWert(TIrPort& port, QWidget* parent = nullptr, QString positionFile = {});

    // The wait loop: true after a stable value or with "manuell OK" ticked; false after a cancel or time-out
    // without "manuell OK", or when reading the device failed.
    bool Start();
    int CalcPos(int value) const;

    std::uint8_t Kanal = 0;
    int MinWert = 100;
    int MaxWert = 20000;
    int Abweichung1 = -15;
    int Abweichung2 = 15;
    int MinTime = 4;
    int TimeOut = 600;
    int StartX = 100;
    int StartY = 100;

    // Waits the given milliseconds while the window stays live (messages processed). Replaceable so the loop
    // can run on a faster clock.
    std::function<void(int ms)> waitFor;
    // Called once a second after the verdict, before the loop decides whether to go on.
    std::function<void()> onSecond;

    QLabel* LabelADWert;
    QLineEdit* EditWert;
    QLineEdit* EditAenderung;
    QLabel* LabelAbweichung;
    QLabel* LabelMin;
    QLabel* LabelMax;
    QLabel* Aktion;
    AdScope* Scope;
    QProgressBar* TrackBar;
    QCheckBox* CheckManuellOK;
    QCheckBox* CheckAbbrechen;
    QPushButton* ButtonOK;
    QPushButton* ButtonSchliessen;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setRemaining(int remaining);
    void savePosition();

    TIrPort& m_port;
    QString m_positionFile;
};
