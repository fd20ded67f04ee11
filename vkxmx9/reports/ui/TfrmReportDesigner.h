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

// The report designer: the template's pages to choose from, add and remove; the bands of the chosen page and
// their objects as a tree, a property editor for the chosen band or object, pickers that insert a field or a
// report-script function into a text, and a live preview of the chosen page over the current measurement.
// "Speichern" hands the template to save().
class TfrmReportDesigner : public QDialog {
    Q_OBJECT
public:
    TfrmReportDesigner(const QString& name, ReportTemplate report, std::optional<ReportData> data,
                       QWidget* parent = nullptr);

    const ReportTemplate& report() const { return m_report; }
    // Writes the template back; returns false when it could not be saved.
    std::function<bool(const QByteArray& blob)> save;

    // Shows the page template with this index (0-based).
    void choosePage(int index);
    // A new empty page after the chosen one, with its paper, orientation and margins; it becomes the chosen.
    void addPage();
    // Removes the chosen page; a template keeps at least one.
    void removePage();
    void addBand();
    void addObject();
    void removeCurrent();
    // Inserts "[Dataset."Field"]" or "Function(" at the cursor of the text editor.
    void insertField();
    void insertFunction();

    QComboBox* PageChoice;
    QPushButton *AddPage, *RemovePage;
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
    void fillPageChoice();
    void rebuildTree(int band, int object);
    void showCurrent();
    void applyEdits();
    void refreshPreview();
    // The chosen band and object (-1 when a band itself or nothing is chosen).
    std::pair<int, int> current() const;

    ReportTemplate m_report;
    std::optional<ReportData> m_data;
    int m_page = 0;
    bool m_loading = false;
};
