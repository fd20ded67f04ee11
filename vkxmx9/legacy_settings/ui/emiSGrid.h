#pragma once
// A string grid with row titles (column 0) and column titles (row 0), a default alignment and multi-line
// setting for its cells, and a callback that may change alignment, brush and font of each cell as it is
// drawn.
#include <QBrush>
#include <QFont>
#include <QStringList>
#include <QTableWidget>

#include <functional>

class TEmiStringGrid : public QTableWidget {
    Q_OBJECT
public:
    enum TCellAlignment {
        caTopLeft,
        caTopCenter,
        caTopRight,
        caMiddleLeft,
        caCenter,
        caMiddleRight,
        caBottomLeft,
        caBottomCenter,
        caBottomRight
    };
    // Sender, row, column, selected, alignment and multi-line (may be changed), brush and font of the cell.
    using TColorEvent =
        std::function<void(TEmiStringGrid& sender, int aRow, int aCol, bool selected,
                           TCellAlignment& alignment, bool& multiLine, QBrush& brush, QFont& font)>;

    explicit TEmiStringGrid(QWidget* parent = nullptr);

    TColorEvent OnGetCellColor;
    const QStringList& RowTitles() const { return FRowTitles; }
    void setRowTitles(const QStringList& titles);
    const QStringList& ColTitles() const { return FColTitles; }
    void setColTitles(const QStringList& titles);
    TCellAlignment DefaultCellsAlignment() const { return FDefaultCellsAlignment; }
    void setDefaultCellsAlignment(TCellAlignment a);
    bool DefaultMultiLineCells() const { return FDefaultMultiLineCells; }
    void setDefaultMultiLineCells(bool on);

    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);

    // What drawing a cell uses after the callback: text flags (alignment, word break or single line), brush
    // and font.
    struct CellLook {
        int flags = 0;
        QBrush brush;
        QFont font;
    };
    CellLook cellLook(int row, int col, bool selected) const;
    static bool isTop(TCellAlignment a) { return a == caTopLeft || a == caTopCenter || a == caTopRight; }

private:
    void applyTitles();
    QStringList FRowTitles, FColTitles;
    TCellAlignment FDefaultCellsAlignment = caTopLeft;
    bool FDefaultMultiLineCells = false;
};
