/*
 * Keeps a value clamped to a minimum..maximum range and fires change and zone-edge callbacks when
 * it moves. It draws the border, the value and tolerance bands and the value text into an
 * off-screen image; paintEvent only copies that image to the screen. Each property setter ignores
 * an unchanged value and otherwise redraws through ForceRedraw.
 */
#include "ToleranceBar.h"

#include "NumberFormat.h"

#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

TToleranceBar::TToleranceBar(QWidget* parent) : QWidget(parent), fFont(font()) {
    // setMinimumSize keeps the off-screen image from being created with a zero size in normal use.
    setMinimumSize(12, 5); // the bar is at least 12 pixels wide and 5 high
    resize(100, 25);
    fTxtHeight = QFontMetrics(fFont).height();
    redraw();
}

void TToleranceBar::setCaptionPosition(TCaptionPos pos) {
    if (pos == fCaptionPos)
        return;
    fCaptionPos = pos; // stored only: the text stays centred
    ForceRedraw();
}

void TToleranceBar::setValue(float v) {
    fFlagLower = false;
    fFlagHigher = false;
    // The unclamped value is kept for the text, so 130 on a 0..100 bar still reads 130 with ">>".
    fValueToShow = v;
    if (v < fMin) {
        fFlagLower = true;
        v = fMin;
    } else if (v > fMax) {
        fFlagHigher = true;
        v = fMax;
    }
    // Compares the clamped value, so setting 120 and then 130 on a 0..100 bar changes nothing and
    // fires no event.
    if (v == fValue) {
        ForceRedraw(); // the shown text or the overflow mark may have changed
        return;
    }
    // fOldValue is updated before onChange runs, so the handler sees both the old and the new
    // value.
    fOldValue = fValue;
    fValue = v;
    if (onChange)
        onChange(*this);
    if (fEnableZoneEvents) {
        const double previous = fOldValue;
        bool fired = false;
        // With tolerances 60..85, a move from 90 to 50 fires only the fall-below-low event, and a
        // move from 50 to 90 fires only rise-above-high. The inner-edge events below run only when
        // neither outer crossing happened, so 90 to 70 fires fall-below-high.
        if (previous >= FLowerTolerance && FLowerTolerance > v) {
            fired = true;
            if (onFallBelowLow)
                onFallBelowLow(*this);
        }
        if (previous < FUpperTolerance && FUpperTolerance <= v) {
            fired = true;
            if (onRiseAboveHigh)
                onRiseAboveHigh(*this);
        }
        if (!fired) {
            if (previous >= FUpperTolerance && FUpperTolerance > v && onFallBelowHigh)
                onFallBelowHigh(*this);
            if (previous < FLowerTolerance && FLowerTolerance <= v && onRiseAboveLow)
                onRiseAboveLow(*this);
        }
    }
    ForceRedraw();
}

// Generates setters that leave an equal value alone and otherwise store it and redraw.
#define TB_SETTER(Name, Field, Type)                                                                         \
    void TToleranceBar::set##Name(Type v) {                                                                  \
        if (Field == v)                                                                                      \
            return;                                                                                          \
        Field = v;                                                                                           \
        ForceRedraw();                                                                                       \
    }
TB_SETTER(ShowZones, fShowZones, bool)
TB_SETTER(ShowValue, fShowValue, bool)
TB_SETTER(Borderwidth, FBorderwidth, int)
TB_SETTER(ColorBackground, FColorBackground, const QColor&)
TB_SETTER(ColorBorder, FColorBorder, const QColor&)
TB_SETTER(ColorTolerance, FColorTolerance, const QColor&)
TB_SETTER(ColorValueBar, FColorValueBar, const QColor&)
TB_SETTER(Direction, FDirection, TDir)
TB_SETTER(LowerTolerance, FLowerTolerance, double)
TB_SETTER(UpperTolerance, FUpperTolerance, double)
TB_SETTER(TransparentBackground, FTransparentBackground, bool)
#undef TB_SETTER

void TToleranceBar::setDisplayFormat(const QString& format) {
    // A pattern is accepted only if it can format a sample number; otherwise the old format stays.
    if (!formatFloatPattern(format, std::numbers::pi))
        return;
    FDisplayformat = format;
    ForceRedraw();
}

void TToleranceBar::setMaxValue(float v) {
    if (v < fMin)
        throw std::invalid_argument("TTolerancebar.MaxValue has to be higher than TTolerancebar.MinValue!");
    if (v == fMax)
        return;
    fMax = v;
    ForceRedraw();
}

void TToleranceBar::setMinValue(float v) {
    if (v > fMax)
        throw std::invalid_argument("TTolerancebar.MinValue has to be lower than TTolerancebar.MaxValue!");
    if (v == fMin)
        return;
    fMin = v;
    ForceRedraw();
}

