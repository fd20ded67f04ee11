/*
 * Editor for the device menu table of a Tollex2 or GT, held in the in-memory table AktMenu. A grid
 * selects the current row, and data-bound controls edit that row. Reading from the device fills
 * the table while a progress bar replaces the controls, and only a successful read unlocks
 * writing. Writing first posts pending edits and checks the table. Files are saved and loaded as
 * table streams, and a loaded file replaces the table only after it parses and passes the same
 * check. The print preview and the print length stay blank until 200 ms after the window is shown.
 */
#include "Tfrm_Tollex_Menu2.h"

#include "DeviceTexts.h"

#include "DBControls.h"
#include "DBSpinEdit.h"
#include "ScreenFit.h"
#include "TollexMenu2.h"

#include "AtomicFile.h"
#include "RegularFile.h"
#include "irport.h"

#include <MemTableModel.h>
#include <MemTableStream.h>

#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Largest menu file taken: the full table is a few kilobytes.
constexpr qint64 kMaxMenuFileSize = 1 << 20;

} // namespace

Tfrm_Tollex_Menu2::Tfrm_Tollex_Menu2(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent)
    : SettingsWindow(port, host, ui, parent) {
    setWindowTitle(tr("Tollex2 / GT Gerätemenü"));
    // The table's fields must exist before labelColumns and the bind calls below, because both
    // look fields up by name.
    tollex2::MakeMemoryTables(AktMenu);
    labelColumns();

    auto* names = new QFormLayout;
    // Pointers to the member pointers let the two loops create and store the six edits.
    TDBEdit** edits[6] = {&DBEdit1, &DBEdit2, &DBEdit3, &DBEdit4, &DBEdit5, &DBEdit6};
    for (int k = 0; k < 3; ++k) {
        *edits[k] = new TDBEdit;
        (*edits[k])->setMaxLength(21);
        (*edits[k])->bind(&AktMenu, QStringLiteral("Bezeichnung%1").arg(k + 1));
        names->addRow(tr("Bezeichnung Sprache %1").arg(k + 1), *edits[k]);
    }
    for (int k = 0; k < 3; ++k) {
        *edits[k + 3] = new TDBEdit;
        (*edits[k + 3])->setMaxLength(2);
        (*edits[k + 3])->bind(&AktMenu, QStringLiteral("Kuerzel%1").arg(k + 1));
        names->addRow(tr("Kürzel Sprache %1").arg(k + 1), *edits[k + 3]);
    }
    TDBCheckBox** visible[3] = {&DBCheckBox1, &DBCheckBox2, &DBCheckBox3};
    for (int k = 0; k < 3; ++k) {
        *visible[k] = new TDBCheckBox(tr("Sichtbar in Sprache %1").arg(k + 1));
        (*visible[k])->bind(&AktMenu, QStringLiteral("Sichtbar%1").arg(k + 1));
        names->addRow(*visible[k]);
    }

    GroupMessungsvorgaben = new QGroupBox(tr(" Messungsvorgaben "));
    auto* presets = new QFormLayout(GroupMessungsvorgaben);
    EditMesszeit = boundSpinEdit(AktMenu, "Zeitvorgabe_Messzeit", 0, 32000);
    DBSpinEdit1 = boundSpinEdit(AktMenu, "Zeitvorgabe_Beruhigungszeit", 0, 32000);
    DBSpinEdit1->setToolTip(tr("Beruhigungszeit in Minuten (0=keine Beruhigung)"));
    EditIntervall = boundSpinEdit(AktMenu, "Datenspeicherintervall", 1, 255);
    JvDBComboBox1 = new TDBValueComboBox;
    const QString modes[] = {tr("Momentanwert"), tr("Minimum"), tr("Maximum"), tr("Mittelwert"),
                             tr("Min/Max-Hüllkurve")};
    // Each item's data equals its position, so Speichermodus holds 0 for "Momentanwert" through 4
    // for "Min/Max-Hüllkurve".
    for (int i = 0; i < 5; ++i)
        JvDBComboBox1->addItem(modes[i], i);
    JvDBComboBox1->bind(&AktMenu, QStringLiteral("Speichermodus"));
    DBCheckBox5 = new TDBCheckBox(tr("Freigabe Bewertung"));
    DBCheckBox5->bind(&AktMenu, QStringLiteral("Freigabe_Bewertung"));
    DBSpinEdit7 = boundSpinEdit(AktMenu, "Druckabfall_Bewertung", 0, 1000000);
    DBCheckBox6 = new TDBCheckBox(tr("Temperaturkompensation an"));
    DBCheckBox6->bind(&AktMenu, QStringLiteral("Temperaturkompensation"));
    presets->addRow(tr("Messzeit"), EditMesszeit);
    presets->addRow(tr("Beruhigungszeit"), DBSpinEdit1);
    presets->addRow(tr("Datenspeicherintervall"), EditIntervall);
    presets->addRow(tr("Speichermodus"), JvDBComboBox1);
    presets->addRow(DBCheckBox5);
    presets->addRow(tr("zulässiger Druckabfall"), DBSpinEdit7);
    presets->addRow(DBCheckBox6);

    GroupDruckoptionen = new QGroupBox(tr(" Druckoptionen "));
    auto* print = new QFormLayout(GroupDruckoptionen);
    DBCheckBox4 = new TDBCheckBox(tr("Liveausdruck an"));
    DBCheckBox4->bind(&AktMenu, QStringLiteral("Liveausdruck"));
    EditDruckIntervall = boundSpinEdit(AktMenu, "Druckintervall", 1, 255);
    EditMinimaldruck = boundSpinEdit(AktMenu, "Pmin_Ausdruck", 0, 1000000);
    EditMaximaldruck = boundSpinEdit(AktMenu, "Pmax_Ausdruck", 0, 1000000);
    EditHilfslinien = boundSpinEdit(AktMenu, "Hilfslinien_Ausdruck", 0, 255);
    DBCheckBox7 = new TDBCheckBox(tr("Autoskalierung"));
    DBCheckBox7->bind(&AktMenu, QStringLiteral("Autoskalierung"));
    DBSpinEdit2 = boundSpinEdit(AktMenu, "Skalierungsweite", 100, 1000000);
    print->addRow(DBCheckBox4);
    print->addRow(tr("Druckintervall"), EditDruckIntervall);
    print->addRow(tr("Minimaldruck"), EditMinimaldruck);
    print->addRow(tr("Maximaldruck"), EditMaximaldruck);
    print->addRow(tr("Hilfslinien"), EditHilfslinien);
    print->addRow(DBCheckBox7);
    print->addRow(tr("Skalierungsweite"), DBSpinEdit2);

    GroupVorschau = new QGroupBox(tr(" Vorschau Druckdiagramm "));
    auto* preview = new QVBoxLayout(GroupVorschau);
    Vorschau = new QLabel;
    Vorschau->setFixedSize(400, 140);
    Label20 = new QLabel;
    preview->addWidget(Vorschau);
    preview->addWidget(Label20);

    DBGrid1 = new QTableView;
    // The model is parented to the window and is destroyed with it. It shows AktMenu directly.
    DBGrid1->setModel(new MemTableModel(AktMenu, this));
    // Columns as wide as their titles and values; the list scrolls sideways.
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The grid is read-only, and values change only through the bound controls.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setMinimumWidth(200);
    // Clicking any cell makes its row current. That emits currentChanged, which refreshes
    // visibility, preview and length.
    connect(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex& i) { AktMenu.moveTo(i.row()); });

    Button1 = new QPushButton(tr("Menü lesen"));
    Button2 = new QPushButton(tr("Menü schreiben"));
    // Only Button1Click enables writing. Loading a file leaves this state unchanged.
    Button2->setEnabled(false);
    BitBtn2 = new QPushButton(tr("Menü sichern"));
    BitBtn3 = new QPushButton(tr("Menü laden"));
    BitBtn1 = new QPushButton(tr("&Schließen"));
    connect(Button1, &QPushButton::clicked, this, &Tfrm_Tollex_Menu2::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tfrm_Tollex_Menu2::Button2Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tfrm_Tollex_Menu2::BitBtn2Click);
    connect(BitBtn3, &QPushButton::clicked, this, &Tfrm_Tollex_Menu2::BitBtn3Click);
    // Closing rejects the dialog, so the execDialog call in showTollexMenu2 returns.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Button1, Button2, BitBtn2, BitBtn3, BitBtn1})
        buttons->addWidget(b);
    // The settings of the current menu in two columns beside the list (one column is taller than small
    // screens), scrolled where the screen is smaller still.
    auto* namesAndPresets = new QVBoxLayout;
    namesAndPresets->addLayout(names);
    namesAndPresets->addWidget(GroupMessungsvorgaben);
    namesAndPresets->addStretch();
    auto* printing = new QVBoxLayout;
    printing->addWidget(GroupDruckoptionen);
    printing->addWidget(GroupVorschau);
    printing->addStretch();
    auto* right = new QHBoxLayout;
    right->addLayout(namesAndPresets);
    right->addLayout(printing);
    auto* body = new QHBoxLayout;
    body->addWidget(DBGrid1, 1);
    body->addWidget(new FittingScrollArea(right, QSize(300, 120)));
    Content = new QWidget(this);
    auto* content = new QVBoxLayout(Content);
    content->setContentsMargins(0, 0, 0, 0);
    content->addLayout(body);
    content->addLayout(buttons);
    // The bar sits outside Content, so disabling Content during a transfer does not disable the
    // bar.
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setVisible(false);
    auto* all = new QVBoxLayout(this);
    all->addWidget(Content);
    all->addWidget(ProgressBar1);

    // The presets follow the permission of the current row; preview and length follow their fields.
    for (auto signal : {&MemTable::currentChanged, &MemTable::reset, &MemTable::opened})
        connect(&AktMenu, signal, this, [this] {
            updatePresetVisibility();
            drawPreview();
            updatePrintLength();
        });
    // Editing fields of the current row also refreshes them, which covers the permission field.
    connect(&AktMenu, &MemTable::rowChanged, this, [this] {
        updatePresetVisibility();
        drawPreview();
        updatePrintLength();
    });
    for (TDBSpinEdit* s : {EditMinimaldruck, EditMaximaldruck, DBSpinEdit2, EditHilfslinien})
        connect(s, &QSpinBox::valueChanged, this, [this] { drawPreview(); });
    for (TDBSpinEdit* s : {EditMesszeit, DBSpinEdit1, EditIntervall, EditDruckIntervall})
        connect(s, &QSpinBox::valueChanged, this, [this] { updatePrintLength(); });
    Timer1 = new QTimer(this);
    Timer1->setSingleShot(true);
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, [this] {
        // The flag is only ever set, never cleared. Until the first timeout, drawPreview and
        // updatePrintLength return at once, even though the signals above already fire.
        Berechnungen = true;
        drawPreview();
        updatePrintLength();
    });
    // Initial visibility is set from the table's state right after construction.
    updatePresetVisibility();
}

