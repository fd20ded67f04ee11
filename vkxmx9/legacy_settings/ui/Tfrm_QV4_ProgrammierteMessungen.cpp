/*
 * Keeps a list of programmed QV4 measurements in the in-memory table ProgrMessungen. "Neue
 * Messung" appends a row with defaults, and a double-click selects an existing row. Either way,
 * the single-entry dialog then edits the current row in place: showDialog posts it on accept and
 * cancels it otherwise. entries() turns the stored rows into Qv4Programmed values, combining each
 * date and time as UTC. BitBtn2Click hands those values to programAllQv4 with progress callbacks.
 * All times are local wall-clock values labelled UTC, so no time-zone shift is ever applied.
 */
#include "Tfrm_QV4_ProgrammierteMessungen.h"

#include "DBControls.h"
#include "DBSpinEdit.h"

#include <MemTableModel.h>

#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QHeaderView>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace qvlogger;

namespace {

// Menu number given to every new entry.
constexpr int kDefaultMenu = 19;

// Combines the separate date and time fields of the current row. The UTC label matches now(), so
// comparisons see the wall-clock values without daylight-saving shifts.
QDateTime startOf(const MemTable& t) {
    return QDateTime(t.value(u"StartDatum").toDate(), t.value(u"StartZeit").toTime(), Qt::UTC);
}
QDateTime stopOf(const MemTable& t) {
    return QDateTime(t.value(u"StopDatum").toDate(), t.value(u"StopZeit").toTime(), Qt::UTC);
}

} // namespace

