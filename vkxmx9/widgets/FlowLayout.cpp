/*
 * Places items left to right and starts a new row when the next one would pass the right edge. One
 * routine, arrange, both measures and places: setGeometry lets it set each item's geometry, while
 * heightForWidth only takes the height it returns, so the height follows the width. sizeHint asks
 * for one row of everything and minimumSize only for the widest item. The layout owns its items
 * and deletes them on destruction.
 */
#include "FlowLayout.h"

#include <QSpacerItem>
#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_spacing(spacing) {}

FlowLayout::~FlowLayout() {
    // takeAt gives nullptr once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
}

void FlowLayout::addSpacing(int width) {
    addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
}

void FlowLayout::insertWidget(int index, QWidget* widget) {
    addChildWidget(widget);
    // An index such as -1 or past the end appends; invalidate makes the parent lay out again.
    m_items.insert(index >= 0 && index <= m_items.size() ? index : m_items.size(), new QWidgetItem(widget));
    invalidate();
}

int FlowLayout::count() const {
    return int(m_items.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    // QList::value yields nullptr for an index out of range, as QLayout expects of itemAt.
    return m_items.value(index);
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const {
    return {};
}

bool FlowLayout::hasHeightForWidth() const {
    return true;
}

int FlowLayout::heightForWidth(int width) const {
    // Arranging with apply false moves no item.
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const {
    // As narrow as the widest item: everything else wraps.
    QSize size;
    for (QLayoutItem* item : m_items)
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize FlowLayout::sizeHint() const {
    // One row with every item.
    int width = 0;
    int height = 0;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty() && item->spacerItem() == nullptr)
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width() + m_spacing;
        height = qMax(height, hint.height());
    }
    const QMargins m = contentsMargins();
    // Each item added a spacing; the last one is taken off. Two items 30 and 40 wide with spacing
    // 4 give 34 + 44 - 4 = 74. qMax keeps an empty layout at zero.
    return QSize(qMax(0, width - m_spacing) + m.left() + m.right(), height + m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int rowHeight = 0;
    for (QLayoutItem* item : m_items) {
        // Hidden widgets take no place; spacers always do.
        if (item->isEmpty() && item->spacerItem() == nullptr)
            continue;
        const QSize hint = item->sizeHint();
        // A row's first item never wraps, so an item wider than the area still gets a row of its
        // own.
        if (x > area.x() && x + hint.width() > area.right() + 1) {
            // A gap never begins a row.
            if (item->spacerItem())
                continue;
            x = area.x();
            y += rowHeight + m_spacing;
            rowHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_spacing;
        rowHeight = qMax(rowHeight, hint.height());
    }
    const QMargins m = contentsMargins();
    // With rect.y() 0, a top margin of 5 and one row 20 high, this gives 5 + 20 plus the bottom
    // margin.
    return y + rowHeight - rect.y() + m.bottom();
}
