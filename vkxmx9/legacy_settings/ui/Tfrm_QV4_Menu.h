#pragma once
// The menu table of a QV4 pressure logger: names, short names and visibility in three languages and the
// measurement presets of each editable menu, read from the one attached logger, edited and written back.
#include "QvLoggerCodec.h"
#include "QvLoggerDevice.h"
#include "ReadoutUi.h"
#include "irport.h"

#include <MemTable.h>

#include <QDialog>

#include <array>
#include <functional>
#include <vector>

class QGroupBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;
class TDBCheckBox;
class TDBEdit;
class TDBSpinEdit;
class TDBValueComboBox;

class Tfrm_QV4_Menu : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_QV4_Menu(QWidget* parent = nullptr, ReadoutUi* ui = nullptr);
    ~Tfrm_QV4_Menu() override;

    void Button1Click(); // "Menü lesen"
    void Button2Click(); // "Menü schreiben"

    // The rows of AktMenu as the logger's menus, each with the slot it was read from.
    std::vector<qvlogger::Qv4Menu> menus() const;

    ReadoutTransportHost Host;
    TIrPort IrPort1;
    MemTable AktMenu{QStringLiteral("AktMenu")};
    QTableView* DBGrid1;
    std::array<TDBEdit*, 3> EditBezeichnung;
    std::array<TDBEdit*, 3> EditKuerzel;
    std::array<TDBCheckBox*, 3> CheckSichtbar;
    QGroupBox* GroupMessungsvorgaben;
    TDBSpinEdit* EditMesszeit;
    TDBSpinEdit* EditIntervall;
    TDBValueComboBox* ComboSpeichermodus;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* BtnClose;
    QProgressBar* ProgressBar1;
    QTimer* StartTimer; // reads the menu once, a second after the window is shown

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showPresets();
    qvlogger::LoggerDialogs dialogs();
    void running(const std::function<void()>& run);

    ReadoutUi& m_ui;
    std::vector<int> m_slots; // slot of each row of AktMenu
};
