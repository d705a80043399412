/*
 * Base for panel widgets that drive a QML item (m_pWidget) by setting its properties by name.
 * process passes each panel key through the rectangle, data and fraction handlers, and the widget
 * holds guarded links to its parent control, node, transform and protocol. Text properties go
 * through setShownText: it weighs the text against the panel's WTextBudget taken at construction,
 * shortens it when refused, and sends texts with markup through one WTextPictures holder per
 * property name, whose pictures are booked with WImageBudget. Refused pictures are tried again on
 * the budget's roomFreed signal through a queued call. Scale and device pixel ratio changes show
 * the texts again through followTextLengths.
 */
#include "Widgets/WWidget.h"

#include "Controls/CControl.h"
#include "Controls/CPageGeometry.h"
#include "Dialog/DQmlMessageDialog.h"
#include "Hardware/HAudioIO.h"
#include "Hardware/HChassis.h"
#include "Hardware/HNode.h"
#include "Protocol/PProtocol.h"
#include "RichText/WTextBounds.h"
#include "RichText/WTextBudget.h"
#include "Transforms/TTransform.h"
#include "Widgets/WImageBudget.h"
#include "Widgets/WLog.h"
#include "Widgets/WPictureProvider.h"

#include <QColor>
#include <QDebug>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

// Binds the widget to whichever text budget is current while it is constructed.
WWidget::WWidget(QQuickItem *parent) : QQuickItem(parent), m_textRoom(WTextBudget::current()) {}

WWidget::~WWidget()
{
    // The texts give their pictures back before this object is half gone.
    disconnect(WImageBudget::instance(), &WImageBudget::roomFreed, this, &WWidget::onTextRoomFreed);
    m_shownTexts.clear();
    m_textRoom->giveBack(this);
}

void WWidget::initialize() {}

void WWidget::configure(CAttributes *) {}

void WWidget::initialUpdate() {}

void WWidget::load(QQuickItem *) {}

bool WWidget::process(QString &key, const QString &value)
{
    // Rectangle keys first, then id and link, then the fraction keys; only after those is "title"
    // handled.
    if (processRect(key, value) || processData(key, value) || processGeometry(key, value))
        return true;
    if (key == QLatin1String("title")) {
        setTitle(value);
        return true;
    }
    return false;
}

void WWidget::scale(float factor, bool multiply)
{
    if (!m_pWidget || !m_pParentControl)
        return;
    // A zero or broken factor would put the item at infinity.
    if (!std::isfinite(factor) || factor == 0.0f) {
        qCWarning(lcWidgets) << "WWidget::scale: factor" << factor << "skipped for" << m_type;
        return;
    }
    // The item's bounds follow the multiply flag, while m_lengthScale below is always multiplied
    // by the factor.
    setBounds(CPageGeometry::scaled(getBounds(), factor, multiply));
    // Accumulated over calls, e.g. scaling by 2 and then by 0.5 leaves 1.
    m_lengthScale *= qreal(factor);
    followTextLengths();
}

void WWidget::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    // A move to another window or a new pixel ratio changes the lengths pictures are drawn at.
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged)
        followTextLengths();
}

WMarkupWriter::Lengths WWidget::textLengths() const
{
    qreal ratio = 1.0;
    // Prefers the window's ratio, then the application's, and otherwise keeps 1.
    if (const QQuickWindow *shownIn = window())
        ratio = shownIn->effectiveDevicePixelRatio();
    else if (qGuiApp)
        ratio = qGuiApp->devicePixelRatio();
    // A non-finite or non-positive scale falls back to 1.
    return {std::isfinite(m_lengthScale) && m_lengthScale > 0 ? m_lengthScale : 1.0, ratio};
}

void WWidget::followTextLengths()
{
    const WMarkupWriter::Lengths lengths = textLengths();
    for (const auto &[name, pictures] : m_shownTexts) {
        // A holder whose lengths did not change needs no new text.
        if (!pictures->setLengths(lengths))
            continue;
        ShownSlot &shownSlot = m_shownSlots[name];
        shownSlot.shown = pictures->showAgain();
        shownSlot.richText = pictures->showsRichText();
        setProperty(name.constData(), shownSlot.shown);
    }
}

void WWidget::offset(QPointF distance)
{
    if (!m_pWidget)
        return;
    // Moves relative to the item's current position.
    setProperty("x", getProperty("x").toReal() + distance.x());
    setProperty("y", getProperty("y").toReal() + distance.y());
}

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
    // A QQuickItem is measured directly; any other object is read through its properties, and no
    // item gives an empty rectangle at the origin.
    if (auto *item = qobject_cast<QQuickItem *>(m_pWidget.data()))
        return QRectF(item->x(), item->y(), item->width(), item->height());
    if (m_pWidget)
        return getBounds();
    return QRectF(0, 0, 0, 0);
}

