#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

class QAction;
class QMenu;
class QWidget;
struct ReportTemplate;
class TfrmDatenModul;
class WindowUi;

// The device frame's template menus and what their entries do: the print popup with the report template
// commands, the chart popup with the chart template commands, and the export popup with the saved export
// specifications. Entries are rebuilt from the current kind's rows after every change.
class TemplateMenus : public QObject {
    Q_OBJECT
public:
    // What the menus need to know about the frame's list.
    struct Frame {
        // IntIncNo of the marked rows in selection order (empty when none are marked).
        std::function<QList<qint64>()> selectedKeys;
        // IntIncNo of the current row (-1 when there is none).
        std::function<qint64()> currentKey;
        // A column of the current row (Type, MenuNumber, SerialNo).
        std::function<QVariant(const QString& column)> currentValue;
    };

    TemplateMenus(TfrmDatenModul& dm, WindowUi& ui, Frame frame, QWidget* parent);

    // Fills the print, chart and export menus of the current device kind.
    void LadeMenuDruckenUndExport();
    void LadeMenuGrafik();

    // Report template commands; a name that no longer exists does nothing.
    void NeuerReportClick();
    void ReportKopieren(const QString& source);
    void ReportImportieren();
    void ReportExportieren(const QString& name);
    void Loeschen(const QString& name);
    void Vorlage(const QString& name);
    // Prints the marked measurements (or the current one) through the named template: each one gets its own
    // preview, several with a progress window that can cancel.
    void Drucken(const QString& name);
    // Opens the named template in the report designer; saving writes it back.
    void ReportEditieren(const QString& name);
    // The print button: the preview of the current measurement through the standard report of its kind and
    // menu number (SET.INI [DefaultPrint]); without one (or when the name set there is no template of the
    // kind, compared exactly) the user is told so and nothing is printed.
    void printDefault();
    // The PDF button: the marked measurements (or the current one) through the standard report of the current
    // row's menu number, one PDF document each, into a folder the user chooses.
    void exportDefaultPdf();

    // Measured-data export: a saved specification run on the current measurement (asDefault: also made the
    // default of the current kind and menu number); the default one of the current row; a new specification.
    void ExportMessdaten(const QString& name, bool asDefault = false);
    void runDefaultExport();
    void NeuerExport();

    // Chart commands. LadeDiagramm with an empty name opens the default chart of the current row's kind and
    // menu number.
    void LadeDiagramm(const QString& name);
    void TEEImportieren();
    void TEEExportieren(const QString& name);
    void TEEKopieren(const QString& source);
    void TEELoeschen(const QString& name);
    void TEEVorlage(const QString& name);

    // Asks for a file to write (title, proposed name, filter); an empty text when the user cancelled.
    std::function<QString(const QString& title, const QString& proposed, const QString& filter)> saveFileName;
    // Shows the chart window (modal in the program); tests replace it.
    std::function<void(class TFrmAnsichtMessung& window)> showChartWindow;
    // Shows a print preview (modal in the program); tests replace it.
    std::function<void(class TfrmReportPreview& window)> showPreview;
    // Shows the report designer (modal in the program); tests replace it.
    std::function<void(class TfrmReportDesigner& window)> showDesigner;

    WindowUi& ui() const { return m_ui; }

    QMenu* BerichtDrucken;
    QAction* FEST2; // "Neuer Report"
    QMenu* FEST6;   // "Neuer Report von Vorlage"
    QMenu* FEST3;   // "Report bearbeiten"
    QMenu* FEST4;   // "Als Standardvorlage hinterlegen"
    QMenu* FEST7;   // "Report exportieren"
    QAction* FEST8; // "Report importieren"
    QMenu* FEST5;   // "Report löschen"
    QMenu* Grafik;
    QMenu* DFEST5;   // "Neues Diagramm von Vorlage"
    QMenu* DFEST3;   // "Als Standardvorlage hinterlegen"
    QMenu* DFEST2;   // "Diagramm exportieren"
    QAction* DFEST1; // "Diagramm importieren"
    QMenu* DFEST4;   // "Diagramm löschen"
    QMenu* PopupMenuExport;
    QAction* EXP_FEST1; // "Neuer Export"
    QMenu* EXP_FEST2;   // "Als Standard hinterlegen"
    QAction* N4;        // separator before the specifications

private:
    QString deviceKey() const;
    QString publicName() const;
    // Opens the designer on a stored template; false when the template is gone or not of this program's
    // format.
    bool design(const QString& name);
    // The standard report of the current row; after telling the user, nothing when none is usable.
    std::optional<std::pair<QString, ReportTemplate>> defaultReport();
    // Checks a new name and shows why it cannot be used; true when it can.
    bool nameUsable(const class TemplateStore& store, const QString& name, bool emptyAllowed);
    void refill();
    // Takes the entries an earlier fill added out of these menus.
    void dropEntries(const QList<QMenu*>& menus);

    TfrmDatenModul& m_dm;
    WindowUi& m_ui;
    Frame m_frame;
    QWidget* m_parent;
};
