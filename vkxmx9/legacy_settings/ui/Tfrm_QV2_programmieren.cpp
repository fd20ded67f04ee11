/*
 * Holds two dialogs for a QV2 data logger. Tfrm_QV2_Messzeiten takes one measuring period, given
 * as start and stop date and time, and accepts only a complete, ordered one.
 * Tfrm_QV2_programmieren reads the device state and keeps a list of such periods in m_list,
 * mirrored row for row by ListBox1. It saves and loads that list as STimeQV.dat in the settings
 * folder, and programs it into the device, with the interval, weekday and clock, through
 * qv2::program. Every list change ends in MesszeitBerechnenClick, which shows the remaining
 * minutes.
 */
#include "Tfrm_QV2_programmieren.h"

#include "DeviceTexts.h"
#include "DisplayText.h"

#include "QvLoggerCodec.h"
#include "TReadoutWindow.h"
#include "Tfrm_QV3_Programmieren.h"

#include <IniFile.h>
#include <TfrmDatenModul.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>

using qv2::Messzeit;

namespace {

// Qt input mask: two required digits, a colon and two required digits, with _ shown for blanks.
const QString kTimeMask = QStringLiteral("99:99;_");

// Dates in the shown language's order with two-digit days and months and four-digit years, as everywhere
// else.
QString dateShown() {
    // For example, "d.M.yyyy" becomes "dd.MM.yyyy"; the lookarounds leave "dd" and "MM" alone.
    QString format = DisplayText::dateFormat();
    format.replace(QRegularExpression(QStringLiteral("(?<!d)d(?!d)")), QStringLiteral("dd"));
    format.replace(QRegularExpression(QStringLiteral("(?<!M)M(?!M)")), QStringLiteral("MM"));
    // The mask takes digits only: a form with month names falls back to the German one.
    static const QRegularExpression digitsOnly(
        QStringLiteral("^(dd|MM|yyyy)[./-](dd|MM|yyyy)[./-](dd|MM|yyyy)$"));
    // Two-digit years also fail the pattern and fall back to the German form.
    return digitsOnly.match(format).hasMatch() ? format : QStringLiteral("dd.MM.yyyy");
}

QString dateMask() {
    QString mask = dateShown();
    // For example, "dd.MM.yyyy" gives "99.99.9999;_": every field letter becomes a required digit.
    for (QChar& c : mask)
        if (c == u'd' || c == u'M' || c == u'y')
            c = u'9';
    return mask + QStringLiteral(";_");
}

QString dateText(const QDate& date) {
    // Shown and parsed with the same format, so text written here reads back.
    return date.toString(dateShown());
}

QDate parseDate(const QString& text) {
    // Gives an invalid QDate when the text does not fit the format, which SetzenClick and
    // clockFields check for.
    return QDate::fromString(text.trimmed(), dateShown());
}

QLineEdit* masked(const QString& mask, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setInputMask(mask);
    return edit;
}

QTime parseShortTime(const QString& text) {
    return QTime::fromString(text, QStringLiteral("HH:mm"));
}

// Start date, start time, stop date and stop time separated by single spaces; BitBtn4Click
// rewrites an edited item with it too.
QString lineOf(const Messzeit& m) {
    return dateText(m.startDatum) + QLatin1Char(' ') + m.startZeit.toString(QStringLiteral("HH:mm")) +
           QLatin1Char(' ') + dateText(m.stopDatum) + QLatin1Char(' ') +
           m.stopZeit.toString(QStringLiteral("HH:mm"));
}

QString nowText() {
    return DisplayText::dateTime(QDateTime::currentDateTime());
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

Tfrm_QV2_Messzeiten::Tfrm_QV2_Messzeiten(ReadoutUi& ui, QWidget* parent) : QDialog(parent), m_ui(ui) {
    setObjectName(QStringLiteral("Tfrm_QV2_Messzeiten"));
    setWindowTitle(tr("QV2 Messzeiten"));
    // The title bar shows the whole title beside its buttons.
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 160);
    StartDatum = masked(dateMask(), this);
    StartZeit = masked(kTimeMask, this);
    StopDatum = masked(dateMask(), this);
    StopZeit = masked(kTimeMask, this);
    // Updated every second by the clock timer below.
    Panel1 = new QLabel(nowText(), this);
    Setzen = new QPushButton(tr("Setzen"), this);
    Abbruch = new QPushButton(tr("Abbruch"), this);
    auto* form = new QFormLayout(this);
    form->addRow(Panel1);
    form->addRow(tr("Startdatum"), StartDatum);
    form->addRow(tr("Startzeit"), StartZeit);
    form->addRow(tr("Stoppdatum"), StopDatum);
    form->addRow(tr("Stoppzeit"), StopZeit);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Setzen);
    buttons->addWidget(Abbruch);
    form->addRow(buttons);
    // Lets eventFilter see the stop date's focus events.
    StopDatum->installEventFilter(this);
    connect(Setzen, &QPushButton::clicked, this, [this] { SetzenClick(); });
    connect(Abbruch, &QPushButton::clicked, this, &QDialog::reject);
    auto* clock = new QTimer(this);
    connect(clock, &QTimer::timeout, this, [this] { Panel1->setText(nowText()); });
    clock->start(1000);
}

