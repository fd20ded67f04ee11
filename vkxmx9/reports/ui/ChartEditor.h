#pragma once

#include "TemplateStore.h"

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QTableWidget;

// The chart editor of the measurement chart window and of the DVX details: the chart's title and axis titles
// and its series, each a source with its value field, title, colour and kind (line, points, area). Sources are named datasets of a
// DVX measurement, or the sample tables "Messdaten0" to "Messdaten4" of the older devices' measurements.
class ChartEditor : public QDialog {
    Q_OBJECT
public:
    // sources: the sources offered; fields: the value fields offered.
    ChartEditor(const ChartTemplate& chart, const QStringList& sources, const QStringList& fields,
                QWidget* parent = nullptr);

    // The name of sample table n as the editor lists it.
    static QString sampleTableName(int n);

    // The chart as edited (rows without a source are left out).
    ChartTemplate chart() const;
    void addSeries(const ChartSeriesSpec& spec = {});
    void removeSeries();

    QLineEdit *Title, *AxisTitle, *TimeAxisTitle;
    QTableWidget* Series;
    QPushButton *AddButton, *RemoveButton;

private:
    QStringList m_sources;
    QStringList m_fields;
};
