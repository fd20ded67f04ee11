#pragma once

#include "ReportData.h"
#include "ReportLayout.h"

#include <QDialog>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

// The report designer: the bands of a template's first page and their objects as a tree, a property editor
// for the chosen band or object, pickers that insert a field or a report-script function into a text, and a
// live preview of the first page over the current measurement. "Speichern" hands the template to save().
class TfrmReportDesigner : public QDialog {
    Q_OBJECT
public:
    TfrmReportDesigner(const QString& name, ReportTemplate report, std::optional<ReportData> data,
                       QWidget* parent = nullptr);

    const ReportTemplate& report() const { return m_report; }
    // Writes the template back; returns false when it could not be saved.
    std::function<bool(const QByteArray& blob)> save;

    void addBand();
    void addObject();
    void removeCurrent();
    // Inserts "[Dataset."Field"]" or "Function(" at the cursor of the text editor.
    void insertField();
    void insertFunction();

    QTreeWidget* Tree;
    QPushButton *AddBand, *AddObject, *Remove, *SaveButton;
    // Band properties
    QComboBox *BandKind, *BandDataset;
    QDoubleSpinBox* BandHeight;
    // Object properties
    QComboBox *ObjectKind, *Align, *FieldPicker, *FunctionPicker;
    QDoubleSpinBox *X, *Y, *W, *H, *FontSize;
    QSpinBox* Decimals;
    QCheckBox* Bold;
    QPlainTextEdit* Text;
    QLabel* FunctionHelp;
    QLabel* Preview;
    QStackedWidget* Properties;

private:
    ReportTemplate::Page& page();
    void rebuildTree(int band, int object);
    void showCurrent();
    void applyEdits();
    void refreshPreview();
    // The chosen band and object (-1 when a band itself or nothing is chosen).
    std::pair<int, int> current() const;

    ReportTemplate m_report;
    std::optional<ReportData> m_data;
    bool m_loading = false;
};