void Tfrm_Tollex_Menu2::labelColumns() {
    // The list's column titles, as the controls that edit the fields are labelled.
    const std::pair<const char*, QString> titles[] = {
        {"MenuNumber", tr("Menü-Nr.")},
        {"Bezeichnung1", tr("Bezeichnung Sprache %1").arg(1)},
        {"Kuerzel1", tr("Kürzel Sprache %1").arg(1)},
        {"Sichtbar1", tr("Sichtbar in Sprache %1").arg(1)},
        {"Bezeichnung2", tr("Bezeichnung Sprache %1").arg(2)},
        {"Kuerzel2", tr("Kürzel Sprache %1").arg(2)},
        {"Sichtbar2", tr("Sichtbar in Sprache %1").arg(2)},
        {"Bezeichnung3", tr("Bezeichnung Sprache %1").arg(3)},
        {"Kuerzel3", tr("Kürzel Sprache %1").arg(3)},
        {"Sichtbar3", tr("Sichtbar in Sprache %1").arg(3)},
        {"Zeitvorgabe_Messzeit", tr("Messzeit")},
        {"Speichermodus", tr("Speichermodus")},
        {"Datenspeicherintervall", tr("Datenspeicherintervall")},
        {"Druckintervall", tr("Druckintervall")},
        {"Pmin_Ausdruck", tr("Minimaldruck")},
        {"Hilfslinien_Ausdruck", tr("Hilfslinien")},
        {"Pmax_Ausdruck", tr("Maximaldruck")},
        {"Liveausdruck", tr("Liveausdruck")},
        {"Druckabfall_Bewertung", tr("zulässiger Druckabfall")},
        {"Temperaturkompensation", tr("Temperaturkompensation")},
        {"Freigabe_Bearbeitung", tr("Freigabe Bearbeitung")},
        {"Messwert_Formfaktor", tr("Formfaktor")},
        {"Freigabe_Bewertung", tr("Freigabe Bewertung")},
        {"Zeitvorgabe_Beruhigungszeit", tr("Beruhigungszeit")},
        {"Autoskalierung", tr("Autoskalierung")},
        {"Skalierungsweite", tr("Skalierungsweite")},
    };
    for (const auto& [field, title] : titles)
        if (const int i = AktMenu.fieldIndex(QString::fromLatin1(field)); i >= 0)
            AktMenu.setDisplayLabel(i, title);
}

