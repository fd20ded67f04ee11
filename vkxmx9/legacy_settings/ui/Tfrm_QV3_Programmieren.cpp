/*
 * Builds the dialog that programs QV3 and QV2a pressure loggers with a list of measurements, plus
 * its two input dialogs. One dialog supplies a single entry with start, stop, storage interval and
 * resolution. The other supplies a weekly pattern that weeklyEntries expands into many entries,
 * and every added entry re-sorts m_list by start. Button1Click redraws both grids from m_list and
 * m_devices, estimating each device's remaining memory and battery from the whole list. The
 * attached QV3 loggers are listed shortly after the window is created, the QV2a is queried on
 * request, and the programming buttons send m_list to every QV3 or to the QV2a.
 */
#include "Tfrm_QV3_Programmieren.h"

#include "DeviceTexts.h"

#include "QvLoggerDevice.h"
#include "emiSGrid.h"
#include "port_settings.h"

#include <IniFile.h>
#include <TfrmDatenModul.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace qvlogger;

namespace {

// The single-shot timer only fires from a running event loop, so the listing starts after the
// dialog is shown.
constexpr int kListingDelayMs = 1500;
// A resolution below this many mbar only draws a warning; the entry is still accepted when
// everything else is valid.
constexpr int kLowResolution = 5;

// The range is set before the value, so QSpinBox clamps a default outside the range into it.
QSpinBox* spin(int minimum, int maximum, int value, QWidget* parent) {
    auto* s = new QSpinBox(parent);
    s->setRange(minimum, maximum);
    s->setValue(value);
    return s;
}

// The row is returned without a parent; the layout it is added to takes ownership.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    for (QWidget* w : widgets)
        row->addWidget(w);
    return row;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

Tfrm_QV3_NeueMessung::Tfrm_QV3_NeueMessung(ReadoutUi& ui, QWidget* parent) : QDialog(parent), m_ui(ui) {
    setObjectName(QStringLiteral("frm_QV3_NeueMessung"));
    setWindowTitle(tr("Neue Messung"));
    // A new dialog holds a 30-minute measurement tomorrow, from 01:00 to 01:30.
    const QDate tomorrow = QDate::currentDate().addDays(1);
    Edit1 = new QTimeEdit(QTime(1, 0), this);
    Edit2 = new QDateEdit(tomorrow, this);
    Edit3 = new QTimeEdit(QTime(1, 30), this);
    Edit4 = new QDateEdit(tomorrow, this);
    for (QTimeEdit* t : {Edit1, Edit3})
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    for (QDateEdit* d : {Edit2, Edit4})
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    Edit5 = spin(kMinInterval, kMaxInterval, kDefaultInterval, this);
    Edit6 = spin(kMinResolution, kMaxResolution, kDefaultResolution, this);
    BtnOK = new QPushButton(tr("OK"), this);
    BtnAbbruch = new QPushButton(tr("Abbruch"), this);
    auto* form = new QFormLayout(this);
    form->addRow(tr("Startzeit"), Edit1);
    form->addRow(tr("Startdatum"), Edit2);
    form->addRow(tr("Stoppzeit"), Edit3);
    form->addRow(tr("Stoppdatum"), Edit4);
    form->addRow(tr("Speicherintervall in Sek"), Edit5);
    form->addRow(tr("Auflösung in mbar"), Edit6);
    form->addRow(buttonRow({BtnOK, BtnAbbruch}));
    // A stop before the start follows the start at once.
    connect(Edit2, &QDateEdit::dateChanged, this, [this](const QDate& d) {
        if (Edit4->date() < d)
            Edit4->setDate(d);
    });
    connect(Edit1, &QTimeEdit::timeChanged, this, [this](const QTime& t) {
        // Times are compared without their dates. With a start at 23:00 and a stop at 01:00 the
        // next day, moving the start to 02:00 also moves the stop to 02:00.
        if (Edit3->time() < t)
            Edit3->setTime(t);
    });
    connect(BtnOK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(BtnAbbruch, &QPushButton::clicked, this, &QDialog::reject);
}

// Start is set before stop. The automatic raise of the stop fields, triggered by the start's
// change signals, is then overwritten by the stored stop.
void Tfrm_QV3_NeueMessung::setEntry(const ProgrammedMeasurement& m) {
    Edit2->setDate(m.start.date());
    Edit1->setTime(m.start.time());
    Edit4->setDate(m.stop.date());
    Edit3->setTime(m.stop.time());
    Edit5->setValue(m.interval);
    Edit6->setValue(m.resolution);
}

ProgrammedMeasurement Tfrm_QV3_NeueMessung::entry() const {
    // Both ends are built as UTC from the editors each time the method is called.
    return {QDateTime(Edit2->date(), Edit1->time(), Qt::UTC),
            QDateTime(Edit4->date(), Edit3->time(), Qt::UTC), Edit5->value(), Edit6->value()};
}

void Tfrm_QV3_NeueMessung::OKClick() {
    if (Edit6->value() < kLowResolution)
        m_ui.showMessage(
            tr("Eine Auflösung kleiner 5 mbar sollte nur bei Loggern bis 1 Bar verwendet werden."));
    // Every kind of problem gets the same message and keeps the dialog open; the message is
    // translated in the main dialog's context.
    if (checkEntry(entry()) != EntryProblem::None) {
        m_ui.showMessage(
            QCoreApplication::translate("Tfrm_QV3_Programmieren", "Daten für Messung sind ungültig."));
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------------------------------------

TFrm_QV3_Wochenmessung::TFrm_QV3_Wochenmessung(ReadoutUi& ui, bool showValues, QWidget* parent)
    : QDialog(parent), m_ui(ui) {
    setObjectName(QStringLiteral("Frm_QV3_Wochenmessung"));
    setWindowTitle(tr("Wochenmessung"));
    // QT_TR_NOOP only marks the names for translation; tr translates them when the check boxes are
    // made. Index 0 is Sunday.
    const char* names[7] = {QT_TR_NOOP("Sonntag"),  QT_TR_NOOP("Montag"),     QT_TR_NOOP("Dienstag"),
                            QT_TR_NOOP("Mittwoch"), QT_TR_NOOP("Donnerstag"), QT_TR_NOOP("Freitag"),
                            QT_TR_NOOP("Samstag")};
    auto* days = new QHBoxLayout;
    for (std::size_t i = 0; i < 7; ++i) {
        Days[i] = new QCheckBox(tr(names[i]), this);
        days->addWidget(Days[i]);
    }
    const auto edit = [this](const QString& mask, const QString& text = {}) {
        auto* e = new QLineEdit(text, this);
        e->setInputMask(mask);
        return e;
    };
    // A '9' in an input mask allows a digit without requiring one, so partly filled fields pass
    // the mask and are rejected later by parseShortDate or QTime::fromString.
    EditStartDatum = edit(QStringLiteral("99.99.99;_"));
    EditStoppDatum = edit(QStringLiteral("99.99.99;_"));
    EditStartzeit = edit(QStringLiteral("99:99;_"));
    // Duration, count and gap have no mask; they are parsed as integers in SetzenClick. The gap
    // starts at 5 minutes.
    EditDauer = edit({});
    EditAnzahl = edit({});
    EditAbstand = edit({}, QStringLiteral("5"));
    EditIntervall = spin(kMinInterval, kMaxInterval, kDefaultInterval, this);
    EditAufloesung = spin(kMinResolution, kMaxResolution, kDefaultResolution, this);
    BtnSetzen = new QPushButton(tr("Setzen"), this);
    BtnAbbrechen = new QPushButton(tr("Abbrechen"), this);
    auto* form = new QFormLayout(this);
    form->addRow(days);
    form->addRow(tr("Startdatum:"), EditStartDatum);
    form->addRow(tr("Stoppdatum:"), EditStoppDatum);
    form->addRow(tr("Startzeit erste Messung:"), EditStartzeit);
    form->addRow(tr("Dauer einer Messung [min]:"), EditDauer);
    form->addRow(tr("Anzahl der Messungen je Tag:"), EditAnzahl);
    form->addRow(tr("Abstand der Messungen [min]:"), EditAbstand);
    form->addRow(tr("Speicherintervall in Sek"), EditIntervall);
    form->addRow(tr("Auflösung in mbar"), EditAufloesung);
    form->addRow(buttonRow({BtnSetzen, BtnAbbrechen}));
    // With showValues false the interval and resolution rows are hidden, but their spin boxes
    // still hold the defaults, and these go into the pattern.
    form->setRowVisible(EditIntervall, showValues);
    form->setRowVisible(EditAufloesung, showValues);
    connect(BtnSetzen, &QPushButton::clicked, this, [this] { SetzenClick(); });
    connect(BtnAbbrechen, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrm_QV3_Wochenmessung::SetzenClick() {
    if (EditAufloesung->value() < kLowResolution)
        m_ui.showMessage(
            tr("Eine Auflösung kleiner 5 mbar sollte nur bei Loggern bis 1 Bar verwendet werden."));
    WeeklyPattern p;
    // toInt clears its flag on empty or non-numeric text, so a blank duration, count or gap makes
    // the input invalid.
    bool ok[3] = {};
    p.firstDay = parseShortDate(EditStartDatum->text());
    p.lastDay = parseShortDate(EditStoppDatum->text());
    p.firstStart = QTime::fromString(EditStartzeit->text(), QStringLiteral("HH:mm"));
    p.durationMinutes = EditDauer->text().trimmed().toInt(&ok[0]);
    p.perDay = EditAnzahl->text().trimmed().toInt(&ok[1]);
    p.gapMinutes = EditAbstand->text().trimmed().toInt(&ok[2]);
    if (!p.firstDay.isValid() || !p.lastDay.isValid() || !p.firstStart.isValid() || !ok[0] || !ok[1] ||
        !ok[2]) {
        m_ui.showMessage(tr("Ungültige Eingabe"));
        return;
    }
    bool any = false;
    for (std::size_t i = 0; i < 7; ++i) {
        // Check box i, with 0 for Sunday, goes to p.days[i + 1]; p.days[0] is not written here.
        p.days[i + 1] = Days[i]->isChecked();
        any = any || p.days[i + 1];
    }
    if (!any) {
        m_ui.showMessage(tr("Kein Tag gewählt"));
        return;
    }
    p.interval = EditIntervall->value();
    p.resolution = EditAufloesung->value();
    // m_pattern is only replaced after every check has passed, so a rejected dialog leaves it
    // unchanged.
    m_pattern = p;
    accept();
}

WeeklyPattern TFrm_QV3_Wochenmessung::pattern() const {
    return m_pattern;
}

// ---------------------------------------------------------------------------------------------------------

Tfrm_QV3_Programmieren::Tfrm_QV3_Programmieren(const QString& iniFileName, QWidget* parent, ReadoutUi* ui)
    : QDialog(parent), Host(ui ? *ui : ReadoutUi::standard()), IrPort1(Host),
      m_ui(ui ? *ui : ReadoutUi::standard()) {
    setObjectName(QStringLiteral("frm_QV3_Programmieren"));
    setWindowTitle(tr("Programmieren"));
    const IniFile ini(iniFileName);
    // The port settings come from section "QV3". The QV2a uses the resulting port name, so QV3 and
    // QV2a share one port configuration.
    applyPortSection(IrPort1, ini, QStringLiteral("QV3"), PortSectionDefaults{});
    m_qv2aPort = QString::fromStdString(IrPort1.Port());

    EmiStringGrid_Mess = new TEmiStringGrid(this);
    // Row 0 of both grids holds the column titles, and grid row r shows list entry r − 1; every
    // row-based handler below depends on this.
    EmiStringGrid_Mess->setColumnCount(6);
    EmiStringGrid_Mess->setRowCount(1);
    EmiStringGrid_Mess->setColTitles({tr("Startzeit"), tr("Startdatum"), tr("Stoppzeit"), tr("Stoppdatum"),
                                      tr("Speicherintervall"), tr("Auflösung")});
    EmiStringGrid_Mess->setSelectionBehavior(QAbstractItemView::SelectRows);
    EmiStringGrid_Mess->setEditTriggers(QAbstractItemView::NoEditTriggers);
    EmiStringGrid1 = new TEmiStringGrid(this);
    EmiStringGrid1->setColumnCount(6);
    EmiStringGrid1->setRowCount(1);
    EmiStringGrid1->setColTitles({tr("Gerät"), tr("SerienNr"), tr("verfügbarer Speicher"), tr("Akkustatus %"),
                                  tr("Rest Speicher %"), tr("Rest AKKU %")});
    EmiStringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One callback serves both grids, but its column tests fit the device grid. In the measurement
    // grid a stop date such as 05.06.2024 does not parse as an integer, so that column stays
    // uncoloured.
    const auto colours = [](TEmiStringGrid& grid, int row, int col, bool, TEmiStringGrid::TCellAlignment&,
                            bool&, QBrush& brush, QFont&) {
        if (row < 1)
            return;
        if (const auto c = cellColour(col, grid.cell(col, row)))
            brush = *c;
    };
    EmiStringGrid1->OnGetCellColor = colours;
    EmiStringGrid_Mess->OnGetCellColor = colours;

    BitBtn1 = new QPushButton(tr("Neu"), this);
    BitBtn5 = new QPushButton(tr("Wochenmessung"), this);
    BitBtn2 = new QPushButton(tr("Löschen"), this);
    BitBtn4 = new QPushButton(tr("Programmiere QV3"), this);
    BitBtn3 = new QPushButton(tr("Programmiere QV2a"), this);
    Button2 = new QPushButton(tr("Daten aus QV2a abrufen"), this);
    // Timer1Timer enables this button only when the QV3 listing did not fail.
    Button2->setEnabled(false);
    BtnClose = new QPushButton(tr("Schließen"), this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(EmiStringGrid_Mess);
    layout->addLayout(buttonRow({BitBtn1, BitBtn5, BitBtn2}));
    layout->addWidget(new QLabel(tr("Angeschlossene USB-Geräte: (QV3)"), this));
    layout->addWidget(EmiStringGrid1);
    layout->addLayout(buttonRow({Button2, BitBtn4, BitBtn3, BtnClose}));
    layout->addWidget(ProgressBar1);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { BitBtn4Click(); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { BitBtn3Click(); });
    connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(EmiStringGrid_Mess, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { editEntry(row); });

    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(kListingDelayMs);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer1->start();
}

// Column 3 is the battery percentage: "9" turns red and "10" does not. Columns 4 and 5 are parsed
// in the default locale, and a negative remaining value, such as -12,5 in a German locale, turns
// red.
std::optional<QColor> Tfrm_QV3_Programmieren::cellColour(int col, const QString& text) {
    bool ok = false;
    if (col == 3) {
        const int v = text.trimmed().toInt(&ok);
        if (ok && v < 10)
            return QColor(0xFF, 0, 0);
    } else if (col == 4 || col == 5) {
        const double v = QLocale().toDouble(text.trimmed(), &ok);
        if (ok && v < 0)
            return QColor(0xFF, 0, 0);
    }
    return std::nullopt;
}

// Connects the logger library's messages, yes/no questions, progress and event pumping to this
// window's UI.
LoggerDialogs Tfrm_QV3_Programmieren::dialogs() {
    LoggerDialogs d;
    d.message = [this](const QString& text) { m_ui.showMessage(text); };
    d.ask = [this](const QString& text) { return m_ui.askYesNo(text, ReadoutUi::Icon::Confirmation); };
    d.progress = [this](int percent) { ProgressBar1->setValue(percent); };
    d.pump = [] { QCoreApplication::processEvents(); };
    return d;
}

// Re-sorting after every insertion keeps m_list ordered by start, which the grid rows mirror.
void Tfrm_QV3_Programmieren::addEntry(const ProgrammedMeasurement& m) {
    m_list.push_back(m);
    sortByStart(m_list);
}

void Tfrm_QV3_Programmieren::BitBtn1Click() {
    Tfrm_QV3_NeueMessung dialog(m_ui, this);
    if (m_ui.execDialog(dialog) == QDialog::Accepted)
        addEntry(dialog.entry());
    // The grids are redrawn even after Cancel; the redraw depends only on m_list and m_devices.
    Button1Click();
}

void Tfrm_QV3_Programmieren::editEntry(int row) {
    const auto index = static_cast<std::size_t>(row - 1);
    // Row 0 is the title row. The row < 1 test is evaluated first, so the wrapped index from row 0
    // is never used.
    if (row < 1 || index >= m_list.size())
        return;
    Tfrm_QV3_NeueMessung dialog(m_ui, this);
    dialog.setEntry(m_list[index]);
    if (m_ui.execDialog(dialog) == QDialog::Accepted) {
        // The old entry is removed and the edited one added again, so it moves to its place under
        // its new start; after Cancel the list is unchanged.
        m_list.erase(m_list.begin() + static_cast<std::ptrdiff_t>(index));
        addEntry(dialog.entry());
    }
    Button1Click();
}

void Tfrm_QV3_Programmieren::BitBtn2Click() {
    // currentRow is -1 with no selection and 0 on the title row; both fail the test and delete
    // nothing.
    const int row = EmiStringGrid_Mess->currentRow();
    if (row >= 1 && static_cast<std::size_t>(row - 1) < m_list.size())
        m_list.erase(m_list.begin() + (row - 1));
    Button1Click();
}

void Tfrm_QV3_Programmieren::BitBtn5Click() {
    TFrm_QV3_Wochenmessung dialog(m_ui, true, this);
    if (m_ui.execDialog(dialog) == QDialog::Accepted)
        for (const ProgrammedMeasurement& m : weeklyEntries(dialog.pattern()))
            addEntry(m);
    Button1Click();
}

void Tfrm_QV3_Programmieren::Button1Click() {
    // The row count follows the list plus the title row, so rows left over from deleted entries
    // disappear.
    EmiStringGrid_Mess->setRowCount(static_cast<int>(m_list.size()) + 1);
    int row = 1;
    for (const ProgrammedMeasurement& m : m_list) {
        EmiStringGrid_Mess->setCell(0, row, m.start.time().toString(QStringLiteral("HH:mm:ss")));
        EmiStringGrid_Mess->setCell(1, row, m.start.date().toString(QStringLiteral("dd.MM.yyyy")));
        EmiStringGrid_Mess->setCell(2, row, m.stop.time().toString(QStringLiteral("HH:mm:ss")));
        EmiStringGrid_Mess->setCell(3, row, m.stop.date().toString(QStringLiteral("dd.MM.yyyy")));
        EmiStringGrid_Mess->setCell(4, row, QString::number(m.interval));
        EmiStringGrid_Mess->setCell(5, row, QString::number(m.resolution));
        ++row;
    }
    // One estimate for the whole list feeds every device row. The battery column does not depend
    // on the device, so it is the same in all rows.
    const Estimate e = estimate(m_list);
    // m_devices only grows in this dialog; rows from the QV3 listing and the QV2a query both stay.
    EmiStringGrid1->setRowCount(static_cast<int>(m_devices.size()) + 1);
    row = 1;
    for (const LoggerRow& d : m_devices) {
        EmiStringGrid1->setCell(0, row, d.device);
        EmiStringGrid1->setCell(1, row, d.serial);
        EmiStringGrid1->setCell(2, row, QString::number(d.available));
        EmiStringGrid1->setCell(3, row, d.battery);
        EmiStringGrid1->setCell(4, row, remainingMemoryText(e, d.available));
        EmiStringGrid1->setCell(5, row, remainingBatteryText(e));
        ++row;
    }
}

void Tfrm_QV3_Programmieren::Timer1Timer() {
    Timer1->stop();
    bool failed = false;
    // Rows found before a failure are still kept and shown; only the QV2a button stays disabled.
    const auto rows = listQv3Loggers(IrPort1, dialogs(), failed);
    m_devices.insert(m_devices.end(), rows.begin(), rows.end());
    Button1Click();
    if (!failed)
        Button2->setEnabled(true);
}

// Only the single run of Timer1Timer enables this button, and it is disabled after the query
// whether or not the QV2a answered. The query therefore runs at most once per window.
void Tfrm_QV3_Programmieren::Button2Click() {
    if (const auto row = qv2aLogger(IrPort1, m_qv2aPort, dialogs()))
        m_devices.push_back(*row);
    Button2->setEnabled(false);
    Button1Click();
}

// Both programming buttons stay disabled while run executes, so a second programming cannot start
// from these buttons.
void Tfrm_QV3_Programmieren::programming(const std::function<void()>& run) {
    BitBtn4->setEnabled(false);
    BitBtn3->setEnabled(false);
    // After No, a stop or a failure the window stays usable.
    const auto enable = qScopeGuard([this] {
        BitBtn4->setEnabled(true);
        BitBtn3->setEnabled(true);
        ProgressBar1->setValue(0);
    });
    try {
        run();
    } catch (const std::exception& e) {
        // The exception text goes through deviceText before it is shown.
        m_ui.showError(QStringLiteral("Exception"), deviceText(e.what()));
    }
}

void Tfrm_QV3_Programmieren::BitBtn4Click() {
    // The whole list goes to every listed QV3 exactly as it is shown.
    programming([this] { programAllQv3(IrPort1, m_list, dialogs()); });
}

void Tfrm_QV3_Programmieren::BitBtn3Click() {
    // The QV2a is programmed on the port read from section "QV3".
    programming([this] { programQv2a(IrPort1, m_qv2aPort, m_list, dialogs()); });
}

void openQvLoggerProgramming(TfrmDatenModul& dm, QWidget* parent, ReadoutUi* ui) {
    // The window lives on the stack and is shown modally, so it is destroyed when the dialog
    // closes.
    Tfrm_QV3_Programmieren window(dm.IniDateiFileName, parent, ui);
    (ui ? *ui : ReadoutUi::standard()).execDialog(window);
}
