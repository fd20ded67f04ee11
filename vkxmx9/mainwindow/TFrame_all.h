#pragma once

#include "DbNavigator.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class DataGrid;
class QAction;
class QDataWidgetMapper;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QScrollArea;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolButton;
class TemplateMenus;
class TfrmMain;

// The work-area frame of the older device families: the measurement list of the current family, its details,
// and the family's read-out. One instance per device-bar click; it reads the current family from the device
// registry whenever it acts.
class TFrame_all : public QWidget {
    Q_OBJECT
public:
    // The navigator's buttons in their order.
    using NavButton = DbNavigator::NavButton;
    using enum DbNavigator::NavButton;

    explicit TFrame_all(TfrmMain& main, QWidget* parent = nullptr);

    // Sets the frame up for the current family. Called once by the creator before the frame is shown.
    void AdjustSurface();

    // Puts the editors of the user-defined fields of the current family into the user-fields page.
    void createUserFields();
    // Double click on a document: shows it in the document window.
    void DBGrid2DblClick();
    // The documents' navigator: a file of a kind the document window opens becomes a document of the current
    // measurement; the current document is deleted after a question; its remark (Info) is edited.
    void addDocument();
    void deleteDocument();
    void editDocumentRemark();

    // "..." on the details page: copies a picked address into the current measurement.
    void Button1Click();
    // "Tabelleneinstellungen ändern / speichern": column set-up of the list, saved as the family's layout.
    void abellenEinstellungen1Click();
    // "Feldbeschriftung ändern" of the list ("Daten") and of the documents ("Dokumente").
    void editCaptions(const QString& tabelle);

    // Read-out button: opens the family's read-out window and starts its read; for the data loggers it opens
    // the loggers' menu (PopupMenu2) instead.
    void SpeedButton2Click();
    // An entry of the loggers' menu: the QV4 read-out of the family, or the entry's window.
    void loggerEntryClick(const QString& entry);
    // "Daten von Stick lesen" (Tollex and KLV): the measurement files "*.VKX" below a chosen folder, read
    // through the Tollex window or the QP7100 window; files of other devices are skipped.
    void SpeedButton1Click();
    // Hidden Tollex service buttons (shown when the settings button is pressed with Shift): the current
    // measurement appended to the read-out table, and the read-out window shown without a read.
    void Button2Click();
    void Button3Click() { showReadoutWindow(false); }
    // Navigator "Löschen": deletes the marked rows (or the current one) after a question, in one transaction.
    void deleteMarkedRows();
    // Navigator "neu Laden": makes the current device type current again (filters and labels).
    void refreshList();
    // Filter bar: applies the texts of its fields to the list; an empty bar leaves the type filter alone.
    void applyFilterBar();
    // Places one filter field under each column title.
    void layoutFilterBar();
    // Navigator "Filtern": asks for the filter of the current column, puts it into the filter bar and applies
    // it. "Suchen": makes the next row that shows a text current.
    void filterByDialog();
    void findInList();
    // Title click: sorts the list by the column's field.
    void DBGrid1TitleClick(const QString& fieldName);
    // Navigator "Neu" and "Kopieren": a new measurement of the current kind (a copy of the current one) at
    // the end of the list, shown on the details page; it is written by "Speichern" or the next re-read.
    void appendRecord();
    void copyRecord();
    // Navigator "Speichern" and "Abbrechen": write or drop the changes not yet saved.
    bool post();
    void cancel();
    // Writes what was typed and not yet saved, before the list is read again; false (after showing why) when
    // that failed.
    bool commitEdits();
    // "Messungen zusammenführen" (KLV): the two marked measurements of a combined test become one row.
    void Messungenzusammenfhren1Click();
    // GPS track (Pelkin): the current measurement's samples as a KML document in the settings folder, opened
    // with the desktop's application.
    void TntBitBtn3Click();
    // The document for the current measurement at path with the alarm threshold; false (and nothing written)
    // for another family than Pelkin, and false when the measurement has no samples.
    bool ErstelleKMLFile(const QString& GPSDateiName, int PPMWertSoll);

    // The user-defined fields editor replaces this frame (through the main window's timer).
    void Bt_BenutzerdefinierteFelder_MenuClick();

    // Device check shared by the device actions: creates the family's read-out window (not shown), asks the
    // device for its type and runs the action with the window (and the type answer) only when the device is
    // one of the family. The window is closed in every outcome. False when the action did not run (also while
    // another device action of the frame runs).
    bool withCheckedDevice(const std::function<void(QWidget& window, int typeAnswer)>& action);
    bool withCheckedDevice(const std::function<void(QWidget& window)>& action);

