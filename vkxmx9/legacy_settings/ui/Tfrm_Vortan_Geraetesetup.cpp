/*
 * A Qt dialog for reading a Vortan device's settings over a serial port, editing them per menu row
 * and sensor position, writing them back, copying them to other devices and running the
 * calibration. The session owns the port exchange and the VortanSetup memory table; the grid's
 * model reads that table directly, and its current row moves the table cursor. The sensor buttons
 * bind the spin editors to the chosen sensor's columns. Showing the window starts a read one
 * second later, and the editors exist only after a read succeeds. A calibration runs synchronously
 * through CalibrationRun, which reports back through CalibrationWindowView while m_run is set.
 */
#include "Tfrm_Vortan_Geraetesetup.h"

#include "DeviceTexts.h"
#include "ScreenFit.h"

#include "TfrmCheckADWert.h"
#include "ToleranceBar.h"
#include "vkxDBSpinEdit2.h"

#include <IniFile.h>
#include <MemTableModel.h>
#include <TReadoutWindow.h>
#include <TfrmDatenModul.h>
#include <TfrmTest.h>
#include <VortanTransfer.h>
#include <port_settings.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

using namespace vortan;

namespace {

// The editors in their order, with the field each shows.
const char* const kEditorFields[10] = {"Kalibrierintervall_Tage",
                                       "Alarmschwelle1",
                                       "Alarmschwelle2",
                                       "Testgaskonzentration",
                                       "Tolerance_Value_min",
                                       "Tolerance_Value_max",
                                       "Toleranz_ADWert_min",
                                       "Toleranz_ADWert_max",
                                       "gain_Sensor",
                                       "zero_Sensor"};
// Object names of the editors, in the same order as kEditorFields; both arrays are indexed by the
// Editor values.
const char* const kEditorNames[10] = {"SeKalibrier1", "SeAlarm1_1", "SeAlarm2_1",    "SeTestgas1",
                                      "SeTol_min1",   "SeTol_max1", "SeTol_ad_min1", "SeTol_ad_max1",
                                      "SeGain1",      "SeZero1"};
// Indices into kEditorFields, kEditorNames, Arr_Se and SeLabels; editors before AdMin sit in the
// sensor panel's form, AdMin to Zero in the Info group.
enum Editor { Kal, Alarm1, Alarm2, Testgas, TolMin, TolMax, AdMin, AdMax, Gain, Zero };

// Transfer questions through the window's boxes.
class WindowTransferUi : public TransferUi {
public:
    // Holds references only, so it must not outlive the window or the ReadoutUi; the transfer
    // creates it as a local for the length of one call.
    WindowTransferUi(Tfrm_Vortan_Geraetesetup& w, ReadoutUi& ui) : m_w(w), m_ui(ui) {}
    void showMessage(const QString& text) override { m_ui.showMessage(text); }
    // True only when Ok is clicked; Abort or closing the box through its frame counts as a
    // refusal.
    bool confirmStructure(const QString& text) override {
        QMessageBox box(QMessageBox::Warning, m_w.windowTitle(), text, QMessageBox::Ok | QMessageBox::Abort,
                        &m_w);
        box.setDefaultButton(QMessageBox::Ok);
        m_ui.execDialog(box);
        return box.clickedButton() == box.button(QMessageBox::Ok);
    }
    // The default button is No, so pressing Enter without choosing answers No.
    Answer askNames(const QString& text) override {
        QMessageBox box(QMessageBox::Question, m_w.windowTitle(), text,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::YesToAll, &m_w);
        box.setDefaultButton(QMessageBox::No);
        m_ui.execDialog(box);
        const QAbstractButton* clicked = box.clickedButton();
        if (clicked == box.button(QMessageBox::No))
            return Answer::No;
        if (clicked == box.button(QMessageBox::YesToAll))
            return Answer::YesToAll;
        return Answer::Yes; // closing the box otherwise counts as Yes
    }
    void info(const QString& text) override { m_w.InfoBox->setText(text); }
    // Out-of-range values are clamped to the bar's 0..100 range; 130 shows as 100 and -5 as 0.
    void progress(int percent) override { m_w.ProgressBar1->setValue(std::clamp(percent, 0, 100)); }
    // Waiting goes through the window's Host rather than the calibration clock.
    void waitMs(int ms) override { m_w.Host.sleepMs(ms); }

private:
    Tfrm_Vortan_Geraetesetup& m_w;
    ReadoutUi& m_ui;
};

// Builds one style-sheet declaration; colourSheet("color", Qt::red) gives "color: #ff0000;", and
// two calls can be concatenated into one sheet.
QString colourSheet(const char* property, const QColor& colour) {
    return QStringLiteral("%1: %2;").arg(QLatin1String(property), colour.name());
}

} // namespace

