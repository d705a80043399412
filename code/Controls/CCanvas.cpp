/*
 * Keeps a panel's canvas settings and turns a diagonal in inches, an aspect and the screen's dots
 * per inch into a pixel width and height, scaled down to fit the primary screen. Settings arrive
 * one key at a time through processAttributes. When the "orientation" key ends, the skin, reload
 * and size are applied. write puts the settings back out under the same key names. setSize,
 * setAspect and setDevice keep the values they replace, and decideControlSizing compares them to
 * choose the scaling mode. load stores the view that getScreenResolution falls back on, so it must
 * come first for a resolution taken from the view.
 */
#include "Controls/CCanvas.h"

#include "Controls/CCanvasRecord.h"
#include "Utilities/UScreenMetrics.h"
#include "Views/VModeManager.h"
#include "Xml/SSkin.h"
#include "Xml/XmlWriter.h"

#include <QDebug>
#include <QFile>
#include <QObject>
#include <QUrl>

#include <cmath>

#include "Controls/CLog.h"
#include "Model/MPanelHost.h"
#include "Views/VQmlFrame.h"

namespace {
const char *const DesktopScene = ":/qml/QmlDesktop.qml";
const char *const SkinList = ":/skins/SkinList.txt";

// Truncates toward zero; anything that is not a finite, non-negative pixel
// count gives 0.
int toPixels(float value)
{
    if (!std::isfinite(value) || value <= 0.0f)
        return 0;
    // Caps huge values so the int conversion below stays in range.
    if (value >= 1.0e6f)
        return 1000000;
    return int(value);
}
} // namespace

CCanvas::CCanvas() = default;

CCanvas::~CCanvas() = default;

bool CCanvas::load(VQmlFrame *view)
{
    if (!view)
        return false;
    // Stored before computeCanvas, which reads the resolution through this view unless one is
    // pinned.
    m_pView = view;
    computeCanvas();
    const QString path = QString::fromLatin1(DesktopScene);
    if (QFile::exists(path)) {
        // Putting "qrc" before the ":/…" resource path gives the matching qrc: URL for the view.
        m_pView->setSource(QUrl(QStringLiteral("qrc") + path));
        return true;
    }
    qCDebug(lcControls) << "File at " << path << " does not exist.";
    // The canvas size is already computed even when the scene file is missing.
    return false;
}

float CCanvas::getScreenResolution()
{
    // A pinned resolution takes precedence over whatever the view reports.
    if (UScreenMetrics::hasPinnedResolution())
        return UScreenMetrics::pinnedResolution();
    if (m_pView)
        return m_pView->getScreenResolution();
    return 0.0f;
}

void CCanvas::computeCanvas()
{
    float dpi = getScreenResolution();
    // A NaN or negative resolution becomes 0, which yields a 0 x 0 canvas that then fits any
    // screen.
    if (!std::isfinite(dpi) || dpi < 0.0f)
        dpi = 0.0f;
    // With short side s and long side s·aspect, the diagonal is s·sqrt(1+aspect²), so s =
    // size/sqrt(aspect²+1). Example: size 6 and aspect 1.7778 give s ≈ 2.94 inches. At 100 dpi
    // that makes a ≈ 294.2 and b ≈ 522.9 pixels.
    const float shortSide = std::sqrt((m_size * m_size) / (m_aspect * m_aspect + 1.0f));
    const float a = dpi * shortSide;
    const float b = a * m_aspect;
    // Orientation 1 puts the short side across, so the example gives 294 x 522. Any other value,
    // including the 0 that unreadable orientation text gives, swaps the sides.
    if (m_orientation == 1) {
        m_width = toPixels(a);
        m_height = toPixels(b);
    } else {
        m_width = toPixels(b);
        m_height = toPixels(a);
    }
    clampToScreen();
}

