#pragma once

#include "AddressImport.h"

#include <QDialog>

#include <utility>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TfrmDatenModul;
class WindowUi;

// The address import: pick a source file (separated text in a chosen character set, a spreadsheet, a dBase
// table, an HTML table, XML, an SPSS file, a table of an Access database or of a Word document), see its
// columns, give each the address field it fills, and run.
// Specifications are saved, loaded and deleted as files of the settings folder; the dialog starts with the
// specification of the last import that ran.
class AddressImportDialog : public QDialog {
    Q_OBJECT
public:
    AddressImportDialog(TfrmDatenModul& dm, WindowUi& ui, QWidget* parent = nullptr);

    ImportSpecification specification() const;
    void setSpecification(const ImportSpecification& spec);

    QLineEdit* fileEdit = nullptr;
    QLineEdit* separatorEdit = nullptr;
    QLineEdit* quoteEdit = nullptr;
    QComboBox* encodingBox = nullptr;
    QCheckBox* captionsBox = nullptr;
    // The table read from a source of several (an Access database's tables, a Word document's tables by
    // number); empty and disabled for the other kinds.
    QComboBox* tableBox = nullptr;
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
    QString specificationFolder() const;

    TfrmDatenModul& m_dm;
    WindowUi& m_ui;
    QList<std::pair<QString, QString>> m_fields; // target fields: name, caption
    // A source is being read: the focus leaving the file field for the progress dialog does not read it
    // again.
    bool m_reading = false;
    QString m_shownFile;                         // the source whose columns are shown
};
