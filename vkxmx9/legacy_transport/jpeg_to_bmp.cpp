/*
 * Converts a JPEG file to a BMP file through QImage. A failed load or save raises EConvertError
 * naming the file, so a return is always true.
 */
#include "double_code.h"

#include "uebertragungsfehler.h"

#include <QImage>

bool JpegToBmp(const QString& jpegFile, const QString& bmpFile) {
    QImage picture;
    if (!picture.load(jpegFile, "JPEG"))
        throw EConvertError("JPEG-Bild kann nicht gelesen werden: " + jpegFile.toStdString());
    if (!picture.save(bmpFile, "BMP"))
        throw EConvertError("Bitmap kann nicht geschrieben werden: " + bmpFile.toStdString());
    return true;
}
