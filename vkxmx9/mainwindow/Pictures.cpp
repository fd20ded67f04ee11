/*
 * Draws button icons at run time instead of loading image files. tile paints a rounded square in
 * the given colour, inset by two pixels, on a transparent pixmap, with a bold white label centred
 * over it. readoutPicture picks label and colour by exact image name and draws a 32-pixel tile.
 */
#include "Pictures.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace Pictures {

QIcon tile(const QString& label, const QColor& colour, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // For size 32 the square is 28×28 at (2,2) with a corner radius of 4.
    p.drawRoundedRect(QRectF(2, 2, size - 4, size - 4), size / 8.0, size / 8.0);
    QFont font = p.font();
    font.setBold(true);
    // At 32 pixels, a two-character label gets 10-pixel text. At 70 pixels, a four-character label
    // gets 14 pixels. The text is never smaller than 8 pixels.
    font.setPixelSize(qMax(8, size / (label.size() > 3 ? 5 : 3)));
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, label);
    return QIcon(pixmap);
}

QIcon readoutPicture(const QString& imageName) {
    // Names are compared with their exact case. Any other name, including "IMG_LeseKLV", gets the
    // blue arrow tile.
    if (imageName == QLatin1String("Img_LeseVortan"))
        return tile(QStringLiteral("\u2193V"), QColor(0x2e, 0x7d, 0x32), 32);
    if (imageName == QLatin1String("IMG_LesePelkin"))
        return tile(QStringLiteral("\u2193P"), QColor(0x6a, 0x1b, 0x9a), 32);
    if (imageName == QLatin1String("IMG_LeseZimba"))
        return tile(QStringLiteral("\u2193Z"), QColor(0xef, 0x6c, 0x00), 32);
    return tile(QStringLiteral("\u2193"), QColor(0x15, 0x65, 0xc0), 32);
}

} // namespace Pictures
