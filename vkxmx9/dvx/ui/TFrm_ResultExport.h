#pragma once

#include "MemTable.h"

#include <QDialog>

class MemTableModel;
class QComboBox;
class QPushButton;
class QTableView;
class TFrmDVX_Datenmodul;
class WindowUi;

// The result export: the stored results of all DVX measurements of one measuring menu as a table (a row per
// measurement, a column per result), shown in a grid and exported through the export wizard.
class TFrm_ResultExport : public QDialog {
    Q_OBJECT
public:
    TFrm_ResultExport(TFrmDVX_Datenmodul& dm, WindowUi* ui = nullptr, QWidget* parent = nullptr);
    ~TFrm_ResultExport() override;

    // Fills the menu list, chooses the first menu and builds its table.
    void FormShow();
    void ComboBox1Change();
    void RefreshDateset();
    // Runs the export wizard on the table (proposed file: "Exportfile" in the program folder; saved
    // specifications of the key "DVX" in the settings folder).
    void Button1Click();

    QComboBox* ComboBox1;
    QPushButton* Button1;
    QTableView* SMDBGrid1;
    MemTable VTResults;

protected:
    void showEvent(QShowEvent* event) override;

private:
    WindowUi& ui() const;

    TFrmDVX_Datenmodul& m_dm;
    WindowUi* m_ui;
    MemTableModel* m_model;
};
