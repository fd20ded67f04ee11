#pragma once

#include "TVKX_DVXBaseFrame.h"

#include <QPointer>

#include <memory>

class DataGrid;
class QAbstractButton;
class QSqlQueryModel;

// Which read-out the frame has prepared.
enum TDVXReadType { DVX_Read_IR = 0, DVX_Read_BT = 1, DVX_Read_NotAssigned = 2 };

// The overview frame of the DVX page: on the left the stored measurements of the current device type with
// the results of the current one; a double click on a measurement asks the page (OnMeasDblClick) to open its
// details.
class TFrm_DVXAnalysis : public TVKX_DVXBaseFrame {
    Q_OBJECT
public:
    TFrm_DVXAnalysis(TFrmDVX_Datenmodul& dm, QString caption, QWidget* parent);
    ~TFrm_DVXAnalysis() override;

    TDVXReadType ReadType() const { return FReadType; }

    // The stored measurement of grid 1's current row: its ID and menu; empty and -1 without one.
    QString currentMeasId() const;
    int currentMenuId() const;
    // Makes the stored measurement with this ID the current row of grid 1; false when the list lacks it.
    bool selectMeas(const QString& measId);
    // What a double click on grid 1 does: OnMeasDblClick, when there is a current measurement.
    void measDblClick();

    // Stored measurements (grid 1) and their results (grid 2).
    DataGrid* SMDBGrid1;
    DataGrid* SMDBGrid2;
    QAbstractButton* Button1;

signals:
    void OnMeasDblClick(QObject* sender);

protected:
    using TVKX_DVXBaseFrame::InitFrame;
    void InitFrame() override;

private:
    void showResultsOfCurrent();

    TDVXReadType FReadType = DVX_Read_NotAssigned;
    std::unique_ptr<QSqlQueryModel> m_results;
};
