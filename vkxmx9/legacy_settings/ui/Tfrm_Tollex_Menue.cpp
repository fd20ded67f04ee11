/*
 * Holds the first-generation menu editor: the item dialog copies one entry's fields into its
 * widgets and writes them back into that same entry only on OK, so Cancel leaves it untouched. The
 * list window keeps the whole menu in Aktuelles_Menue and draws one line per entry.
 * Aktuelles_Menue is filled by a device read, which Timer1 starts on its own after each show, or
 * by loading a ".men" file. A double-click edits an entry in place, and rebuildList redraws the
 * list after every change. Writing to the device first checks the device type and the measuring
 * range.
 */
#include "Tfrm_Tollex_Menue.h"

#include "DeviceTexts.h"

#include "AtomicFile.h"
#include "RegularFile.h"
#include "irport.h"
#include "vkx_tools.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include <cmath>

using namespace tollex1;

namespace {

// The box is created without a parent; it becomes the dialog's child once its layout is installed
// on the dialog.
QSpinBox* spinBox(int min, int max) {
    auto* s = new QSpinBox;
    s->setRange(min, max);
    return s;
}

} // namespace

Tfrm_Tollex_MenuePunkt::Tfrm_Tollex_MenuePunkt(TMenueEintrag& entry, int messbereich, int swv,
                                               QWidget* parent)
    : QDialog(parent), m_entry(entry), m_range(messbereich), m_swv(swv) {
    setWindowTitle(tr("Nurevan Tollex - Menüpunkt"));
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    Edit1 = new QLineEdit;
    Edit1->setMaxLength(kMaxName);
    Edit1->setFont(fixed);
    ComboBox1 = new QComboBox;
    ComboBox1->setFont(fixed);
    // Items are added in code order from 1 to 255, so combo index i holds the character with code
    // i+1; code 0 is not offered.
    for (int c = 1; c <= 255; ++c)
        ComboBox1->addItem(OemToString(std::string(1, static_cast<char>(c))));
    // With nothing chosen, insertCharacter returns at once, so "<<" does nothing until a character
    // is picked.
    ComboBox1->setCurrentIndex(-1);
    InsertButton = new QPushButton(QStringLiteral("<<"));
    EditKuerzel = new QLineEdit;
    EditKuerzel->setMaxLength(2);
    EditKuerzel->setFont(fixed);
    EditIntervall = spinBox(1, 65535);
    EditMesszeit = spinBox(0, 65535);
    CheckBox1 = new QCheckBox(tr("Sichtbar im Menü"));
    CheckBox2 = new QCheckBox(tr("Drucker ein während Messung"));
    CheckBox3 = new QCheckBox(tr("mit Bewertung:"));
    // A stored -1, meaning no evaluation, lies below this range, so setValue clamps it to 1 while
    // CheckBox3 shows unchecked; OKClick stores -1 again as long as the box stays unchecked.
    EditZulDruckabfall = spinBox(1, 25000);
    EdituntererGrenzwert = spinBox(0, 99);
    EditobererGrenzwert = spinBox(0, 99);
    EditminimaleSpeicherzeit = spinBox(0, 99);
    EditDruckintervall = spinBox(0, 10000);
    const PressureScale scale = pressureScale(messbereich, swv);
    EditMinimaldruck = new QDoubleSpinBox;
    EditMaximaldruck = new QDoubleSpinBox;
    for (QDoubleSpinBox* d : {EditMinimaldruck, EditMaximaldruck}) {
        d->setDecimals(scale.decimals);
        // Decimals come from the device's pressure scale, and the upper limit is the range itself
        // in shown units.
        d->setRange(0, messbereich);
    }
    ComboBoxGrafik = new QComboBox;
    ComboBoxGrafik->addItems(
        {tr("Momentanwert"), tr("Minimum"), tr("Maximum"), tr("Mittelwert"), tr("Min/Max-Hüllkurve")});
    EditHilfslinien = spinBox(2, 25);
    LabelLaenge = new QLabel;
    Vorschau = new QLabel;
    Vorschau->setFixedSize(400, 140);
    OKButton = new QPushButton(tr("OK"));
    CancelButton = new QPushButton(tr("Abbrechen"));

    // Showing: the entry's values.
    Edit1->setText(OemToString(entry.name()));
    EditKuerzel->setText(OemToString(entry.shortCode()));
    // Only the exact values 1 (visible) and 255 (printer on) tick the boxes; any other byte shows
    // unchecked, and OKClick then rewrites it as 0.
    CheckBox1->setChecked(entry.visible() == 1);
    CheckBox2->setChecked(entry.printer() == 255);
    CheckBox3->setChecked(entry.word(Druckabfall) != -1);
    EditZulDruckabfall->setValue(entry.word(Druckabfall));
    // The casts show stored words as unsigned, so a word read as -1 shows as 65535 rather than
    // being clamped to the box minimum.
    EditIntervall->setValue(std::uint16_t(entry.word(Speicherintervall)));
    EditMesszeit->setValue(std::uint16_t(entry.word(Dauer)));
    EdituntererGrenzwert->setValue(entry.word(UntererGrenzwert));
    EditobererGrenzwert->setValue(entry.word(ObererGrenzwert));
    EditminimaleSpeicherzeit->setValue(std::uint16_t(entry.word(MinSpeicherzeit)));
    EditDruckintervall->setValue(std::uint16_t(entry.word(Druckintervall)));
    EditHilfslinien->setValue(std::uint16_t(entry.word(Hilfslinien)));
    // A print-mode code with no position in the list leaves the combo empty, and OKClick then
    // keeps the code unchanged.
    if (const auto pos = printModePosition(std::uint16_t(entry.word(Grafikdruck))))
        ComboBoxGrafik->setCurrentIndex(*pos);
    else
        ComboBoxGrafik->setCurrentIndex(-1);
    // The limits are stored as single bytes at fixed offsets; showPressure turns them into shown
    // units with the range and version number, and storePressure in OKClick does the reverse.
    EditMinimaldruck->setValue(showPressure(entry.b[kPminOffset], messbereich, swv));
    EditMaximaldruck->setValue(showPressure(entry.b[kPmaxOffset], messbereich, swv));

    auto* name = new QHBoxLayout;
    name->addWidget(Edit1);
    name->addWidget(InsertButton);
    name->addWidget(ComboBox1);
    auto* form = new QFormLayout;
    form->addRow(tr("Bezeichnung:"), name);
    form->addRow(tr("Kürzel:"), EditKuerzel);
    form->addRow(CheckBox1);
    form->addRow(tr("Datenspeicherintervall"), EditIntervall);
    form->addRow(tr("Dauer der Messung"), EditMesszeit);
    form->addRow(CheckBox3, EditZulDruckabfall);
    form->addRow(tr("unterer Grenzwert:"), EdituntererGrenzwert);
    form->addRow(tr("oberer Grenzwert:"), EditobererGrenzwert);
    form->addRow(tr("minimale Speicherzeit:"), EditminimaleSpeicherzeit);
    form->addRow(CheckBox2);
    form->addRow(tr("Grafikdruck:"), ComboBoxGrafik);
    form->addRow(tr("Druckintervall:"), EditDruckintervall);
    form->addRow(tr("Minimaldruck:"), EditMinimaldruck);
    form->addRow(tr("Maximaldruck:"), EditMaximaldruck);
    form->addRow(tr("Hilfslinien:"), EditHilfslinien);
    form->addRow(Vorschau);
    form->addRow(LabelLaenge);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* all = new QVBoxLayout(this);
    all->addLayout(form);
    all->addLayout(buttons);

    connect(InsertButton, &QPushButton::clicked, this, &Tfrm_Tollex_MenuePunkt::insertCharacter);
    connect(OKButton, &QPushButton::clicked, this, &Tfrm_Tollex_MenuePunkt::OKClick);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    for (QSpinBox* s : {EditIntervall, EditMesszeit, EditDruckintervall, EditZulDruckabfall})
        connect(s, &QSpinBox::valueChanged, this, &Tfrm_Tollex_MenuePunkt::updatePrintLength);
    connect(EditHilfslinien, &QSpinBox::valueChanged, this, &Tfrm_Tollex_MenuePunkt::drawPreview);
    for (QDoubleSpinBox* d : {EditMinimaldruck, EditMaximaldruck})
        connect(d, &QDoubleSpinBox::valueChanged, this, &Tfrm_Tollex_MenuePunkt::drawPreview);
    // Both slots return early until Berechnungen is set, so the first preview and print length
    // appear 200 ms after construction, once this timer fires.
    QTimer::singleShot(200, this, [this] {
        Berechnungen = true;
        drawPreview();
        updatePrintLength();
    });
}