// What the calibration run shows and asks, through the window's controls and boxes.
class Tfrm_Vortan_Geraetesetup::CalibrationWindowView : public CalibrationView {
public:
    // Holds a reference to the window; it is created on the stack for the length of one run.
    explicit CalibrationWindowView(Tfrm_Vortan_Geraetesetup& w) : m_w(w) {}
    void showMessage(const QString& text) override { m_w.ui().showMessage(text); }
    void setInfo(const QString& text) override { m_w.KalInfo->setText(text); }
    // Any colour other than Red or Blue shows as black.
    void setInfoColour(InfoColour colour) override {
        const QColor c = colour == InfoColour::Red    ? QColor(Qt::red)
                         : colour == InfoColour::Blue ? QColor(Qt::blue)
                                                      : QColor(Qt::black);
        m_w.KalInfo->setStyleSheet(colourSheet("color", c));
    }
    void beep() override { QApplication::beep(); }
    // The array is indexed by the enum's value, so its order must follow StatusColour's: cyan,
    // yellow, blue and white.
    void setStatus(const QString& text, StatusColour colour) override {
        static const QColor colours[] = {QColor(0, 255, 255), QColor(255, 255, 0), QColor(0, 0, 255),
                                         QColor(255, 255, 255)};
        const QColor c = colours[int(colour)];
        // A new phase: the bar counts it from nothing (not the 100 % of the one before).
        m_w.ProgressBar1->setFormat(QStringLiteral("%p%"));
        m_w.ProgressBar1->setValue(0);
        m_w.StatusLabel->setText(text);
        m_w.StatusLabel->setStyleSheet(
            colourSheet("background-color", c) +
            colourSheet("color", colour == StatusColour::Blue ? Qt::white : Qt::black));
        // Keeps the background colour on the label as a property besides the style sheet.
        m_w.StatusLabel->setProperty("statusColour", c);
    }
    // The bar fills as the phase passes and says the seconds left.
    void setRemaining(int seconds, int total) override {
        m_w.ProgressBar1->setFormat(seconds > 0 ? Tfrm_Vortan_Geraetesetup::tr("noch %1 s").arg(seconds)
                                                : QStringLiteral("%p%"));
        m_w.ProgressBar1->setValue(total > 0 ? (total - seconds) * 100 / total : 100);
    }
    void setGasBox(const QString& title, const QString& gas) override {
        m_w.GasTitle->setText(title);
        m_w.GasName->setText(gas);
    }
    void setAnimation(Animation animation) override { m_w.Animate->setList(animation); }
    // Turning the panels on or off also restarts the bar at 0 %. The bars exist only after
    // buildEditors, hence the null checks; during a run only the bars of sensors under test stay
    // visible, and afterwards all of them show again.
    void showCalibration(bool on, const std::array<bool, 10>& underTest) override {
        // The status panel widens the window as far as it needs, where it stands; it neither grows taller
        // nor moves, and gets its size back afterwards.
        if (on && !m_w.StatusPanel->isVisible())
            m_sizeBefore = m_w.size();
        m_w.KalPanel->setVisible(on);
        m_w.StatusPanel->setVisible(on);
        m_w.ProgressBar1->setFormat(QStringLiteral("%p%"));
        m_w.ProgressBar1->setValue(0);
        // The window's smallest size follows the panels now, not when the layout gets round to it.
        m_w.layout()->activate();
        if (on)
            m_w.resize(std::max(m_w.width(), m_w.sizeHint().width()), m_sizeBefore.height());
        else if (m_sizeBefore.isValid())
            m_w.resize(m_sizeBefore);
        for (int s = 1; s <= kSensorCount; ++s)
            if (TToleranceBar* bar = m_w.Arr_SensorBar[size_t(s)])
                bar->setVisible(!on || underTest[size_t(s)]);
    }
    // The bar takes its maximum first and then its minimum; a position without a bar is ignored.
    void setBar(int position, float lower, float upper, float minValue, float maxValue) override {
        if (TToleranceBar* bar = m_w.Arr_SensorBar[size_t(position)]) {
            bar->SetMinMaxValue(maxValue, minValue);
            bar->setLowerTolerance(lower);
            bar->setUpperTolerance(upper);
        }
    }
    void setBarValue(int position, float value) override {
        if (TToleranceBar* bar = m_w.Arr_SensorBar[size_t(position)])
            bar->setValue(value);
    }
    void setPump(const QString& text) override { m_w.PumpLabel->setText(text); }
    void setRunning(bool running) override { m_w.setCalibrating(running); }
    // Opens the AD check dialog on the window's port, copies the request's limits into it and
    // hides its manual OK button, so only the automatic check decides. Its waits go through the
    // same clock as the run; the result is whatever Start returns.
    bool checkAd(const AdCheckRequest& r) override {
        TfrmCheckADWert check(m_w.IrPort1, &m_w);
        check.Kanal = std::uint8_t(r.channel);
        check.MinWert = r.minWert;
        check.MaxWert = r.maxWert;
        check.Abweichung1 = r.abweichung1;
        check.Abweichung2 = r.abweichung2;
        check.MinTime = r.minTime;
        check.TimeOut = r.timeOut;
        check.CheckManuellOK->hide();
        RunClock& clock = *m_w.calibrationClock;
        check.waitFor = [&clock](int ms) { clock.waitMs(ms); };
        check.show();
        const bool ok = check.Start();
        check.close();
        return ok;
    }
    // While this 20 s timer runs, closing the window skips the command sent to the device on
    // close.
    void deviceReset() override { m_w.resetWaitTimer.start(); }
    // The model reset drops the grid's selection, so the table's current record is selected again
    // before the sensor buttons are recoloured.
    void datesChanged() override {
        m_w.gridModel->refresh();
        const int row = m_w.session.VortanSetup.recNo();
        if (row >= 0)
            m_w.DBGrid1->setCurrentIndex(m_w.gridModel->index(row, 0));
        m_w.refreshSensorButtons();
    }

private:
    Tfrm_Vortan_Geraetesetup& m_w;
    QSize m_sizeBefore;
};

// Eight frames at 200 ms each, so one pulse lasts 1.6 s.
CalibrationAnimation::CalibrationAnimation(QWidget* parent) : QWidget(parent) {
    setMinimumSize(120, 120);
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % 8;
        update();
    });
}

// Every change restarts at frame 0; Stopped also stops the timer, so the circle stays still.
void CalibrationAnimation::setList(Animation list) {
    m_list = list;
    m_frame = 0;
    if (list == Animation::Stopped)
        m_timer.stop();
    else
        m_timer.start();
    update();
}

// Draws one filled circle in the phase's colour, grey when stopped or for any other value.
void CalibrationAnimation::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor colour(200, 200, 200);
    if (m_list == Animation::Start)
        colour = QColor(120, 200, 255); // fresh air
    else if (m_list == Animation::On)
        colour = QColor(255, 200, 0); // test gas
    else if (m_list == Animation::Off)
        colour = QColor(0, 90, 255); // purge
    const int r = std::min(width(), height()) / 2 - 4;
    // The radius swings between 60 % and 100 % of r: frames 0..7 give factors 6,7,8,9,10,9,8,7
    // tenths. In a 120 x 120 widget r is 56, so the radius runs from 33 (frame 0) up to 56 (frame
    // 4).
    const int pulse = m_list == Animation::Stopped ? r : r * (6 + (m_frame < 4 ? m_frame : 8 - m_frame)) / 10;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(rect().center(), pulse, pulse);
}

