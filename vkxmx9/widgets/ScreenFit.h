#pragma once

#include <QSize>

class QWidget;

// Gives a window the size it asks for, but never more than the available area of the screen it opens on
// (its parent's screen, else the primary one), so its buttons stay reachable on small screens.
void resizeWithinScreen(QWidget& window, QSize wanted);
