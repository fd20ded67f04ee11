#pragma once
// A horizontal bar that shows a value against a tolerance zone, with events when the value crosses the zone's
// edges. The picture is drawn into an off-screen image and copied to the screen when painted.
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

class TToleranceBar : public QWidget {
    Q_OBJECT
public:
    enum TCaptionPos { cpCenter, cpTop, cpBottom };
    enum TDir { dihorizontal, divertical };
    using TNotifyEvent = std::function<void(TToleranceBar& sender)>;

    explicit TToleranceBar(QWidget* parent = nullptr);

    TCaptionPos CaptionPosition() const { return fCaptionPos; }
    void setCaptionPosition(TCaptionPos pos);
    float Value() const { return fValue; }
    // Stores the value clamped to MinValue..MaxValue; the text shows the value as given.
    void setValue(float v);
    bool ShowZones() const { return fShowZones; }
    void setShowZones(bool on);
    bool ShowValue() const { return fShowValue; }
    void setShowValue(bool on);
    bool EnableZoneEvents() const { return fEnableZoneEvents; }
    void setEnableZoneEvents(bool on) { fEnableZoneEvents = on; }
    int Borderwidth() const { return FBorderwidth; }
    void setBorderwidth(int w);
    QColor ColorBackground() const { return FColorBackground; }
    void setColorBackground(const QColor& c);
    QColor ColorBorder() const { return FColorBorder; }
    void setColorBorder(const QColor& c);
    QColor ColorTolerance() const { return FColorTolerance; }
    void setColorTolerance(const QColor& c);
    QColor ColorValueBar() const { return FColorValueBar; }
    void setColorValueBar(const QColor& c);
    TDir Direction() const { return FDirection; }
    void setDirection(TDir d);
    // A number pattern ("#,##0.0 %"); a pattern that cannot format a number is not taken.
    QString DisplayFormat() const { return FDisplayformat; }
    void setDisplayFormat(const QString& format);
    double LowerTolerance() const { return FLowerTolerance; }
    void setLowerTolerance(double v);
    double UpperTolerance() const { return FUpperTolerance; }
    void setUpperTolerance(double v);
    // Throws std::invalid_argument when the new minimum is above the maximum (or the maximum below the
    // minimum).
    float MaxValue() const { return fMax; }
    void setMaxValue(float v);
    float MinValue() const { return fMin; }
    void setMinValue(float v);
    void SetMinMaxValue(float maxVal, float minVal);
    double TransparencyTolerance() const { return FTransparencyTolerance; }
    // Clamped to 0..1.
    void setTransparencyTolerance(double t);
    bool TransparentBackground() const { return FTransparentBackground; }
    void setTransparentBackground(bool on);
    // The font of the value text.
    void setBarFont(const QFont& font);
    void ForceRedraw();

    TNotifyEvent onResize, onChange, onRiseAboveHigh, onFallBelowHigh, onRiseAboveLow, onFallBelowLow;

    // What the bar shows: the value text and the mark "<<" or ">>" of a value outside the range (or empty).
    QString valueText() const;
    QString overflowMark() const;
    // Pixel position of a value along the bar.
    int position(double x) const;
    // The colour where the value region and the tolerance zone overlap.
    QColor blendColour() const;
    // The drawn picture.
    const QImage& picture() const { return fBitmap; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void redraw();

    QImage fBitmap;
    int fTxtHeight = 0;
    float fOldValue = 0;
    bool fFlagLower = false, fFlagHigher = false;
    bool fEnableZoneEvents = true;
    TCaptionPos fCaptionPos = cpCenter;
    float fMin = 0, fMax = 100, fValue = 0, fValueToShow = 0;
    bool fShowZones = true, fShowValue = true;
    int FBorderwidth = 1;
    QColor FColorBackground = Qt::white, FColorBorder = Qt::black, FColorTolerance = QColor(0, 128, 0),
           FColorValueBar = Qt::yellow;
    TDir FDirection = dihorizontal;
    QString FDisplayformat = QStringLiteral("#,##0.0 %");
    double FLowerTolerance = 60, FUpperTolerance = 85, FTransparencyTolerance = 0.5;
    bool FTransparentBackground = false;
    QFont fFont;
};
