#pragma once

#include <QDialog>
#include <QMap>
#include <QPointer>

#include <functional>

class QAbstractItemModel;
class QComboBox;
class QPushButton;
class QTableView;
class ReadoutTables;
class TfrmDatenModul;
class WindowUi;

// The table window: a raw browser and editor for any table of the data module, database tables and the
// in-memory tables alike. While table Data is shown, moving to another row reloads the measured-data tables
// of that row.
class TfrmTest : public QDialog {
    Q_OBJECT
public:
    TfrmTest(TfrmDatenModul& dm, WindowUi* ui = nullptr, QWidget* parent = nullptr);

    // The in-memory tables the window offers, by component name (models owned by the caller). Messungen is
    // never offered.
    void setMemoryTables(const QMap<QString, QAbstractItemModel*>& tables);
    // Offers the data module's read-out tables (the sample tables Messdaten0..Messdaten4; never Messungen)
    // and reloads the sample tables from the Data rows through them.
    void setReadoutTables(ReadoutTables& tables);
    // Reloads Messdaten0..Messdaten4 from the Data row with this IntIncNo.
    std::function<void(qlonglong intIncNo)> LoadMessTable;
    // The Data row the measured-data tables belong to (set by the caller, followed while Data is shown).
    qlonglong CurrentDataRow = 0;

    // Chooses the table to show (the caller does this before showing the window).
    void setTable(const QString& componentName);
    QString table() const { return m_table; }
    QAbstractItemModel* tableModel() const { return m_model; }

    void ComboBox1Change();
    void MeinDataChange();
    // "Export": the shown table in the kind, columns and file the user chooses (the list export).
    void Button1Click();

    QComboBox* ComboBox1;
    QPushButton* Button1;
    QTableView* DBGrid1;
    QWidget* DBNavigator1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int r) override;

private:
    void refillNames();
    void showModel(QAbstractItemModel* model);
    void detachAfterScroll();
    void navigate(int action);
    // Deletes a row after asking; a Data row with its documents.
    void deleteRow(int row);

    TfrmDatenModul& m_dm;
    WindowUi* m_ui;
    QMap<QString, QAbstractItemModel*> m_memoryTables;
    QPointer<QAbstractItemModel> m_model;
    QAbstractItemModel* m_ownedModel = nullptr;
    QString m_table;
    QMetaObject::Connection m_afterScroll;
};
