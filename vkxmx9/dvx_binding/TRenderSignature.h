#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

// Turns a signature drawn on the device's touch screen into an image. The stream: format (only 1 is drawn),
// width and height of the drawing area (one byte each), then x and y bytes of each pen position in drawing
// order, x 255 lifting the pen. Strokes are drawn black, 2 pixels wide, on white that is transparent.
class TRenderSignature {
public:
    // With Copysafe a grey dotted grid every 10 pixels lies under the signature.
    bool Copysafe = false;

    // The image (ARGB32), or a null image for another format, a stream shorter than its header, or a drawing
    // area without pixels. Points outside the area are clipped.
    QImage Render(QByteArrayView stream) const;
    // The same image as PNG bytes; empty when Render gives no image.
    QByteArray RenderPng(QByteArrayView stream) const;
};
