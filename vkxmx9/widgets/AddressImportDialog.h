#pragma once

#include "AddressImport.h"

#include <QDialog>

#include <utility>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TfrmDatenModul;
class WindowUi;

// The address import: pick a separated text file, see its columns, give each the address field it fills,
// and run. Specifications are saved, loaded and deleted as files of the settings folder.
class AddressImportDialog : public QDialog {
    Q_OBJECT
public:
    AddressImportDialog(TfrmDatenModul& dm, WindowUi& ui, QWidget* parent = nullptr);

    ImportSpecification specification() const;
    void setSpecification(const ImportSpecification& spec);

    QLineEdit* fileEdit = nullptr;
    QLineEdit* separatorEdit = nullptr;
    QLineEdit* quoteEdit = nullptr;
    QCheckBox* captionsBox = nullptr;
    // One row per source column: caption, first value, the field chosen (a combo box; empty: not imported).
    QTableWidget* columns = nullptr;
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

private:
    void readColumns();
    QString specificationFolder() const;

    TfrmDatenModul& m_dm;
    WindowUi& m_ui;
    QList<std::pair<QString, QString>> m_fields; // target fields: name, caption
};
