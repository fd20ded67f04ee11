#pragma once

#include "MeasuredDataExport.h"

#include <QDialog>

class MemTable;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class WindowUi;

// The export wizard of every table of the program (a measurement's sample series, a table window's rows,
// the DVX results): the user takes a saved export specification or sets one up (the format; the columns and
// their order; the caption line; field and record separators; the character set; the separators of thousands
// and decimals, the currency, date and time forms and the Boolean texts; the target file, or the table of an
// ODBC data source), may save it under
// a name, and exports. Specifications are the files "<name>.EXP-<key>" of the settings folder: the wizard
// offers those of every key, so a specification saved in one window loads in the others; it saves under its
// own key.
class ExportWizard : public QDialog {
    Q_OBJECT
public:
    ExportWizard(const MemTable& table, WindowUi& ui, QString specificationFolder, QString specificationKey,
                 const ExportSpecification& preset, QWidget* parent = nullptr);

    QComboBox* cobSpecification; // first entry: none; then the saved specifications by name
    QComboBox* cobKind;
    QListWidget* lwColumns; // checkable, in output order
    QPushButton* buColumnUp;
    QPushButton* buColumnDown;
    QCheckBox* cbCaptions;
    QLineEdit* edFieldSeparator; // "\t" stands for a tab
    QComboBox* cobRecordSeparator;
    QComboBox* cobEncoding;
    QLineEdit* edThousands;
    QLineEdit* edDecimal;
    QLineEdit* edCurrency;
    QLineEdit* edDateFormat;
    QLineEdit* edTimeFormat;
    QLineEdit* edTrue;
    QLineEdit* edFalse;
    QLineEdit* edFile;
    QPushButton* buChooseFile;
    // The ODBC target instead of the file: the data source's name or connection string, the user, the
    // password (never saved) and the table (new or existing).
    QLineEdit* edDataSource;
    QLineEdit* edUser;
    QLineEdit* edPassword;
    QLineEdit* edTable;
    QLineEdit* edSpecificationName;
    QPushButton* buSaveSpecification;
    QPushButton* buExport;

    // The specification the controls show.
    ExportSpecification specification() const;
    // Shows a specification in the controls.
    void showSpecification(const ExportSpecification& spec);
    // Loads the saved specification chosen in cobSpecification (the preset for the first entry).
    void specificationChosen();
    // Saves the controls' specification under edSpecificationName; false (after a message) when it cannot.
    bool saveSpecification();
    void chooseFile();
    // Moves the current column one place up (-1) or down (+1).
    void moveColumn(int by);
    // Writes the file (or fills the clipboard); true (and the wizard accepted) on success, and the file
    // written is named to the user once it is in place; otherwise the problem is shown.
    bool exportTable();

private:
    void fillSpecifications(const QString& current = {});
    // The file's or the data source's controls, as the kind needs them.
    void kindChosen();

    const MemTable& m_table;
    WindowUi& m_ui;
    QString m_folder;
    QString m_key;
    ExportSpecification m_preset;
};

// The rows of a grid as a table of the columns it shows, in their shown order, named by their captions: what
// the table windows hand to the export wizard. A column whose model tells its field type
// (GridRoles::FieldType) keeps it: dates, times, numbers and Booleans as values, texts as they are stored (a
// text that reads as a date stays that text) unless the grid makes another text of them (result names in the
// shown language). A column holding a value not of its type, and one of an unknown type, are taken as they
// are shown and as they are stored respectively.
void fillFromGrid(MemTable& table, const QTableView& grid);

// The list export: the export wizard (object name "SMEWizardDlgListe") on the list a grid shows, its target
// proposed as "Export.txt" of the settings folder; it offers the folder's saved specifications and saves
// under specificationKey.
void exportList(const QTableView& grid, WindowUi& ui, const QString& settingsFolder,
                const QString& specificationKey, QWidget* parent);