// The maximum comes first; setting both at once avoids the single-sided checks rejecting an
// intermediate state.
void TToleranceBar::SetMinMaxValue(float maxVal, float minVal) {
    if (maxVal < minVal)
        throw std::invalid_argument("TTolerancebar.MinValue has to be lower than TTolerancebar.MaxValue!");
    if (maxVal == fMax && minVal == fMin)
        return;
    fMax = maxVal;
    fMin = minVal;
    ForceRedraw();
}

void TToleranceBar::setTransparencyTolerance(double t) {
    t = std::clamp(t, 0.0, 1.0);
    if (t == FTransparencyTolerance)
        return;
    FTransparencyTolerance = t;
    ForceRedraw();
}

void TToleranceBar::setBarFont(const QFont& f) {
    if (f == fFont)
        return;
    fFont = f;
    fTxtHeight = QFontMetrics(fFont).boundingRect(QStringLiteral("S")).height();
    ForceRedraw();
}

QString TToleranceBar::valueText() const {
    return formatFloatPattern(FDisplayformat, fValueToShow).value_or(QString());
}

QString TToleranceBar::overflowMark() const {
    if (fFlagLower)
        return QStringLiteral("<<");
    if (fFlagHigher)
        return QStringLiteral(">>");
    return {};
}

// Maps the clamped value onto the width inside both borders. For 0..100, width 100 and border 1,
// 60 gives lround(0.6 * 98) = 59. An empty range gives 0.
int TToleranceBar::position(double x) const {
    if (fMin >= fMax)
        return 0;
    const double clamped = std::clamp(x, double(fMin), double(fMax));
    return int(std::lround((clamped - fMin) / (double(fMax) - fMin) * (width() - 2 * FBorderwidth)));
}

QColor TToleranceBar::blendColour() const {
    const double t = FTransparencyTolerance;
    // With t = 0.5, yellow (255,255,0) and green (0,128,0) give (128,192,0), because lround rounds
    // the .5 halves up.
    const auto mix = [t](int a, int b) { return int(std::lround(a * (1 - t) + b * t)); };
    return QColor(mix(FColorValueBar.red(), FColorTolerance.red()),
                  mix(FColorValueBar.green(), FColorTolerance.green()),
                  mix(FColorValueBar.blue(), FColorTolerance.blue()));
}

void TToleranceBar::ForceRedraw() {
    redraw();
    update();
}

void TToleranceBar::redraw() {
    // The image is recreated only when the size changes, and is at least 1x1.
    if (fBitmap.size() != size())
        fBitmap = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    fBitmap.fill(Qt::transparent);
    QPainter p(&fBitmap);
    const int h = fBitmap.height();
    const auto band = [&](double from, double to, const QColor& colour) {
        const int x1 = position(from), x2 = position(to);
        if (x2 > x1)
            p.fillRect(QRect(FBorderwidth + x1, 0, x2 - x1, h), colour);
    };
    if (fShowZones) {
        QPen pen(FColorBorder, FBorderwidth);
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(FTransparentBackground ? QBrush(Qt::NoBrush) : QBrush(FColorBackground));
        // The pen is centred on the rectangle's edge, so insetting by half the border keeps the
        // whole frame inside the image.
        const double half = FBorderwidth / 2.0;
        p.drawRect(QRectF(half, half, width() - FBorderwidth, h - FBorderwidth));
        const double v = fValue;
        // Below the zone, the value band and the whole tolerance zone are drawn separately. Inside
        // the zone, the zone's part up to the value is drawn in the blend colour. Above the zone,
        // the zone lies entirely within the value band and is drawn in the blend colour.
        if (v < FLowerTolerance) {
            band(fMin, v, FColorValueBar);
            band(FLowerTolerance, FUpperTolerance, FColorTolerance);
        } else if (v <= FUpperTolerance) {
            band(fMin, FLowerTolerance, FColorValueBar);
            band(FLowerTolerance, v, blendColour());
            band(v, FUpperTolerance, FColorTolerance);
        } else {
            band(fMin, v, FColorValueBar);
            band(FLowerTolerance, FUpperTolerance, blendColour());
        }
    }
    if (fShowValue) {
        p.setFont(fFont);
        p.setPen(Qt::black);
        p.drawText(fBitmap.rect(), Qt::AlignCenter, valueText());
        if (fFlagLower)
            p.drawText(fBitmap.rect().adjusted(3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, overflowMark());
        if (fFlagHigher)
            p.drawText(fBitmap.rect().adjusted(0, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter,
                       overflowMark());
    }
}

void TToleranceBar::paintEvent(QPaintEvent*) {
    QPainter(this).drawImage(0, 0, fBitmap);
}

void TToleranceBar::resizeEvent(QResizeEvent*) {
    // onResize runs before the picture is redrawn, so changes the handler makes appear in the new
    // size's image.
    if (onResize)
        onResize(*this);
    ForceRedraw();
}
