#pragma once

#include <QLayout>
#include <QList>

// A layout that places its items in a row and starts a new row where the next item would pass the right
// edge: a toolbar that wraps instead of widening its window past the screen. Stretches and spacings added as
// to a box layout become fixed gaps.
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 4);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    // A gap of the given width before the next item.
    void addSpacing(int width);
    // The widget at the given place among the items (at the end for an index out of range).
    void insertWidget(int index, QWidget* widget);
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
};