void Tfrm_Tollex_MenuePunkt::insertCharacter() {
    if (ComboBox1->currentIndex() < 0)
        return;
    Edit1->insert(ComboBox1->currentText()); // replaces a selection
}

void Tfrm_Tollex_MenuePunkt::updatePrintLength() {
    if (!Berechnungen)
        return;
    // Example: duration 600, storage interval 10, print interval 2 give a divisor of 10 × 2 × 27.5
    // = 550 and a label of round(600 × 60 / 550) = 65 cm.
    const double divisor = double(EditIntervall->value()) * EditDruckintervall->value() * 27.5;
    // A print interval of 0 makes the divisor 0; the label then keeps its previous text instead of
    // dividing by zero.
    if (divisor == 0)
        return;
    LabelLaenge->setText(QString::number(std::lround(EditMesszeit->value() * 60.0 / divisor)) +
                         QStringLiteral(" cm"));
}

void Tfrm_Tollex_MenuePunkt::drawPreview() {
    if (!Berechnungen)
        return;
    // The spin boxes' text is passed rather than their values, so the axis labels show the same
    // decimals as the boxes.
    Vorschau->setPixmap(printPreview(EditHilfslinien->value(), EditMinimaldruck->text(),
                                     EditMaximaldruck->text(), tr("Zeitachse")));
}

