/*
 * Builds one option bar as a 40-pixel panel with a name label and, if an icon is given, a 28-pixel
 * image near the right edge. The panel filters both child labels, so a release on the panel, the
 * name or the image emits ConfigButtonClick with the current optionID and name.
 */
#include "TVKX_OptionEntry_Panel.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

namespace {
// The hover background; white is the resting one.
const QColor MouseOver(0xd7, 0xe4, 0xf2);
}

TVKX_OptionEntry_Panel::TVKX_OptionEntry_Panel(QWidget* parent, const QIcon& icon)
    : QFrame(parent), lbEntryName(new QLabel(this)), Image(nullptr) {
    setFixedHeight(40);
    setMinimumWidth(400);
    setFrameShape(QFrame::StyledPanel);
    setLineWidth(2);
    // Needed for the palette's Window colour set by setColour to be painted at all.
    setAutoFillBackground(true);
    setColour(Qt::white);
    setCursor(Qt::PointingHandCursor);
    lbEntryName->setGeometry(5, 10, 300, 22);
    QFont font = lbEntryName->font();
    font.setPointSize(11);
    lbEntryName->setFont(font);
    lbEntryName->installEventFilter(this);
    if (!icon.isNull()) {
        Image = new QLabel(this);
        Image->setPixmap(icon.pixmap(28, 28));
        Image->setScaledContents(true);
        // Positioned from the width at construction; resizeEvent moves it to 43 pixels from the
        // right once the panel has its real width.
        Image->setGeometry(width() - 43, 4, 28, 28);
        Image->installEventFilter(this);
    }
}

void TVKX_OptionEntry_Panel::SetOptionName(const QString& name) {
    FOptionName = name;
    lbEntryName->setText(name);
}

void TVKX_OptionEntry_Panel::setColour(const QColor& colour) {
    QPalette p = palette();
    p.setColor(QPalette::Window, colour);
    setPalette(p);
}

bool TVKX_OptionEntry_Panel::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        emit ConfigButtonClick(this, optionID, FOptionName);
        // Returning true stops the release at the child, so mouseReleaseEvent does not emit a
        // second time for it.
        return true;
    case QEvent::Enter:
        setColour(MouseOver);
        // The image grows by 2 pixels each way while hovered, and its Leave takes the same 2 back.
        if (watched == Image)
            Image->setGeometry(Image->geometry().adjusted(0, 0, 2, 2));
        break;
    case QEvent::Leave:
        // Only the image's Leave whitens here; leaving the name label keeps the hover colour until
        // leaveEvent sees the pointer leave the panel.
        if (watched == Image) {
            Image->setGeometry(Image->geometry().adjusted(0, 0, -2, -2));
            setColour(Qt::white);
        }
        break;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}

void TVKX_OptionEntry_Panel::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    emit ConfigButtonClick(this, optionID, FOptionName);
}

void TVKX_OptionEntry_Panel::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    setColour(MouseOver);
}

void TVKX_OptionEntry_Panel::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    setColour(Qt::white);
}

void TVKX_OptionEntry_Panel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // The icon keeps to the right end.
    if (Image)
        Image->move(width() - 43, Image->y());
}
