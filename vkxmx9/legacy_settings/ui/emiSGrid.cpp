/*
 * Draws every cell through a delegate that asks the grid for its look: brush, font and text flags.
 * Those come from the grid's default alignment and multi-line setting, after the OnGetCellColor
 * callback has had a chance to change them. Row 0 and column 0 hold the titles written by
 * applyTitles and are drawn with the button brush.
 */
#include "emiSGrid.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

class EmiDelegate : public QStyledItemDelegate {
public:
    explicit EmiDelegate(TEmiStringGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto look =
            m_grid->cellLook(index.row(), index.column(), option.state.testFlag(QStyle::State_Selected));
        painter->save();
        painter->fillRect(option.rect, look.brush);
        painter->setFont(look.font);
        // The text is inset 2 pixels on each side of the cell.
        painter->drawText(option.rect.adjusted(2, 2, -2, -2), look.flags, index.data().toString());
        painter->restore();
    }

private:
    TEmiStringGrid* m_grid;
};

} // namespace

TEmiStringGrid::TEmiStringGrid(QWidget* parent) : QTableWidget(parent) {
    // Headers are hidden because the titles live in row 0 and column 0 as ordinary cells.
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setItemDelegate(new EmiDelegate(this));
}

QString TEmiStringGrid::cell(int col, int row) const {
    const QTableWidgetItem* it = item(row, col);
    return it ? it->text() : QString();
}

// Cells outside the grid are ignored; a missing item is created on first write.
void TEmiStringGrid::setCell(int col, int row, const QString& text) {
    if (row < 0 || col < 0 || row >= rowCount() || col >= columnCount())
        return;
    if (QTableWidgetItem* it = item(row, col))
        it->setText(text);
    else
        setItem(row, col, new QTableWidgetItem(text));
}

void TEmiStringGrid::setRowTitles(const QStringList& titles) {
    FRowTitles = titles;
    applyTitles();
}

void TEmiStringGrid::setColTitles(const QStringList& titles) {
    FColTitles = titles;
    applyTitles();
}

void TEmiStringGrid::applyTitles() {
    // Only as many titles as there are rows or columns are written. Cell (0,0) gets the row title
    // first and is then overwritten by the column title.
    if (columnCount() > 0)
        for (int r = 0; r < FRowTitles.size() && r < rowCount(); ++r)
            setCell(0, r, FRowTitles[r]);
    if (rowCount() > 0)
        for (int c = 0; c < FColTitles.size() && c < columnCount(); ++c) {
            setCell(c, 0, FColTitles[c]);
            // The title row is drawn without shortening: a column is at least as wide as its title (in the
            // cell's two pixels a side), in every language.
            int widest = 0;
            for (const QString& line : FColTitles[c].split(u'\n'))
                widest = std::max(widest, fontMetrics().horizontalAdvance(line));
            // Columns are only widened, never narrowed; the extra 8 pixels cover the cell's
            // insets.
            setColumnWidth(c, std::max(columnWidth(c), widest + 8));
        }
}

void TEmiStringGrid::setDefaultCellsAlignment(TCellAlignment a) {
    FDefaultCellsAlignment = a;
    // Multi-line text needs a top alignment, so any other alignment turns it off.
    if (!isTop(a))
        FDefaultMultiLineCells = false;
    viewport()->update();
}

void TEmiStringGrid::setDefaultMultiLineCells(bool on) {
    FDefaultMultiLineCells = on;
    if (on && !isTop(FDefaultCellsAlignment))
        FDefaultCellsAlignment = TCellAlignment(FDefaultCellsAlignment % 3);
    viewport()->update();
}

TEmiStringGrid::CellLook TEmiStringGrid::cellLook(int row, int col, bool selected) const {
    TCellAlignment alignment = FDefaultCellsAlignment;
    bool multiLine = FDefaultMultiLineCells;
    CellLook look;
    const bool fixed = row == 0 || col == 0;
    look.brush = palette().brush(fixed ? QPalette::Button : selected ? QPalette::Highlight : QPalette::Base);
    look.font = font();
    if (OnGetCellColor)
        OnGetCellColor(const_cast<TEmiStringGrid&>(*this), row, col, selected, alignment, multiLine,
                       look.brush, look.font);
    // The callback's choices are checked again, so multi-line with a non-top alignment falls back
    // to single-line.
    multiLine = multiLine && isTop(alignment);
    static constexpr int horizontal[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static constexpr int vertical[3] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    // The alignment index splits into a horizontal part (% 3) and a vertical part (/ 3); caCenter
    // (4) gives HCenter | VCenter.
    look.flags = horizontal[alignment % 3] | vertical[alignment / 3] |
                 (multiLine ? Qt::TextWordWrap : Qt::TextSingleLine);
    return look;
}
