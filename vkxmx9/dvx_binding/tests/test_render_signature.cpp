// Signature images: which pixels a stream of pen positions blackens, the grey grid, clipping, streams that
// give no image, and PNG output that an independent decoder (python3 zlib/struct) reads back.
#include "TRenderSignature.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Builds a pen-position stream one byte per int. Each value, 0 to 255 here, is cut to one char, so
// {1, 20, 10} is the leading byte followed by width and height.
QByteArray stream(std::initializer_list<int> bytes) {
    QByteArray s;
    for (int b : bytes)
        s.append(char(b));
    return s;
}

// Collects the coordinates whose pixel equals the colour in all four channels, alpha included, so
// a transparent white pixel matches only kClear.
Pixels pixelsOf(const QImage& image, QRgb colour) {
    Pixels p;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                p.insert({x, y});
    return p;
}

const QRgb kBlack = qRgba(0, 0, 0, 255);
const QRgb kGrey = qRgba(0xc0, 0xc0, 0xc0, 255);
// The background the renderer is expected to leave: white with zero alpha, which the PNG test
// counts as clear.
const QRgb kClear = qRgba(255, 255, 255, 0);

} // namespace

// Each stream here must give a null image and an empty PNG: no bytes, a header cut short after one
// or two bytes, a leading byte of 2 or 0 instead of 1, a zero width, or a zero height.
TEST(SignatureImage, StreamsWithoutImage) {
    const TRenderSignature r;
    for (const QByteArray& s : {QByteArray(), stream({1}), stream({1, 20}), stream({2, 20, 10, 1, 1, 255, 0}),
                                stream({0, 20, 10}), stream({1, 0, 10, 1, 1}), stream({1, 20, 0})}) {
        // The stream's hex is printed so a failing case can be told apart.
        EXPECT_TRUE(r.Render(s).isNull()) << s.toHex().constData();
        EXPECT_TRUE(r.RenderPng(s).isEmpty());
    }
}

TEST(SignatureImage, PixelsOfDotsAndStrokes) {
    const TRenderSignature r;
    // A header with no points still gives a 20 x 10 image, with all 200 pixels clear.
    const QImage blank = r.Render(stream({1, 20, 10}));
    ASSERT_EQ(blank.size(), QSize(20, 10));
    EXPECT_EQ(pixelsOf(blank, kClear).size(), 200u);

    // A point followed by a pen-up marker is a 2 x 2 dot reaching up and right; a trailing odd byte is no
    // point.
    for (const QByteArray& s : {stream({1, 20, 10, 5, 5, 255, 0}), stream({1, 20, 10, 5, 5, 255, 0, 7})}) {
        const QImage dot = r.Render(s);
        EXPECT_EQ(pixelsOf(dot, kBlack), (Pixels{{5, 4}, {6, 4}, {5, 5}, {6, 5}}));
        EXPECT_EQ(pixelsOf(dot, kClear).size(), 196u);
    }

    // Two strokes: a line (1,1)-(10,1) ending in a dot, then (3,8)-(4,9) without one; nothing joins them.
    const QImage two = r.Render(stream({1, 20, 10, 1, 1, 10, 1, 255, 0, 3, 8, 4, 9}));
    // Row 1 holds the first line from x 1 to 10 and also the dot's lower row at 10 and 11, so x
    // runs from 1 to 11. The dot's upper row is (10,0) and (11,0).
    const Pixels black = pixelsOf(two, kBlack);
    for (int x = 1; x <= 11; ++x)
        EXPECT_TRUE(black.count({x, 1})) << x;
    for (const auto& p : Pixels{{10, 0}, {11, 0}, {3, 8}})
        EXPECT_TRUE(black.count(p)) << p.first << "," << p.second;
    // Every black pixel must lie in rows 0 and 1 or in the corner x <= 4, y >= 7, so nothing may
    // be drawn between (10,1) and (3,8).
    for (const auto& p : black)
        EXPECT_TRUE(p.second <= 1 || (p.first <= 4 && p.second >= 7)) << p.first << "," << p.second;
    // The end point (4,9) of the stroke with no pen-up marker after it must stay white, and the
    // first line must not reach past x 0 or x 12.
    for (const auto& p : Pixels{{4, 9}, {5, 9}, {5, 8}, {12, 1}, {0, 1}})
        EXPECT_FALSE(black.count(p)) << p.first << "," << p.second;

    // A steep stroke: every row between its ends is covered.
    const QImage steep = r.Render(stream({1, 20, 20, 2, 2, 4, 15, 255, 0}));
    // The stroke climbs 13 rows over only 2 columns. Checking each row across x 1 to 6 shows the
    // line leaves no gaps where y changes faster than x.
    for (int y = 2; y <= 15; ++y) {
        bool row = false;
        for (int x = 1; x <= 6; ++x)
            row = row || steep.pixel(x, y) == kBlack;
        EXPECT_TRUE(row) << y;
    }
}