// Maps the shared colour values to RGB for the grid rows, the sensor buttons and the date field;
// an unhandled value yields an invalid QColor.
QColor vortanColour(Colour colour) {
    switch (colour) {
    case Colour::Grey:
        return QColor(128, 128, 128);
    case Colour::Red:
        return QColor(255, 0, 0);
    case Colour::Green:
        return QColor(0, 128, 0);
    case Colour::Black:
        return QColor(0, 0, 0);
    case Colour::White:
        return QColor(255, 255, 255);
    case Colour::LightRed:
        return QColor(255, 102, 102);
    }
    return {};
}

// A flat list: child indexes and a closed table both give no rows.
int VortanMenuModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !m_table.isOpen() ? 0 : m_table.recordCount();
}

int VortanMenuModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

// Reads the memory table straight on each call, so rows past the current record count return
// nothing.
QVariant VortanMenuModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_table.recordCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_table.valueAt(index.row(), m_table.fieldIndex(u"Menuepunkt_Name"));
    if (role == Qt::BackgroundRole) {
        const int menu = m_table.valueAt(index.row(), m_table.fieldIndex(u"Menuepunkt_Nummer")).toInt();
        const bool notOk = m_table.valueAt(index.row(), m_table.fieldIndex(u"Punkt_nicht_OK")).toBool();
        // The row colour depends on the menu number and the row's not-OK flag.
        return vortanColour(rowColour(menu, notOk));
    }
    return {};
}

QVariant VortanMenuModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section == 0)
        return tr("Menüpunkt");
    return {};
}

// The model has no change signals of its own, so every change to the table must be followed by
// this reset, which also clears the view's selection.
void VortanMenuModel::refresh() {
    beginResetModel();
    endResetModel();
}