bool WWidget::isWidget(const QString &keyword)
{
    return keyword == m_type;
}

void WWidget::doCommand(QString) {}

void WWidget::trace()
{
    qCDebug(lcWidgets) << "widget" << m_type << m_pWidget.data();
}

void WWidget::traceLinks()
{
    qCDebug(lcWidgets) << "widget" << m_type << "id" << m_id << "link" << m_link << "linked to"
                       << m_pLink.data();
}

void WWidget::connectModelSignalSlots(MPanelHost *) {}

void WWidget::disconnectNodeSignalSlots() {}

void WWidget::linkValue(WWidget *source)
{
    // The base only logs; subclasses show the value and pass it on.
    qCDebug(lcWidgets) << "WWidget::linkValue from" << (source ? source->getType() : QString());
}

bool WWidget::hasProperties()
{
    return false;
}

void WWidget::setProperties(CAttributes *)
{
    DQmlMessageDialog dialog;
    dialog.showMessageBox(QStringLiteral("Warning"), QStringLiteral("No properties for this control."));
}

bool WWidget::hasAttributes()
{
    return true;
}

bool WWidget::write(XmlWriter *)
{
    return true;
}

void WWidget::autoResize(QRectF) {}

void WWidget::resize(QRectF, QRectF) {}

void WWidget::reshape(QPointF, int, bool) {}

void WWidget::setLink(CControl *) {}

void WWidget::setWidget(QObject *item)
{
    m_pWidget = item;
}

void WWidget::setProtocol(PProtocol *protocol)
{
    // Only a replaced protocol is disconnected; Qt::UniqueConnection keeps the same one from being
    // connected twice.
    if (m_pProtocol && m_pProtocol != protocol)
        disconnect(m_pProtocol, &PProtocol::onlineStateChanged, this, &WWidget::onOnlineStateChanged);
    m_pProtocol = protocol;
    if (protocol)
        connect(protocol, &PProtocol::onlineStateChanged, this, &WWidget::onOnlineStateChanged,
                Qt::UniqueConnection);
}

TTransform *WWidget::getTransform() const
{
    return m_pTransform.data();
}

PProtocol *WWidget::getProtocol() const
{
    return m_pProtocol.data();
}

HNode *WWidget::getNode() const
{
    return m_pNode.data();
}

CControl *WWidget::getParentControl() const
{
    return m_pParentControl.data();
}

MPanelHost *WWidget::getModel() const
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

void WWidget::setColor(const char *name, const QString &color)
{
    // A string QColor cannot parse gives an invalid colour.
    setProperty(name, QColor::fromString(color));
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
    // Values are read through float, so they carry float precision.
    return QRectF(getProperty("x").toFloat(), getProperty("y").toFloat(), getProperty("width").toFloat(),
                  getProperty("height").toFloat());
}

QString WWidget::getPropertiesTitle() const
{
    return m_pNode ? m_pNode->getLabel() : QString();
}

QString WWidget::withoutRemoteImages(const QString &text)
{
    return WTextPictures::withoutRemoteImages(text);
}

void WWidget::setShownText(const char *name, const QString &text, WTextPictures::Format format,
                           const QString &fileText)
{
    // The file's text is stored before showing, because fitsBeside weighs the shown text against
    // it.
    m_shownSlots[QByteArray(name)].fileText = fileText;
    setShownText(name, text, format);
}