    // Settings button: opens the device menu under the button. With Shift held the hidden service entries of
    // the family show.
    void SpeedButton4Click(Qt::KeyboardModifiers modifiers);
    // Entries of the device menu.
    void N11Click(); // "Kopfdaten ändern"
    void N21Click(); // "Datum/Uhrzeit setzen"
    void N31Click(); // "Datenspeicher löschen"
    void KLV_Pelkin_VortanPinCodendern1Click();
    void programmierteMessungen1Click();
    void erstelleMen1Click();
    void Alarmschwellen_SorikClick();
    void serviceSwitchClick(const QString& name);
    void FaktorfrBetriebsgasmanuellsetzen1Click();
    // "4/5 K Prüfgas Konzentrationen in Vortan schreiben".
    void N45KPrfgasKonfigurationinVortanschreiben1Click();
    // Entries that only open a dialog (Infotext, QV4 Menü, Einstellungen, ...).
    void openDialogEntry(const QString& entry);

    TfrmMain& mainWindow() const { return m_main; }
    // Tells the user that the connected device is not one of the current family.
    void GeraetIstKein();

    // The read-out window started from this frame while it is open.
    QWidget* readoutWindow() const { return m_readoutWindow; }

    QWidget* Panel1;
    QList<QToolButton*> SMDBNavigator1;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    // Settings button and its device menu (entries by their component names).
    QToolButton* SpeedButton4;
    QToolButton* Button2;
    QToolButton* Button3;
    QMenu* PopupMenu1;
    // Read-out button's menu of the data loggers (entries by their component names).
    QMenu* PopupMenu2;
    // Vortan: the device set-up, beside the menu entry; only while that dialog exists.
    QToolButton* Alarmschwellen2 = nullptr;
    // Progress of the test-gas writer.
    class QProgressDialog* JvProgressDialog1 = nullptr;
    QToolButton* TntBitBtn3;
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    // The filter bar under the list's titles: one field per column.
    QWidget* FilterBar;
    QList<QLineEdit*> filterEdits;
    QWidget* TabSheet2;
    QWidget* TabSheet5;
    QWidget* TabSheet3;
    QWidget* TabSheet4;
    DataGrid* DBGrid1;
    DataGrid* DBGrid2;
    QWidget* DBNavigator1;
    QToolButton* DokumentNeu;
    QToolButton* DokumentLoeschen;
    QToolButton* DokumentBearbeiten;
    QLabel* MenuNameLabel;
    QLineEdit* BarcodePC1;
    QLineEdit* BarcodePC2;
    QLineEdit* DBEdit12;
    QTableWidget* ValueListEditor1;
    QScrollArea* ScrollBox1;
    QPushButton* Bt_BenutzerdefinierteFelder_Menu;
    QPushButton* Button1;
    QMenu* PopUpGrid;
    QMenu* PopUpDoku;
    QAction* abellenEinstellungen1;
    QAction* Feldbeschriftungndern1;
    QAction* MenuItem3;
    // Print, chart and export buttons with the template menus of the current family.
    TemplateMenus* Templates;
    QToolButton* BerichtDruckenButton;
    QToolButton* GrafikButton;
    QToolButton* ExportButton;
    // Tollex: PDF documents of the marked measurements.
    QToolButton* SpeedButton3;
    QAction* N5;
    QAction* Messungenzusammenfhren1;

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void updateReadoutButton();
    void buildToolbar();
    void buildTemplateButtons(class FlowLayout* bar);
    QVariant frame_currentValue(const QString& column) const;
    // Runs work and shows a database failure the way unhandled errors are shown.
    void runGuarded(const std::function<void()>& work);
    void buildPages();
    void syncCurrentRow();
    void restoreCurrentRow();
    // Makes a row current, carrying what was typed into the row it was typed for.
    void goToRow(int row);
    void applyFilterBarTexts();
    // ID of the current document, 0 when there is none.
    qlonglong currentDocumentId() const;
    // Reads the documents of the current measurement again and makes the one with this ID current.
    void showDocuments(qlonglong currentId);
    void readoutClosed();
    void showException(const QString& className, const QString& message) const;
    // Builds the device menu of the current family (entries whose dialogs do not exist stay out).
    void buildDeviceMenu();
    // Builds the loggers' menu (entries whose windows do not exist stay out); empty for other families.
    void buildLoggerMenu();
    void showReadoutWindow(bool startRead);
    // The result list of the details page for a row of the list (none: empty).
    void rebuildResultList(int row);
    void retranslateDeviceMenu();
    // Runs a registered dialog; false when none is registered under the name.
    bool openDialog(const QString& className, QWidget* readoutWindow = nullptr, int typeAnswer = 0,
                    const QString& sensor = {});
    // The device menu's PIN change for the family.
    void changePin(QWidget& window, int typeAnswer);
    // Writes the test-gas table into the device behind the window's port; false when a write failed.
    bool writeTestGases(QWidget& window);
    QAction* menuEntry(const char* name) const;

    TfrmMain& m_main;
    QDataWidgetMapper* m_mapper;
    QPointer<QWidget> m_readoutWindow;
    QTimer* m_filterTimer;
    // Key of the measurement to keep current across a re-read; NewestRow for a new one just saved.
    static constexpr qlonglong NewestRow = -1;
    qlonglong m_keptKey = 0;
    // A device action runs: no second one starts while its exchanges wait.
    bool m_deviceActionRunning = false;
};
