#include "ScreenFit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

QScreen* screenOf(const QWidget& window) {
    const QWidget* parent = window.parentWidget();
    QScreen* screen = parent ? parent->screen() : window.screen();
    return screen ? screen : QGuiApplication::primaryScreen();
}

// Room for the window frame that the desktop adds around a window.
constexpr QSize kFrameRoom(16, 40);

// Bounds the window to its screen's available area and moves it into it.
class ScreenKeeper : public QObject {
public:
    explicit ScreenKeeper(QWidget& window) : QObject(&window), m_window(window) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &m_window && !m_busy &&
            (event->type() == QEvent::Show || event->type() == QEvent::Resize))
            fit();
        // What the content asks for once its layout changed: more room, as far as the screen has it.
        if (watched == &m_window && event->type() == QEvent::LayoutRequest && m_window.isVisible())
            QTimer::singleShot(0, this, [this] { grow(); });
        return false;
    }

private:
    void grow() {
        const QSize wanted = m_window.sizeHint().expandedTo(m_window.size());
        if (wanted != m_window.size() && !m_window.isMaximized() && !m_window.isFullScreen())
            m_window.resize(wanted); // bounded to the screen by fit()
    }

    void fit() {
        QScreen* screen = screenOf(m_window);
        if (!screen || m_window.isMaximized() || m_window.isFullScreen())
            return;
        m_busy = true;
        const QRect area = screen->availableGeometry();
        // The frame's real size once the window has one, else the usual room for it.
        QSize frame = m_window.frameGeometry().size() - m_window.size();
        if (frame.isEmpty() && !m_window.isVisible())
            frame = kFrameRoom;
        const QSize room = area.size() - frame;
        if (m_window.width() > room.width() || m_window.height() > room.height())
            m_window.resize(m_window.size().boundedTo(room));
        if (m_window.isVisible() && !area.contains(m_window.frameGeometry())) {
            QRect placed = m_window.frameGeometry();
            placed.moveRight(std::min(placed.right(), area.right()));
            placed.moveBottom(std::min(placed.bottom(), area.bottom()));
            placed.moveLeft(std::max(placed.left(), area.left()));
            placed.moveTop(std::max(placed.top(), area.top()));
            m_window.move(placed.topLeft());
        }
        m_busy = false;
    }

    QWidget& m_window;
    bool m_busy = false;
};

QWidget* holderOf(QLayout* content) {
    auto* holder = new QWidget;
    holder->setLayout(content);
    return holder;
}

} // namespace

void resizeWithinScreen(QWidget& window, QSize wanted) {
    if (QScreen* screen = screenOf(window))
        wanted = wanted.boundedTo(screen->availableGeometry().size() - kFrameRoom);
    window.resize(wanted);
}

void keepWithinScreen(QWidget& window) {
    new ScreenKeeper(window);
}

FittingScrollArea::FittingScrollArea(QWidget* content, QSize reserve, QWidget* parent)
    : QScrollArea(parent), m_reserve(reserve) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setWidget(content);
    content->installEventFilter(this);
}

bool FittingScrollArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

FittingScrollArea::FittingScrollArea(QLayout* content, QSize reserve, QWidget* parent)
    : FittingScrollArea(holderOf(content), reserve, parent) {}

QSize FittingScrollArea::sizeHint() const {
    const int frame = 2 * frameWidth();
    QSize wanted = widget() ? widget()->sizeHint() : QSize(0, 0);
    wanted += QSize(frame, frame);
    if (const QScreen* screen = screenOf(*window())) {
        const QSize room = screen->availableGeometry().size() - kFrameRoom - m_reserve;
        // Where the content is cut in one direction, the scroll bar of that direction takes room in the other.
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        if (wanted.height() > room.height())
            wanted.rwidth() += bar;
        if (wanted.width() > room.width())
            wanted.rheight() += bar;
        wanted = wanted.boundedTo(room.expandedTo(QSize(100, 100)));
    }
    return wanted;
}

QSize FittingScrollArea::minimumSizeHint() const {
    // As wide as the content needs where the screen allows (no side scrolling of a form that fits), and a few
    // lines high.
    const QSize hint = sizeHint();
    const int minWidth = widget() ? std::min(widget()->minimumSizeHint().width() + 2 * frameWidth(), hint.width())
                                  : 0;
    return QSize(minWidth, std::min(hint.height(), 120));
}

namespace {

// Widens a message box before it computes its size for the first show: a spacer of the title's width across
// the box's grid.
class MessageBoxTitles : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched); box && !box->property("mx9TitleFitted").toBool())
                if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
                    box->setProperty("mx9TitleFitted", true);
                    grid->addItem(new QSpacerItem(messageBoxTitleWidth(*box), 0, QSizePolicy::Fixed),
                                  grid->rowCount(), 0, 1, std::max(1, grid->columnCount()));
                }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int messageBoxTitleWidth(const QWidget& box) {
    QFont font = box.font();
    font.setBold(true);
    // The frame's icon at the left and its three buttons at the right.
    constexpr int frame = 140;
    return QFontMetrics(font).horizontalAdvance(box.windowTitle()) + frame;
}

void keepMessageBoxTitlesWhole() {
    // One filter per application (a test may make several one after the other).
    static QPointer<MessageBoxTitles> filter;
    if (!filter && QCoreApplication::instance()) {
        filter = new MessageBoxTitles(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
}
