#pragma once
// The Vortan set-up window: reads the device's configuration memory into the table `VortanSetup` (one row per
// menu item), shows the due calibrations in colour, edits thresholds, test-gas values, tolerances and
// intervals per menu item and sensor, writes them back and copies them to another Vortan. The device work is
// done by vortan::SetupSession and vortan::transferSettings; the window shows and asks.
#include <ReadoutUi.h>
#include <VortanSetup.h>
#include <irport.h>

#include <QAbstractTableModel>
#include <QDialog>
#include <QTimer>

#include <array>

class QComboBox;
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
    QTimer startTimer;
    QTimer resetWaitTimer;
    int chosenSensor() const { return m_sensor; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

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

    TfrmDatenModul& m_dm;
    ReadoutUi* m_ui;
    int m_sensor = 0;
    bool m_editorsBuilt = false;
    bool m_serviceView = false;
};
