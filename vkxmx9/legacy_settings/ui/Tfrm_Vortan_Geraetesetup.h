#pragma once
// The Vortan set-up window: reads the device's configuration memory into the table `VortanSetup` (one row per
// menu item), shows the due calibrations in colour, edits thresholds, test-gas values, tolerances and
// intervals per menu item and sensor, writes them back and copies them to another Vortan. The device work is
// done by vortan::SetupSession and vortan::transferSettings; the window shows and asks.
#include <ReadoutUi.h>
#include <VortanCalibrationRun.h>
#include <VortanSetup.h>
#include <irport.h>

#include <QAbstractTableModel>
#include <QDialog>
#include <QTimer>

#include <array>
#include <memory>

class QComboBox;
class QVBoxLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class TfrmDatenModul;
class TToleranceBar;
class TvkxDBSpinEdit2;

// The grid's model: the menu-item names of `VortanSetup`, coloured by their calibration state.
class VortanMenuModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit VortanMenuModel(MemTable& table, QObject* parent = nullptr)
        : QAbstractTableModel(parent), m_table(table) {}
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void refresh();

private:
    MemTable& m_table;
};

// The calibration's animation: a gas cloud drawn in the colour of its image list (fresh air, test gas,
// purge), pulsing while it runs.
class CalibrationAnimation : public QWidget {
    Q_OBJECT
public:
    explicit CalibrationAnimation(QWidget* parent = nullptr);
    void setList(vortan::Animation list);
    vortan::Animation list() const { return m_list; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QTimer m_timer;
    vortan::Animation m_list = vortan::Animation::Stopped;
    int m_frame = 0;
};

// The colour the window shows for a rule's colour.
QColor vortanColour(vortan::Colour colour);

class Tfrm_Vortan_Geraetesetup : public QDialog {
    Q_OBJECT
public:
    Tfrm_Vortan_Geraetesetup(TfrmDatenModul& dm, QWidget* parent = nullptr, ReadoutUi* ui = nullptr);
    ~Tfrm_Vortan_Geraetesetup() override;

    // "Einstellungen lesen", "Einstellungen in Vortan schreiben", the sensor buttons, the test-gas choice and
    // "Einstellungen auf ein anderes Gerät übertragen".
    void Button3Click();
    void Button4Click();
    void SensorClick(int position);
    void CBTestgaseChange(int index);
    void Bt_KonfigurationsTransferClick();
    // Shows the settings of the grid's current row.
    void DBEdit17Change();
    // Reads the calibration dates again and recomputes the due dates.
    void JustageKalDatumEintragen();
    // The service view (a double-click on the sensor caption): the group "Info" with the AD tolerances, gain
    // and zero point, and every editor of the sensor visible; the window is 175 pixels wider meanwhile.
    void showServiceView(bool on);
    bool serviceView() const { return m_serviceView; }
    // Shift and double-click on the menu grid: the generic table window on `VortanSetup`.
    void showSetupTable();
    // "Kalibrierung / Justage": the calibration run against test gas; "Abbruch" ends it early.
    void BitBtn2_KalJustClick();
    void BitBtn1Click();
    // The run under way (nothing between runs).
    vortan::CalibrationRun* calibrationRun() const { return m_run.get(); }

    ReadoutTransportHost Host;
    TIrPort IrPort1;
    vortan::SetupSession session;

    QTableView* DBGrid1;
    VortanMenuModel* gridModel;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Bt_KonfigurationsTransfer;
    std::array<QPushButton*, 10> Sensor{}; // 1..9
    QComboBox* CBTestgase;
    QProgressBar* ProgressBar1;
    QLabel* InfoBox;
    QWidget* SensorPanel;
    QLabel* SensorCaption;
    QLineEdit* NextCalibration;
    QGroupBox* InfoGroup;
    QWidget* TestgasPanel;
    std::array<QLabel*, 13> TestgasValues{}; // 1..12: "name: concentration (min .. max)"
    std::array<TvkxDBSpinEdit2*, 10> Arr_Se{};
    std::array<QLabel*, 10> SeLabels{};
    std::array<TToleranceBar*, 10> Arr_SensorBar{}; // 1..9
    QPushButton* BitBtn2_KalJust;
    QPushButton* BitBtn1; // "Abbruch", below the calibration's information box
    QWidget* KalPanel;    // the calibration's information box with "Abbruch"
    QLabel* KalInfo;
    QWidget* StatusPanel; // the status column of the calibration
    QLabel* StatusLabel;
    QLabel* GasTitle;
    QLabel* GasName;
    CalibrationAnimation* Animate;
    QLabel* PumpLabel;
    QTimer startTimer;
    QTimer resetWaitTimer;
    // The clock of the calibration's waits (the system clock unless a test sets another).
    std::unique_ptr<vortan::RunClock> calibrationClock;
    int chosenSensor() const { return m_sensor; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    ReadoutUi& ui() const { return *m_ui; }
    // Runs a button's work; an error nothing else caught is shown (class name and message), and the buttons
    // are usable again.
    template <class F> void guarded(F work);
    void buildEditors();
    void bindEditors(int position);
    void fillTestGasCombo();
    void setBusy(bool busy);
    void setProgress(int percent);
    void currentRowChanged();
    class CalibrationWindowView;
    friend class CalibrationWindowView;
    void setCalibrating(bool running);
    // Enables and colours the sensor buttons for the current row.
    void refreshSensorButtons();

    TfrmDatenModul& m_dm;
    ReadoutUi* m_ui;
    QVBoxLayout* m_middle; // the sensor's editors, the test gases, the tolerance bars and the calibration
    int m_sensor = 0;
    bool m_editorsBuilt = false;
    bool m_serviceView = false;
    std::unique_ptr<vortan::CalibrationRun> m_run;
    bool m_button4Before = false;
};
