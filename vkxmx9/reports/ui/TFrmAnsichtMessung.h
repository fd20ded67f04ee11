#pragma once

#include "ChartData.h"
#include "TemplateStore.h"

#include <QDialog>
#include <QList>
#include <QPointF>

class QAction;
class QChart;
class QChartView;
class QLabel;
class QMenu;
class QDateTimeAxis;
class QMenuBar;
class QScrollArea;
class QToolButton;
class ReadoutTables;
class TfrmDatenModul;
class WindowUi;

// Axis numbers of a chart written as the lists write them: the language's decimal point, no thousands
// separators.
void showNumbersInShownLanguage(QChart& chart);
// The labels of a time axis over this span (milliseconds): no two of them alike.
void setTimeAxisLabels(QDateTimeAxis& axis, double spanMs);
// Builds a chart from a template: one line series per template series, its points from the sample tables,
// x as date-time. Every series has a colour of its own; several are named in a legend.
QChart* buildMeasurementChart(const ChartTemplate& chartTemplate, ReadoutTables& tables);

// The chart window of a measurement ("Ansicht Messung"): the chart of a stored template over the loaded
// sample tables Messdaten0..4, and for the pressure loggers the statistics of the analysed series, for the
// whole measurement and for the part in view, and the values at the mouse cursor.
class TFrmAnsichtMessung : public QDialog {
    Q_OBJECT
public:
    TFrmAnsichtMessung(TfrmDatenModul& dm, const QString& deviceKey, WindowUi* ui = nullptr,
                       QWidget* parent = nullptr);

    // Set by the caller before showing.
    QString SerialNr;
    bool ShowInfo = false;
    QString aktChart;

    // Loads the chart named by aktChart ("noChart": the kind's first chart) and sets the panels up, as when
    // the window is shown.
    void FormShow();
    // Recomputes the statistics labels from the analysed series and the visible x range.
    void DBChart1AfterDraw();
    // Cursor values at a position in chart (plot) coordinates.
    void showCursorValues(const QPointF& chartValue);
    // "als Bild speichern": saves the chart as an image file (format by the file's extension).
    bool saveImage(const QString& fileName) const;
    // "100%": resets the zoom.
    void resetZoom();
    // "Bearbeiten" > "aktuelles Diagramm": the chart editor on the chart shown; the edited chart is shown and,
    // after the user's Yes, stored into its template.
    void editChart();
    // "Ansicht" > "Drucken": the chart through the print dialog.
    void printChart();
    // Double click on the top panel: the sample tables in the table window, on Messdaten0.
    void showSampleTable();

    QChartView* DBChart1;
    QChart* chart() const;
    // The loaded template; empty when the window kept its design-time chart (unknown or foreign template).
    const std::optional<ChartTemplate>& loadedTemplate() const { return m_template; }
    QMenu* Bearbeiten;
    QAction* AktuellesDiagramm;
    QAction* Drucken;
    QWidget* Panel1;
    QScrollArea* ScrollBox1;
    QToolButton* SpeedButton1;
    QToolButton* SpeedButton2;
    QLabel *Label6, *Label7, *Label8;                       // cursor: date, time, value
    QLabel *Label12, *Label15, *Label16;                    // window: min, max, mean
    QLabel *Label9, *Label11, *Label21, *Label23, *Label25; // measurement: min, max, start, end, interval

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setChart(QChart* chart);
    QList<QPointF> analysedPoints() const;
    WindowUi& ui() const;

    TfrmDatenModul& m_dm;
    QString m_key;
    WindowUi* m_ui;
    std::optional<ChartTemplate> m_template;
    // The stored chart shown; empty while the design-time chart is shown.
    QString m_chartName;
    // The crosshair at the mouse, in the view's scene (yellow, solid).
    class QGraphicsLineItem* m_crossV = nullptr;
    class QGraphicsLineItem* m_crossH = nullptr;
};
