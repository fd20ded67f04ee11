#include "TRenderSignature.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::uint8_t kPenUp = 255;
const QRgb kTransparentWhite = qRgba(255, 255, 255, 0);
const QRgb kBlack = qRgba(0, 0, 0, 255);
const QRgb kGrid = qRgba(0xc0, 0xc0, 0xc0, 255);

void setPixel(QImage& image, int x, int y, QRgb colour) {
    if (x >= 0 && y >= 0 && x < image.width() && y < image.height())
        image.setPixel(x, y, colour);
}

// A pen position and the pixels above and to the right of it: the 2-pixel pen's footprint.
void dot(QImage& image, int x, int y) {
    setPixel(image, x, y, kBlack);
    setPixel(image, x, y - 1, kBlack);
    setPixel(image, x + 1, y, kBlack);
    setPixel(image, x + 1, y - 1, kBlack);
}

// A line 2 pixels wide from (x0, y0) up to, but not including, (x1, y1), as a drawing surface draws a
// polyline segment: each pixel of the centre line with its neighbour across the line's main direction.
void line(QImage& image, int x0, int y0, int x1, int y1) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const bool steep = -dy > dx;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        setPixel(image, x0, y0, kBlack);
        if (steep)
            setPixel(image, x0 + 1, y0, kBlack);
        else
            setPixel(image, x0, y0 - 1, kBlack);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

} // namespace

QImage TRenderSignature::Render(QByteArrayView stream) const {
    if (stream.size() < 3 || std::uint8_t(stream[0]) != 1)
        return {};
    const int width = std::uint8_t(stream[1]);
    const int height = std::uint8_t(stream[2]);
    if (width == 0 || height == 0)
        return {};
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(kTransparentWhite);

    if (Copysafe) {
        // Dotted: every other pixel of each grid line, starting at its first.
        for (int y = 10; y < height; y += 10)
            for (int x = 0; x < width; x += 2)
                setPixel(image, x, y, kGrid);
        for (int x = 10; x < width; x += 10)
            for (int y = 0; y < height; y += 2)
                setPixel(image, x, y, kGrid);
    }

    // A stroke is a run of points between pen-up markers; its last point before a marker gets a dot.
    const qsizetype points = (stream.size() - 3) / 2;
    const auto x = [&](qsizetype i) { return int(std::uint8_t(stream[3 + 2 * i])); };
    const auto y = [&](qsizetype i) { return int(std::uint8_t(stream[4 + 2 * i])); };
    for (qsizetype i = 0; i + 1 < points; ++i) {
        if (x(i) == kPenUp)
            continue;
        if (x(i + 1) == kPenUp)
            dot(image, x(i), y(i));
        else
            line(image, x(i), y(i), x(i + 1), y(i + 1));
    }
    return image;
}

QByteArray TRenderSignature::RenderPng(QByteArrayView stream) const {
    const QImage image = Render(stream);
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}
