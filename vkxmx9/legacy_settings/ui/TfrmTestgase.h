#pragma once
// Editor of the test-gas sets (table TestGases): for each of twelve sensor kinds the gas, its concentration
// and the tolerance window of the measured value. A list of all sets, a page with the set's name and a page
// per sensor kind, all on the same rows; changes are stored with "Speichern" in one transaction.
#include <ReadoutUi.h>

#include <QDialog>

class QDataWidgetMapper;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTabWidget;
class SqlGridModel;
class TfrmDatenModul;

class TfrmTestgase : public QDialog {
    Q_OBJECT
public:
    TfrmTestgase(TfrmDatenModul& dm, QWidget* parent = nullptr, ReadoutUi* ui = nullptr);

    // The navigator's actions.
    void SMDBNavigator1AppendRecord();
    bool post();
    void cancel();
    void deleteRecord();
    void setCurrentRow(int row);
    int currentRow() const;

    SqlGridModel* model;
    QDataWidgetMapper* mapper;
    QTabWidget* PageControl1;
    QTableView* DBGrid1;
    QLabel* DBTextName;
    QLineEdit* EditName;
    // Per sensor kind 1..12: gas name, concentration, lower and upper tolerance.
    QLineEdit* Edits[13][4] = {};
    QPushButton* BtAppend;
    QPushButton* BtDelete;
    QPushButton* BtPost;
    QPushButton* BtCancel;

private:
    TfrmDatenModul& m_dm;
    ReadoutUi* m_ui;
};
