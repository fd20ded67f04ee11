#pragma once

#include "DvxReadoutArea.h"
#include "ShownTexts.h"
#include "TVKX_DVXBaseFrame.h"

#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class DataGrid;
class GridFilterBar;
class MemTable;
class MemTableModel;
class QAbstractButton;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QSplitter;
class QSqlQueryModel;
class QToolButton;
class TVKX_MeasRead_Thread;
class TVKX_MeasRead_ThreadBT;
class TVKX_MeasRead_ThreadIR;

// Which read-out the frame has prepared.
enum TDVXReadType { DVX_Read_IR = 0, DVX_Read_BT = 1, DVX_Read_NotAssigned = 2 };

// The overview frame of the DVX page. Left: the stored measurements of the current device type with the
// results of the current one; a double click on a measurement asks the page (OnMeasDblClick) to open its
// details. Right, shown on demand: the read-out area, where the technician reads out the device in front of
// the infrared head or the ticked devices over Bluetooth (on a worker thread), watches the progress, ticks
// the measurements to keep and stores them.
class TFrm_DVXAnalysis : public TVKX_DVXBaseFrame {
    Q_OBJECT
public:
    TFrm_DVXAnalysis(TFrmDVX_Datenmodul& dm, QString caption, QWidget* parent);
    // A read-out still running is stopped and awaited first: it works on this frame's tables and the link.
    ~TFrm_DVXAnalysis() override;

    TDVXReadType ReadType() const { return FReadType; }

    // The stored measurement of grid 1's current row: its ID and menu; empty and -1 without one.
    QString currentMeasId() const;
    int currentMenuId() const;
    // Makes the stored measurement with this ID the current row of grid 1; false when the list lacks it.
    bool selectMeas(const QString& measId);
    // What a double click on grid 1 does: OnMeasDblClick, when there is a current measurement.
    void measDblClick();

    // The read-out road.
    void MeasReadBTClick();
    void MeasReadIRClick();
    void buStartBTClick();
    void ReadMeasDataBT();
    void ReadMeasDataIR();
    // A read-out of this kind exists (running, or finished and not yet freed).
    bool readThreadExists() const;
    bool readThreadRunning() const;
    // The user drops the connection during a read-out: the read-out is ended after the file under way,
    // close() then drops the link, and the read-out's closing message says that the disconnect ended it and
    // how many files were left.
    void EndReadoutByDisconnect(const std::function<void()>& close);
    // Empties the device list and fills it from the database's devices.
    void FillDeviceListDataset();

    // Other operations.
    void buCloseGridClick();
    void buDetailsClick();
    void Button2Click();
    // Title check boxes of the Save (read measurements) and Selected (devices) columns.
    void cbAddAllMeasClick();
    void cbAllDevicesClick();
    // Deletes the marked stored measurements (the current one when none is marked), after asking.
    void SMDBNavigator1DeleteRecord();
    // The navigator of the stored measurements: its buttons in their order, and the move to a row of the
    // list as it is shown (clamped to the list).
    enum NavButton {
        NavFirst,
        NavPrior,
        NavNext,
        NavLast,
        NavDelete,
        NavPost,
        NavCancel,
        NavRefresh,
        NavCount
    };
    QToolButton* navButton(NavButton button) const { return m_navigator[button]; }
    void goToRow(int row);
    // Runs the list again; the current measurement stays current when the list still has it.
    void SMDBNavigator1Refresh();
    // The column-title dialog for a grid (1 stored measurements, 2 their results, 3 read measurements,
    // 4 devices, 5 results of the read measurement).
    void FeldbeschriftungndernClick(int grid);
    // The column set-up of a grid; on OK its columns are saved to its layout file.
    void Tabelleneinstellungenspeichern(int grid);
    // Layout file of a grid of the current device type (grid 1 the data module's).
    QString GetIniGridPath(int grid) const;
    // Loads a grid's layout file when it exists.
    void InitGrid(int grid);

    // The read-out area's tables.
    DvxReadoutArea Area;
    MemTable& Meas;
    MemTable& MeasData;
    MemTable& Resultfields;
    MemTable& Devices;
    // Results of the current read measurement with their names.
    MemTable& VQResults;

    DataGrid* SMDBGrid1;
    DataGrid* SMDBGrid2;
    DataGrid* SMDBGrid3;
    DataGrid* SMDBGrid4;
    DataGrid* SMDBGrid5;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* buCloseGrid;
    QPushButton* buDetails;
    QPushButton* buStartBT;
    QToolButton* buDelete;
    // The filter bar above the stored measurements.
    GridFilterBar* FilterBar;
    QCheckBox* cbReadAllMeas;
    QCheckBox* cbAddAllMeas;
    QCheckBox* cbAllDevices;
    QProgressBar* pbIRRead;
    QLabel* lbDevices;
    QSplitter* spMain;
    QSplitter* spReadout;

signals:
    void OnMeasDblClick(QObject* sender);

protected:
    using TVKX_DVXBaseFrame::InitFrame;
    void InitFrame() override;
    // Another language: the column titles of every grid follow at once.
    void changeEvent(QEvent* event) override;

private:
    // Applies the column titles of grid 1 to 5 (the captions of its caption row in the shown language).
    void applyColumnTitles(int grid);
    // The columns of the result grid once its list has fields: the saved layout or the default one.
    void showResultColumns();
    void showResultsOfCurrent();
    void showReadResultsOfCurrent();
    // Starts a read-out thread on the link with the frame's settings; false when the link cannot be opened.
    bool prepareReadout();
    void startThread(TVKX_MeasRead_Thread* thread);
    void ReadMeasFinishedSync();
    void WMFreeReadThread();
    void setAll(MemTable& table, QStringView field, bool value);
    void setReadoutSizes(int leftPercent, const QList<int>& rows);
    void applyTitles();
    DataGrid* grid(int number) const;

    TDVXReadType FReadType = DVX_Read_NotAssigned;
    // The user's disconnect, done once the read-out it ended has ended.
    std::function<void()> m_closeAfterReadout;
    void buildNavigator(QHBoxLayout* bar);
    void updateNavigator();

    std::array<QToolButton*, NavCount> m_navigator{};
    ShownTexts m_texts;
    std::unique_ptr<QSqlQueryModel> m_results;
    MemTable m_devices;
    MemTable m_vqResults;
    std::unique_ptr<TVKX_MeasRead_ThreadBT> FMeasReadThreadBT;
    std::unique_ptr<TVKX_MeasRead_ThreadIR> FMeasReadThreadIR;
};