// Any focus on the stop date copies the start date over it, also after setEntry filled in a stop
// date; the event is always passed on, so the field still gets its focus.
bool Tfrm_QV2_Messzeiten::eventFilter(QObject* watched, QEvent* event) {
    // Entering the stop date starts from the start date.
    if (watched == StopDatum && event->type() == QEvent::FocusIn)
        StopDatum->setText(StartDatum->text());
    return QDialog::eventFilter(watched, event);
}

void Tfrm_QV2_Messzeiten::setEntry(const Messzeit& m) {
    StartDatum->setText(dateText(m.startDatum));
    StartZeit->setText(m.startZeit.toString(QStringLiteral("HH:mm")));
    StopDatum->setText(dateText(m.stopDatum));
    StopZeit->setText(m.stopZeit.toString(QStringLiteral("HH:mm")));
}

void Tfrm_QV2_Messzeiten::SetzenClick() {
    // Times parse as HH:mm; an empty or partial field gives an invalid value.
    Messzeit m{parseDate(StartDatum->text()), parseShortTime(StartZeit->text()), parseDate(StopDatum->text()),
               parseShortTime(StopZeit->text())};
    QString problem;
    // Only the first failing check is shown and the dialog stays open, e.g. equal dates with start
    // 08:00 and stop 08:00 fail the last check.
    if (!m.startDatum.isValid())
        problem = tr("Ungültiges Startdatum");
    else if (!m.startZeit.isValid())
        problem = tr("Ungültige Startzeit");
    else if (!m.stopDatum.isValid())
        problem = tr("Ungültiges Stoppdatum");
    else if (!m.stopZeit.isValid())
        problem = tr("Ungültige Stoppzeit");
    else if (m.stopDatum < m.startDatum)
        problem = tr("Das Stoppdatum muss größer oder gleich dem Startdatum sein.");
    else if (m.stopDatum == m.startDatum && m.stopZeit <= m.startZeit)
        problem = tr("Die Stoppzeit muss größer als die Startzeit sein.");
    if (!problem.isEmpty()) {
        m_ui.showMessage(problem);
        return;
    }
    // entry() returns this only after an accepted dialog.
    m_entry = m;
    accept();
}

// ---------------------------------------------------------------------------------------------------------

