#pragma once
// The calibration and adjustment run of a Vortan without widgets: fresh air and warm-up, the AD check of the
// ppm methane sensor, zeroing, the test against test gas, the check of the new gains, the saving of flags,
// gains, dates and result rows, the purge with fresh air and the soft reset. Live values and their evaluation
// tick every 500 ms while the run waits; all waits go through a clock the caller gives, so the same run goes
// by the system clock in the program and by a virtual clock in the tests.
#include "VortanCalibration.h"
#include "VortanSetup.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <array>
#include <optional>

class TfrmDatenModul;

namespace vortan {

// The clock of the run's waits.
class RunClock {
public:
    virtual ~RunClock() = default;
    // Monotonic milliseconds.
    virtual qint64 nowMs() = 0;
    // Waits until the given time while the windows stay live (their events are processed).
    virtual void waitUntil(qint64 ms) = 0;
    void waitMs(int ms) { waitUntil(nowMs() + ms); }
};

// The system clock; the waits process the application's events.
class SystemRunClock : public RunClock {
public:
    qint64 nowMs() override;
    void waitUntil(qint64 ms) override;
};

enum class StatusColour { Aqua, Yellow, Blue, White };
enum class InfoColour { Black, Red, Blue };
// The image lists of the animation: fresh air, test gas, purge; or stopped.
enum class Animation { Stopped, Start, On, Off };

// The parameters of the live AD check of the ppm methane sensor at position 9.
struct AdCheckRequest {
    int channel = 0;
    int minWert = 100;
    int maxWert = 20000;
    int abweichung1 = -15;
    int abweichung2 = 15;
    int minTime = 4;
    int timeOut = 600;
};

// What the run shows and asks through the set-up window.
class CalibrationView {
public:
    virtual ~CalibrationView() = default;
    virtual void showMessage(const QString& text) = 0;
    // The information box of the calibration panel.
    virtual void setInfo(const QString& text) = 0;
    virtual void setInfoColour(InfoColour colour) = 0;
    virtual void beep() {}
    virtual void setStatus(const QString& text, StatusColour colour) = 0;
    // A timed phase (the sensors' warm-up): the seconds it still lasts of its whole length, each second.
    virtual void setRemaining(int /*seconds*/, int /*total*/) {}
    // The gas box: its title and the gas.
    virtual void setGasBox(const QString& title, const QString& gas) = 0;
    virtual void setAnimation(Animation animation) = 0;
    // The calibration panels with the bars of the sensors under test only (on), or the set-up as before with
    // every bar (off).
    virtual void showCalibration(bool on, const std::array<bool, 10>& underTest) = 0;
    virtual void setBar(int position, float lower, float upper, float minValue, float maxValue) = 0;
    virtual void setBarValue(int position, float value) = 0;
    virtual void setPump(const QString& text) = 0;
    // While a run is under way "Abbruch" is usable and what would start another device exchange is not.
    virtual void setRunning(bool running) = 0;
    // Runs the live AD check window; true when the value became stable.
    virtual bool checkAd(const AdCheckRequest& request) = 0;
    // The device was reset: it is not talked to for a while.
    virtual void deviceReset() = 0;
    // The calibration dates were read again.
    virtual void datesChanged() = 0;
};

// A set of the test-gas table: concentration and tolerance window per column 1..12.
struct TestGasSet {
    QString name;
    std::array<double, 13> concentration{};
    std::array<double, 13> tolMin{};
    std::array<double, 13> tolMax{};
};
// The set of that name; nothing when there is none.
std::optional<TestGasSet> loadTestGasSet(const QSqlDatabase& db, const QString& name);

struct CalibrationInput {
    int chosenSensor = 0;              // the sensor chosen in the window (0: none)
    std::optional<TestGasSet> testGas; // the chosen test-gas set; none: the device's own settings
    std::array<QString, 10> captions;  // captions of the sensor buttons 1..9
    QString setIniFile;                // SET.INI with the gain limits
    QString deviceSection;             // its section: the device type's internal name, upper case
};

class CalibrationRun {
public:
    enum class End {
        NotStarted, // a start check refused the run; the device was not heated
        Stopped,    // aborted, failed or refused after the start; the device was purged where it answered
        Done,       // saved, purged and reset
    };

    CalibrationRun(SetupSession& session, TfrmDatenModul& dm, CalibrationView& view, RunClock& clock);

    End run(const CalibrationInput& input);
    // "Abbruch": the run ends at its next look at the flag.
    void abort() { m_abort = true; }
    bool running() const { return m_running; }

    // State of the sensors under test (positions 1..9), as the run keeps it.
    bool underTest(int position) const { return m_underTest[std::size_t(position)]; }
    const SensorEvaluation& evaluation(int position) const { return m_eval[std::size_t(position)]; }
    float measured(int position) const { return m_ist[std::size_t(position)]; }
    float pumpFlow() const { return m_pump; }

    static QString textAborted();
    static QString textNoSensor();
    static QString textFreshAir();
    static QString textStoreFailed(const QString& sensor);

private:
    End start(const CalibrationInput& input);
    // Ends a run after a start check: buttons as before, the panels hidden.
    End refuse(const QString& message, bool panelsShown);
    End stop();
    // The waits of the run: the live-value and evaluation ticks fall due meanwhile.
    void wait(int ms);
    // Waits whole seconds (ended early by an abort); a counted wait shows the seconds left.
    void delaySeconds(int seconds, bool counted = false);
    void showInfo(const QString& text);
    void liveTick();
    void evaluationTick();
    void startLive();
    void startEvaluation();
    // Fresh air, then the device's settings back to normal and the window back to the set-up.
    void purge();
    bool zero(bool chosenAlone);
    // Writes flags, gains and dates and stores the result rows in one transaction; false when the device
    // refused a write (the rows are then rolled back and the message is shown).
    bool save();
    QDateTime clockTime();

    SetupSession& m_session;
    TfrmDatenModul& m_dm;
    CalibrationView& m_view;
    RunClock& m_clock;

    CalibrationInput m_input;
    TVortanSetting m_setting = TVortanSetting::glUnknown;
    QString m_serial;
    QString m_version;
    std::array<bool, 10> m_underTest{};
    std::array<CalibrationSensor, 10> m_sensor{};
    std::array<SensorEvaluation, 10> m_eval{};
    std::array<float, 10> m_nominal{}, m_tolMin{}, m_tolMax{}, m_gain{};
    std::array<float, 10> m_orgt{}, m_ist{};
    std::array<bool, 10> m_fresh{}; // a live value came since the last evaluation
    float m_pump = 0;

    bool m_running = false;
    bool m_abort = false;
    bool m_valuesEnd = false; // `MesswerteEnde`: the live values stop after their current tick
    bool m_lost = false;      // the device stopped answering in a live tick
    std::optional<qint64> m_liveDue, m_evaluationDue;
    QDateTime m_startTime;
    qint64 m_startClock = 0;
};

} // namespace vortan