// IrPort1 is built on Host and session on IrPort1, so each must be constructed before the next;
// without a ReadoutUi the standard one is used for both Host and m_ui.
Tfrm_Vortan_Geraetesetup::Tfrm_Vortan_Geraetesetup(TfrmDatenModul& dm, QWidget* parent, ReadoutUi* ui)
    : QDialog(parent), Host(ui ? *ui : ReadoutUi::standard()), IrPort1(Host), session(IrPort1), m_dm(dm),
      m_ui(ui ? ui : &ReadoutUi::standard()) {
    setObjectName(QStringLiteral("Tfrm_Vortan_Geraetesetup"));
    setWindowTitle(tr("Vortan Gerätesetup / Justage"));
    resize(805, 602);
    // The service view and the calibration widen the window; it stays on a small screen.
    keepWithinScreen(*this);

    // Grid and test-gas combo on the left with stretch 1, sensor and edit area with stretch 2, and
    // the hidden calibration status panel at the far right.
    auto* top = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    DBGrid1 = new QTableView(this);
    gridModel = new VortanMenuModel(session.VortanSetup, this);
    DBGrid1->setModel(gridModel);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    DBGrid1->verticalHeader()->hide();
    // Filtering the viewport rather than the view is what delivers the grid's double-clicks to
    // eventFilter.
    DBGrid1->viewport()->installEventFilter(this);
    left->addWidget(DBGrid1);
    CBTestgase = new QComboBox(this);
    left->addWidget(CBTestgase);
    top->addLayout(left, 1);

    auto* right = new QVBoxLayout;
    // The sensor buttons in rows of three: after a read they carry the sensors' names, too long for one row
    // on a small screen.
    auto* sensors = new QGridLayout;
    // Buttons are indexed from 1, so Sensor[0] stays unused; sensor 4, for instance, lands in row
    // (4 - 1) / 3 = 1, column (4 - 1) % 3 = 0.
    for (int s = 1; s <= kSensorCount; ++s) {
        Sensor[size_t(s)] = new QPushButton(tr("Sensor") + QLatin1Char(' ') + QString::number(s), this);
        Sensor[size_t(s)]->setObjectName(QStringLiteral("Sensor%1").arg(s));
        sensors->addWidget(Sensor[size_t(s)], (s - 1) / 3, (s - 1) % 3);
        connect(Sensor[size_t(s)], &QPushButton::clicked, this, [this, s] { SensorClick(s); });
    }
    right->addLayout(sensors);
    // What a sensor and the calibration show lies between the sensor buttons and the window's buttons,
    // scrolled where the screen is too low for it.
    m_middle = new QVBoxLayout;
    m_middle->setContentsMargins(0, 0, 0, 0);
    SensorPanel = new QWidget(this);
    auto* form = new QFormLayout(SensorPanel);
    SensorCaption = new QLabel(SensorPanel);
    form->addRow(SensorCaption);
    NextCalibration = new QLineEdit(SensorPanel);
    NextCalibration->setReadOnly(true);
    form->addRow(tr("Nächste Kalibrierung"), NextCalibration);
    // QT_TR_NOOP only marks the texts for translation; tr() translates them when the labels are
    // created.
    const char* labels[10] = {QT_TR_NOOP("Kalibrierintervall (Tage)"),
                              QT_TR_NOOP("Alarmschwelle 1"),
                              QT_TR_NOOP("Alarmschwelle 2"),
                              QT_TR_NOOP("Testgaskonzentration"),
                              QT_TR_NOOP("Toleranz Messwert min"),
                              QT_TR_NOOP("Toleranz Messwert max"),
                              QT_TR_NOOP("Toleranz AD-Wert min"),
                              QT_TR_NOOP("Toleranz AD-Wert max"),
                              QT_TR_NOOP("Gain"),
                              QT_TR_NOOP("Nullpunkt")};
    InfoGroup = new QGroupBox(tr("Info"), SensorPanel);
    auto* infoForm = new QFormLayout(InfoGroup);
    // Each label gets an empty placeholder widget in its row, which buildEditors later swaps for
    // the real spin editor.
    for (int e = 0; e < 10; ++e) {
        QWidget* holder = e < AdMin ? SensorPanel : InfoGroup;
        SeLabels[size_t(e)] = new QLabel(tr(labels[e]), holder);
        (e < AdMin ? form : infoForm)->addRow(SeLabels[size_t(e)], new QWidget(holder));
    }
    form->addRow(InfoGroup);
    InfoGroup->hide();
    SensorCaption->installEventFilter(this);
    SensorPanel->hide();
    m_middle->addWidget(SensorPanel);
    TestgasPanel = new QWidget(this);
    auto* gasForm = new QVBoxLayout(TestgasPanel);
    // Twelve lines for the gases of a test-gas set, indexed from 1.
    for (int n = 1; n <= 12; ++n) {
        TestgasValues[size_t(n)] = new QLabel(TestgasPanel);
        gasForm->addWidget(TestgasValues[size_t(n)]);
    }
    TestgasPanel->hide();
    m_middle->addWidget(TestgasPanel);
    KalPanel = new QWidget(this);
    auto* kal = new QVBoxLayout(KalPanel);
    KalInfo = new QLabel(KalPanel);
    KalInfo->setWordWrap(true);
    QFont infoFont = KalInfo->font();
    infoFont.setPointSize(14);
    infoFont.setBold(true);
    KalInfo->setFont(infoFont);
    kal->addWidget(KalInfo);
    BitBtn1 = new QPushButton(tr("Abbruch"), KalPanel);
    BitBtn1->setEnabled(false);
    kal->addWidget(BitBtn1);
    KalPanel->hide();
    m_middle->addWidget(KalPanel);
    m_middle->addStretch();
    right->addWidget(new FittingScrollArea(m_middle, QSize(360, 300), this), 1);
    InfoBox = new QLabel(this);
    InfoBox->setWordWrap(true);
    right->addWidget(InfoBox);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setRange(0, 100);
    right->addWidget(ProgressBar1);
    // Two rows of buttons: in one row their captions make the window wider than small screens.
    auto* buttons = new QGridLayout;
    // Hidden, yet its slot still runs: startTimer triggers it after the window shows.
    Button3 = new QPushButton(tr("Einstellungen lesen"), this);
    Button3->hide();
    // Stays disabled until an editor finishes editing while the session's images are valid.
    Button4 = new QPushButton(tr("Einstellungen in Vortan schreiben"), this);
    Button4->setEnabled(false);
    Bt_KonfigurationsTransfer = new QPushButton(tr("Einstellungen auf ein anderes Gerät übertragen"), this);
    Bt_KonfigurationsTransfer->setToolTip(tr("Alarmschwellen, Testgaskonzentrationen und -toleranzen werden "
                                             "von einem Gerät in andere übertragen."));
    Bt_KonfigurationsTransfer->setEnabled(false);
    BitBtn2_KalJust = new QPushButton(tr("Kalibrierung / Justage"), this);
    BitBtn2_KalJust->setEnabled(false);
    buttons->addWidget(Button3, 0, 0);
    buttons->addWidget(Button4, 0, 1);
    buttons->addWidget(BitBtn2_KalJust, 1, 0);
    buttons->addWidget(Bt_KonfigurationsTransfer, 1, 1);
    right->addLayout(buttons);
    top->addLayout(right, 2);

    StatusPanel = new QWidget(this);
    auto* status = new QVBoxLayout(StatusPanel);
    StatusLabel = new QLabel(StatusPanel);
    StatusLabel->setAlignment(Qt::AlignCenter);
    StatusLabel->setMinimumHeight(40);
    // Long phase names ("Spülen und einstellen") break into lines within the panel.
    StatusLabel->setWordWrap(true);
    status->addWidget(StatusLabel);
    auto* gasBox = new QGroupBox(StatusPanel);
    auto* gasLines = new QVBoxLayout(gasBox);
    GasTitle = new QLabel(gasBox);
    GasName = new QLabel(gasBox);
    gasLines->addWidget(GasTitle);
    gasLines->addWidget(GasName);
    status->addWidget(gasBox);
    Animate = new CalibrationAnimation(StatusPanel);
    status->addWidget(Animate);
    PumpLabel = new QLabel(StatusPanel);
    status->addWidget(PumpLabel);
    status->addStretch();
    StatusPanel->hide();
    top->addWidget(StatusPanel);
    // The same clock serves the calibration run and the AD check's waits.
    calibrationClock = std::make_unique<SystemRunClock>();

    connect(Button3, &QPushButton::clicked, this, &Tfrm_Vortan_Geraetesetup::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &Tfrm_Vortan_Geraetesetup::Button4Click);
    connect(Bt_KonfigurationsTransfer, &QPushButton::clicked, this,
            &Tfrm_Vortan_Geraetesetup::Bt_KonfigurationsTransferClick);
    connect(BitBtn2_KalJust, &QPushButton::clicked, this, &Tfrm_Vortan_Geraetesetup::BitBtn2_KalJustClick);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrm_Vortan_Geraetesetup::BitBtn1Click);
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // Moves the table cursor only when it differs, so selecting the table's own
                // current row again does not reset the chosen sensor.
                if (current.isValid() && session.VortanSetup.recNo() != current.row()) {
                    session.VortanSetup.moveTo(current.row());
                    DBEdit17Change();
                }
            });
    connect(CBTestgase, &QComboBox::currentIndexChanged, this, &Tfrm_Vortan_Geraetesetup::CBTestgaseChange);
    // The buttons stay disabled until refreshSensorButtons gives them a colour after a read.
    for (int s = 1; s <= kSensorCount; ++s)
        Sensor[size_t(s)]->setEnabled(false);

    // Port from the device type's section of SET.INI; 9600 baud, 8 data bits, no parity, one stop bit.
    const IniFile ini(dm.IniDateiFileName);
    // The device type's internal name, upper-cased, picks the INI section; without a current type
    // "VORTAN" is used, as in BitBtn2_KalJustClick.
    const QString section = dm.Geraet->AktGeraeteTyp ? dm.Geraet->AktGeraeteTyp->Name_internal().toUpper()
                                                     : QStringLiteral("VORTAN");
    PortSectionDefaults defaults;
    defaults.versuche = 5;
    defaults.zeitPV = 500;
    applyPortSection(IrPort1, ini, section, defaults);
    IrPort1.set_Baudrate("9600");
    IrPort1.set_Datenbits("8");
    IrPort1.set_Parity("keine");
    IrPort1.set_Stopbits("1");
    // A failed port opening only shows an error; the window is still built and can be closed.
    try {
        IrPort1.set_Initialisieren(true);
    } catch (const std::exception& e) {
        this->ui().showError(QStringLiteral("EUebertragungsfehler"), deviceText(e.what()));
    }
    fillTestGasCombo();

    // One second after showing, the read starts once; every later show starts it again.
    startTimer.setSingleShot(true);
    startTimer.setInterval(1000);
    connect(&startTimer, &QTimer::timeout, this, &Tfrm_Vortan_Geraetesetup::Button3Click);
    resetWaitTimer.setSingleShot(true);
    // 20 s in which the device is treated as busy after a reset.
    resetWaitTimer.setInterval(20000);
}