void WWidget::setShownText(const char *name, const QString &text, WTextPictures::Format format)
{
    if (!m_pWidget)
        return;
    const QByteArray key(name);
    ShownSlot &shownSlot = m_shownSlots[key];
    // A plain text shows its tags as characters and loads nothing.
    const bool plain = format == WTextPictures::Plain;
    // Remote images are stripped from every text that may be read as markup.
    QString kept = plain ? text : withoutRemoteImages(text);
    if (!fitsBeside(shownSlot, kept, format)) {
        // Cut to what the reader weighed, shown as plain text.
        kept = WTextBounds::shortenedPlainText(kept, WTextPictures::showsMarkup(format, kept))
                   .left(shownSlot.fileText.size());
        // Rich text is escaped so its tags show as characters; other formats are switched to
        // plain.
        if (format == WTextPictures::Rich)
            kept = kept.toHtmlEscaped();
        else
            format = WTextPictures::Plain;
        // Dropping the holder gives its picture bookings back.
        m_shownTexts.erase(key);
    }
    auto slot = m_shownTexts.find(key);
    // Whether the item declares this property; a name it does not declare is set without a holder.
    const bool drawn = m_pWidget->metaObject()->indexOfProperty(name) >= 0;
    if (slot == m_shownTexts.end()) {
        // A text without markup within the bounds of a shown text needs no
        // holder: it names no picture.
        if (!drawn || (!WTextPictures::showsMarkup(format, kept) &&
                       WTextBounds::measure(kept, false).refusal().isEmpty())) {
            shownSlot.shown = kept;
            shownSlot.richText = format == WTextPictures::Rich;
            setProperty(name, kept);
            return;
        }
        slot = m_shownTexts.emplace(key, std::make_unique<WTextPictures>(format)).first;
    }
    // The item's picture cache decodes the text's pictures through the
    // panel's picture decoder.
    WPictureProvider::installIn(qmlEngine(m_pWidget.data()));
    slot->second->setLengths(textLengths());
    // Recorded before the property changes, so that a binding of the text's
    // format reads the new one.
    shownSlot.shown = slot->second->show(kept);
    shownSlot.richText = slot->second->showsRichText();
    setProperty(name, shownSlot.shown);
    // Only a refused text waits for freed room; Qt::UniqueConnection keeps one connection however
    // many texts are refused.
    if (slot->second->isRefused())
        connect(WImageBudget::instance(), &WImageBudget::roomFreed, this, &WWidget::onTextRoomFreed,
                Qt::UniqueConnection);
}

bool WWidget::fitsBeside(ShownSlot &shownSlot, const QString &text, WTextPictures::Format format)
{
    // The panel reader weighed the file's text: the weight of a text made of
    // it, beyond that, is booked for the widget.
    const qint64 beyond = text == shownSlot.fileText
                              ? 0
                              : qMax<qint64>(0, WTextBudget::shownWeight(text, format) -
                                                    WTextBudget::shownWeight(shownSlot.fileText, format));
    WTextBudget *budget = m_textRoom.get();
    // This slot's earlier share is taken out, so showing the same slot again replaces its booking
    // instead of adding to it.
    const qint64 others = budget->bookedFor(this) - shownSlot.beyondFile;
    if (budget->book(this, others + beyond)) {
        shownSlot.beyondFile = beyond;
        return true;
    }
    // On refusal the budget is booked again without this slot, dropping its old share.
    budget->book(this, others);
    shownSlot.beyondFile = 0;
    // Warns only when the budget says so.
    if (budget->tellRefusal())
        qCWarning(lcWidgets).noquote()
            << "Widget text: the panel's texts made of node labels and captions weigh more than"
            << WTextBudget::MaxCharacters << "characters beyond their panel file's texts - shown shortened";
    return false;
}

QString WWidget::shownTextOf(const char *name) const
{
    const auto slot = m_shownTexts.find(QByteArray(name));
    // With a holder, the text it was given; otherwise whatever the item's property holds.
    return slot != m_shownTexts.end() ? slot->second->text() : getProperty(name).toString();
}

QString WWidget::fileTextOf(const char *name) const
{
    const auto shownSlot = m_shownSlots.find(QByteArray(name));
    return shownSlot != m_shownSlots.end() ? shownSlot->second.fileText : QString();
}

int WWidget::textFormatOf(const QString &shown) const
{
    for (const auto &[name, shownSlot] : m_shownSlots) {
        // Finds the slot showing this exact string; a string no slot shows is reported as plain.
        if (shownSlot.shown == shown)
            return shownSlot.richText ? Qt::RichText : Qt::PlainText;
    }
    return Qt::PlainText;
}

void WWidget::onTextRoomFreed()
{
    // Asked again after the current event, not while the budget is busy.
    if (m_textsPending)
        return;
    m_textsPending = true;
    QMetaObject::invokeMethod(this, &WWidget::showRefusedTexts, Qt::QueuedConnection);
}

void WWidget::showRefusedTexts()
{
    // Cleared first, so room freed during the retry queues another one.
    m_textsPending = false;
    for (const auto &[name, pictures] : m_shownTexts) {
        if (!pictures->isRefused())
            continue;
        ShownSlot &shownSlot = m_shownSlots[name];
        shownSlot.shown = pictures->showAgain();
        shownSlot.richText = pictures->showsRichText();
        setProperty(name.constData(), shownSlot.shown);
    }
}

