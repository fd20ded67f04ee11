#pragma once

#include "CaptionListDialog.h"

class MemTable;
class QSqlQueryModel;
class TFrmDVX_Datenmodul;

// The column titles of one DVX grid: one row per field of the grid's data set with its current title. OK
// stores them in the Design row "<device type><Zusatz>_FIELDS" of the DVX database; the grid then applies
// them. With Shift held, a click on the list offers to load a column-title file (*.CDT) instead.
class TfrmDVXGridLabeling : public CaptionListDialog {
    Q_OBJECT
public:
    TfrmDVXGridLabeling(TFrmDVX_Datenmodul& dm, QWidget* parent = nullptr);

    // The device type in decimal, set when the dialog is shown.
    QString Device;
    // The grid's name: empty, "Results", "MeasTemp", "Devices" or "ResultsTemp".
    QString Zusatz;
    // The data set whose titles are edited: its fields and their current titles.
    void setLabelingDataSet(const MemTable& table);
    void setLabelingDataSet(const QSqlQueryModel& model);

    void FormShow() override;
    void BitBtn2Click() override;
    // Loads a column-title file chosen by the user into the Design row named after the file, and fills the
    // list from it.
    void Bt_LoadFromFileClick() override;

private:
    // Stores the blob in the Design row of that name, or appends one with a new key.
    void storeRow(const QString& rowName, const QByteArray& data);

    TFrmDVX_Datenmodul& m_dm;
    QList<FieldCaptions::Entry> m_fields; // field name, current title
};