Tfrm_Vortan_Geraetesetup::~Tfrm_Vortan_Geraetesetup() = default;

// Any std::exception thrown by the work re-enables the controls and is shown with its class name
// and device text; other exception types are not caught here.
template <class F> void Tfrm_Vortan_Geraetesetup::guarded(F work) {
    try {
        work();
    } catch (const std::exception& e) {
        setBusy(false);
        ui().showError(classNameOf(e), deviceText(e.what()));
    }
}

// Signals are blocked so clearing and refilling does not run CBTestgaseChange; entry 0 stands for
// the device's own configuration, and a failed query leaves only that entry.
void Tfrm_Vortan_Geraetesetup::fillTestGasCombo() {
    const QSignalBlocker block(CBTestgase);
    CBTestgase->clear();
    CBTestgase->addItem(tr("Gerätekonfiguration Prüfgas / Kalibrierintervall"));
    QSqlQuery q(m_dm.UniConnection1());
    if (q.exec(QStringLiteral("SELECT Name FROM TestGases")))
        while (q.next())
            CBTestgase->addItem(q.value(0).toString());
    CBTestgase->setCurrentIndex(0);
}

void Tfrm_Vortan_Geraetesetup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    startTimer.start();
}

// Unless the device is inside the wait after a reset, the ten-zero Sorik_EINSTELL command is sent
// before the port is closed; an error while closing the port is dropped so the window still
// closes.
void Tfrm_Vortan_Geraetesetup::closeEvent(QCloseEvent* event) {
    if (m_run) {
        // The run still talks to the device: it ends first, the window stays.
        m_run->abort();
        event->ignore();
        return;
    }
    startTimer.stop();
    if (!resetWaitTimer.isActive() && IrPort1.Initialisieren())
        IrPort1.Sorik_EINSTELL(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    try {
        IrPort1.set_Initialisieren(false);
    } catch (const std::exception&) {
    }
    QDialog::closeEvent(event);
}

void Tfrm_Vortan_Geraetesetup::reject() {
    // Escape during a run ends the run, not the window.
    if (m_run) {
        m_run->abort();
        return;
    }
    QDialog::reject();
}

// Calibration and transfer also need valid images from a read, whatever the busy state.
void Tfrm_Vortan_Geraetesetup::setBusy(bool busy) {
    BitBtn2_KalJust->setEnabled(!busy && session.imagesValid());
    Button3->setEnabled(!busy);
    Bt_KonfigurationsTransfer->setEnabled(!busy && session.imagesValid());
    DBGrid1->setEnabled(!busy);
}

void Tfrm_Vortan_Geraetesetup::setProgress(int percent) {
    ProgressBar1->setValue(std::clamp(percent, 0, 100));
}

// A read resets the chosen sensor and keeps Button4 disabled. Sensor captions change only when a
// caption was delivered, and visibility only for Shown or Hidden. Editors, bar formats and the
// first row's selection follow only on success; the message is shown after the controls are back.
void Tfrm_Vortan_Geraetesetup::Button3Click() {
    guarded([&] {
        setBusy(true);
        Button4->setEnabled(false);
        m_sensor = 0;
        SensorPanel->hide();
        const Outcome read = session.read([this](int p) { setProgress(p); });
        gridModel->refresh();
        for (int s = 1; s <= kSensorCount; ++s) {
            const Fitting& f = session.SensorBestueckung[size_t(s)];
            if (!f.caption.isEmpty())
                Sensor[size_t(s)]->setText(f.caption);
            if (f.button == ButtonState::Shown)
                Sensor[size_t(s)]->show();
            else if (f.button == ButtonState::Hidden)
                Sensor[size_t(s)]->hide();
        }
        if (read.ok) {
            buildEditors();
            for (int s = 1; s <= kSensorCount; ++s) {
                const QString format = barFormat(s, session.VortanSetting);
                if (!format.isEmpty())
                    Arr_SensorBar[size_t(s)]->setDisplayFormat(format);
            }
            if (session.VortanSetup.recordCount() > 0)
                DBGrid1->setCurrentIndex(gridModel->index(0, 0));
            DBEdit17Change();
        }
        setBusy(false);
        if (!read.message.isEmpty())
            ui().showMessage(read.message);
    });
}

// Runs once, after the first successful read. Each editor is first bound to Test_OK1 and gets its
// real field from bindEditors when a sensor is chosen.
void Tfrm_Vortan_Geraetesetup::buildEditors() {
    if (m_editorsBuilt)
        return;
    m_editorsBuilt = true;
    for (int e = 0; e < 10; ++e) {
        QWidget* holder = e < AdMin ? SensorPanel : InfoGroup;
        auto* form = static_cast<QFormLayout*>(holder->layout());
        auto* se = new TvkxDBSpinEdit2(holder);
        se->setObjectName(QLatin1String(kEditorNames[e]));
        se->setMinimumWidth(97);
        se->setDataSource(&session.VortanSetup);
        se->setDataField(QStringLiteral("Test_OK1"));
        Arr_Se[size_t(e)] = se;
        // In the sensor form, row 0 holds the caption and row 1 the next-calibration date, so
        // editor e sits in row 2 + e; in the Info group editor e sits in row e - AdMin.
        QWidget* placeholder = form->itemAt(e < AdMin ? 2 + e : e - AdMin, QFormLayout::FieldRole)->widget();
        delete form->replaceWidget(placeholder, se); // the placeholder's layout item
        delete placeholder;
        // Any finished edit enables writing, provided the session's images are valid.
        connect(se, &QAbstractSpinBox::editingFinished, this,
                [this] { Button4->setEnabled(session.imagesValid()); });
    }
    Arr_Se[Kal]->setToolTip(tr("Eingabe \"0\" --> keine Intervallüberwachung"));
    Arr_Se[Alarm1]->setToolTip(tr("Wert \" -1 \" --> kein Alarm"));
    Arr_Se[Alarm2]->setToolTip(tr("Wert \" -1 \" --> kein Alarm"));
    Arr_Se[Gain]->setDecimals(2);
    Arr_Se[Zero]->setDecimals(2);
    // The tolerance bars of the nine positions, stacked in the status area.
    auto* barBox = new QWidget(this);
    auto* bars = new QVBoxLayout(barBox);
    bars->setContentsMargins(0, 0, 0, 0);
    for (int s = 1; s <= kSensorCount; ++s) {
        auto* bar = new TToleranceBar(barBox);
        bar->setFixedHeight(28);
        QFont f = bar->font();
        f.setBold(true);
        bar->setBarFont(f);
        bar->SetMinMaxValue(100, 0);
        bar->setLowerTolerance(70);
        bar->setUpperTolerance(90);
        Arr_SensorBar[size_t(s)] = bar;
        bars->addWidget(bar);
    }
    // Index 2 puts the bars after the sensor and test-gas panels and before the calibration panel.
    m_middle->insertWidget(2, barBox);
}

void Tfrm_Vortan_Geraetesetup::DBEdit17Change() {
    // No sensor chosen after a row change.
    m_sensor = 0;
    SensorPanel->hide();
    refreshSensorButtons();
}

// Without an open table and a current row the buttons keep their state. A button is enabled only
// when buttonColour yields a colour for its interval, test state and next date; otherwise its
// palette is left as it was.
void Tfrm_Vortan_Geraetesetup::refreshSensorButtons() {
    MemTable& t = session.VortanSetup;
    if (!t.isOpen() || t.recNo() < 0 || t.recordCount() == 0)
        return;
    const int menu = t.value(u"Menuepunkt_Nummer").toInt();
    const QDate today = session.today();
    for (int s = 1; s <= kSensorCount; ++s) {
        QPushButton* b = Sensor[size_t(s)];
        const auto colour = buttonColour(menu, t.value(column("Kalibrierintervall_Tage", s)).toInt(),
                                         t.value(column("Test_OK", s)).toInt(), today,
                                         t.value(column("NaechsteKalibrierung_S", s)).toDate());
        b->setEnabled(colour.has_value());
        QPalette p = b->palette();
        if (colour)
            p.setColor(QPalette::ButtonText, vortanColour(*colour));
        b->setPalette(p);
    }
}

// Binds the ten editors to the chosen sensor's columns and sets their ranges, decimals and unit
// labels.
void Tfrm_Vortan_Geraetesetup::bindEditors(int s) {
    // The unit is whatever follows the first blank of the bar's display format, at most 20
    // characters; a format of "0.0 ppm" gives " ppm" and then the label "Alarmschwelle 1 [ppm]".
    const QString unit = [&] {
        const QString format = Arr_SensorBar[size_t(s)]->DisplayFormat();
        const qsizetype blank = format.indexOf(QLatin1Char(' '));
        return blank < 0 ? QString() : format.mid(blank).left(20);
    }();
    // Alarm1 to TolMax start from the same limits and decimals for every sensor, so nothing from
    // an earlier sensor's case below carries over.
    for (int e = Alarm1; e <= TolMax; ++e) {
        Arr_Se[size_t(e)]->setMinValue(0);
        Arr_Se[size_t(e)]->setMaxValue(0);
        Arr_Se[size_t(e)]->setDecimals(0);
    }
    for (int e = 0; e < 10; ++e)
        Arr_Se[size_t(e)]->setDataField(column(kEditorFields[e], s));
    for (int e : {Alarm1, Alarm2}) {
        Arr_Se[size_t(e)]->setMinValue(-1);
        Arr_Se[size_t(e)]->setMaxValue(100);
    }
    // Cutting at '[' removes the unit of the sensor shown before, so units never pile up.
    for (int e : {Alarm1, Alarm2, Testgas, TolMin, TolMax})
        SeLabels[size_t(e)]->setText(
            SeLabels[size_t(e)]->text().section(QLatin1Char('['), 0, 0).trimmed() +
            (unit.isEmpty() ? QString() : QStringLiteral(" [") + unit.trimmed() + QLatin1Char(']')));
    const auto range = [&](int e, double lo, double hi) {
        Arr_Se[size_t(e)]->setMinValue(lo);
        Arr_Se[size_t(e)]->setMaxValue(hi);
    };
    const auto decimals = [&](std::initializer_list<int> es, int d) {
        for (int e : es)
            Arr_Se[size_t(e)]->setDecimals(d);
    };
    // Only the listed positions differ from the defaults; any other position keeps them.
    switch (s) {
    case 1:
        range(Alarm1, -1, 1000);
        range(Alarm2, -1, 1000);
        range(Testgas, 800, 1200);
        range(TolMin, 400, 1200);
        range(TolMax, 500, 2000);
        break;
    case 2:
        decimals({Testgas, TolMin, TolMax}, 1);
        break;
    case 3:
    case 5:
        decimals({Alarm1, Alarm2, Testgas, TolMin, TolMax}, 1);
        break;
    case 4:
        decimals({Alarm1, Alarm2, Testgas}, 2);
        decimals({TolMin, TolMax}, 1);
        break;
    case 6:
        range(Alarm1, -1, 10000);
        range(Alarm2, -1, 10000);
        break;
    case 7:
        range(Alarm1, -1, 2000);
        range(Alarm2, -1, 2000);
        break;
    case 8:
        range(Alarm1, -1, 20);
        range(Alarm2, -1, 20);
        decimals({Alarm1, Alarm2, Testgas, TolMin, TolMax}, 1);
        break;
    case 9:
        decimals({Alarm1, Alarm2, Testgas, TolMin, TolMax}, 1);
        break;
    default:
        break;
    }
}

// Ignored before the editors exist, for a position outside 1..kSensorCount and when the table has
// no current row.
void Tfrm_Vortan_Geraetesetup::SensorClick(int s) {
    if (!m_editorsBuilt || s < 1 || s > kSensorCount || session.VortanSetup.recNo() < 0)
        return;
    showServiceView(false);
    m_sensor = s;
    // The ppm sensor at position 9 is calibrated only against a test-gas set.
    BitBtn2_KalJust->setEnabled(s != 9 || CBTestgase->currentIndex() > 0);
    // With a test-gas set chosen the gas values are shown instead of the sensor's editors.
    TestgasPanel->setVisible(CBTestgase->currentIndex() > 0);
    SensorPanel->setVisible(CBTestgase->currentIndex() == 0);
    SensorCaption->setText(Sensor[size_t(s)]->text());
    bindEditors(s);
    MemTable& t = session.VortanSetup;
    const int menu = t.value(u"Menuepunkt_Nummer").toInt();
    const QDate next = t.value(column("NaechsteKalibrierung_S", s)).toDate();
    NextCalibration->setText(QLocale(QLocale::German).toString(next, QStringLiteral("dd.MM.yyyy")));
    QPalette p = NextCalibration->palette();
    p.setColor(QPalette::Base, vortanColour(nextDateColour(menu, session.today(), next)));
    NextCalibration->setPalette(p);

    // In a test-gas menu only the gas value, both tolerances, both AD limits and gain show;
    // otherwise interval and gain show, with Alarm1 only in menus 1, 13 and 3 and Alarm2 only in
    // menus 1 and 13. The null point always shows.
    std::array<bool, 10> shown{};
    const bool testGasMenu = isTestGasMenu(menu);
    if (testGasMenu) {
        SensorCaption->setText(tr("Einstellung Testgaskonzentration des Sensors"));
        for (int e : {Testgas, TolMin, TolMax, AdMin, AdMax, Gain})
            shown[size_t(e)] = true;
    } else {
        shown[Kal] = shown[Gain] = true;
        shown[Alarm1] = menu == 1 || menu == 13 || menu == 3;
        shown[Alarm2] = menu == 1 || menu == 13;
    }
    shown[Zero] = true;
    NextCalibration->setVisible(!testGasMenu);
    Arr_Se[Testgas]->setReadOnly(!testGasMenu);
    for (int e = 0; e < 10; ++e) {
        bool visible = shown[size_t(e)];
        // A field holding kNoSetting hides its editor and label, even where the menu would show
        // it.
        if (visible && t.value(column(kEditorFields[e], s)).toDouble() == kNoSetting)
            visible = false;
        Arr_Se[size_t(e)]->setVisible(visible);
        SeLabels[size_t(e)]->setVisible(visible);
        Arr_Se[size_t(e)]->setEnabled(true);
    }
    // Set after bindEditors, which would otherwise reset it: in menu 3 position 9's first alarm is
    // whole numbers from 3.
    if (menu == 3 && s == 9) {
        Arr_Se[Alarm1]->setMinValue(3);
        Arr_Se[Alarm1]->setDecimals(0);
    }
}

// Does nothing when the state is unchanged; turning it on needs editors and a chosen sensor. It
// shows all ten editors, hidden ones included, and widens the window by 175 px; turning it off
// narrows it again, and SensorClick reapplies the editors' visibility.
void Tfrm_Vortan_Geraetesetup::showServiceView(bool on) {
    if (on == m_serviceView || (on && (!m_editorsBuilt || m_sensor == 0)))
        return;
    m_serviceView = on;
    InfoGroup->setVisible(on);
    if (on) {
        for (int e = 0; e < 10; ++e) {
            Arr_Se[size_t(e)]->setVisible(true);
            SeLabels[size_t(e)]->setVisible(true);
        }
    }
    resize(width() + (on ? 175 : -175), height());
}

// A double-click on the sensor caption opens the service view; a Shift double-click on the grid
// opens the raw setup table. Both are consumed here.
bool Tfrm_Vortan_Geraetesetup::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == SensorCaption) {
            showServiceView(true);
            return true;
        }
        if (watched == DBGrid1->viewport() &&
            static_cast<QMouseEvent*>(event)->modifiers().testFlag(Qt::ShiftModifier)) {
            showSetupTable();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The raw table is shown modally over the same memory table, so the grid is reset afterwards to
// reflect any changes.
void Tfrm_Vortan_Geraetesetup::showSetupTable() {
    MemTableModel model(session.VortanSetup);
    TfrmTest table(m_dm, nullptr, this);
    table.setMemoryTables({{QStringLiteral("VortanSetup"), &model}});
    table.setTable(QStringLiteral("VortanSetup"));
    ui().execDialog(table);
    gridModel->refresh();
}

// Index 0, or -1 while the combo is cleared, returns to the sensor's editors; position 9 then
// cannot be calibrated.
void Tfrm_Vortan_Geraetesetup::CBTestgaseChange(int index) {
    if (index <= 0) {
        TestgasPanel->hide();
        if (m_sensor > 0)
            SensorPanel->show();
        if (m_sensor == 9)
            BitBtn2_KalJust->setEnabled(false);
        return;
    }
    showServiceView(false);
    BitBtn2_KalJust->setEnabled(session.imagesValid());
    SensorPanel->hide();
    TestgasPanel->show();
    QSqlQuery q(m_dm.UniConnection1());
    q.prepare(QStringLiteral("SELECT * FROM TestGases WHERE Name = ?"));
    q.addBindValue(CBTestgase->itemText(index));
    // A set that cannot be found leaves the previous values in the gas lines.
    if (!q.exec() || !q.next())
        return;
    const bool propane = session.VortanSetting == TVortanSetting::glPropan;
    const QLocale locale;
    for (int n = 1; n <= 12; ++n) {
        const auto v = [&](const char* stem) { return q.value(column(stem, n)); };
        const auto number = [&](const char* stem) {
            return v(stem).isNull() ? QString() : locale.toString(v(stem).toDouble());
        };
        TestgasValues[size_t(n)]->setText(v("GasSensor").toString() + QStringLiteral(": ") +
                                          number("Concentration") + QStringLiteral(" (") +
                                          number("Tolerance_Value_min") + QStringLiteral(" .. ") +
                                          number("Tolerance_Value_max") + QLatin1Char(')'));
        bool visible = true;
        if (n <= 3)
            visible = !propane;
        else if (n >= 10)
            visible = propane;
        TestgasValues[size_t(n)]->setVisible(visible);
    }
}

// Whether calibration was allowed is remembered before everything is disabled and restored after
// the write. A write that reset the device starts the reset wait; the table cursor returns to the
// row it was on, and Button4 stays disabled until the next edit.
void Tfrm_Vortan_Geraetesetup::Button4Click() {
    guarded([&] {
        const bool calibration = BitBtn2_KalJust->isEnabled();
        Button3->setEnabled(false);
        Button4->setEnabled(false);
        BitBtn2_KalJust->setEnabled(false);
        Bt_KonfigurationsTransfer->setEnabled(false);
        DBGrid1->setEnabled(false);
        const int row = session.VortanSetup.recNo();
        bool reset = false;
        const Outcome written = session.write(reset, [this](int p) { setProgress(p); });
        if (reset)
            resetWaitTimer.start();
        Button3->setEnabled(true);
        BitBtn2_KalJust->setEnabled(calibration);
        Bt_KonfigurationsTransfer->setEnabled(session.imagesValid());
        DBGrid1->setEnabled(true);
        if (row >= 0)
            session.VortanSetup.moveTo(row);
        setProgress(100);
        if (!written.message.isEmpty())
            ui().showMessage(written.message);
    });
}

// Any message from updating the due dates is shown after the grid and sensor buttons are
// refreshed.
void Tfrm_Vortan_Geraetesetup::JustageKalDatumEintragen() {
    guarded([&] {
        const Outcome dates = session.refreshDueDates();
        gridModel->refresh();
        DBEdit17Change();
        if (!dates.message.isEmpty())
            ui().showMessage(dates.message);
    });
}

// For the transfer the window grows to 747 px high and the info text to 12 pt. Afterwards the font
// returns to its point size, or 9 when it had none in points, and the window gets its width back
// with a height of 587.
void Tfrm_Vortan_Geraetesetup::Bt_KonfigurationsTransferClick() {
    guarded([&] {
        const QSize before = size();
        resize(width(), 747);
        QFont f = InfoBox->font();
        const int pointSize = f.pointSize();
        f.setPointSize(12);
        InfoBox->setFont(f);
        setBusy(true);
        Button4->setEnabled(false);
        WindowTransferUi transferUi(*this, ui());
        TransferCaptions captions;
        captions.transferButton = Bt_KonfigurationsTransfer->text();
        // A transfer that reports true starts the reset wait, as a write does.
        if (transferSettings(session, transferUi, captions))
            resetWaitTimer.start();
        setBusy(false);
        f.setPointSize(pointSize > 0 ? pointSize : 9);
        InfoBox->setFont(f);
        resize(before.width(), 587);
    });
}

// Button4's state is saved when a run starts and restored when it ends; the sensor buttons are
// disabled during a run and recoloured afterwards.
void Tfrm_Vortan_Geraetesetup::setCalibrating(bool running) {
    BitBtn1->setEnabled(running);
    BitBtn2_KalJust->setEnabled(!running);
    Bt_KonfigurationsTransfer->setEnabled(!running && session.imagesValid());
    // Nothing else may start an exchange on the port while the run waits.
    if (running)
        m_button4Before = Button4->isEnabled();
    Button4->setEnabled(!running && m_button4Before);
    Button3->setEnabled(!running);
    DBGrid1->setEnabled(!running);
    CBTestgase->setEnabled(!running);
    for (int s = 1; s <= kSensorCount; ++s)
        if (running)
            Sensor[size_t(s)]->setEnabled(false);
    if (!running)
        refreshSensorButtons();
}

// The run is synchronous and m_run is set while it lasts, so a second click, Escape or closing the
// window is turned into an abort instead of starting anything. The view lives only for this call,
// and m_run is cleared even when the run throws, since guarded catches the error.
void Tfrm_Vortan_Geraetesetup::BitBtn2_KalJustClick() {
    if (m_run)
        return;
    CalibrationInput input;
    input.chosenSensor = m_sensor;
    if (CBTestgase->currentIndex() > 0)
        input.testGas = loadTestGasSet(m_dm.UniConnection1(), CBTestgase->currentText());
    for (int s = 1; s <= kSensorCount; ++s)
        input.captions[size_t(s)] = Sensor[size_t(s)]->text();
    input.setIniFile = m_dm.IniDateiFileName;
    // Same section choice as in the constructor.
    input.deviceSection = m_dm.Geraet->AktGeraeteTyp ? m_dm.Geraet->AktGeraeteTyp->Name_internal().toUpper()
                                                     : QStringLiteral("VORTAN");
    CalibrationWindowView view(*this);
    m_run = std::make_unique<CalibrationRun>(session, m_dm, view, *calibrationClock);
    guarded([&] { m_run->run(input); });
    m_run.reset();
}

// Disabled at once so the abort is asked for only once; without a run the click only disables the
// button.
void Tfrm_Vortan_Geraetesetup::BitBtn1Click() {
    BitBtn1->setEnabled(false);
    if (m_run)
        m_run->abort();
}