bool WWidget::processRect(QString &key, const QString &value)
{
    // The four geometry keys are floats; "z" is set as an integer.
    static const char *const floatKeys[] = {"x", "y", "width", "height"};
    bool isFloatKey = false;
    for (const char *name : floatKeys)
        isFloatKey = isFloatKey || key == QLatin1String(name);
    if (!isFloatKey && key != QLatin1String("z"))
        return false;
    // A geometry key without an item is reported as not handled.
    if (!m_pWidget) {
        qCWarning(lcWidgets) << "WWidget::processRect m_pWidget is not defined";
        return false;
    }
    const QByteArray name = key.toLatin1();
    if (isFloatKey)
        setProperty(name.constData(), value.toFloat());
    else
        setProperty(name.constData(), value.toInt(nullptr, 10));
    return true;
}

bool WWidget::processData(QString &key, const QString &value)
{
    if (key == QLatin1String("id")) {
        // Base-10 parse; a value that is not a number gives 0, as does the link below.
        m_id = value.toUInt(nullptr, 10);
        return true;
    }
    if (key == QLatin1String("link")) {
        m_link = value.toUInt(nullptr, 10);
        return true;
    }
    return false;
}

bool WWidget::processGeometry(QString &key, const QString &)
{
    // Runs for every key that reaches it, marking labels inside a Slider control.
    if (m_type == QLatin1String("label") && m_pParentControl &&
        m_pParentControl->getType() == QLatin1String("Slider"))
        setProperty("sliderLabel", true);
    // Fraction keys are accepted and otherwise ignored.
    return key == QLatin1String("xfract") || key == QLatin1String("yfract") ||
           key == QLatin1String("widthfract") || key == QLatin1String("heightfract");
}

HNode *WWidget::_getTransformNode()
{
    if (!m_pTransform) {
        qCWarning(lcWidgets) << "Attempting to get Transform Node "
                             << "witout a Transform set on the WMeter.";
        return nullptr;
    }
    HNode *node = m_pTransform->getNode();
    if (!node)
        qCWarning(lcWidgets) << "Attempting to get Transform Node "
                             << "and Transform doesn't have a Node set.";
    return node;
}

HChassis *WWidget::_getParentChassis()
{
    // The chassis is looked up once through the transform's node and cached.
    if (m_pParentChassis)
        return m_pParentChassis;
    HNode *node = _getTransformNode();
    if (!node)
        return nullptr;
    m_pParentChassis = node->getChassisObj();
    return m_pParentChassis;
}

bool WWidget::_isThisVxqWidget()
{
    HChassis *chassis = _getParentChassis();
    // Matches "vxq" anywhere in the chassis title, in any letter case.
    return chassis && chassis->getTitle().contains(QLatin1String("vxq"), Qt::CaseInsensitive);
}

int WWidget::getMeterIndex(HNode *node)
{
    if (!node) {
        qCWarning(lcWidgets) << "The Meter does not have a transformNode";
        return -1;
    }
    return node->getPinIndex();
}

VxqModelRepository *WWidget::getVxqWebSocketRepository(HChassis *chassis)
{
    if (!chassis) {
        qCWarning(lcWidgets) << "The Meter does not have a chassis.";
        return nullptr;
    }
    return chassis->getVxqWebSocketRepository();
}

bool WWidget::isInputMeter(HNode *node)
{
    if (!node) {
        qCWarning(lcWidgets) << "Trying to get Meter IO Type and WMeter doesn't have a transform node.";
        return false;
    }
    // A node that is not an HAudioIO is neither an input nor an output.
    auto *io = qobject_cast<HAudioIO *>(node);
    return io && io->getIoType() == HAudioIO::IoInput;
}

bool WWidget::isOutputMeter(HNode *node)
{
    if (!node) {
        qCWarning(lcWidgets) << "Trying to get Meter IO Type and WMeter doesn't have a transform node.";
        return false;
    }
    auto *io = qobject_cast<HAudioIO *>(node);
    return io && io->getIoType() == HAudioIO::IoOutput;
}

// Base slots only log or do nothing; subclasses override the ones their item uses.
void WWidget::setState() {}

void WWidget::onOnlineStateChanged(bool) {}

void WWidget::outputValue(int value)
{
    qCDebug(lcWidgets) << "WWidget::outputValue: " << value;
}

void WWidget::outputChecked(bool state)
{
    qCDebug(lcWidgets) << "WWidget::outputChecked: " << state;
}

void WWidget::outputCurrentIndex(int index)
{
    qCDebug(lcWidgets) << "WWidget::outputCurrentIndex: " << index;
}

void WWidget::outputCurrentText(QString text)
{
    qCDebug(lcWidgets) << "WWidget::outputCurrentText: " << text;
}

void WWidget::onTextChanged()
{
    qCDebug(lcWidgets) << "WWidget::onTextChanged";
}
