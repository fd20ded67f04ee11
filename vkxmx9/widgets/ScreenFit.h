#pragma once

#include <QScrollArea>
#include <QSize>

class QLayout;
class QScreen;
class QWidget;

// Gives a window the size it asks for, but never more than the available area of the screen it opens on
// (its parent's screen, else the primary one), so its buttons stay reachable on small screens.
void resizeWithinScreen(QWidget& window, QSize wanted);

// Keeps a window within the available area of its screen whenever it is shown or grows (a read that fills
// it, a view that widens it): it is made no larger than that area and moved back into it. Its layout must be
// able to shrink that far; a body that cannot is put into a FittingScrollArea.
void keepWithinScreen(QWidget& window);

// Makes every message box of the program wide enough to show its title whole (the window frame cuts a title
// wider than the box); installed once on the application.
void keepMessageBoxTitlesWhole();
// The width a message box needs for its title in the frame: the title's text in a bold font, the frame's icon
// and buttons.
int messageBoxTitleWidth(const QWidget& box);

// A scroll area for the body of a window: it asks for the room its content wants, as far as the screen has
// it (less `reserve` for what the window shows beside the body), and scrolls the rest. A plain scroll area
// asks for a fixed small size whatever its content.
class FittingScrollArea : public QScrollArea {
    Q_OBJECT
public:
    explicit FittingScrollArea(QWidget* content, QSize reserve = QSize(40, 160), QWidget* parent = nullptr);
    // The content of a layout, in a widget of its own.
    explicit FittingScrollArea(QLayout* content, QSize reserve = QSize(40, 160), QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // The window's layout asks again for the size when the content's layout changes (a read shows more).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize m_reserve;
};
