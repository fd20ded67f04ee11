/*
 * Builds the QV4 menu dialog around the in-memory table AktMenu, which holds one row per logger
 * menu. The grid shows only the three name columns, and the data-bound controls on the right edit
 * the current row in place. Showing the window starts a single-shot timer that reads the menus a
 * second later. Button1Click replaces every row with what readQv4MenuTable returns and fills
 * m_slots in step with the rows. Button2Click posts any pending edit and writes menus() back. Both
 * run inside running(), which disables the buttons and turns a std::exception into an error
 * message after releasing the port.
 */
#include "Tfrm_QV4_Menu.h"

#include "DeviceTexts.h"

#include "DBControls.h"
#include "DBSpinEdit.h"
#include "QvLoggerDevice.h"

#include <MemTableModel.h>

#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using namespace qvlogger;

namespace {

// The automatic read starts 1000 ms after the window is shown.
constexpr int kReadDelayMs = 1000;
// The value of Freigabe_Bearbeitung that makes the presets group visible.
constexpr int kEditablePresets = 3;

} // namespace

Tfrm_QV4_Menu::Tfrm_QV4_Menu(QWidget* parent, ReadoutUi* ui)
    : QDialog(parent), Host(ui ? *ui : ReadoutUi::standard()), IrPort1(Host),
      m_ui(ui ? *ui : ReadoutUi::standard()) {
    setObjectName(QStringLiteral("frm_QV4_Menu"));
    setWindowTitle(tr("QV4 Gerätemenü"));
    // Port limits for this window: 500 per attempt, 30 per character and 3 attempts. The
    // programming window uses 50 per character and 10 attempts.
    IrPort1.set_max_Zeit_Pro_Versuch(500);
    IrPort1.set_Zeit_pro_Zeichen(30);
    IrPort1.set_max_Versuche(3);
    // Field order fixes the column indexes. MenuNumber is column 0, so Bezeichnung1..3 are columns
    // 1..3, which setDisplayLabel(k, …) below relies on.
    AktMenu.addField(QStringLiteral("MenuNumber"), TFieldType::ftInteger);
    for (int k = 1; k <= 3; ++k)
        AktMenu.addField(QStringLiteral("Bezeichnung%1").arg(k), TFieldType::ftString, kQv4NameBytes);
    for (int k = 1; k <= 3; ++k)
        AktMenu.addField(QStringLiteral("Kuerzel%1").arg(k), TFieldType::ftString, kQv4ShortBytes);
    for (int k = 1; k <= 3; ++k)
        AktMenu.addField(QStringLiteral("Sichtbar%1").arg(k), TFieldType::ftInteger);
    for (const char* f : {"Zeitvorgabe_Messzeit", "StorageMode", "DataStorageInterval",
                          "Freigabe_Bearbeitung", "Messwert_Formfaktor"})
        AktMenu.addField(QString::fromLatin1(f), TFieldType::ftInteger);
    // The table is opened before the model and the bound controls are attached to it.
    AktMenu.open();

    DBGrid1 = new QTableView;
    DBGrid1->setModel(new MemTableModel(AktMenu, this));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Hides every column except Bezeichnung1..3, so a row is identified by its three names.
    for (int c = 0; c < AktMenu.fieldCount(); ++c)
        DBGrid1->setColumnHidden(c, !AktMenu.field(c).name.startsWith(QLatin1String("Bezeichnung")));
    for (int k = 1; k <= 3; ++k)
        AktMenu.setDisplayLabel(k, tr("Bezeichnung %1").arg(k));
    // A click makes the clicked row current, then re-checks whether its presets may be edited.
    connect(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex& i) {
        AktMenu.moveTo(i.row());
        showPresets();
    });

    auto* texts = new QGroupBox(tr(" Beschriftungen "));
    auto* names = new QFormLayout(texts);
    // Language k+1 gets three controls bound to the fields with suffix k+1. The max lengths match
    // the string field sizes declared for AktMenu.
    for (int k = 0; k < 3; ++k) {
        const auto i = static_cast<std::size_t>(k);
        EditBezeichnung[i] = new TDBEdit;
        EditBezeichnung[i]->setMaxLength(kQv4NameBytes);
        EditBezeichnung[i]->bind(&AktMenu, QStringLiteral("Bezeichnung%1").arg(k + 1));
        names->addRow(tr("Bezeichnung %1").arg(k + 1), EditBezeichnung[i]);
        EditKuerzel[i] = new TDBEdit;
        EditKuerzel[i]->setMaxLength(kQv4ShortBytes);
        EditKuerzel[i]->bind(&AktMenu, QStringLiteral("Kuerzel%1").arg(k + 1));
        names->addRow(tr("Kürzel %1").arg(k + 1), EditKuerzel[i]);
        CheckSichtbar[i] = new TDBCheckBox(tr("Sichtbar in Sprache %1").arg(k + 1));
        CheckSichtbar[i]->bind(&AktMenu, QStringLiteral("Sichtbar%1").arg(k + 1));
        names->addRow(CheckSichtbar[i]);
    }
    GroupMessungsvorgaben = new QGroupBox(tr(" Messungsvorgaben "));
    auto* presets = new QFormLayout(GroupMessungsvorgaben);
    // The ranges are 0..32000 for the preset time (minutes, per the label) and 1..255 for the
    // storage interval (seconds).
    EditMesszeit = boundSpinEdit(AktMenu, "Zeitvorgabe_Messzeit", 0, 32000);
    EditIntervall = boundSpinEdit(AktMenu, "DataStorageInterval", 1, 255);
    // Only the storage modes with data values 0 and 4 are offered, bound to StorageMode.
    ComboSpeichermodus = new TDBValueComboBox;
    ComboSpeichermodus->addItem(tr("Momentanwert"), 0);
    ComboSpeichermodus->addItem(tr("Min/Max-Hüllkurve"), 4);
    ComboSpeichermodus->bind(&AktMenu, QStringLiteral("StorageMode"));
    presets->addRow(tr("Zeitvorgabe Messzeit / min"), EditMesszeit);
    presets->addRow(tr("Datenspeicherintervall / s"), EditIntervall);
    presets->addRow(tr("Speichermodus"), ComboSpeichermodus);
    // Stays hidden until showPresets finds the permission value 3 on the current row.
    GroupMessungsvorgaben->hide();

    Button1 = new QPushButton(tr("Menü lesen"));
    Button2 = new QPushButton(tr("Menü schreiben"));
    BtnClose = new QPushButton(tr("Schließen"));
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setRange(0, 100);
    connect(Button1, &QPushButton::clicked, this, &Tfrm_QV4_Menu::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tfrm_QV4_Menu::Button2Click);
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Both signals re-evaluate visibility, so moving to another row or changing the current one
    // keeps the group in step.
    connect(&AktMenu, &MemTable::currentChanged, this, [this] { showPresets(); });
    connect(&AktMenu, &MemTable::rowChanged, this, [this] { showPresets(); });

    auto* right = new QVBoxLayout;
    right->addWidget(texts);
    right->addWidget(GroupMessungsvorgaben);
    auto* top = new QHBoxLayout;
    top->addWidget(DBGrid1);
    top->addLayout(right);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Button1, Button2, BtnClose})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->addWidget(ProgressBar1);

    // Single shot, and restarted by every showEvent, so each showing triggers one read.
    StartTimer = new QTimer(this);
    StartTimer->setSingleShot(true);
    StartTimer->setInterval(kReadDelayMs);
    connect(StartTimer, &QTimer::timeout, this, [this] { Button1Click(); });
}

