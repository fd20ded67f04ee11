#pragma once

#include <QDialog>
#include <QPointer>

class QAbstractItemModel;
class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class TFrmDVX_Datenmodul;
class TFrm_ResultExport;
class WindowUi;

// The raw viewer of the DVX data: any table of the DVX database and the report datasets of the measurement
// shown last, in a grid with a navigator; exports the shown table and opens the result export.
class TfrmTestDVX : public QDialog {
    Q_OBJECT
public:
    TfrmTestDVX(TFrmDVX_Datenmodul& dm, WindowUi* ui = nullptr, QWidget* parent = nullptr);

    // Shows the chosen table.
    void ComboBox1Change();
    // Exports the shown table with the program's list export.
    void Button1Click();
    // Opens a new result export window, modally.
    void buExResultsClick();

    QWidget* DBNavigator1;
    QPushButton* Button1;
    QLabel* Label1;
    QComboBox* ComboBox1;
    QPushButton* buExResults;
    QTableView* DBGrid1;
    // The result export window made last (replaced at each "Export Results").
    QPointer<TFrm_ResultExport> ResultExport;

private:
    WindowUi& ui() const;

    TFrmDVX_Datenmodul& m_dm;
    WindowUi* m_ui;
    QPointer<QAbstractItemModel> m_model;
};