void Tfrm_Tollex_MenuePunkt::OKClick() {
    TMenueEintrag& e = m_entry;
    e.setVisible(CheckBox1->isChecked() ? 1 : 0);
    e.setWord(Druckabfall, CheckBox3->isChecked() ? EditZulDruckabfall->value() : -1);
    e.setPrinter(CheckBox2->isChecked() ? 255 : 0);
    e.setWord(Speicherintervall, EditIntervall->value());
    e.setWord(Dauer, EditMesszeit->value());
    e.setWord(UntererGrenzwert, EdituntererGrenzwert->value());
    e.setWord(ObererGrenzwert, EditobererGrenzwert->value());
    e.setWord(MinSpeicherzeit, EditminimaleSpeicherzeit->value());
    e.setWord(Druckintervall, EditDruckintervall->value());
    e.setWord(Hilfslinien, EditHilfslinien->value());
    // The name is cut to kMaxName characters before the OEM conversion.
    e.setName(StringToOem(Edit1->text().left(kMaxName)));
    std::string code = StringToOem(EditKuerzel->text().left(2));
    // The short code always has exactly two bytes: "A" becomes "A " and an empty code becomes two
    // spaces.
    code.resize(2, ' ');
    e.setShortCode(code);
    // Without a chosen print mode the entry keeps its code.
    if (ComboBoxGrafik->currentIndex() >= 0)
        e.setWord(Grafikdruck, kPrintModes[ComboBoxGrafik->currentIndex()]);
    e.b[kPminOffset] = storePressure(EditMinimaldruck->value(), m_range, m_swv);
    e.b[kPmaxOffset] = storePressure(EditMaximaldruck->value(), m_range, m_swv);
    // accept comes only after every field has been stored, so the caller sees a fully updated
    // entry.
    accept();
}