Tfrm_QV4_Menu::~Tfrm_QV4_Menu() {
    // The port is released on destruction as well as in closeEvent, so it is not left initialised
    // either way.
    IrPort1.set_Initialisieren(false);
}

void Tfrm_QV4_Menu::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    StartTimer->start();
}

void Tfrm_QV4_Menu::closeEvent(QCloseEvent* event) {
    IrPort1.set_Initialisieren(false);
    QDialog::closeEvent(event);
}

void Tfrm_QV4_Menu::showPresets() {
    // Presets are editable only where the logger allows it (3); a value that is no number counts as 1.
    bool ok = false;
    // With no current row (recNo below 0, e.g. an empty table) the permission is taken as 1.
    // Example: "3" gives 3 and shows the group; text that is not a number fails toInt and gives 1,
    // which hides it.
    int permission = AktMenu.recNo() >= 0 ? AktMenu.value(u"Freigabe_Bearbeitung").toInt(&ok) : 1;
    if (!ok)
        permission = 1;
    GroupMessungsvorgaben->setVisible(permission == kEditablePresets);
}

LoggerDialogs Tfrm_QV4_Menu::dialogs() {
    // Bundles the callbacks the logger routines use. pump processes pending events so the window
    // repaints during a transfer, and sleep waits through the transport host.
    LoggerDialogs d;
    d.message = [this](const QString& text) { m_ui.showMessage(text); };
    d.ask = [this](const QString& text) { return m_ui.askYesNo(text, ReadoutUi::Icon::Warning); };
    d.progress = [this](int percent) { ProgressBar1->setValue(percent); };
    d.pump = [] { QCoreApplication::processEvents(); };
    d.sleep = [this](int ms) { Host.sleepMs(ms); };
    return d;
}

