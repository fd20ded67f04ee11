#pragma once

#include <QHash>
#include <QList>
#include <QTimer>
#include <QWidget>

class DataGrid;
class QLineEdit;

// A row of filter edits above a data grid, one under each column title. Typing filters automatically: shortly
// after the last key the bar reports every non-empty filter text by field name.
class GridFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit GridFilterBar(DataGrid* grid, QWidget* parent = nullptr);

    QHash<QString, QString> filters() const;
    // The edit under the column of this field; nullptr when the grid shows no such column.
    QLineEdit* edit(const QString& fieldName) const;
    // Reports the filters now (the automatic report does this after a pause in typing).
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

signals:
    void filterChanged(const QHash<QString, QString>& filters);

private:
    void rebuild();
    void place();

    DataGrid* m_grid;
    QList<QLineEdit*> m_edits;
    QTimer m_pause;
};