TEST(SignatureImage, PointsOutsideTheAreaAreClipped) {
    const TRenderSignature r;
    // After the header come a line from (3,3) to (200,250), a dot at (254,255) lying wholly
    // outside, and a dot at (0,0). Each 255, 0 pair ends a stroke.
    const QImage image = r.Render(stream({1, 5, 5, 3, 3, 200, 250, 255, 0, 254, 255, 255, 0, 0, 0, 255, 0}));
    ASSERT_EQ(image.size(), QSize(5, 5));
    const Pixels black = pixelsOf(image, kBlack);
    EXPECT_TRUE(black.count({3, 3}));
    // (4,4) is the line's next step inside the 5 x 5 area, so only the part past the edge is
    // clipped and the line itself is kept.
    EXPECT_TRUE(black.count({4, 4}));
    EXPECT_TRUE(black.count({0, 0})); // the dot at (0, 0) keeps its part inside
    // The dot at (0,0) would cover (0,-1), (1,-1), (0,0) and (1,0); only its row above the image
    // is cut away.
    EXPECT_TRUE(black.count({1, 0}));
}

TEST(SignatureImage, CopysafeGridUnderTheSignature) {
    TRenderSignature r;
    const QByteArray s = stream({1, 25, 25, 12, 12, 255, 0});
    // Without Copysafe no pixel may be grey.
    EXPECT_TRUE(pixelsOf(r.Render(s), kGrey).empty());
    r.Copysafe = true;
    const QImage image = r.Render(s);
    const Pixels grey = pixelsOf(image, kGrey);
    std::set<int> rows, columns;
    for (const auto& [x, y] : grey) {
        // Grid lines fall every 10 pixels. In a 25 x 25 image that gives x 10 and 20 and y 10 and
        // 20, with no grey anywhere else, including the edges at 0.
        EXPECT_TRUE(x == 10 || x == 20 || y == 10 || y == 20) << x << "," << y;
        if (y == 10 || y == 20)
            rows.insert(y);
        if (x == 10 || x == 20)
            columns.insert(x);
    }
    EXPECT_EQ(rows, (std::set<int>{10, 20}));
    EXPECT_EQ(columns, (std::set<int>{10, 20}));
    // Dotted, not solid; the whole width and height.
    EXPECT_TRUE(grey.count({0, 10}) && !grey.count({1, 10}) && grey.count({24, 10}));
    EXPECT_TRUE(grey.count({20, 0}) && !grey.count({20, 1}) && grey.count({20, 24}));
    // The signature lies on top.
    EXPECT_EQ(pixelsOf(image, kBlack), (Pixels{{12, 11}, {13, 11}, {12, 12}, {13, 12}}));
}

TEST(SignatureImage, PngDecodesWithAnIndependentReader) {
    // A standalone PNG reader. It checks the signature and each chunk's CRC, joins the IDAT data,
    // and accepts only 8-bit RGB or RGBA without interlace. It then undoes the four row filters
    // and prints as JSON the width, the height, the opaque black pixels and the count of fully
    // transparent ones.
    const char* script = R"PY(
import json, struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat, hdr = 8, b'', None
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    assert zlib.crc32(kind + body) == struct.unpack('>I', data[pos + 8 + n:pos + 12 + n])[0]
    if kind == b'IHDR': hdr = struct.unpack('>IIBBBBB', body)
    if kind == b'IDAT': idat += body
    pos += 12 + n
w, h, depth, colour, _, _, interlace = hdr
assert depth == 8 and colour in (2, 6) and interlace == 0
bpp = 4 if colour == 6 else 3
raw, stride, rows, prev = zlib.decompress(idat), w * bpp, [], bytearray(w * bpp)
for y in range(h):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b, c = prev[i], (prev[i - bpp] if i >= bpp else 0)
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line)
    prev = line
px = lambda x, y: tuple(rows[y][x * bpp:(x + 1) * bpp])
black = [[x, y] for y in range(h) for x in range(w) if px(x, y)[:3] == (0, 0, 0) and px(x, y)[3:] in ((), (255,))]
clear = sum(1 for y in range(h) for x in range(w) if bpp == 4 and px(x, y)[3] == 0)
print(json.dumps({'w': w, 'h': h, 'black': black, 'clear': clear}))
)PY";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TRenderSignature r;
    const QByteArray png = r.RenderPng(stream({1, 20, 10, 5, 5, 255, 0}));
    ASSERT_FALSE(png.isEmpty());
    // Qt's own decoder, converted to ARGB32, must give back the very image Render draws for the
    // same stream.
    EXPECT_EQ(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32),
              r.Render(stream({1, 20, 10, 5, 5, 255, 0})));
    // Both the PNG and the script are written into the temporary directory, which is removed along
    // with it.
    QFile f(dir.filePath(QStringLiteral("sig.png")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(png);
    f.close();
    QFile py(dir.filePath(QStringLiteral("png.py")));
    ASSERT_TRUE(py.open(QIODevice::WriteOnly));
    py.write(script);
    py.close();
    QProcess p;
    // MX9_PYTHON3 names the interpreter. The script receives its own path first, then the PNG's.
    p.start(QStringLiteral(MX9_PYTHON3), {py.fileName(), f.fileName()});
    ASSERT_TRUE(p.waitForFinished(30000));
    // A failed assert in the script gives a nonzero exit, and its stderr is shown to explain which
    // one failed.
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    EXPECT_EQ(o["w"].toInt(), 20);
    EXPECT_EQ(o["h"].toInt(), 10);
    // The list runs row by row, y then x, so the dot's top row (5,4), (6,4) comes first.
    EXPECT_EQ(o["black"].toArray(),
              (QJsonArray{QJsonArray{5, 4}, QJsonArray{6, 4}, QJsonArray{5, 5}, QJsonArray{6, 5}}));
    EXPECT_EQ(o["clear"].toInt(), 196); // white is transparent
}