Tfrm_QV4_EinzelneProgrammierteMessung::Tfrm_QV4_EinzelneProgrammierteMessung(MemTable& list, ReadoutUi& ui,
                                                                             QWidget* parent)
    : QDialog(parent), m_list(list), m_ui(ui) {
    setObjectName(QStringLiteral("frm_QV4_EinzelneProgrammierteMessung"));
    setWindowTitle(tr("programmierte Messung"));
    // The editors start from the current row, so the caller must have positioned the list on the
    // row to edit.
    EditStartDatum = new QDateEdit(list.value(u"StartDatum").toDate());
    EditStartZeit = new QTimeEdit(list.value(u"StartZeit").toTime());
    EditStopDatum = new QDateEdit(list.value(u"StopDatum").toDate());
    EditStopZeit = new QTimeEdit(list.value(u"StopZeit").toTime());
    for (QTimeEdit* t : {EditStartZeit, EditStopZeit})
        t->setDisplayFormat(QStringLiteral("HH:mm"));
    for (QDateEdit* d : {EditStartDatum, EditStopDatum})
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    auto* presets = new QGroupBox(tr(" Messungsvorgaben "));
    auto* form = new QFormLayout(presets);
    ComboSpeichermodus = new TDBValueComboBox;
    ComboSpeichermodus->addItem(tr("Momentanwert"), 0);
    ComboSpeichermodus->addItem(tr("Min/Max-Hüllkurve"), 4);
    // The combo and the spin edit are bound to the row directly, so their changes land in the
    // record being edited. The date and time edits are written only by OKClick.
    ComboSpeichermodus->bind(&list, QStringLiteral("Speichermodus"));
    EditIntervall = new TDBSpinEdit;
    EditIntervall->setRange(1, 255);
    EditIntervall->setDataSource(&list);
    EditIntervall->setDataField(QStringLiteral("DSIntervall"));
    form->addRow(tr("Speichermodus"), ComboSpeichermodus);
    form->addRow(tr("Datenspeicherintervall / s"), EditIntervall);
    BtnOK = new QPushButton(tr("OK"));
    BtnAbbruch = new QPushButton(tr("Abbruch"));
    auto* layout = new QFormLayout(this);
    layout->addRow(tr("Startdatum"), EditStartDatum);
    layout->addRow(tr("Startzeit"), EditStartZeit);
    layout->addRow(tr("Stoppdatum"), EditStopDatum);
    layout->addRow(tr("Stoppzeit"), EditStopZeit);
    layout->addRow(presets);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnAbbruch);
    layout->addRow(buttons);
    connect(BtnOK, &QPushButton::clicked, this, [this] { OKClick(); });
    connect(BtnAbbruch, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrm_QV4_EinzelneProgrammierteMessung::OKClick() {
    // An existing row arrives in browse state and is put into edit mode. A newly appended row is
    // already being inserted.
    if (m_list.state() == MemTable::State::Browse)
        m_list.edit();
    m_list.setValue(u"StartDatum", EditStartDatum->date());
    m_list.setValue(u"StartZeit", EditStartZeit->time());
    m_list.setValue(u"StopDatum", EditStopDatum->date());
    m_list.setValue(u"StopZeit", EditStopZeit->time());
    // Only start and stop are filled in, which is enough for both checks below.
    Qv4Programmed m{startOf(m_list), stopOf(m_list)};
    // Example: start and stop both at 10:00 on the same day is refused. reject() then makes
    // showDialog cancel the row, so a new entry disappears again.
    if (!(m.start < m.stop)) {
        m_ui.showMessage(tr("Stoppzeit kleiner oder gleich Startzeit!"));
        reject();
        return;
    }
    // The logger counts the duration in 16 bits of minutes.
    if (!qv4DurationMinutes(m)) {
        // Also rejected, so the edits are discarded rather than kept.
        m_ui.showMessage(tr("Messung zu lang."));
        reject();
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------------------------------------

Tfrm_QV4_ProgrammierteMessungen::Tfrm_QV4_ProgrammierteMessungen(QWidget* parent, ReadoutUi* ui)
    : QDialog(parent), now([] {
          // Takes the local wall time and relabels it as UTC without conversion: 14:30 local
          // becomes 14:30 UTC.
          const QDateTime local = QDateTime::currentDateTime();
          return QDateTime(local.date(), local.time(), Qt::UTC);
      }),
      Host(ui ? *ui : ReadoutUi::standard()), IrPort1(Host), m_ui(ui ? *ui : ReadoutUi::standard()) {
    setObjectName(QStringLiteral("frm_QV4_ProgrammierteMessungen"));
    setWindowTitle(tr("QV4 Programmierte Messungen"));
    IrPort1.set_max_Zeit_Pro_Versuch(500);
    // Port limits for programming: 50 per character and 10 attempts, more than the menu window
    // uses.
    IrPort1.set_Zeit_pro_Zeichen(50);
    IrPort1.set_max_Versuche(10);
    const std::pair<const char*, TFieldType> fields[] = {
        {"StartZeit", TFieldType::ftTime},       {"StartDatum", TFieldType::ftDate},
        {"StopZeit", TFieldType::ftTime},        {"StopDatum", TFieldType::ftDate},
        {"Menupunkt", TFieldType::ftInteger},    {"DSIntervall", TFieldType::ftInteger},
        {"Speichermodus", TFieldType::ftInteger}};
    // Declaration order gives the columns 0..6, which the labels below are matched to by index.
    for (const auto& [name, type] : fields)
        ProgrMessungen.addField(QString::fromLatin1(name), type);
    // QT_TR_NOOP only marks the strings. tr() translates them when the labels are set.
    const char* labels[] = {QT_TR_NOOP("Startzeit"),    QT_TR_NOOP("Startdatum"),
                            QT_TR_NOOP("Stoppzeit"),    QT_TR_NOOP("Stoppdatum"),
                            QT_TR_NOOP("Menüpunkt"),    QT_TR_NOOP("Speicherintervall"),
                            QT_TR_NOOP("Speichermodus")};
    for (int i = 0; i < 7; ++i)
        ProgrMessungen.setDisplayLabel(i, tr(labels[i]));
    ProgrMessungen.open();

    DBGrid1 = new QTableView;
    DBGrid1->setModel(new MemTableModel(ProgrMessungen, this));
    // Columns as wide as their titles and values: the list has seven short columns.
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A single click makes the row current, so "Messung löschen" removes the row the user clicked.
    connect(DBGrid1, &QTableView::clicked, this,
            [this](const QModelIndex& i) { ProgrMessungen.moveTo(i.row()); });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        ProgrMessungen.moveTo(i.row());
        editCurrent();
    });
    BitBtn3 = new QPushButton(tr("Neue Messung"));
    BitBtn4 = new QPushButton(tr("Messung löschen"));
    BitBtn2 = new QPushButton(tr("Messung programmieren"));
    BtnClose = new QPushButton(tr("Schließen"));
    ProgressBar1 = new QProgressBar;
    ProgressBar2 = new QProgressBar;
    connect(BitBtn3, &QPushButton::clicked, this, &Tfrm_QV4_ProgrammierteMessungen::BitBtn3Click);
    connect(BitBtn4, &QPushButton::clicked, this, &Tfrm_QV4_ProgrammierteMessungen::BitBtn4Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tfrm_QV4_ProgrammierteMessungen::BitBtn2Click);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The transport's own progress goes to the second bar. The first bar gets the per-list
    // progress from programAllQv4.
    IrPort1.OnProcess = [this](TIrPort&, int percent) { ProgressBar2->setValue(percent); };
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BitBtn3, BitBtn4, BitBtn2, BtnClose})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1);
    layout->addLayout(buttons);
    layout->addWidget(ProgressBar1);
    layout->addWidget(ProgressBar2);
}