void Tfrm_Tollex_Menu2::showEvent(QShowEvent* event) {
    SettingsWindow::showEvent(event);
    Timer1->start();
}

bool Tfrm_Tollex_Menu2::checkType() {
    const auto type = askTollexType();
    if (!type)
        return false;
    // Accepted types are 2 to 6, 9 and 10. For example, 1 and 7 are refused and 9 passes. If
    // askTollexType gives no answer, the method returns false without a message.
    if (*type < 2 || (*type > 6 && *type != 9 && *type != 10)) {
        m_ui.showMessage(tr("Gerätetyp nicht für Menü geeignet!"));
        return false;
    }
    return true;
}

// A maximum of 0 means idle: controls enabled and bar hidden. A positive maximum disables the
// controls and shows the bar from 0. std::max keeps the range at least 0..1.
void Tfrm_Tollex_Menu2::transferring(int maximum) {
    Content->setEnabled(maximum == 0);
    ProgressBar1->setVisible(maximum > 0);
    ProgressBar1->setRange(0, std::max(1, maximum));
    ProgressBar1->setValue(0);
}

void Tfrm_Tollex_Menu2::Button1Click() {
    if (!checkType())
        return;
    // The bar's range is the slot count, and the callback ignores its second argument.
    transferring(tollex2::kSlots);
    // The bar repaints itself as it advances while the read holds the window.
    const SettingsProgress progress = [this](int position, int) { ProgressBar1->setValue(position); };
    try {
        // If the read throws, the table is emptied and writing is locked again.
        tollex2::readMenus(m_port, AktMenu, progress);
    } catch (const std::exception& e) {
        // An incomplete table is never written back.
        AktMenu.emptyTable();
        Button2->setEnabled(false);
        transferring(0);
        showTransferError(e);
        return;
    }
    transferring(0);
    m_ui.showMessage(tr("Auslesen beendet!"));
    Button2->setEnabled(true);
}

