#pragma once

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace imagetest {

// Pixels of two equally sized pictures whose colour channels differ by more than threshold somewhere.
inline int differingPixels(const QImage& image, const QImage& expected, int threshold) {
    int differing = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor a = image.pixelColor(x, y), b = expected.pixelColor(x, y);
            if (std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                          std::abs(a.blue() - b.blue())}) > threshold)
                ++differing;
        }
    return differing;
}

// Pixels whose colour passes the test.
inline int countPixels(const QImage& image, const std::function<bool(const QColor&)>& test) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += test(image.pixelColor(x, y)) ? 1 : 0;
    return count;
}

} // namespace imagetest
