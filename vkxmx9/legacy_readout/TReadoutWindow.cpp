#include "TReadoutWindow.h"

#include <PreparedSaves.h>

#include "DeviceTexts.h"
#include "DisplayText.h"

#include "RamRescue.h"
#include "ReadoutGridModel.h"
#include "SorikReadout.h"
#include "TfrmAuswahlPanel.h"
#include "Tfrm_Settings.h"
#include "memory_source.h"

#include <DataGrid.h>
#include <DatabaseError.h>
#include <GridSetupDialog.h>
#include <IniFile.h>
#include <MemTable.h>
#include <TFrame_Adressen.h>
#include <ServerWaits.h>
#include <TfrmDatenModul.h>
#include <UnsureWrite.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QDebug>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QSqlError>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <typeinfo>

QString classNameOf(const std::exception& e) {
    if (const auto* db = dynamic_cast<const DatabaseError*>(&e))
        return db->className();
    if (dynamic_cast<const EUebertragungsfehler*>(&e))
        return QStringLiteral("EUebertragungsfehler");
    if (dynamic_cast<const EConvertError*>(&e))
        return QStringLiteral("EConvertError");
    return QStringLiteral("Exception");
}

TReadoutWindow::TReadoutWindow(TfrmDatenModul& dm, ReadoutWindowKind kind, const QString& section,
                               ReadoutUi* ui, QWidget* parent, Origin origin)
    : QWidget(parent, Qt::Window), Host(ui ? *ui : ReadoutUi::standard()), IrPort1(Host), m_section(section),
      m_defaults(readoutSectionDefaults(kind, section)), m_dm(dm), m_ui(ui ? ui : &ReadoutUi::standard()),
      m_stored(dm), m_origin(origin) {
    setAttribute(Qt::WA_DeleteOnClose);
    if (origin == Origin::Files)
        m_defaults.opensPort = false;
    m_dm.Readout.MakeMemoryTables();

    Panel1 = new QWidget(this);
    Button1 = new QPushButton(Panel1);
    BitBtn1 = new QPushButton(tr("Speichern"), Panel1);
    BitBtn1->setToolTip(tr("Speichert die ausgewählte Messung"));
    Label1 = new QLabel(Panel1);
    Label1->hide();
    BtnSettings = new QPushButton(tr("Einstellungen"), Panel1);
    BtnSettings->setToolTip(tr("Schnittstelle und Löschabfrage dieser Geräteart"));
    Image1 = new QLabel(Panel1);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogInfoView).pixmap(24, 24));
    Image1->setFixedSize(24, 24);
    Image1->installEventFilter(this);
    auto* top = new QHBoxLayout(Panel1);
    top->addWidget(Button1);
    top->addWidget(BitBtn1);
    top->addWidget(Label1);
    top->addStretch(1);
    top->addWidget(BtnSettings);
    top->addWidget(Image1);

    DBGrid1 = new DataGrid(this);
    GridModel = new ReadoutGridModel(messungen(), this);
    GridModel->setRowBackground([this](int row) { return DBGrid1GetCellParams(row, false); });
    DBGrid1->setSourceModel(GridModel);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    {
        // Selected rows are drawn blue.
        QPalette p = DBGrid1->palette();
        p.setColor(QPalette::Highlight, QColor::fromRgb(kSelectedColour));
        p.setColor(QPalette::Inactive, QPalette::Highlight, QColor::fromRgb(kSelectedColour));
        DBGrid1->setPalette(p);
    }
    PopUpGrid = new QMenu(this);
    PopUpGrid->addAction(tr("Tabelleneinstellungen ändern / speichern"), this,
                         [this] { abelleneinstellungenspeichen1Click(); });
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopUpGrid->popup(DBGrid1->viewport()->mapToGlobal(pos)); });
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                if (current.isValid() && !m_busy)
                    messungen().moveTo(DBGrid1->currentSourceRow());
            });

    auto* bottom = new QWidget(this);
    BitBtn2 = new QPushButton(tr("&Schließen"), bottom);
    CheckBox1 = new QCheckBox(tr("gleiche Adresse für alle Datensätze"), bottom);
    CheckBox2 = new QCheckBox(tr("gleiche Adresse für markierte Datensätze"), bottom);
    Gauge1 = new QProgressBar(bottom);
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    LabelStatus = new QLabel(bottom);
    LabelStatus->hide();
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->addWidget(CheckBox1);
    bottomLayout->addWidget(CheckBox2);
    bottomLayout->addWidget(Gauge1, 1);
    bottomLayout->addWidget(LabelStatus);
    bottomLayout->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(bottom);

    connect(Button1, &QPushButton::clicked, this, [this] { readButtonClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(CheckBox2, &QCheckBox::clicked, this, [this] { CheckBox2Click(); });
    connect(BtnSettings, &QPushButton::clicked, this, [this] { BtnSettingsClick(); });
    // "Speichern" only while there are rows to store. Rows an earlier window left behind go when this
    // window's read begins (beginRead), not here: a window made only to use its port for a device action
    // keeps them.
    for (auto signal : {&MemTable::reset, &MemTable::closed, &MemTable::opened})
        connect(&messungen(), signal, this, [this] { updateSaveButton(); });
    connect(&messungen(), &MemTable::rowInserted, this, [this] { updateSaveButton(); });
    connect(&messungen(), &MemTable::rowRemoved, this, [this] { updateSaveButton(); });
    updateSaveButton();
    resize(900, 500);
}

TReadoutWindow::~TReadoutWindow() = default;

MemTable& TReadoutWindow::messungen() const {
    return m_dm.Readout.Messungen;
}

QString TReadoutWindow::gridLayoutPath() const {
    return m_dm.IniGridPfad + QLatin1Char('/') + m_defaults.gridFile;
}

void TReadoutWindow::FormCreate() {
    refreshColours();
    RamOffset = 0;
    configurePort();
    // The layout keeps only columns whose field Messungen has; without one the grid shows what a user reads.
    if (!QFileInfo::exists(gridLayoutPath()) || !DBGrid1->loadLayout(gridLayoutPath()))
        DBGrid1->showFields(readoutGridFields());
}

void TReadoutWindow::configurePort() {
    const IniFile ini(m_dm.IniDateiFileName);
    m_delARSetting = applyReadoutSection(IrPort1, ini, m_section, m_defaults).delAR;
    DEL_A_R = m_delARSetting;
    if (m_defaults.opensPort) {
        try {
            IrPort1.set_Initialisieren(true);
        } catch (const std::exception& e) {
            qWarning().noquote() << "Port" << QString::fromStdString(IrPort1.Port())
                                 << "cannot be opened:" << e.what();
            ui().showError(classNameOf(e), deviceText(e.what()));
        }
    }
}

void TReadoutWindow::beginRead() {
    messungen().emptyTable();
    m_readState = ReadState::None;
}

void TReadoutWindow::setReadState(ReadState state) {
    m_readState = state;
    // A complete read of this device may be followed by the clear the settings ask for.
    if (state == ReadState::Complete)
        DEL_A_R = m_delARSetting;
}

TReadoutWindow::Texts TReadoutWindow::standardTexts(const QString& notFamily) {
    return {tr("Messung wurde bereits gespeichert! Möchten Sie die Messung noch einmal speichern?"),
            tr("Alle Messungen im Gerät jetzt löschen?"),
            tr("Alle Messungen werden unwiderruflich gelöscht!"),
            tr("Fehler beim Löschen des Speichers!"),
            notFamily,
            tr("Auslesen beendet!"),
            tr("IR-Kommunikationsfehler!")};
}

void TReadoutWindow::updateProgress(int position, int maximum) {
    Gauge1->setRange(0, std::max(maximum, 1));
    Gauge1->setValue(std::min(position, Gauge1->maximum()));
}

void TReadoutWindow::showTransportError(const std::exception& e) {
    qWarning().noquote() << texts().transportError << "Port" << QString::fromStdString(IrPort1.Port())
                         << e.what();
    DEL_A_R = false;
    showTransportMessage();
}

bool TReadoutWindow::readUndamaged(const std::function<void()>& read) {
    try {
        read();
        return true;
    } catch (const EDamagedChain& e) {
        ui().showMessage(deviceText(e.what()));
        return false;
    }
}

void TReadoutWindow::showTransportMessage() {
    ui().showMessage(texts().transportError + u'\n' +
                     tr("Schnittstelle: %1").arg(QString::fromStdString(IrPort1.Port())));
    // The message box hands the focus back to whichever window was active when it opened, often the main
    // window while this one was still opening: this window comes to the front again, where the user goes on.
    if (isVisible()) {
        raise();
        activateWindow();
    }
}

void TReadoutWindow::updateSaveButton() {
    BitBtn1->setEnabled(messungen().isOpen() && messungen().recordCount() > 0);
}

void TReadoutWindow::BtnSettingsClick() {
    if (m_busy)
        return;
    Tfrm_Settings dialog(m_dm, this, m_ui);
    if (ui().execDialog(dialog) != QDialog::Accepted)
        return;
    try {
        IrPort1.set_Initialisieren(false);
    } catch (const std::exception&) {
    }
    configurePort();
    // A window reading files has no device read to start.
    if (m_readState != ReadState::Complete && m_origin == Origin::Device)
        readButtonClick();
}

bool TReadoutWindow::runDeviceOperation(const std::function<void()>& operation) {
    if (m_busy)
        return false;
    m_busy = true;
    Panel1->setEnabled(false);
    DBGrid1->setEnabled(false);
    try {
        operation();
    } catch (const std::exception& e) {
        qWarning().noquote() << classNameOf(e) << "Port" << QString::fromStdString(IrPort1.Port())
                             << e.what();
        ui().showError(classNameOf(e), transportText(e.what()));
    }
    m_busy = false;
    Panel1->setEnabled(true);
    DBGrid1->setEnabled(true);
    refreshColours();
    DBGrid1->viewport()->update();
    if (m_closeRequested && !m_closing)
        closeAfterOperation();
    return true;
}

void TReadoutWindow::closeWhenIdle() {
    if (!m_busy) {
        close();
        return;
    }
    m_closeRequested = true;
    LabelStatus->setText(tr("Das Auslesen wird noch beendet, danach wird das Fenster geschlossen."));
    LabelStatus->show();
}

void TReadoutWindow::closeAfterOperation() {
    m_closeRequested = false;
    LabelStatus->hide();
    // The user asked to close while the device was read: say which of the rows read were not stored and let
    // the user keep the window to store them.
    const QString unsaved = unsavedRowsText();
    if (!unsaved.isEmpty() && !ui().askYesNo(unsaved + QLatin1Char('\n') + tr("Fenster trotzdem schließen?"),
                                             ReadoutUi::Icon::Warning))
        return;
    offerClearAndClose(false);
}

void TReadoutWindow::refreshColours() {
    m_stored.refresh();
    GridModel->refreshAll();
}

QColor TReadoutWindow::DBGrid1GetCellParams(int row, bool highlighted) {
    if (highlighted)
        return QColor::fromRgb(kSelectedColour);
    if (row < 0 || row >= messungen().recordCount())
        return QColor::fromRgb(kNewColour);
    bool stored = false;
    try {
        stored = m_stored.contains(storedMeasurementKey(messungen(), messungen().storedIndex(row)));
    } catch (const std::exception&) {
        // without a readable Data table every row counts as new
    }
    return QColor::fromRgb(stored ? kStoredColour : kNewColour);
}

void TReadoutWindow::CheckBox1Click() {
    if (CheckBox1->isChecked())
        CheckBox2->setChecked(false);
}

void TReadoutWindow::CheckBox2Click() {
    if (CheckBox2->isChecked())
        CheckBox1->setChecked(false);
}

void TReadoutWindow::abelleneinstellungenspeichen1Click() {
    TVKXSetDBGridDialog dialog(this);
    dialog.DBGrid = DBGrid1;
    dialog.CaptionSAlignLeft = tr("Links");
    dialog.CaptionSAlignRight = tr("Rechts");
    dialog.CaptionSAlignCenter = tr("Zentriert");
    if (dialog.Execute()) {
        QString error;
        if (!DBGrid1->saveLayout(gridLayoutPath(), &error))
            ui().showMessage(error);
    }
}

void TReadoutWindow::Image1DblClick() {
    // Service mode: every field of Messungen as a column, and the family's hidden controls.
    DBGrid1->clearColumns();
    showServiceControls();
}

QString TReadoutWindow::duplicateText(const MemTable& m) const {
    return texts().duplicate + QLatin1Char('\r') + m.value(u"SerNoMeas").toString() + QStringLiteral(" | ") +
           DisplayText::time(m.value(u"StartTimeMeas").toTime()) + QStringLiteral(" | ") +
           DisplayText::date(m.value(u"StartDateMeas").toDate());
}

bool TReadoutWindow::serverLost(const QString& details) {
    if (m_dm.checkServer() == TfrmDatenModul::ServerState::Connected)
        return false;
    // The rows stay here (and in the device) to be saved once the server is back.
    ui().showProblem(TfrmDatenModul::serverUnreachableText(), details);
    return true;
}

void TReadoutWindow::BitBtn1Click() {
    if (m_busy || !BitBtn1->isEnabled())
        return;
    // A server that cannot be reached is said before the address list is built on it; a connection made again
    // here serves the save.
    if (m_dm.checkServer() == TfrmDatenModul::ServerState::Away) {
        ui().showProblem(TfrmDatenModul::serverUnreachableText(), {});
        return;
    }
    qlonglong addressId = 0;
    try {
        TfrmAuswahlPanel picker(this);
        auto* frame = new TFrame_Adressen(m_dm, nullptr, &picker);
        picker.hostAddressFrame(m_dm, frame, pickerUserEditors());
        picker.ShowMessage = [this](const QString& text) { ui().showMessage(text); };
        if (ui().execDialog(picker) != QDialog::Accepted)
            return;
        addressId = frame->currentAddressId();
    } catch (const std::exception& e) {
        if (!serverLost(exceptionText(classNameOf(e), QString::fromUtf8(e.what()))))
            ui().showError(classNameOf(e), deviceText(e.what()));
        return;
    }

    SaveScope scope = SaveScope::Current;
    QList<int> marked;
    if (CheckBox1->isChecked()) {
        scope = SaveScope::All;
    } else if (CheckBox2->isChecked() || (savesMarkedRows() && DBGrid1->markedSourceRows().size() > 1)) {
        scope = SaveScope::Marked;
        for (int row : DBGrid1->markedSourceRows())
            marked << messungen().storedIndex(row);
    } else {
        const int row = DBGrid1->currentSourceRow();
        if (row >= 0)
            messungen().moveTo(row);
    }
    m_busy = true;
    bool saved = false;
    // A connection that was lost and is made again saves once more on the new connection. The failed save was
    // one transaction: once the server has let its old connection go, it is stored whole or not at all, and a
    // row it did store is found as already stored (and asked about).
    const ServerWaits::Connection connection = ServerWaits::connectionOf(m_dm.UniConnection1());
    for (bool again = true; !saved; again = false) {
        try {
            if (!again) {
                QSqlError error;
                if (!UnsureWrite::settle(m_dm.UniConnection1(), connection, &error))
                    throw DatabaseError(error.text().trimmed());
            }
            saveMeasurements(m_dm, messungen(), scope, marked, addressId, [this](const MemTable& m) {
                return ui().askYesNo(duplicateText(m), ReadoutUi::Icon::Confirmation);
            });
            saved = true;
        } catch (const std::exception& e) {
            const TfrmDatenModul::ServerState state = m_dm.checkServer();
            if (again && state == TfrmDatenModul::ServerState::Reconnected)
                continue;
            const QString details = exceptionText(classNameOf(e), QString::fromUtf8(e.what()));
            if (state == TfrmDatenModul::ServerState::Connected && PreparedSaves::isLockRefusal(details))
                ui().showMessage(PreparedSaves::lockedText(m_dm.UniConnection1()));
            else if (state == TfrmDatenModul::ServerState::Connected)
                ui().showError(classNameOf(e), deviceText(e.what()));
            else
                ui().showProblem(TfrmDatenModul::serverUnreachableText(), details);
            break;
        }
    }
    m_busy = false;
    if (saved)
        emit measurementsSaved();
    DBGrid1->clearSelection();
    refreshColours();
}

void TReadoutWindow::addRamRescue(std::size_t bytes, const QString& nothingFound,
                                  bool transportErrorAsMessage) {
    m_rescue = {bytes, nothingFound, transportErrorAsMessage};
    BtnRescue = new QPushButton(tr("Speicherrettung"), Panel1);
    static_cast<QHBoxLayout*>(Panel1->layout())->insertWidget(2, BtnRescue);
    BtnRescue->hide();
    connect(BtnRescue, &QPushButton::clicked, this, [this] { BtnRescueClick(); });
}

std::string TReadoutWindow::readRamWithProgress(std::uint32_t flat, std::size_t count) {
    IrPort1.OnProcess = [this](TIrPort&, int percent) { updateProgress(percent, 100); };
    struct ProgressOff {
        TIrPort& port;
        ~ProgressOff() { port.OnProcess = nullptr; }
    } progressOff{IrPort1};
    PortMemory memory(IrPort1);
    return memory.ram(flat, count);
}

void TReadoutWindow::BtnRescueClick() {
    if (!BtnRescue || m_busy)
        return;
    // The earlier generation keeps its chain of measurements from here on.
    constexpr std::uint32_t kChainStart = 0x2000;
    updateProgress(0, 100);
    BtnRescue->hide();
    BitBtn1->hide();
    int found = -1;
    bool searched = false;
    const bool ran = runDeviceOperation([&] {
        std::string block;
        try {
            block = readRamWithProgress(kChainStart, m_rescue.bytes);
        } catch (const EUebertragungsfehler& e) {
            if (!m_rescue.transportErrorAsMessage)
                throw;
            qWarning().noquote() << texts().transportError << "Port" << QString::fromStdString(IrPort1.Port())
                                 << e.what();
            showTransportMessage();
            return;
        }
        found = LeseHeader_RAMdaten(block);
        searched = true;
    });
    // A close asked for during the search has closed the port: no read may follow.
    if (!ran || closeRequested())
        return;
    if (found >= 0) {
        RamOffset = found;
        Label1->setText(QString::number(RamOffset));
        readButtonClick();
    } else if (searched) {
        ui().showMessage(m_rescue.nothingFound);
    }
    // Both come back in every case: rows read before stay savable, and the search can be repeated.
    BtnRescue->show();
    BitBtn1->show();
}

bool TReadoutWindow::clearDeviceMemory() {
    return IrPort1.Speicher_loeschen();
}

QString TReadoutWindow::unsavedRowsText() {
    const MemTable& m = messungen();
    const int rows = m.isOpen() ? m.recordCount() : 0;
    constexpr int kNamed = 10;
    const int field = m.fieldIndex(u"SerNoMeas");
    // Rows whose measurement the database holds already (stored in an earlier run, shown in the stored
    // colour) are not "not saved".
    m_stored.refresh();
    QStringList numbers;
    int unsaved = 0;
    for (int r = 0; r < rows; ++r) {
        bool stored = false;
        try {
            stored = m_stored.contains(storedMeasurementKey(m, m.storedIndex(r)));
        } catch (const std::exception&) {
            // without a readable Data table every row counts as not saved
        }
        if (stored)
            continue;
        if (++unsaved <= kNamed)
            numbers << m.valueAt(r, field).toString();
    }
    if (unsaved == 0)
        return {};
    if (unsaved > kNamed)
        numbers << QStringLiteral("…");
    return tr("Achtung: %n ausgelesene Messung(en) wurde(n) noch nicht gespeichert: Nr. %1", nullptr, unsaved)
        .arg(numbers.join(QStringLiteral(", ")));
}

void TReadoutWindow::offerClearAndClose(bool nameUnsavedRows) {
    // A close asked for while the clear runs needs no second dialogue: the window closes after it anyway.
    m_closing = true;
    if (DEL_A_R && dataFromDevice() && m_readState == ReadState::Incomplete) {
        // The device still holds measurements that were not read: clearing is not offered.
        ui().showMessage(
            tr("Das Auslesen wurde nicht vollständig beendet: nicht alle Messungen wurden aus dem "
               "Gerät gelesen. Der Gerätespeicher wird nicht gelöscht."));
    } else if (DEL_A_R && dataFromDevice() && m_readState == ReadState::Complete) {
        const Texts t = texts();
        QString question = t.clearQuestion;
        // Rows still in the list were neither stored nor refused: say so before anything is cleared.
        if (const QString unsaved = unsavedRowsText(); nameUnsavedRows && !unsaved.isEmpty())
            question += QLatin1Char('\n') + unsaved;
        if (ui().askYesNo(question, ReadoutUi::Icon::Confirmation) &&
            ui().askYesNo(t.clearWarning, ReadoutUi::Icon::Warning)) {
            IrPort1.set_max_Versuche(2);
            bool cleared = false;
            runDeviceOperation([&] { cleared = clearDeviceMemory(); });
            if (!cleared)
                ui().showMessage(t.clearFailed);
        }
    }
    close();
}

void TReadoutWindow::BitBtn2Click() {
    if (m_busy) {
        closeWhenIdle();
        return;
    }
    offerClearAndClose(true);
}

void TReadoutWindow::closeEvent(QCloseEvent* event) {
    if (m_busy) {
        // The window goes when the running device operation has ended.
        closeWhenIdle();
        event->ignore();
        return;
    }
    try {
        IrPort1.set_Initialisieren(false);
    } catch (const std::exception&) {
    }
    m_closed = true;
    event->accept();
}

bool TReadoutWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Image1 && event->type() == QEvent::MouseButtonDblClick) {
        Image1DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
