/*
 * Drives one calibration and adjustment run of a Vortan over the session's IR port. run() resets
 * the per-run flags and calls start(). start() checks the firmware version and picks the sensors
 * under test. It then heats them, warms them up in fresh air, zeroes them, records readings
 * against test gas, checks the new gains, saves and purges. Every pause goes through wait(), which
 * calls liveTick() and evaluationTick() whenever their due times pass. liveTick() fills m_orgt,
 * m_ist and the Messdaten table; evaluationTick() feeds the new values into each sensor's
 * SensorEvaluation. The shared flags m_lost, m_abort and m_valuesEnd end phases early or stop the
 * ticks from re-arming.
 */
#include "VortanCalibrationRun.h"

#include "NumberFormat.h"

#include <DatabaseError.h>
#include <IniFile.h>
#include <TfrmDatenModul.h>
#include <irport.h>
#include <memory_source.h>
#include <uebertragungsfehler.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>

namespace vortan {

namespace {

// Looks up the text in the set-up window's translation context, so the run's messages share that
// window's translations.
QString tr(const char* text) {
    return QCoreApplication::translate("Tfrm_Vortan_Geraetesetup", text);
}

const QString kCrLf = QStringLiteral("\r\n");
// Interval of both the live-value tick and the evaluation tick.
constexpr int kTickMs = 500;
// The test-gas phase ends after this time even when not every sensor has passed.
constexpr int kTestPhaseMs = 30000;
// Slave and address of the byte that start() sets to 1 to run a natural-gas device as a methane
// device.
constexpr std::uint8_t kNaturalGasSlave = 231;
constexpr std::uint16_t kNaturalGasAddress = 1;
constexpr int kAdCheckPosition = 9;

} // namespace

// The function-local static timer is started on the first call, so times count from the first use;
// only differences between readings matter.
qint64 SystemRunClock::nowMs() {
    static const QElapsedTimer started = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return started.elapsed();
}

// Processes events for at most 20 ms, then sleeps at most 10 ms, and checks again, so windows stay
// responsive. A target that has already passed returns at once.
void SystemRunClock::waitUntil(qint64 ms) {
    while (nowMs() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(std::clamp<qint64>(ms - nowMs(), 0, 10));
    }
}

// Reads the first row whose Name matches into columns 1..12, leaving index 0 at zero. A failed
// query or no matching row gives nullopt.
std::optional<TestGasSet> loadTestGasSet(const QSqlDatabase& db, const QString& name) {
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT * FROM TestGases WHERE Name = ?"));
    q.addBindValue(name);
    if (!q.exec() || !q.next())
        return std::nullopt;
    TestGasSet set;
    set.name = name;
    for (int n = 1; n <= 12; ++n) {
        set.concentration[size_t(n)] = q.value(column("Concentration", n)).toDouble();
        set.tolMin[size_t(n)] = q.value(column("Tolerance_Value_min", n)).toDouble();
        set.tolMax[size_t(n)] = q.value(column("Tolerance_Value_max", n)).toDouble();
    }
    return set;
}

QString CalibrationRun::textAborted() {
    return tr("Kalibrierung / Justage abgebrochen.");
}

QString CalibrationRun::textNoSensor() {
    return tr("Bitte erst einen Sensor auswählen.");
}

QString CalibrationRun::textFreshAir() {
    return tr("Bitte das Gerät im Hauptmenü betreiben und gasfrei halten (Frischluft).");
}

QString CalibrationRun::textStoreFailed(const QString& sensor) {
    return tr("Das Gerät hat die Werte von \"%1\" nicht übernommen.").arg(sensor) + kCrLf + textAborted();
}

CalibrationRun::CalibrationRun(SetupSession& session, TfrmDatenModul& dm, CalibrationView& view,
                               RunClock& clock)
    : m_session(session), m_dm(dm), m_view(view), m_clock(clock) {}

// Clears the flags and due ticks left by a previous run, so one object can be reused for run after
// run.
CalibrationRun::End CalibrationRun::run(const CalibrationInput& input) {
    m_input = input;
    m_abort = false;
    m_lost = false;
    m_valuesEnd = false;
    m_liveDue.reset();
    m_evaluationDue.reset();
    m_running = true;
    End end = End::Stopped;
    try {
        end = start(input);
    } catch (...) {
        // A device read outside the checked places failed, or the database did: the window must not stay in
        // the calibration layout with its buttons locked.
        m_liveDue.reset();
        m_evaluationDue.reset();
        m_view.showCalibration(false, {});
        m_view.setRunning(false);
        m_running = false;
        throw;
    }
    // m_running stays true for the whole of start(), so running() reports true while the window's
    // events are processed during its waits.
    m_running = false;
    return end;
}

// Always reports NotStarted. panelsShown tells whether showCalibration(true) has already been
// called and must be undone; an empty message shows no dialog.
CalibrationRun::End CalibrationRun::refuse(const QString& message, bool panelsShown) {
    if (panelsShown)
        m_view.showCalibration(false, {});
    m_view.setRunning(false);
    if (!message.isEmpty())
        m_view.showMessage(message);
    return End::NotStarted;
}

// Purges with fresh air (heating off only if the device still answers) and restores the window
// before reporting Stopped.
CalibrationRun::End CalibrationRun::stop() {
    purge();
    return End::Stopped;
}

CalibrationRun::End CalibrationRun::start(const CalibrationInput& input) {
    TIrPort& port = m_session.port();
    PortMemory memory(port);
    m_view.setRunning(true);

    std::string version;
    try {
        // A communication error here ends the run before anything is written to the device. Later
        // reads that are not wrapped propagate to run()'s catch.
        version = memory.eeprom(kInfoBank, kVersionAddress, 8);
    } catch (const EUebertragungsfehler&) {
        return refuse(SetupSession::textCommError(), false);
    }
    if (!versionAccepted(version))
        return refuse(tr("Gerätesoftware ist zu alt!") + QString::fromLatin1(version.c_str()), false);
    m_version = QString::fromLatin1(version.c_str());
    m_setting = m_session.VortanSetting;

    // Which sensors are tested; nothing is written to the device before that is settled.
    m_underTest = {};
    // Without a test-gas set, only the chosen sensor is tested. The flag also picks the zero
    // points in zero().
    const bool chosenAlone = !input.testGas;
    if (input.testGas) {
        // With a test-gas set, a sensor is tested only when it is calibratable and its test-gas
        // column has a concentration above 0. A column holding 0 leaves that sensor out.
        for (int s = 1; s <= kSensorCount; ++s)
            m_underTest[size_t(s)] = m_session.SensorBestueckung[size_t(s)].calibratable &&
                                     input.testGas->concentration[size_t(testGasColumn(s, m_setting))] > 0;
    } else {
        if (input.chosenSensor < 1 || input.chosenSensor > kSensorCount)
            return refuse(textNoSensor(), false);
        m_underTest[size_t(input.chosenSensor)] = true;
    }

    if (m_setting == TVortanSetting::glErdgas) {
        // A natural-gas device is calibrated as a methane device.
        if (!port.SchreibeByteInEPROM(kNaturalGasSlave, kNaturalGasAddress, 1))
            return refuse(SetupSession::textCommError(), false);
        m_clock.waitMs(1000);
        // From here on every column, divisor and format lookup treats the device as methane.
        m_setting = TVortanSetting::glCH4;
    }

    m_view.showCalibration(true, m_underTest);
    m_view.setAnimation(Animation::Start);
    m_view.setGasBox(tr("Testgas:"), tr("Frischluft"));
    showInfo(textFreshAir());

    m_serial = QString::fromLatin1(memory.eeprom(kInfoBank, kSerialAddress, 8).c_str());
    m_dm.Readout.MakeMemoryTables();
    m_dm.Readout.Messdaten(0).emptyTable();
    int divisor = 0;
    // The divisor is read only for sensor 2 with a known gas: the propane address for propane, the
    // methane address otherwise. It stays 0 in every other case.
    if (m_underTest[2] && m_setting != TVortanSetting::glUnknown)
        divisor = port.LeseIntegerAusEPROM(
            kInfoBank, m_setting == TVortanSetting::glPropan ? kDivisorPropane : kDivisorMethane);
    const IniFile setIni(input.setIniFile);
    std::uint8_t heating = 0;
    // Collects the heating bits of all tested sensors into one mask. A sensor whose parameters are
    // refused ends the run after the panels were shown, hence refuse(..., true).
    for (int s = 1; s <= kSensorCount; ++s) {
        if (!m_underTest[size_t(s)])
            continue;
        const SensorParameters p = calibrationSensor(s, m_setting, divisor, setIni, input.deviceSection);
        if (!p.sensor)
            return refuse(p.refusal + kCrLf + textAborted(), true);
        m_sensor[size_t(s)] = *p.sensor;
        heating |= p.sensor->heating;
    }
    // No heating bit means no tested sensor is affected; the run still purges through stop().
    if (heating == 0) {
        showInfo(tr("Abbruch. Es ist kein Sensor von der Justage betroffen."));
        return stop();
    }
    // Switches heating on with the collected mask; purge() later sends the same command with 0 to
    // switch it off.
    if (!port.Sorik_EINSTELL(heating, 0, 0, 0, 0, 0, 0, 0, 0, 0))
        return refuse(SetupSession::textCommError(), true);
    // The wall time and the run-clock time taken together let clockTime() stamp rows consistently
    // even under a virtual clock.
    m_startTime = QDateTime::currentDateTime();
    m_startClock = m_clock.nowMs();
    startLive();

    MemTable& setup = m_session.VortanSetup;
    // Every position 1..kSensorCount gets its tolerance window, nominal value and bar, tested or
    // not. Values come from the test-gas column when a set is given, otherwise from the current
    // set-up row.
    for (int s = 1; s <= kSensorCount; ++s) {
        const size_t i = size_t(s);
        if (input.testGas) {
            const size_t c = size_t(testGasColumn(s, m_setting));
            m_tolMin[i] = float(input.testGas->tolMin[c]);
            m_tolMax[i] = float(input.testGas->tolMax[c]);
            m_nominal[i] = float(input.testGas->concentration[c]);
        } else {
            m_tolMin[i] = setup.value(column("Tolerance_Value_min", s)).toFloat();
            m_tolMax[i] = setup.value(column("Tolerance_Value_max", s)).toFloat();
            m_nominal[i] = setup.value(column("Testgaskonzentration", s)).toFloat();
        }
        // Position 8 gets a fixed scale of 13..23. The others run from 0 to 1.176 × the upper
        // tolerance; for example, an upper tolerance of 50 gives a scale end of 58.8.
        if (s == 8)
            m_view.setBar(s, m_tolMin[i], m_tolMax[i], 13, 23);
        else
            m_view.setBar(s, m_tolMin[i], m_tolMax[i], 0, m_tolMax[i] * 1.176f);
        // The stored gain turns the raw value into the live value: m_ist = m_orgt × m_gain in
        // liveTick().
        m_gain[i] = setup.value(column("gain_Sensor", s)).toFloat();
        m_orgt[i] = m_ist[i] = 0;
        m_fresh[i] = false;
        if (m_underTest[i])
            m_eval[i].startRun(m_sensor[i], recordsMinimum(s, m_setting), m_nominal[i], m_tolMin[i],
                               m_tolMax[i]);
    }

    // Warm-up in fresh air.
    startEvaluation();
    m_view.setStatus(tr("Sensoreinlauf"), StatusColour::Aqua);
    int warmUp = 0;
    // Warm-up lasts as long as the longest warm-up among tested positions 1..8; position 9 is not
    // counted. Tested sensors with 30 s and 60 s warm a total of 60 s.
    for (int s = 1; s <= 8; ++s)
        if (m_underTest[size_t(s)])
            warmUp = std::max(warmUp, m_sensor[size_t(s)].warmUpSeconds);
    delaySeconds(warmUp, true);
    if (m_lost)
        return stop();

    // Both ticks are cancelled while the AD check window runs and re-armed afterwards. A check
    // that does not become stable stops the run.
    if (m_underTest[kAdCheckPosition] && m_session.SensorBestueckung[kAdCheckPosition].calibratable) {
        m_liveDue.reset();
        m_evaluationDue.reset();
        AdCheckRequest request;
        request.channel = m_sensor[kAdCheckPosition].channel;
        if (!m_view.checkAd(request))
            return stop();
        startEvaluation();
        startLive();
    }

    // With m_valuesEnd set, the live tick does not re-arm after its next run. The 3 s wait lets
    // the last values arrive before zeroing.
    m_valuesEnd = true;
    wait(3000);
    if (m_lost)
        return stop();
    if (!zero(chosenAlone))
        return stop();

    // The test against test gas.
    m_valuesEnd = false;
    startLive();
    m_view.setStatus(tr("Test"), StatusColour::Yellow);
    m_view.setAnimation(Animation::On);
    QString gas;
    if (input.testGas) {
        gas = input.testGas->name;
    } else {
        const int s = input.chosenSensor;
        // With a single chosen sensor, the gas shown is its nominal value in the bar's number
        // format, or a plain number when that pattern cannot be applied.
        gas = formatFloatPattern(barFormat(s, m_setting), m_nominal[size_t(s)])
                  .value_or(QString::number(double(m_nominal[size_t(s)])));
    }
    m_view.setGasBox(tr("Testgas:"), gas);
    showInfo(tr("Bitte Testgas freigeben: ") + QLatin1Char(' ') + gas);
    const qint64 deadline = m_clock.nowMs() + kTestPhaseMs;
    // Once a second, each tested sensor records its current value. passed() is checked before that
    // record, so the loop can end only one second after the last sensor passes, or at the 30 s
    // deadline, or on abort.
    for (bool finished = false; !finished;) {
        wait(1000);
        if (m_lost)
            return stop();
        finished = true;
        for (int s = 1; s <= kSensorCount; ++s) {
            if (!m_underTest[size_t(s)])
                continue;
            if (!m_eval[size_t(s)].passed())
                finished = false;
            m_eval[size_t(s)].record(m_ist[size_t(s)]);
        }
        if (m_clock.nowMs() >= deadline)
            finished = true;
        if (m_abort)
            return stop();
    }

    m_valuesEnd = true;
    wait(2000);
    if (m_lost)
        return stop();
    for (int s = 1; s <= kSensorCount; ++s) {
        // One tested sensor with a gain outside its limits aborts the whole run before anything is
        // written.
        if (m_underTest[size_t(s)] && !m_eval[size_t(s)].gainWithinLimits()) {
            m_view.showMessage(tr("Verstärkungsfaktor außerhalb der Toleranz. Bitte Gaszufuhr prüfen.") +
                               kCrLf + textAborted());
            return stop();
        }
    }
    if (!save())
        return stop();

    m_view.setStatus(tr("Gerät spülen"), StatusColour::Blue);
    m_view.setAnimation(Animation::Off);
    // A device lost during the purge ends the run as Stopped, without rereading the dates or
    // resetting.
    purge();
    if (m_lost)
        return End::Stopped;
    const Outcome dates = m_session.refreshDueDates();
    m_view.datesChanged();
    if (!dates.message.isEmpty())
        m_view.showMessage(dates.message);
    // deviceReset() is reported whether or not the reset was confirmed. Both cases count as Done
    // because the settings were already written.
    const bool reset = port.R593_SoftReset();
    m_view.deviceReset();
    if (!reset) {
        m_view.showMessage(
            tr("Die Einstellungen wurden geschrieben, aber das Gerät hat den Neustart nicht bestätigt."));
        return End::Done;
    }
    m_view.showMessage(tr("Kalibrierung / Justage erfolgreich beendet."));
    return End::Done;
}

// Adds the elapsed run-clock time to the start time; for example, 1500 ms after the start gives
// the start time plus 1.5 s.
QDateTime CalibrationRun::clockTime() {
    return m_startTime.addMSecs(m_clock.nowMs() - m_startClock);
}

// Schedules the next live tick 500 ms ahead, unless the device has been lost.
void CalibrationRun::startLive() {
    if (!m_lost)
        m_liveDue = m_clock.nowMs() + kTickMs;
}

void CalibrationRun::startEvaluation() {
    if (!m_lost)
        m_evaluationDue = m_clock.nowMs() + kTickMs;
}

// Sleeps until the earliest of the end time and the two due ticks, then fires the ticks that are
// due. Each due time is cleared before its tick runs, so the tick can re-arm itself. For example,
// wait(1000) with a live tick due at +500 wakes at +500, ticks, and sleeps on to +1000.
void CalibrationRun::wait(int ms) {
    const qint64 end = m_clock.nowMs() + ms;
    for (;;) {
        qint64 next = end;
        if (m_liveDue)
            next = std::min(next, *m_liveDue);
        if (m_evaluationDue)
            next = std::min(next, *m_evaluationDue);
        m_clock.waitUntil(next);
        const qint64 now = m_clock.nowMs();
        if (m_liveDue && now >= *m_liveDue) {
            m_liveDue.reset();
            liveTick();
        }
        if (m_evaluationDue && now >= *m_evaluationDue) {
            m_evaluationDue.reset();
            evaluationTick();
        }
        if (m_clock.nowMs() >= end)
            return;
    }
}

// A counted wait shows the seconds left, from the total down to 1, and finally 0. The loop ends
// early when the device is lost or an abort is flagged.
void CalibrationRun::delaySeconds(int seconds, bool counted) {
    for (int k = 0; k < seconds && !m_lost; ++k) {
        if (counted)
            m_view.setRemaining(seconds - k, seconds);
        wait(1000);
        if (m_abort)
            return;
    }
    if (counted)
        m_view.setRemaining(0, seconds);
}

// Flashes the information box black, red and then blue, with a beep on each of the first two
// colours. The two 1 s waits keep both ticks running.
void CalibrationRun::showInfo(const QString& text) {
    m_view.setInfo(text);
    m_view.setInfoColour(InfoColour::Black);
    m_view.beep();
    wait(1000);
    m_view.setInfoColour(InfoColour::Red);
    m_view.beep();
    wait(1000);
    m_view.setInfoColour(InfoColour::Blue);
}

// Appends one Messdaten row stamped with clockTime(). For each tested sensor it reads the channel,
// scales the value by the sensor's factor into m_orgt and by the gain into m_ist, and marks it
// fresh. The pump flow follows in column AD14.
void CalibrationRun::liveTick() {
    TIrPort& port = m_session.port();
    MemTable& table = m_dm.Readout.Messdaten(0);
    table.append();
    table.setValue(u"DatumZeit", clockTime());
    try {
        for (int s = 1; s <= kSensorCount; ++s) {
            const size_t i = size_t(s);
            if (!m_underTest[i])
                continue;
            const auto channel = std::uint8_t(m_sensor[i].channel);
            port.Sorik_lese_ADWert(channel);
            const float value = port.Sorik_lese_MessWert(channel);
            m_orgt[i] = float(value * m_sensor[i].factor);
            m_ist[i] = m_orgt[i] * m_gain[i];
            m_fresh[i] = true;
            table.setValue(QStringLiteral("AD%1").arg(s), double(m_ist[i]));
            table.setValue(QStringLiteral("MARKER%1").arg(s), double(m_orgt[i]));
        }
        m_pump = port.Sorik_lese_MessWert(kPumpChannel);
        table.setValue(u"AD14", double(m_pump));
    } catch (const EUebertragungsfehler&) {
        // The device is gone: the run stops on the first failed tick, with one message.
        table.cancel();
        m_lost = true;
        m_liveDue.reset();
        m_evaluationDue.reset();
        m_view.showMessage(SetupSession::textCommError());
        return;
    } catch (const std::exception&) {
        // A reply that does not convert: the tick keeps what it has.
    }
    // The row is posted even when a reply failed to convert, holding the values read up to that
    // point.
    table.post();
    m_view.setPump(tr("Pumpe: ") + QLatin1Char(' ') + QString::number(double(m_pump), 'f', 0) +
                   QStringLiteral(" L/h"));
    if (!m_valuesEnd)
        startLive();
}

// Updates the bar of every tested sensor on each tick, and passes the values to the evaluation
// only when a live tick has delivered new ones since. The tick re-arms itself until the due time
// is cleared or the device is lost.
void CalibrationRun::evaluationTick() {
    for (int s = 1; s <= kSensorCount; ++s) {
        const size_t i = size_t(s);
        if (!m_underTest[i])
            continue;
        m_view.setBarValue(s, m_ist[i]);
        // Only a new live value counts: while the live values stand still nothing is held longer.
        if (m_fresh[i])
            m_eval[i].evaluate(m_orgt[i], m_ist[i]);
        m_fresh[i] = false;
    }
    startEvaluation();
}

// Zeroes each tested sensor's channel at zeroPoint(s, chosenAlone). The first refusal shows that
// sensor's caption and returns false; sensors after it are not zeroed.
bool CalibrationRun::zero(bool chosenAlone) {
    for (int s = 1; s <= kSensorCount; ++s) {
        if (!m_underTest[size_t(s)])
            continue;
        if (!m_session.port().Sorik_ZERO(std::uint8_t(m_sensor[size_t(s)].channel),
                                         zeroPoint(s, chosenAlone))) {
            m_view.showMessage(tr("Das Gerät hat den Nullpunkt von \"%1\" nicht übernommen.")
                                   .arg(m_input.captions[size_t(s)]) +
                               kCrLf + textAborted());
            return false;
        }
    }
    return true;
}

// Writes each tested sensor's flag, gain and date to the device and stores its result row in one
// database transaction. A device refusal or a communication error rolls back the rows and returns
// false.
bool CalibrationRun::save() {
    QSqlDatabase db = m_dm.UniConnection1();
    const QString table = QStringLiteral("Data");
    if (!db.transaction()) {
        m_view.showMessage(TfrmDatenModul::writeFailedMessage(table, QStringLiteral("DatabaseError"),
                                                              db.lastError().text().trimmed()));
        return true;
    }
    TIrPort& port = m_session.port();
    MemTable& setup = m_session.VortanSetup;
    setup.moveTo(0);
    try {
        for (int s = 1; s <= kSensorCount; ++s) {
            const size_t i = size_t(s);
            if (!m_underTest[i])
                continue;
            // A sensor whose evaluation did not pass is adjusted to newGain(), which must then
            // hold a value. Otherwise the old gain is kept and -1 is passed so that no new gain is
            // written.
            const bool adjusted = !m_eval[i].passed();
            const float gain = adjusted ? *m_eval[i].newGain() : m_gain[i];
            if (!writeSensorStatus(port, setup, m_setting, s, 1, adjusted ? gain : -1.0f) ||
                !writeDateSlot(port, m_setting, s, m_session.today())) {
                db.rollback();
                m_view.showMessage(textStoreFailed(m_input.captions[i]));
                return false;
            }
            CalibrationResult r;
            r.serialNo = m_serial;
            r.softwareVersion = m_version;
            r.adjusted = adjusted;
            r.sensorCaption = m_input.captions[i];
            r.gain = gain;
            r.minimum = recordsMinimum(s, m_setting);
            r.extreme = m_eval[i].extreme();
            r.nominal = m_nominal[i];
            r.unit = m_sensor[i].unit;
            r.setting = m_setting;
            storeResult(m_dm, r);
        }
        // A failed commit is raised as a DatabaseError, so it shares the rollback and message of
        // the storeResult failures.
        if (!db.commit())
            throw DatabaseError(db.lastError().text().trimmed());
    } catch (const DatabaseError& e) {
        db.rollback();
        m_view.showMessage(TfrmDatenModul::writeFailedMessage(table, e.className(), e.message()));
    } catch (const EUebertragungsfehler& e) {
        db.rollback();
        m_view.showMessage(SetupSession::textCommError());
        return false;
    }
    return true;
}

// Shows the fresh-air prompt. If the device still answers, it then runs 11 × 2 s = 22 s of purging
// with live values, stops them, and waits 2 s more. Both ticks are cleared before the heating is
// switched off, so no tick touches the port afterwards.
void CalibrationRun::purge() {
    showInfo(textFreshAir());
    m_view.setGasBox(tr("Testgas:"), tr("Frischluft"));
    m_view.setStatus(tr("Spülen und einstellen"), StatusColour::White);
    m_view.setAnimation(Animation::Start);
    if (!m_lost) {
        m_valuesEnd = false;
        startLive();
        for (int k = 0; k < 11 && !m_lost; ++k)
            delaySeconds(2);
        m_valuesEnd = true;
    }
    m_view.setAnimation(Animation::Stopped);
    wait(2000);
    m_liveDue.reset();
    m_evaluationDue.reset();
    if (!m_lost)
        m_session.port().Sorik_EINSTELL(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    m_view.showCalibration(false, {});
    m_view.setRunning(false);
}

} // namespace vortan