// The window (the canvas plus its margin) must fit the screen: a larger
// canvas is scaled down, keeping its aspect.
void CCanvas::clampToScreen()
{
    const QSize screen = UScreenMetrics::primaryScreenSize();
    const int maxWidth = screen.width() - WindowMargin;
    const int maxHeight = screen.height() - WindowMargin;
    // A screen no larger than the margin imposes no limit, and the canvas stays as computed.
    if (maxWidth <= 0 || maxHeight <= 0)
        return;
    if (m_width <= maxWidth && m_height <= maxHeight)
        return;
    // Taking the smaller ratio scales both sides alike, so the aspect is kept. Example: a 1920 x
    // 1080 screen allows 1916 x 1076. A 700 x 1200 canvas gets min(2.74, 0.897) and becomes about
    // 627 x 1076.
    const double factor = std::min(double(maxWidth) / m_width, double(maxHeight) / m_height);
    qCWarning(lcControls).nospace() << "Canvas " << m_width << " x " << m_height
                                    << " does not fit the screen " << screen.width() << " x "
                                    << screen.height() << "; scaled down";
    // The min keeps each side within its limit even if the product comes out a hair above it.
    m_width = std::min(maxWidth, int(m_width * factor));
    m_height = std::min(maxHeight, int(m_height * factor));
}

void CCanvas::setToDefault()
{
    // Skin, accent, text and the pixel size are left unchanged; computeCanvas must follow for the
    // size to match the new defaults.
    m_size = DefaultSize;
    m_aspect = DefaultAspect;
    m_orientation = 1;
    m_centered = true;
    m_device.clear();
    m_multiplyScaleFactor = false;
    m_previousDevice.clear();
    m_keepMultiplyOnDeviceChange = false;
}

void CCanvas::reset()
{
    setToDefault();
    if (m_pModel) {
        // The model is told to reset and reload before the size is computed again from the
        // defaults.
        emit m_pModel->resetCanvas();
        emit m_pModel->reloadCanvas();
    }
    computeCanvas();
    forceUpdate();
}

float CCanvas::checkedNumber(const QString &key, const QString &text, float minimum, float maximum,
                             float fallback)
{
    // Example for size: "0" is refused because the minimum is excluded, "250" is above 200, and
    // "abc" fails to convert. All three give 6.
    bool ok = false;
    const float value = text.toFloat(&ok);
    // The minimum itself is refused: a size or aspect of 0 is no canvas.
    if (ok && std::isfinite(value) && value > minimum && value <= maximum)
        return value;
    qCWarning(lcControls).nospace().noquote()
        << "Canvas \"" << key << "\": \"" << text << "\" is no number above " << minimum << " and up to "
        << maximum << "; using " << fallback;
    return fallback;
}

bool CCanvas::isAllowedRow(const QString &value)
{
    // An empty value is also accepted, besides "?" and the two built-in prefixes; a plain file
    // path or other URL is refused.
    return value.isEmpty() || value == QLatin1String("?") || value.startsWith(QLatin1String("qrc:/")) ||
           value.startsWith(QLatin1String(":/"));
}

void CCanvas::processAttributes(QString &key, const QString &value)
{
    if (key == QLatin1String("size")) {
        m_size = checkedNumber(key, value, 0.0f, MaximumSize, DefaultSize);
    } else if (key == QLatin1String("device")) {
        // A device key resets the skin to "Light" (or the list's first entry if "Light" is not
        // listed) and the accent to "Blue". Skin and accent keys therefore only stick when they
        // come after it.
        m_device = value;
        setSkin(QStringLiteral("Light"));
        m_accent = QStringLiteral("Blue");
    } else if (key == QLatin1String("skin")) {
        setSkin(value);
    } else if (key == QLatin1String("accent")) {
        m_accent = value;
    } else if (key == QLatin1String("aspect")) {
        m_aspect = checkedNumber(key, value, MinimumAspect, MaximumAspect, DefaultAspect);
    } else if (key == QLatin1String("orientation")) {
        // Text that is no integer gives 0, which computeCanvas treats like any non-1 orientation.
        m_orientation = value.toInt();
    } else if (key == QLatin1String("text")) {
        m_text = value;
    } else if (key == QLatin1String("horizcenter")) {
        m_centered = value.toInt() != 0;
    } else if (key == QLatin1String("topRow") || key == QLatin1String("bottomRow")) {
        if (isAllowedRow(value))
            setInterfaceProperty(key.toLatin1().constData(), value);
        else
            qCWarning(lcControls) << "Canvas" << key << ": only built-in QML files may be named, not"
                                  << value;
    } else if (key == QLatin1String("multiplyScaleFactor")) {
        // Only the key's presence counts; its value is never read.
        m_multiplyScaleFactor = true;
    }
}

void CCanvas::terminateAttributes(const QString &key)
{
    // Only the end of "orientation" triggers the update, so every key before it in the file is
    // already applied when the skin, reload and size follow.
    if (key != QLatin1String("orientation"))
        return;
    doSkin();
    reload();
    computeCanvas();
    forceUpdate();
}

