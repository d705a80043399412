#pragma once

#include "Widgets/WWidget.h"

#include <QPointer>
#include <QSize>
#include <QSizeF>

class WPicture;

// A picture on a panel, from the panel archive or the built-in resources:
// either inside its own rectangle or, with a fill mode of 0 or more, as the
// panel's background (it then fills the panel container and its bounds do
// not count towards its control's). A picture that is not in the archive, or
// cannot be read, shows the built-in default picture instead; nothing is ever
// fetched from another machine or from outside the unpacked archive.
//
// A picture is decoded no larger than it is drawn (times the device pixel
// ratio) and never beyond its own pixels; the placeholder is decoded once, at
// its own size, and shared. What the panel's pictures take once decoded is
// held within WImageBudget: beyond it a picture shows the placeholder until
// others make room. The QML image's WPicture decides, after the changes of one
// event-loop pass (a panel sets path, geometry and fill mode key by key), and
// hands the image its source and decode size together.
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
    ~WImage() override;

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

    // The pixel size at which a picture of `own` pixels is decoded to be drawn
    // in an item of `drawn` size with the panel's fill mode (negative: fitted
    // in its own rectangle): never beyond its own pixels, `maxWidth` wide or
    // 8192 pixels on either side; fitted, stretched and cropped pictures no
    // larger than drawn times `devicePixelRatio`; tiles at half the item's
    // height. A picture of unknown size gets the drawn size.
    static QSize decodeSizeFor(const QSize &own, const QSizeF &drawn, int fillMode, int maxWidth,
                               qreal devicePixelRatio);

    // True while a change waits for the decision on what to decode.
    bool isDecodePending() const;
    // True when the budget left this picture showing the placeholder.
    bool isRefusedByBudget() const;

public slots:
    // The QML image failed to load its source: show the fallback picture.
    void onImageError();

private:
    int m_savedX = NothingSaved;
    int m_savedY = NothingSaved;
    int m_savedWidth = NothingSaved;
    int m_savedHeight = NothingSaved;
    int m_fillMode = -1;
    // The decode decision of the QML image.
    QPointer<WPicture> m_picture;
};
