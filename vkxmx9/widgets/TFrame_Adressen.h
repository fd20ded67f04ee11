#pragma once

#include "DbNavigator.h"
#include "RepeatSafeGridModel.h"
#include "TfrmDatenModul.h"

#include <QHash>
#include <QList>
#include <QWidget>

class DataGrid;
class DatabaseError;
class QSqlError;
class GridFilterBar;
class QDataWidgetMapper;
class QMenu;
class QPushButton;
class QToolButton;
class QScrollArea;
class QTabWidget;
class TDBLabel;
class TableFieldSource;
class TfrmDatenModul;
class TVKXSetDBGridDialog;
class WindowUi;

// The view of the address table: a list with marked rows, a detail page with one editor per field, and a page
// on which the host puts the editors of the user-defined address fields. Hosted by the main window's address
// page and by the address picker of the read-out windows.
class TFrame_Adressen : public QWidget {
    Q_OBJECT
public:
    // The navigator's buttons in their order.
    using NavButton = DbNavigator::NavButton;
    using enum DbNavigator::NavButton;

    TFrame_Adressen(TfrmDatenModul& dm, WindowUi* ui = nullptr, QWidget* parent = nullptr);

    // Layout file of the grid: "Adressen.grid" in the grid folder.
    QString gridLayoutFile() const;
    // Loads the grid's columns from the layout file when there is one (columns of missing fields dropped).
    void loadGridLayout();

    // Puts the editors of the user-defined address fields into the page "Benutzerdefinierte Felder".
    void createUserFields();

    // ID of the current address; 0 when there is none.
    qlonglong currentAddressId() const;
    // Tells the user that an address must be chosen.
    static QString noAddressText() { return tr("Bitte eine Adresse auswählen."); }

    // Handlers.
    void DBGrid1TitleClick(const QString& fieldName);
    void Feldbeschriftungndern1Click();
    // Navigator "Filtern": asks for the filter of the current column, puts it into the filter bar and applies
    // it. "Suchen" moves to the next row showing a text, "Drucken" prints the list as shown, "Export" is the
    // list export, "Import" the address import.
    void filterByDialog();
    void abellenEinstellungen1Click();
    void SMDBNavigator1AppendRecord();
    void SMDBNavigator1DeleteRecord();
    void SMDBNavigator1RefreshData();
    // Navigator "Speichern" and "Abbrechen": write or drop the pending changes. Writing keeps the current
    // address current.
    bool post();
    void cancel();
    // Writes what was typed and not yet saved; false (after showing why) when that failed.
    bool commitPending();

    // Sort order of the list (the field a title click chose).
    QString sortField() const { return m_sortField; }

    QWidget* Panel1;
    QList<QToolButton*> SMDBNavigator1;
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    DataGrid* DBGrid1;
    GridFilterBar* FilterBar; // the grid's filter bar
    QScrollArea* ScrollBox1;
    QMenu* PopUpGrid;
    TVKXSetDBGridDialog* VKXSetDBGridDialog1;
    RepeatSafeGridModel* Adressen;
    // Fields of the address table with their display labels (the data source of the detail captions).
    TableFieldSource* AdressenFields;
    // The detail page's captions by field name.
    QHash<QString, TDBLabel*> detailLabels;

signals:
    // The host makes the current device type current again (filters, display labels, captions).
    void refreshRequested();

protected:
    // Another language: the list's column titles follow at once (the captions of that language).
    void changeEvent(QEvent* event) override;

private:
    // The frame's own captions (navigator, tabs, the list's menu, the column set-up) in the language shown.
    void retranslate();
    static bool isDuplicateKey(const QSqlError& e);
    // The key for a new address: above every key of the table and of the rows added here.
    qlonglong nextFreeKey() const;
    // Gives the rows added here new free keys; false when there were none or no key could be read.
    // Gives the new rows the next free keys; the keys before and after of each, when asked.
    bool renumberNewRows(QList<std::pair<qlonglong, qlonglong>>* changes = nullptr);
    // A failed database operation: a server that cannot be reached in words with details, else class and
    // message.
    void reportError(const DatabaseError& e);
    void reportError(const DatabaseError& e, TfrmDatenModul::ServerState state);
    void applyDisplayLabels();
    // Declared field types of the address table (display formats of the list).
    void readFieldTypes();
    void move(int step);
    void copyRecord();
    void setCurrentRow(int row);
    // Makes the address with this ID current (reading further rows as needed); false when it is not listed.
    bool setCurrentAddress(qlonglong id);
    // After a re-read: the address that was current, else the first row.
    void restoreCurrentAddress();
    WindowUi& ui() const;

    TfrmDatenModul& m_dm;
    WindowUi* m_ui;
    QDataWidgetMapper* m_mapper;
    QString m_sortField;
    qlonglong m_keptAddress = 0;
};