Tfrm_QV2_programmieren::Tfrm_QV2_programmieren(const QString& iniFileName, const QString& settingsFolder,
                                               QWidget* parent, ReadoutUi* ui)
    : QDialog(parent), Host(ui ? *ui : ReadoutUi::standard()), m_ui(ui ? *ui : ReadoutUi::standard()),
      m_folder(settingsFolder) {
    setObjectName(QStringLiteral("Tfrm_QV2_programmieren"));
    setWindowTitle(tr("QV programmieren"));
    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    Edit1->setReadOnly(true);
    Edit2->setReadOnly(true);
    MaskEdit1 = masked(dateMask(), this);
    MaskEdit2 = masked(kTimeMask, this);
    ComboBox1 = new QComboBox(this);
    // Index 0 is Monday, matching dayOfWeek() - 1 in Timer3Timer.
    ComboBox1->addItems({tr("Montag"), tr("Dienstag"), tr("Mittwoch"), tr("Donnerstag"), tr("Freitag"),
                         tr("Samstag"), tr("Sonntag")});
    ComboBox2 = new QComboBox(this);
    // The index, not the text, goes to remainingMinutes and program.
    ComboBox2->addItems({tr("1,6 sek"), tr("3,2 sek"), tr("6,4 sek"), tr("12,8 sek"), tr("25,6 sek")});
    Gauge1 = new QProgressBar(this);
    Gauge1->setOrientation(Qt::Vertical);
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Label9 = new QLabel(QStringLiteral("750"), this);
    PBar1 = new QProgressBar(this);
    PBar1->setRange(0, 100);
    PBar1->setValue(0);
    ListBox1 = new QListWidget(this);
    Button1 = new QPushButton(tr("Lese QV-Daten"), this);
    BitBtn1 = new QPushButton(tr("Neue Messung"), this);
    BitBtn4 = new QPushButton(tr("Messung bearbeiten"), this);
    BitBtn2 = new QPushButton(tr("Messung löschen"), this);
    BitBtn5 = new QPushButton(tr("Wochenmessung"), this);
    BitBtn7 = new QPushButton(tr("Liste Speichern"), this);
    BitBtn8 = new QPushButton(tr("Liste Laden"), this);
    BitBtn3 = new QPushButton(tr("in QV speichern"), this);
    BtnClose = new QPushButton(tr("Schließen"), this);

    auto* fields = new QFormLayout;
    fields->addRow(tr("Seriennummer:"), Edit1);
    fields->addRow(tr("Gerätenummer:"), Edit2);
    fields->addRow(tr("Datum:"), MaskEdit1);
    fields->addRow(tr("Uhrzeit:"), MaskEdit2);
    fields->addRow(tr("Wochentag:"), ComboBox1);
    fields->addRow(tr("Speicherintervall:"), ComboBox2);
    auto* rest = new QHBoxLayout;
    rest->addWidget(new QLabel(tr("Restliche Messzeit:"), this));
    rest->addWidget(Label9);
    rest->addWidget(new QLabel(tr("Minuten"), this));
    fields->addRow(rest);
    auto* battery = new QVBoxLayout;
    battery->addWidget(new QLabel(tr("Batt.-Kapazität:"), this));
    battery->addWidget(Gauge1);
    auto* top = new QHBoxLayout;
    top->addLayout(fields);
    top->addLayout(battery);
    auto* listButtons = new QVBoxLayout;
    for (QPushButton* b : {BitBtn1, BitBtn4, BitBtn2, BitBtn5, BitBtn7, BitBtn8})
        listButtons->addWidget(b);
    auto* middle = new QHBoxLayout;
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(new QLabel(tr("Vorhandene Messungen:"), this));
    listColumn->addWidget(ListBox1);
    middle->addLayout(listColumn);
    middle->addLayout(listButtons);
    auto* bottom = new QHBoxLayout;
    for (QPushButton* b : {Button1, BitBtn3, BtnClose})
        bottom->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addWidget(PBar1);
    layout->addLayout(bottom);

    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(BitBtn7, &QPushButton::clicked, this, [this] { BitBtn7Click(); });
    connect(BitBtn8, &QPushButton::clicked, this, [this] { BitBtn8Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    // A new interval changes the remaining time, so it is recalculated.
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, [this] { MesszeitBerechnenClick(); });

    Timer1 = new QTimer(this);
    Timer1->setInterval(200);
    // Steps 0, 20 and so on up to 100, then back to 0, one step per 200 ms, as a busy sign while
    // the device is contacted.
    connect(Timer1, &QTimer::timeout, this,
            [this] { PBar1->setValue(PBar1->value() >= 100 ? 0 : PBar1->value() + 20); });
    Timer3 = new QTimer(this);
    Timer3->setInterval(1000);
    // Timer3 is started only by openQv2Programming.
    connect(Timer3, &QTimer::timeout, this, [this] { Timer3Timer(); });

    // A missing key gives the default "ERROR", in which case LESPort1.Port keeps its earlier
    // value.
    const QString port =
        IniFile(iniFileName)
            .readString(QStringLiteral("QV3"), QStringLiteral("Port"), QStringLiteral("ERROR"));
    if (port == QLatin1String("ERROR"))
        m_ui.showMessage(tr("Fehler in INI-Datei"));
    else
        LESPort1.Port = port.toStdString();
}

QString Tfrm_QV2_programmieren::listFile() const {
    // The list file always sits in the settings folder given at construction.
    return QDir(m_folder).filePath(QStringLiteral("STimeQV.dat"));
}

qvlogger::LoggerDialogs Tfrm_QV2_programmieren::dialogs() {
    qvlogger::LoggerDialogs d;
    // Only the message hook is set; the logger code reports through it.
    d.message = [this](const QString& text) { m_ui.showMessage(text); };
    return d;
}

void Tfrm_QV2_programmieren::setDeviceButtons(bool enabled) {
    // List save, list load and Schließen stay usable during a transfer.
    for (QPushButton* b : {Button1, BitBtn1, BitBtn2, BitBtn3, BitBtn4, BitBtn5})
        b->setEnabled(enabled);
}

void Tfrm_QV2_programmieren::Timer3Timer() {
    // Refills date, time and weekday from the PC clock every second while Timer3 runs, so what
    // BitBtn3Click sends through clockFields follows the PC.
    const QDateTime now = QDateTime::currentDateTime();
    MaskEdit1->setText(dateText(now.date()));
    MaskEdit2->setText(now.time().toString(QStringLiteral("HH:mm")));
    ComboBox1->setCurrentIndex(now.date().dayOfWeek() - 1);
}

QDateTime Tfrm_QV2_programmieren::clockFields() const {
    const QDate d = parseDate(MaskEdit1->text());
    const QTime t = parseShortTime(MaskEdit2->text());
    // Unparsable fields fall back to the PC's current time rather than sending an invalid clock.
    if (!d.isValid() || !t.isValid())
        return QDateTime::currentDateTime();
    return QDateTime(d, t);
}

void Tfrm_QV2_programmieren::Button1Click() {
    setDeviceButtons(false);
    Timer1->start();
    // The buttons come back and the animation stops whatever happens.
    const auto done = qScopeGuard([this] {
        Timer1->stop();
        PBar1->setValue(0);
        MesszeitBerechnenClick();
        setDeviceButtons(true);
    });
    try {
        const auto state = qv2::readState(LESPort1, dialogs());
        // An empty result means readState has already reported through dialogs(); the guard still
        // runs.
        if (!state)
            return;
        Edit1->setText(state->serial);
        Edit2->setText(QString::number(state->deviceNumber));
        MaskEdit1->setText(dateText(state->date));
        // Zero-padded, e.g. 7:05 shows as "07:05".
        MaskEdit2->setText(QString::asprintf("%.2d:%.2d", state->time.hour(), state->time.minute()));
        // A weekday above 6 shows as Montag.
        ComboBox1->setCurrentIndex(state->weekday <= 6 ? state->weekday : 0);
        ComboBox2->setCurrentIndex(state->intervalIndex);
        // The gauge tops out at 100.
        Gauge1->setValue(std::min(state->battery, 100));
    } catch (const std::exception&) {
        m_ui.showMessage(tr("Fehler in Datenübertragung!"));
    }
}

void Tfrm_QV2_programmieren::addEntry(const Messzeit& m) {
    // m_list and ListBox1 must stay at the same indexes, because edit and delete use the list row
    // as an index into m_list.
    m_list.push_back(m);
    ListBox1->addItem(lineOf(m));
}

void Tfrm_QV2_programmieren::rebuildList() {
    // Rebuilt from m_list after the list was replaced as a whole.
    ListBox1->clear();
    for (const Messzeit& m : m_list)
        ListBox1->addItem(lineOf(m));
}

void Tfrm_QV2_programmieren::BitBtn1Click() {
    Tfrm_QV2_Messzeiten dialog(m_ui, this);
    if (m_ui.execDialog(dialog) == QDialog::Accepted)
        addEntry(dialog.entry());
    // Recalculated also when the dialog was cancelled.
    MesszeitBerechnenClick();
}

void Tfrm_QV2_programmieren::BitBtn4Click() {
    // -1 without a selection; the bounds check also covers a list box out of step with m_list.
    const int row = ListBox1->currentRow();
    if (row >= 0 && static_cast<std::size_t>(row) < m_list.size()) {
        Tfrm_QV2_Messzeiten dialog(m_ui, this);
        dialog.setEntry(m_list[static_cast<std::size_t>(row)]);
        if (m_ui.execDialog(dialog) == QDialog::Accepted) {
            m_list[static_cast<std::size_t>(row)] = dialog.entry();
            ListBox1->item(row)->setText(lineOf(dialog.entry()));
        }
    }
    MesszeitBerechnenClick();
}

void Tfrm_QV2_programmieren::BitBtn2Click() {
    const int row = ListBox1->currentRow();
    if (row >= 0 && static_cast<std::size_t>(row) < m_list.size()) {
        m_list.erase(m_list.begin() + row);
        // takeItem hands the item to the caller, so it is deleted here.
        delete ListBox1->takeItem(row);
    }
    MesszeitBerechnenClick();
}

void Tfrm_QV2_programmieren::BitBtn5Click() {
    TFrm_QV3_Wochenmessung dialog(m_ui, false, this);
    // Each period that weeklyEntries makes from the accepted pattern is appended as one entry.
    if (m_ui.execDialog(dialog) == QDialog::Accepted)
        for (const qvlogger::ProgrammedMeasurement& p : qvlogger::weeklyEntries(dialog.pattern()))
            addEntry({p.start.date(), p.start.time(), p.stop.date(), p.stop.time()});
    MesszeitBerechnenClick();
}

void Tfrm_QV2_programmieren::MesszeitBerechnenClick() {
    // Reset first, so a list that cannot all be run leaves 0 shown.
    Label9->setText(QStringLiteral("0"));
    const auto left = qv2::remainingMinutes(m_list, ComboBox2->currentIndex());
    if (!left) {
        m_ui.showMessage(tr("Es werden nicht alle Messungen ausgeführt!"));
        return;
    }
    Label9->setText(QString::number(*left));
}

void Tfrm_QV2_programmieren::BitBtn7Click() {
    QString error;
    if (!qv2::saveMesszeiten(listFile(), m_list, error))
        m_ui.showMessage(tr("Die Liste konnte nicht gespeichert werden:") + QLatin1Char(' ') + error);
}

void Tfrm_QV2_programmieren::BitBtn8Click() {
    QFile file(listFile());
    // A missing or unreadable file leaves the list unchanged without a message.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    // Replaces the whole list.
    m_list = qv2::readMesszeiten(file.readAll());
    rebuildList();
    MesszeitBerechnenClick();
}

void Tfrm_QV2_programmieren::BitBtn3Click() {
    setDeviceButtons(false);
    bool stored = false;
    // A finished store leaves the bar full; otherwise it goes back to 0.
    const auto enable = qScopeGuard([this, &stored] {
        Timer1->stop();
        PBar1->setValue(stored ? PBar1->maximum() : 0);
        setDeviceButtons(true);
    });
    // A list longer than kMaxMeasuringTimes aborts before the device is contacted.
    if (m_list.size() > static_cast<std::size_t>(qv2::kMaxMeasuringTimes)) {
        m_ui.showMessage(tr("Es können nicht mehr als 56 Messungen programmiert werden. Der Vorgang wurde "
                            "abgebrochen."));
        return;
    }
    Timer1->start();
    try {
        const auto battery = qv2::program(LESPort1, m_list, ComboBox2->currentIndex(),
                                          ComboBox1->currentIndex(), clockFields(), dialogs());
        // An empty result was already reported through dialogs(); the guard puts the bar back to
        // 0.
        if (!battery)
            return;
        Gauge1->setValue(std::min(*battery, 100));
        stored = true;
        Timer1->stop();
        PBar1->setValue(PBar1->maximum());
        m_ui.showMessage(tr("Fertig"));
    } catch (const std::exception& e) {
        // Shows the exception's class name together with the device text for its message.
        m_ui.showError(classNameOf(e), deviceText(e.what()));
    }
}

void openQv2Programming(TfrmDatenModul& dm, QWidget* parent, ReadoutUi* ui) {
    // The window lives on the stack; execDialog runs it modally and returns when it is closed.
    Tfrm_QV2_programmieren window(dm.IniDateiFileName, dm.IniDateiPfad, parent, ui);
    window.Timer3->start();
    // With the window as context, the read runs 500 ms after the dialog's event loop starts, or
    // not at all if the window is gone.
    QTimer::singleShot(500, &window, [&window] { window.Button1Click(); });
    (ui ? *ui : ReadoutUi::standard()).execDialog(window);
}