void Tfrm_Tollex_Menu2::Button2Click() {
    if (!checkType())
        return;
    // Nothing is posted or checked before the user agrees to the warning.
    if (!m_ui.askYesNo(tr("Achtung! Alle Messungen im Speicher werden gelöscht."), ReadoutUi::Icon::Warning))
        return;
    // A pending edit in a bound control is posted first, so both the check and the write see it.
    if (AktMenu.state() != MemTable::State::Browse)
        AktMenu.post();
    if (const QString problem = tollex2::checkMenuTable(AktMenu); !problem.isEmpty()) {
        m_ui.showMessage(tr("Fehler in Menüpunkt") + QStringLiteral("\n") + problem);
        return;
    }
    // An empty table still gets a range of 1. The callback below may reset the maximum while
    // writing.
    transferring(std::max(1, AktMenu.recordCount()));
    const auto done = [this] { transferring(0); };
    const SettingsProgress progress = [this](int position, int maximum) {
        ProgressBar1->setMaximum(std::max(1, maximum));
        ProgressBar1->setValue(position);
    };
    try {
        tollex2::writeMenus(m_port, AktMenu, m_host, progress);
    } catch (const DeviceWriteFailed& e) {
        done();
        showWriteFailure(e);
        return;
    } catch (const std::exception& e) {
        done();
        showTransferError(e);
        return;
    }
    done();
    m_ui.showMessage(tr("Schreibvorgang abgeschlossen."));
}

