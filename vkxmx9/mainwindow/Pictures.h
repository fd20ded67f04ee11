#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

// Button pictures drawn at run time: a coloured tile with a short label.
namespace Pictures {

QIcon tile(const QString& label, const QColor& colour, int size = 70);

// Picture of the read-out button by its image name ("IMG_LeseKLV", "Img_LeseVortan", "IMG_LesePelkin",
// "IMG_LeseZimba").
QIcon readoutPicture(const QString& imageName);

} // namespace Pictures