Tfrm_Tollex_Menue::Tfrm_Tollex_Menue(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent)
    : SettingsWindow(port, host, ui, parent) {
    setWindowTitle(tr("Menüpunkte"));
    ListBox1 = new QListWidget;
    ListBox1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    BitBtn1 = new QPushButton(tr("Lese Menü"));
    BitBtn2 = new QPushButton(tr("Schreibe Menü"));
    BitBtn2->setEnabled(false);
    Button1 = new QPushButton(tr("Sichern"));
    Button2 = new QPushButton(tr("Laden"));
    ProgressBar1 = new QProgressBar;
    // readMenu reports positions up to kEntries, so the bar fills completely when the whole menu
    // has been read.
    ProgressBar1->setRange(0, kEntries);
    ProgressBar1->setValue(0);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {BitBtn1, BitBtn2, Button1, Button2})
        buttons->addWidget(b);
    auto* all = new QVBoxLayout(this);
    all->addWidget(ListBox1);
    all->addWidget(ProgressBar1);
    all->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrm_Tollex_Menue::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &Tfrm_Tollex_Menue::BitBtn2Click);
    connect(Button1, &QPushButton::clicked, this, &Tfrm_Tollex_Menue::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tfrm_Tollex_Menue::Button2Click);
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &Tfrm_Tollex_Menue::ListBox1DblClick);
    Timer1 = new QTimer(this);
    // The timer is single-shot and is restarted by showEvent, so every showing of the window
    // starts one automatic read after 500 ms.
    Timer1->setSingleShot(true);
    Timer1->setInterval(500);
    connect(Timer1, &QTimer::timeout, this, &Tfrm_Tollex_Menue::BitBtn1Click);
    rebuildList();
}

void Tfrm_Tollex_Menue::showEvent(QShowEvent* event) {
    SettingsWindow::showEvent(event);
    // The target address is reset to 0 before the automatic read starts.
    m_port.set_Ziel_Geraeteadresse(0);
    Timer1->start();
}

void Tfrm_Tollex_Menue::rebuildList() {
    // The selected row survives the rebuild; -1 (no selection) stays unselected.
    const int row = ListBox1->currentRow();
    ListBox1->clear();
    for (int k = 0; k < kEntries; ++k)
        ListBox1->addItem(listLine(k, Aktuelles_Menue.entries[k]));
    ListBox1->setCurrentRow(row);
}

bool Tfrm_Tollex_Menue::checkType() {
    // An empty answer makes the method return false without a message of its own; only type 1
    // passes.
    const auto type = askTollexType();
    if (!type)
        return false;
    if (*type != 1) {
        m_ui.showMessage(tr("Menüversion ungültig!"));
        return false;
    }
    return true;
}

void Tfrm_Tollex_Menue::BitBtn1Click() {
    if (!checkType())
        return;
    // The write button's state is saved before the buttons are greyed, so that a failed read can
    // restore it.
    const bool couldWrite = BitBtn2->isEnabled();
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);
    ProgressBar1->setValue(0);
    // Read into a menu of its own: a read that breaks off leaves the window's menu as it was.
    Menu read;
    bool complete = false;
    try {
        readMenu(m_port, read, [this](int pos, int) { ProgressBar1->setValue(pos); });
        complete = true;
    } catch (const std::exception&) {
        m_ui.showMessage(tr("Fehler beim Lesen des Menüs!"));
    }
    // Only a complete read can be empty, and only when every entry's name is empty.
    const bool empty = complete && std::all_of(read.entries.begin(), read.entries.end(),
                                               [](const TMenueEintrag& e) { return e.name().empty(); });
    if (complete)
        Aktuelles_Menue = read;
    ProgressBar1->setValue(0);
    rebuildList();
    BitBtn1->setEnabled(true);
    // Writing needs a menu: from this read, or the one the window had before a read that broke off. A device
    // whose entries all lack a name holds no menu, and that is never offered for writing.
    BitBtn2->setEnabled(complete ? !empty : couldWrite);
    if (empty)
        m_ui.showMessage(tr("Im Gerät ist kein Menü gespeichert: alle Menüpunkte sind leer."));
    else if (complete)
        m_ui.showMessage(tr("Menü aus dem Gerät gelesen."));
}