void CCanvas::setSkin(const QString &skin)
{
    QList<QString> skins;
    if (!SSkin().loadSkinList(QString::fromLatin1(SkinList), &skins) || skins.isEmpty())
        return;
    // An unknown name falls back to the first listed skin; an unreadable or empty list leaves the
    // skin unchanged.
    m_skin = skins.contains(skin) ? skin : skins.first();
}

void CCanvas::doSkin()
{
    if (!m_pModel)
        return;
    // Skin and then accent go through the same call, and updateSkin runs after both.
    m_pModel->skinControls(m_skin);
    m_pModel->skinControls(m_accent);
    m_pModel->updateSkin();
}

void CCanvas::reload()
{
    if (m_pModel)
        emit m_pModel->reloadCanvas();
}

void CCanvas::setInterfaceProperty(const char *name, const QVariant &value)
{
    // Without a QML canvas the property is simply not set, and getInterfaceProperty then returns
    // an empty string.
    if (QObject *canvas = VModeManager::instance()->getQMLCanvas())
        canvas->setProperty(name, value);
}

QString CCanvas::getInterfaceProperty(const char *name)
{
    QObject *canvas = VModeManager::instance()->getQMLCanvas();
    return canvas ? canvas->property(name).toString() : QString();
}

void CCanvas::forceUpdate() {}
void CCanvas::trace() {}

void CCanvas::setSize(float size)
{
    // The old size is kept before the check so decideControlSizing can compare against it.
    m_previousSize = m_size;
    // Nine significant digits let a float round-trip through text, so a set value passes the same
    // bounds check as a file value.
    m_size =
        checkedNumber(QStringLiteral("size"), QString::number(size, 'g', 9), 0.0f, MaximumSize, DefaultSize);
}

void CCanvas::setAspect(float aspect)
{
    m_previousAspect = m_aspect;
    m_aspect = checkedNumber(QStringLiteral("aspect"), QString::number(aspect, 'g', 9), MinimumAspect,
                             MaximumAspect, DefaultAspect);
}

void CCanvas::setDevice(const QString &device)
{
    m_previousDevice = m_device;
    m_device = device;
}

void CCanvas::decideControlSizing()
{
    // A changed device takes the keep flag, which setToDefault clears. Otherwise the factor
    // multiplies only when size or aspect changed. Example: the same device with size going from 6
    // to 7 gives true; nothing changed gives false.
    if (m_device != m_previousDevice)
        m_multiplyScaleFactor = m_keepMultiplyOnDeviceChange;
    else
        m_multiplyScaleFactor = !(m_size == m_previousSize && m_aspect == m_previousAspect);
}

void CCanvas::setFromRecord(CCanvasRecord *record)
{
    if (!record)
        return;
    // Going through the setters records each previous value for decideControlSizing.
    setDevice(record->getDevice());
    setSize(record->getSize());
    setAspect(record->getAspect());
}

bool CCanvas::write(XmlWriter *writer)
{
    if (!writer)
        return false;
    writer->openSection(QStringLiteral("Canvas"));
    writer->openSection(QStringLiteral("Property"), QStringLiteral("attributes"));
    writer->writeValue(QStringLiteral("device"), m_device);
    writer->writeValue(QStringLiteral("skin"), m_skin);
    writer->writeValue(QStringLiteral("accent"), m_accent);
    writer->writeValue(QStringLiteral("size"), m_size);
    writer->writeValue(QStringLiteral("aspect"), m_aspect);
    // The rows are read back from the QML canvas, so they are written empty when no canvas exists.
    writer->writeValue(QStringLiteral("topRow"), getInterfaceProperty("topRow"));
    writer->writeValue(QStringLiteral("bottomRow"), getInterfaceProperty("bottomRow"));
    writer->writeValue(QStringLiteral("orientation"), m_orientation);
    writer->writeValue(QStringLiteral("text"), m_text);
    // Booleans are written as 1 or 0.
    writer->writeValue(QStringLiteral("horizcenter"), m_centered ? 1 : 0);
    writer->writeValue(QStringLiteral("multiplyScaleFactor"), m_multiplyScaleFactor ? 1 : 0);
    writer->closeSection(QStringLiteral("Property"));
    writer->closeSection(QStringLiteral("Canvas"));
    return true;
}
