#pragma once

#include "AddressImport.h"

#include <QDialog>

#include <utility>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TfrmDatenModul;
class WindowUi;

// The address import: pick a source file (separated text in a chosen character set, a spreadsheet, a dBase
// table, an HTML table, XML, an SPSS file, a table of an Access database or of a Word document) or an ODBC
// data source and its table, see its columns, give each the address field it fills, and run.
// Specifications are saved, loaded and deleted as files of the settings folder; the dialog starts with the
// specification of the last import that ran.
class AddressImportDialog : public QDialog {
    Q_OBJECT
public:
    AddressImportDialog(TfrmDatenModul& dm, WindowUi& ui, QWidget* parent = nullptr);

    ImportSpecification specification() const;
    void setSpecification(const ImportSpecification& spec);

    // The source: "Datei" (the file below) or "ODBC" (the data source below).
    QComboBox* sourceBox = nullptr;
    QLineEdit* fileEdit = nullptr;
    // An ODBC data source: its name or a connection string, the user and the password (never saved); its
    // tables are read into tableBox by connectButton.
    QLineEdit* dataSourceEdit = nullptr;
    QLineEdit* userEdit = nullptr;
    QLineEdit* passwordEdit = nullptr;
    QPushButton* connectButton = nullptr;
    QLineEdit* separatorEdit = nullptr;
    QLineEdit* quoteEdit = nullptr;
    QComboBox* encodingBox = nullptr;
    QCheckBox* captionsBox = nullptr;
    // The table read from a source of several (an Access database's tables, a Word document's tables by
    // number); empty and disabled for the other kinds.
    QComboBox* tableBox = nullptr;
    // One row per source column: caption, first value, the field chosen (a combo box; empty: not imported).
    QTableWidget* columns = nullptr;
    // Names the shown columns that hold values but go to no field (hidden when there are none).
    QLabel* unusedLabel = nullptr;
    QPushButton* chooseFileButton = nullptr;
    QPushButton* loadButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* runButton = nullptr;

    void chooseFile();
    void loadSpecification();
    void saveSpecification();
    void deleteSpecification();
    void runImport();
    // Reads the data source's tables and, when it could be read, the chosen table's columns.
    void connectDataSource();

protected:
    // The wheel over a field's combo box scrolls the column list; it never changes the field.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The source's columns again, each keeping the field chosen for its caption.
    void readColumns();
    // The source's columns, their fields matched to an earlier mapping (of this source: sameSource).
    void showColumns(const QList<ImportSpecification::Mapping>& earlier, bool sameSource);
    // False (said to the user) when the source's tables could not be listed.
    bool readTables();
    // The source's tables and then its columns; no columns when the tables could not be listed.
    void readSource();
    // The notice of the columns with values that no field takes, after every change of a field.
    void showUnusedColumns();
    bool odbcChosen() const;
    // What identifies the source shown: the file, or the data source and its table.
    QString sourceKey() const;
    void sourceChosen();
    QString specificationFolder() const;

    TfrmDatenModul& m_dm;
    WindowUi& m_ui;
    QList<std::pair<QString, QString>> m_fields; // target fields: name, caption
    // A source is being read: the focus leaving the file field for the progress dialog does not read it
    // again.
    bool m_reading = false;
    QString m_shownFile;                         // the source whose columns are shown
    // The mapping of a loaded specification of a data source, matched once its columns are read.
    QList<ImportSpecification::Mapping> m_loadedMapping;
};