void Tfrm_Tollex_Menue::BitBtn2Click() {
    if (!checkType())
        return;
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);
    ProgressBar1->setValue(0);
    const auto done = [this] {
        ProgressBar1->setValue(0);
        rebuildList();
        BitBtn1->setEnabled(true);
        BitBtn2->setEnabled(true);
    };
    if (!m_ui.askYesNo(tr("Achtung!") + QStringLiteral("\n") +
                           tr("Alle programmierten Messungen und alle Messdaten werden gelöscht!"),
                       ReadoutUi::Icon::Warning)) {
        // After a refusal the buttons come back enabled and nothing is sent.
        done();
        return;
    }
    try {
        int swv = 0, range = 0;
        readIdentity(m_port, swv, range);
        // The range is read from the device first; a menu built for another range is never sent,
        // e.g. a menu with range 10 is refused by a device reporting 25.
        if (range != Aktuelles_Menue.Messbereich) {
            done();
            m_ui.showMessage(tr("Messbereich des Menüs und des Gerätes ist nicht kompatibel!"));
            return;
        }
        writeMenu(m_port, Aktuelles_Menue, [this](int pos, int) { ProgressBar1->setValue(pos); });
    } catch (const DeviceWriteFailed& e) {
        done();
        if (e.partial())
            showWriteFailure(e);
        else
            m_ui.showMessage(tr("Fehler beim Schreiben des Menüs!") + QStringLiteral("\n") +
                             deviceText(e.what()));
        return;
    } catch (const std::exception& e) {
        done();
        m_ui.showMessage(tr("Fehler beim Schreiben des Menüs!") + QStringLiteral("\n") +
                         deviceText(e.what()));
        return;
    }
    done();
    m_ui.showMessage(tr("Menü in das Gerät geschrieben."));
}

void Tfrm_Tollex_Menue::Button1Click() {
    QString problem;
    // saveFile refuses a menu it cannot encode; problem then holds the text to show, passed
    // through tr.
    const auto bytes = saveFile(Aktuelles_Menue, &problem);
    if (!bytes) {
        m_ui.showMessage(tr(problem.toUtf8().constData()));
        return;
    }
    const QString file =
        chooseSaveFile(tr("Tollex Menü") + QStringLiteral(" (*.men)"), QStringLiteral("men"));
    if (file.isEmpty())
        return;
    QString error;
    // The error text from AtomicFile is shown under the message when the file cannot be written.
    if (!AtomicFile::write(file, *bytes, &error))
        m_ui.showMessage(tr("Die Datei konnte nicht geschrieben werden:") + QStringLiteral("\n") + error);
}

void Tfrm_Tollex_Menue::Button2Click() {
    const QString file = chooseOpenFile(tr("Tollex Menü") + QStringLiteral(" (*.men)"));
    if (file.isEmpty())
        return;
    QString problem = tr("Menüversion ungültig!");
    // Only the two exact file sizes are menu files; anything larger, and anything but a regular file (a link
    // to a device, a named pipe), is not read at all.
    const std::optional<QByteArray> bytes = RegularFile::read(file, kFile002Size);
    // When RegularFile::read returns nothing, loadFile is never called and the preset "Menüversion
    // ungültig!" is shown.
    const bool ok = bytes && loadFile(*bytes, Aktuelles_Menue, &problem);
    if (!ok) {
        m_ui.showMessage(tr(problem.toUtf8().constData()));
        return;
    }
    rebuildList();
    // A loaded menu may be written at once, without a device read first.
    BitBtn1->setEnabled(true);
    BitBtn2->setEnabled(true);
}

void Tfrm_Tollex_Menue::ListBox1DblClick() {
    const int k = ListBox1->currentRow();
    if (k < 0)
        return;
    // Rows count from 0 and menu items from 1: row 3 is item 4, which is locked.
    const int item = k + 1;
    if (item == 1 || item == 2 || item == 4 || item == 5 || item == 15) {
        m_ui.showMessage(tr("Menüpunkte 1, 2, 4, 5 und 15 können nicht verändert werden!"));
        return;
    }
    // Items 6 and 7 are locked only for version numbers 13 and up; older menus may edit them.
    if ((item == 6 || item == 7) && Aktuelles_Menue.SWV >= 13) {
        m_ui.showMessage(tr("Menüpunkte 6 und 7 können nicht verändert werden!"));
        return;
    }
    // The dialog gets a reference into Aktuelles_Menue, so OK changes the window's menu directly;
    // the list is rebuilt whether OK or Cancel was pressed.
    Tfrm_Tollex_MenuePunkt dialog(Aktuelles_Menue.entries[k], Aktuelles_Menue.Messbereich,
                                  Aktuelles_Menue.SWV, this);
    m_ui.execDialog(dialog);
    rebuildList();
}

void showTollexMenue(TIrPort& port, TransportHost& host, ReadoutUi& ui, QWidget* parent) {
    // The window lives on the stack and is destroyed when the modal run returns.
    Tfrm_Tollex_Menue w(port, host, ui, parent);
    ui.execDialog(w);
}
