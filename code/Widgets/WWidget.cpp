#include "Widgets/WWidget.h"

#include "Controls/CControl.h"
#include "Dialog/DQmlMessageDialog.h"
#include "Hardware/HNode.h"
#include "Protocol/PProtocol.h"

#include <QDebug>

WWidget::WWidget(QQuickItem *parent) : QQuickItem(parent) {}

WWidget::~WWidget() = default;

void WWidget::initialize() {}
void WWidget::configure(CAttributes *) {}
void WWidget::initialUpdate() {}
void WWidget::load(QQuickItem *) {}

bool WWidget::process(QString &key, const QString &value)
{
    if (processData(key, value))
        return true;
    if (key == QLatin1String("title"))
        return true;
    if (processGeometry(key, value))
        return true;
    if (key == QLatin1String("x") || key == QLatin1String("y") || key == QLatin1String("width") ||
        key == QLatin1String("height") || key == QLatin1String("z"))
        return processRect(key, value);
    return false;
}

void WWidget::scale(float factor, bool multiply)
{
    if (!m_pWidget || !m_pParentControl)
        return;
    const QRectF bounds = getBounds();
    const float y = float(bounds.y()) * factor;
    const float height = float(bounds.height()) * factor;
    const float x = multiply ? float(bounds.x()) * factor : float(bounds.x()) / factor;
    const float width = multiply ? float(bounds.width()) * factor : float(bounds.width()) / factor;
    setBounds(QRectF(x, y, width, height));
}

void WWidget::offset(QPointF distance)
{
    if (!m_pWidget)
        return;
    setProperty("x", getProperty("x").toReal() + distance.x());
    setProperty("y", getProperty("y").toReal() + distance.y());
}

void WWidget::setState() {}
void WWidget::setTitle(QString) {}
void WWidget::setChild(CControl *) {}

void WWidget::setParent(CControl *control)
{
    m_pParentControl = control;
}

void WWidget::setNode(HNode *node)
{
    m_pNode = node;
}

void WWidget::setTransform(TTransform *transform)
{
    m_pTransform = transform;
}

void WWidget::setVisible(bool visible)
{
    setProperty("visible", visible);
}

QRectF WWidget::getWidgetBounds()
{
    if (!m_pWidget)
        return QRectF(0, 0, 0, 0);
    return getBounds();
}

bool WWidget::isWidget(const QString &keyword)
{
    return keyword == m_type;
}

void WWidget::doCommand(QString) {}

void WWidget::trace()
{
    qDebug() << "Widget" << m_type << m_pWidget;
}

void WWidget::connectModelSignalSlots(MModel *) {}
void WWidget::disconnectNodeSignalSlots() {}

void WWidget::linkValue(WWidget *source)
{
    qDebug() << "WWidget::linkValue from" << (source ? source->getType() : QString());
}

bool WWidget::hasProperties()
{
    return false;
}

void WWidget::setProperties(CAttributes *)
{
    DQmlMessageDialog dialog;
    dialog.showMessageBox(tr("Warning"), tr("No properties for this control."));
}

bool WWidget::hasAttributes()
{
    return true;
}

void WWidget::autoResize(QRectF) {}
void WWidget::resize(QRectF, QRectF) {}
void WWidget::reshape(QPointF, int, bool) {}

bool WWidget::write(XmlWriter *)
{
    return true;
}

void WWidget::setProtocol(PProtocol *protocol)
{
    m_pProtocol = protocol;
    if (protocol)
        QObject::connect(protocol, &PProtocol::onlineStateChanged, this, &WWidget::onOnlineStateChanged,
                         Qt::UniqueConnection);
}

void WWidget::showWidget() {}

MModel *WWidget::getModel() const
{
    return m_pParentControl ? m_pParentControl->getModel() : nullptr;
}

CAttributes *WWidget::getAttributes() const
{
    return m_pParentControl ? m_pParentControl->getAttributes() : nullptr;
}

void WWidget::setProperty(const char *name, const QVariant &value)
{
    if (m_pWidget)
        m_pWidget->setProperty(name, value);
}

QVariant WWidget::getProperty(const char *name) const
{
    return m_pWidget ? m_pWidget->property(name) : QVariant();
}

QString WWidget::getText() const
{
    return getProperty("text").toString();
}

void WWidget::setBounds(QRectF bounds)
{
    if (!m_pWidget)
        return;
    setProperty("x", bounds.x());
    setProperty("y", bounds.y());
    setProperty("width", bounds.width());
    setProperty("height", bounds.height());
}

QRectF WWidget::getBounds() const
{
    if (!m_pWidget)
        return QRectF();
    return QRectF(getProperty("x").toFloat(), getProperty("y").toFloat(), getProperty("width").toFloat(),
                  getProperty("height").toFloat());
}

QString WWidget::getPropertiesTitle() const
{
    return m_pNode ? m_pNode->getLabel() : QString();
}

bool WWidget::processRect(QString &key, const QString &value)
{
    const bool isRectKey = key == QLatin1String("x") || key == QLatin1String("y") ||
                           key == QLatin1String("width") || key == QLatin1String("height");
    if (!isRectKey && key != QLatin1String("z"))
        return false;
    if (!m_pWidget) {
        qWarning() << "WWidget::processRect m_pWidget is not defined";
        return false;
    }
    if (isRectKey)
        setProperty(key.toLatin1().constData(), value.toFloat());
    else
        setProperty("z", value.toInt());
    return true;
}

bool WWidget::processData(QString &key, const QString &value)
{
    if (key == QLatin1String("id")) {
        m_id = value.toUInt();
        return true;
    }
    if (key == QLatin1String("link")) {
        m_link = value.toUInt();
        return true;
    }
    return false;
}

bool WWidget::processGeometry(QString &key, const QString &)
{
    if (m_type == QLatin1String("label") && m_pParentControl &&
        m_pParentControl->getType() == QLatin1String("Slider"))
        setProperty("sliderLabel", true);
    return key == QLatin1String("xfract") || key == QLatin1String("yfract") ||
           key == QLatin1String("widthfract") || key == QLatin1String("heightfract");
}

void WWidget::onOnlineStateChanged(bool) {}
