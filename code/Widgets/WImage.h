#pragma once

#include "Widgets/WWidget.h"

// A picture on a panel, from the panel archive or the built-in resources:
// either inside its own rectangle or, with a fill mode of 0 or more, as the
// panel's background (it then fills the panel container and its bounds do
// not count towards its control's). A picture that is not in the archive, or
// cannot be read, shows the built-in default picture instead; nothing is ever
// fetched from another machine or from outside the unpacked archive.
class WImage : public WWidget
{
    Q_OBJECT

public:
    // The built-in placeholder picture, as the QML file resolves it.
    static const char *const DefaultPath;
    // The picture shown for one that cannot be used.
    static const char *const FallbackSource;
    // Cached picture widths from a panel are held within this.
    static constexpr int MaximumCachedWidth = 8192;
    static constexpr int NothingSaved = -999;

    explicit WImage(QQuickItem *parent = nullptr);

    // Defaults: the placeholder picture, fill mode -1 (own rectangle), full
    // opacity, a cached width of 2048.
    void initialize() override;
    void configure(CAttributes *attributes) override;
    void load(QQuickItem *parent) override;
    // The rectangle and data keys of the base, then "path", "imagesize",
    // "backgroundFillMode", "imageOpacity" and "maxCachedImageWidth".
    bool process(QString &key, const QString &value) override;
    // Empty for a background picture, else the base's.
    QRectF getWidgetBounds() override;

    // A negative mode puts the picture back into the rectangle it had before
    // the last non-negative one; 0 or more saves the rectangle and makes it
    // the background, drawn with the mode as the QML fill mode.
    void setBackgroundFillMode(int mode);
    int getBackgroundFillMode() const { return m_fillMode; }
    QRect getSavedGeometry() const { return QRect(m_savedX, m_savedY, m_savedWidth, m_savedHeight); }

    // The source a QML image should load for a panel's picture path: the
    // unpacked archive file of the same name, a built-in resource, or, for a
    // path that is refused, missing or unreadable, the fallback picture (one
    // warning).
    static QString resolveImageSource(const QString &path);

public slots:
    // The QML image failed to load its source: show the fallback picture.
    void onImageError();

private:
    int m_savedX = NothingSaved;
    int m_savedY = NothingSaved;
    int m_savedWidth = NothingSaved;
    int m_savedHeight = NothingSaved;
    int m_fillMode = -1;
};
