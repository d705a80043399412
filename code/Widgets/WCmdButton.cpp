/*
 * Turns panel-file keys into properties of a command button and, on a press, passes its stored
 * command text to the linked widget. process() and setTitle() do nothing until the item has
 * m_pWidget. Rect and data keys go to the shared WWidget handlers first; the remaining keys set
 * the command, title, picture, picture size or border.
 */
#include "Widgets/WCmdButton.h"

#include "Utilities/UArchive.h"

WCmdButton::WCmdButton(QQuickItem *parent) : WWidget(parent) {}

void WCmdButton::initialize()
{
    WWidget::initialize();
}

void WCmdButton::configure(CAttributes *) {}

void WCmdButton::load(QQuickItem *) {}

bool WCmdButton::process(QString &key, const QString &value)
{
    if (!m_pWidget)
        return false;
    if (processRect(key, value) || processData(key, value))
        return true;

    if (key == QLatin1String("command")) {
        m_command = value;
    } else if (key == QLatin1String("title")) {
        setShownText("text", value, WTextPictures::Auto, value);
        setProperty("hasText", true);
    } else if (key == QLatin1String("onimage")) {
        setImage(value);
    } else if (key == QLatin1String("imagesize")) {
        setProperty("imageSize", value.toFloat());
    } else if (key == QLatin1String("hasBorder")) {
        setProperty("hasBorder", value.toInt(nullptr, 10) != 0);
    } else {
        return false;
    }
    return true;
}

QString WCmdButton::imagePathFor(const QString &value)
{
    // A dot marks a file name, so "logo.png" stays as it is while "mute" becomes
    // "../images/mute.png".
    if (value.contains(QLatin1Char('.')))
        return value;
    return QStringLiteral("../images/") + value + QStringLiteral(".png");
}

void WCmdButton::setImage(const QString &value)
{
    // An empty value only hides the picture; the image property keeps its last path.
    if (value.isEmpty()) {
        setProperty("hasImage", false);
        return;
    }
    QString path = imagePathFor(value);
    // The panel archive's picture of that name, a built-in one, or none.
    UArchive::instance()->fixPath(path);
    setProperty("image", path);
    setProperty("hasImage", true);
}

void WCmdButton::setTitle(QString title)
{
    if (!m_pWidget)
        return;
    setShownText("text", title, WTextPictures::Auto);
    setProperty("hasText", true);
}

void WCmdButton::outputPressed()
{
    // The linked widget gets its own copy of the command.
    if (WWidget *linked = getLinkedWidget())
        linked->doCommand(QString(m_command));
}
