#pragma once

#include "TemplateStore.h"

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QTableWidget;

// The chart editor of the DVX details: the chart's title and value-axis title and its series, each a channel
// dataset of the measurement with its value field, title and colour.
class DvxChartEditor : public QDialog {
    Q_OBJECT
public:
    DvxChartEditor(const ChartTemplate& chart, const QStringList& datasets, QWidget* parent = nullptr);

    // The chart as edited (rows without a dataset are left out).
    ChartTemplate chart() const;
    void addSeries(const ChartSeriesSpec& spec = {});
    void removeSeries();

    QLineEdit *Title, *AxisTitle;
    QTableWidget* Series;
    QPushButton *AddButton, *RemoveButton;

private:
    QStringList m_datasets;
};
