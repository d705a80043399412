#pragma once

#include <QString>
#include <QVariant>

class CCanvasRecord;
class MPanelHost;
class VQmlFrame;
class XmlWriter;

// The virtual screen a panel was designed for: the target device, its
// diagonal in inches, aspect and orientation, the skin and accent, horizontal
// centring, the two tool-bar QML files and the scaling mode. From diagonal,
// aspect and the screen's physical resolution it computes the canvas size in
// pixels, to which the main window is fixed.
//
// Numbers from a panel file are checked: a size or aspect that is no finite
// number in a sane range falls back to the default with a warning, and the
// pixel size never exceeds the primary screen.
class CCanvas
{
public:
    static constexpr float DefaultSize = 6.0f;
    static constexpr float DefaultAspect = 1.7777778f;
    static constexpr float MaximumSize = 200.0f;  // inches
    static constexpr float MinimumAspect = 0.05f; // exclusive
    static constexpr float MaximumAspect = 10.0f;
    static constexpr int WindowMargin = 4; // the window is the canvas plus 4 pixels

    CCanvas();
    virtual ~CCanvas();

    // Sizes the canvas from the view's screen and loads the desktop scene.
    bool load(VQmlFrame *view);
    void computeCanvas();
    // The view's physical resolution (dots per inch); 0 without a view.
    float getScreenResolution();
    void setToDefault();
    void reset();
    // One key of the panel file's "Canvas" section.
    void processAttributes(QString &key, const QString &value);
    void terminateAttributes(const QString &key);
    void setSkin(const QString &skin);
    void doSkin();
    void reload();
    void setInterfaceProperty(const char *name, const QVariant &value);
    QString getInterfaceProperty(const char *name);
    void forceUpdate();
    void trace();

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    QString getSkin() const { return m_skin; }
    QString getAccent() const { return m_accent; }
    float getAspect() const { return m_aspect; }
    float getSize() const { return m_size; }
    int getOrientation() const { return m_orientation; }
    QString getDevice() const { return m_device; }
    QString getText() const { return m_text; }
    bool getCentered() const { return m_centered; }
    bool getMultiplyorDivide() const { return m_multiplyScaleFactor; }
    void setMultiplyorDivide(bool multiply) { m_multiplyScaleFactor = multiply; }
    void setModel(MPanelHost *model) { m_pModel = model; }
    MPanelHost *getModel() const { return m_pModel; }

    void setSize(float size);
    void setAspect(float aspect);
    void setDevice(const QString &device);
    void decideControlSizing();
    void setFromRecord(CCanvasRecord *record);
    bool write(XmlWriter *writer);

    // A tool-bar row must be a built-in QML file ("qrc:" or ":/"), or "?" for
    // none: a panel file may not make the scene load code from elsewhere.
    static bool isAllowedRow(const QString &value);

private:
    static float checkedNumber(const QString &key, const QString &text, float minimum, float maximum,
                               float fallback);
    void clampToScreen();

    QString m_device;
    float m_size = DefaultSize;
    float m_aspect = DefaultAspect;
    int m_orientation = 1;
    int m_width = 200;
    int m_height = 300;
    bool m_centered = true;
    QString m_skin = QStringLiteral("Light");
    QString m_accent = QStringLiteral("Blue");
    QString m_text;
    MPanelHost *m_pModel = nullptr;
    QString m_previousDevice;
    float m_previousSize = DefaultSize;
    float m_previousAspect = DefaultAspect;
    bool m_multiplyScaleFactor = false;
    bool m_keepMultiplyOnDeviceChange = false;
    VQmlFrame *m_pView = nullptr;
};
