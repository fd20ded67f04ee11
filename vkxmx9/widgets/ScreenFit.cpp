#include "ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void resizeWithinScreen(QWidget& window, QSize wanted) {
    const QWidget* parent = window.parentWidget();
    QScreen* screen = parent ? parent->screen() : window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        // Room for the window frame that the desktop adds around it.
        const QSize room = screen->availableGeometry().size() - QSize(16, 40);
        wanted = wanted.boundedTo(room);
    }
    window.resize(wanted);
}