void Tfrm_QV4_Menu::running(const std::function<void()>& run) {
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    // The guard re-enables both buttons and resets the bar when running returns, whether run
    // finished normally or threw.
    const auto enable = qScopeGuard([this] {
        Button1->setEnabled(true);
        Button2->setEnabled(true);
        ProgressBar1->setValue(0);
    });
    try {
        run();
    } catch (const std::exception& e) {
        IrPort1.set_Initialisieren(false);
        m_ui.showError(QStringLiteral("EUebertragungsfehler"), deviceText(e.what()));
    }
}

std::vector<Qv4Menu> Tfrm_QV4_Menu::menus() const {
    std::vector<Qv4Menu> out;
    for (int r = 0; r < AktMenu.recordCount(); ++r) {
        Qv4Menu m;
        // m_slots is filled in step with the rows by Button1Click. A row without a recorded slot
        // gets slot 0.
        m.slot = static_cast<std::size_t>(r) < m_slots.size() ? m_slots[static_cast<std::size_t>(r)] : 0;
        // Reads stored row values by index, so an edit that has not been posted is not seen here.
        const auto v = [&](const QString& f) { return AktMenu.valueAt(r, AktMenu.fieldIndex(f)); };
        m.menuNumber = v(QStringLiteral("MenuNumber")).toInt();
        for (int k = 0; k < 3; ++k) {
            const auto i = static_cast<std::size_t>(k);
            m.names[i] = v(QStringLiteral("Bezeichnung%1").arg(k + 1)).toString();
            m.shortNames[i] = v(QStringLiteral("Kuerzel%1").arg(k + 1)).toString();
            m.visible[i] = v(QStringLiteral("Sichtbar%1").arg(k + 1)).toInt();
        }
        m.presetMinutes = v(QStringLiteral("Zeitvorgabe_Messzeit")).toInt();
        m.storageMode = v(QStringLiteral("StorageMode")).toInt();
        m.storageInterval = v(QStringLiteral("DataStorageInterval")).toInt();
        m.permission = v(QStringLiteral("Freigabe_Bearbeitung")).toInt();
        m.formFactor = v(QStringLiteral("Messwert_Formfaktor")).toInt();
        out.push_back(m);
    }
    return out;
}

void Tfrm_QV4_Menu::Button1Click() {
    running([this] {
        const auto read = readQv4MenuTable(IrPort1, dialogs());
        // A read that yields nothing leaves the table and the slots untouched.
        if (!read)
            return;
        // The table is rebuilt from scratch, and the slots are cleared with it so that index r of
        // m_slots still belongs to row r.
        AktMenu.emptyTable();
        m_slots.clear();
        for (const Qv4Menu& m : *read) {
            AktMenu.append();
            AktMenu.setValue(u"MenuNumber", m.menuNumber);
            for (int k = 0; k < 3; ++k) {
                const auto i = static_cast<std::size_t>(k);
                AktMenu.setValue(QStringLiteral("Bezeichnung%1").arg(k + 1), m.names[i]);
                AktMenu.setValue(QStringLiteral("Kuerzel%1").arg(k + 1), m.shortNames[i]);
                AktMenu.setValue(QStringLiteral("Sichtbar%1").arg(k + 1), m.visible[i]);
            }
            AktMenu.setValue(u"Zeitvorgabe_Messzeit", m.presetMinutes);
            AktMenu.setValue(u"StorageMode", m.storageMode);
            AktMenu.setValue(u"DataStorageInterval", m.storageInterval);
            AktMenu.setValue(u"Freigabe_Bearbeitung", m.permission);
            AktMenu.setValue(u"Messwert_Formfaktor", m.formFactor);
            // Each row is posted before the next append, so every read menu becomes a stored
            // record.
            AktMenu.post();
            m_slots.push_back(m.slot);
        }
        // Makes the first row current so the bound controls and the presets group show it.
        AktMenu.first();
        showPresets();
    });
}

void Tfrm_QV4_Menu::Button2Click() {
    // Flushes an unposted edit, because menus() reads stored rows only.
    if (AktMenu.state() != MemTable::State::Browse && AktMenu.isOpen())
        AktMenu.post();
    // Every row of the table is written back, each with the slot it was read from.
    running([this] { writeQv4MenuTable(IrPort1, menus(), dialogs()); });
}
