#pragma once

#include "MeasuredDataExport.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableView;
class WindowUi;

// Exports what a grid shows: the user chooses the kind of file (text, CSV, HTML, XML), the columns (in the
// grid's order, captions as the grid shows them) and the target file; the project's exporter writes it.
class ListExportDialog : public QDialog {
    Q_OBJECT
public:
    ListExportDialog(const QTableView& grid, WindowUi& ui, const QString& proposedFile,
                     QWidget* parent = nullptr);

    QComboBox* kindBox = nullptr;
    QListWidget* columnList = nullptr; // checkable; checked columns are written
    QCheckBox* captionsBox = nullptr;
    QLineEdit* fileEdit = nullptr;
    QPushButton* chooseFileButton = nullptr;
    QPushButton* exportButton = nullptr;

    void chooseFile();
    // Writes the file; true (and the dialog accepted) on success, otherwise the problem is shown.
    bool exportList();

private:
    const QTableView& m_grid;
    WindowUi& m_ui;
    QList<int> m_columns; // model column of each entry of the column list
};