Tfrm_QV4_ProgrammierteMessungen::~Tfrm_QV4_ProgrammierteMessungen() {
    IrPort1.set_Initialisieren(false);
}

void Tfrm_QV4_ProgrammierteMessungen::showDialog() {
    Tfrm_QV4_EinzelneProgrammierteMessung dialog(ProgrMessungen, m_ui, this);
    // Accepted means post. Otherwise a pending insert or edit is cancelled, which drops a freshly
    // appended row.
    if (m_ui.execDialog(dialog) == QDialog::Accepted)
        ProgrMessungen.post();
    else if (ProgrMessungen.state() != MemTable::State::Browse)
        ProgrMessungen.cancel();
}

void Tfrm_QV4_ProgrammierteMessungen::BitBtn3Click() {
    // Checked before appending, so a refused click leaves the list unchanged.
    if (ProgrMessungen.recordCount() >= kQv4MaxProgrammed) {
        m_ui.showMessage(tr("Es können max. 50 Messungen programmiert werden."));
        return;
    }
    // The stop is one minute after the start as a date and time, also just before midnight.
    const QDateTime start = now();
    // The minute is added to the combined date and time, so the date rolls over. Example: a start
    // at 23:59:30 gives a stop at 00:00:30 on the following day.
    const QDateTime stop = start.addSecs(60);
    ProgrMessungen.append();
    ProgrMessungen.setValue(u"StartZeit", start.time());
    ProgrMessungen.setValue(u"StartDatum", start.date());
    ProgrMessungen.setValue(u"StopZeit", stop.time());
    ProgrMessungen.setValue(u"StopDatum", stop.date());
    ProgrMessungen.setValue(u"Menupunkt", kDefaultMenu);
    ProgrMessungen.setValue(u"DSIntervall", 1);
    ProgrMessungen.setValue(u"Speichermodus", 0);
    showDialog();
}

void Tfrm_QV4_ProgrammierteMessungen::editCurrent() {
    // On an empty list there is no current row for the dialog to read.
    if (ProgrMessungen.recordCount() == 0)
        return;
    showDialog();
}

void Tfrm_QV4_ProgrammierteMessungen::BitBtn4Click() {
    if (ProgrMessungen.recordCount() == 0)
        return;
    // deleteRow removes the current row, i.e. the one last clicked.
    if (m_ui.askYesNo(tr("Wirklich löschen?"), ReadoutUi::Icon::Confirmation))
        ProgrMessungen.deleteRow();
}

std::vector<Qv4Programmed> Tfrm_QV4_ProgrammierteMessungen::entries() const {
    std::vector<Qv4Programmed> out;
    const MemTable& t = ProgrMessungen;
    for (int r = 0; r < t.recordCount(); ++r) {
        // Reads stored values by row index, so only posted rows are programmed.
        const auto v = [&](const char* f) { return t.valueAt(r, t.fieldIndex(QString::fromLatin1(f))); };
        // Combines date and time as UTC, exactly like startOf and stopOf.
        out.push_back({QDateTime(v("StartDatum").toDate(), v("StartZeit").toTime(), Qt::UTC),
                       QDateTime(v("StopDatum").toDate(), v("StopZeit").toTime(), Qt::UTC),
                       v("Menupunkt").toInt(), v("DSIntervall").toInt(), v("Speichermodus").toInt()});
    }
    return out;
}

void Tfrm_QV4_ProgrammierteMessungen::BitBtn2Click() {
    BitBtn2->setEnabled(false);
    // The button and the bar are restored when the method is left, whether programAllQv4 returns
    // or throws. Nothing is caught here.
    const auto enable = qScopeGuard([this] {
        BitBtn2->setEnabled(true);
        ProgressBar1->setValue(0);
    });
    // Only the message, progress and pump callbacks are set for programming.
    LoggerDialogs d;
    d.message = [this](const QString& text) { m_ui.showMessage(text); };
    d.progress = [this](int percent) { ProgressBar1->setValue(percent); };
    d.pump = [] { QCoreApplication::processEvents(); };
    programAllQv4(IrPort1, entries(), d);
}

void openQv4Programming(QWidget* parent, ReadoutUi* ui) {
    // The window lives on the stack and is destroyed when the modal run returns. Its destructor
    // releases the port.
    Tfrm_QV4_ProgrammierteMessungen window(parent, ui);
    (ui ? *ui : ReadoutUi::standard()).execDialog(window);
}