void Tfrm_Tollex_Menu2::BitBtn2Click() {
    const QString file =
        chooseSaveFile(tr("Tollex 2 Menü") + QStringLiteral(" (*.t2m)"), QStringLiteral("t2m"));
    if (file.isEmpty())
        return;
    // A pending edit is posted first, so the file includes it. A successful save shows no message.
    if (AktMenu.state() != MemTable::State::Browse)
        AktMenu.post();
    QString error;
    if (!AtomicFile::write(file, writeMemTableStream(AktMenu), &error)) {
        m_ui.showMessage(tr("Die Datei konnte nicht geschrieben werden:") + QStringLiteral("\n") + error);
        return;
    }
}

void Tfrm_Tollex_Menu2::BitBtn3Click() {
    const QString file = chooseOpenFile(tr("Tollex 2 Menü") + QStringLiteral(" (*.t2m)"));
    if (file.isEmpty())
        return; // the table stays as it was
    QString problem;
    // The file is parsed into a separate table, so AktMenu stays untouched whenever parsing or
    // checking fails.
    MemTable loaded;
    // Only a regular file of a menu file's size: a link to a device or a named pipe is refused unread.
    const std::optional<QByteArray> bytes = RegularFile::read(file, kMaxMenuFileSize);
    if (!bytes) {
        problem = tr("Die Datei kann nicht gelesen werden.");
    } else {
        try {
            readMemTableStream(loaded, *bytes);
            problem = tollex2::checkMenuTable(loaded);
        } catch (const StreamFormatError& e) {
            // Only StreamFormatError is turned into a message here.
            problem = deviceText(e.what());
        }
    }
    if (!problem.isEmpty()) {
        m_ui.showMessage(tr("Die Datei ist keine gültige Menüdatei:") + QStringLiteral("\n") + file +
                         QStringLiteral("\n") + problem);
        return;
    }
    // The table is closed and emptied before copying, so the loaded rows replace the old rows
    // rather than join them.
    AktMenu.close();
    AktMenu.emptyTable();
    AktMenu.open();
    for (int r = 0; r < loaded.recordCount(); ++r) {
        MemTable::Row row;
        for (int c = 0; c < loaded.fieldCount(); ++c)
            row << loaded.valueAt(r, c);
        AktMenu.appendRecord(row);
    }
    // Moving to the first row makes it current for the controls.
    AktMenu.first();
}

void Tfrm_Tollex_Menu2::updatePresetVisibility() {
    bool ok = false;
    // The permission is read from Freigabe_Bearbeitung as a number. For a closed table or a
    // non-numeric value, ok stays false and the permission becomes 1.
    int permission = AktMenu.isOpen() ? AktMenu.value(u"Freigabe_Bearbeitung").toString().toInt(&ok) : 0;
    if (!ok)
        permission = 1;
    // Only permission 3 shows the presets, print options and preview. For example, "3" shows them,
    // and "2" or an unreadable value hides them.
    const bool show = permission == 3;
    GroupMessungsvorgaben->setVisible(show);
    GroupDruckoptionen->setVisible(show);
    GroupVorschau->setVisible(show);
}

void Tfrm_Tollex_Menu2::updatePrintLength() {
    if (!Berechnungen)
        return;
    // When printLength gives no result, the label keeps its previous text.
    if (const auto cm = tollex2::printLength(EditMesszeit->value(), DBSpinEdit1->value(),
                                             EditIntervall->value(), EditDruckIntervall->value()))
        Label20->setText(QString::number(*cm) + QStringLiteral(" cm"));
}

void Tfrm_Tollex_Menu2::drawPreview() {
    if (!Berechnungen)
        return;
    // The label count plus one is passed on, together with the minimum and maximum pressure as
    // shown in their edits.
    Vorschau->setPixmap(printPreview(EditHilfslinien->value() + 1, EditMinimaldruck->text(),
                                     EditMaximaldruck->text(), tr("Zeitachse")));
}

void showTollexMenu2(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent) {
    // The window lives on the stack for the modal call and is destroyed when it returns.
    Tfrm_Tollex_Menu2 w(port, host, ui, parent);
    ui.execDialog(w);
}
