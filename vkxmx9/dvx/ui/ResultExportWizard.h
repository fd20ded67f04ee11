#pragma once

#include "MeasuredDataExport.h"

#include <QDialog>

class MemTable;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class WindowUi;

// The export wizard of a table: the user takes a saved export specification or sets one up (kind of file:
// text, CSV, HTML, XML; the columns; the caption line; the separators of thousands and decimals, the
// currency, date and time forms; the target file), may save it under a name, and exports. Specifications are
// the measured-data export's own files ("<name>.EXP-<key>" in the given folder), written and read by the same
// exporter.
class ResultExportWizard : public QDialog {
    Q_OBJECT
public:
    ResultExportWizard(const MemTable& table, WindowUi& ui, QString specificationFolder,
                       QString specificationKey, const ExportSpecification& preset,
                       QWidget* parent = nullptr);

    QComboBox* cobSpecification; // first entry: none; then the saved specifications by name
    QComboBox* cobKind;
    QListWidget* lwColumns; // checkable, in table order
    QCheckBox* cbCaptions;
    QLineEdit* edThousands;
    QLineEdit* edDecimal;
    QLineEdit* edCurrency;
    QLineEdit* edDateFormat;
    QLineEdit* edTimeFormat;
    QLineEdit* edFile;
    QPushButton* buChooseFile;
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
    // Writes the file; true (and the wizard accepted) on success, otherwise the problem is shown.
    bool exportTable();

private:
    void fillSpecifications(const QString& current = {});

    const MemTable& m_table;
    WindowUi& m_ui;
    QString m_folder;
    QString m_key;
    ExportSpecification m_preset;
};
