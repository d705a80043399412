/*
 * Resolves a skin name to a built-in resource path and parses that file with a SAX reader whose
 * handler writes into the object given to setInterface(). loadSkin() first corrects the name in
 * place, falling back to "Light" when the name is not plain or its file will not open, then reads
 * the resulting file. setInterface() has to come before loadSkin() or loadFromDevice(), because
 * the handler receives m_target only when a parse starts. loadSkinList() stands apart: it only
 * reads a text file of names, one per line.
 */
#include "Xml/SSkin.h"

#include "Xml/XLog.h"
#include "Xml/XSkinHandler.h"

#include <QDebug>
#include <QFile>
#include <QXmlInputSource>
#include <QXmlSimpleReader>

namespace {
const QString FallbackSkin = QStringLiteral("Light");

// A skin name comes from a panel file: it may only name a file directly in
// the skin folder.
bool isPlainName(const QString &name)
{
    // Slashes of both kinds and NUL are refused, so "Dark" passes while "../Dark" or "a\b" fall
    // back to "Light".
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}
} // namespace

SSkin::SSkin() = default;

SSkin::~SSkin() = default;

void SSkin::setInterface(QObject *target)
{
    m_target = target;
}

bool SSkin::loadSkin(QString &name)
{
    // The fallback name itself is not tested, so when the "Light" file cannot be opened,
    // loadSkin() fails with a warning.
    makeValidName(name);
    QFile file(getPath(name));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCWarning(lcXml) << "Skin file not readable:" << file.fileName();
        return false;
    }
    return loadFromDevice(file);
}

void SSkin::makeValidName(QString &name) const
{
    if (isPlainName(name)) {
        QFile file(getPath(name));
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            return;
    }
    name = FallbackSkin;
}

QString SSkin::getPath(QString name) const
{
    return QStringLiteral(":/skins/") + name + QStringLiteral(".xml");
}

bool SSkin::loadSkinList(const QString &path, QList<QString> *list) const
{
    if (!list)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        // Only '\n' is removed; with the Text open mode, a "\r\n" line end has already been read
        // as "\n".
        line.remove(QLatin1Char('\n'));
        list->append(line);
    }
    return true;
}

bool SSkin::loadFromDevice(QIODevice &device)
{
    QXmlSimpleReader reader;
    QXmlInputSource source(&device);
    XSkinHandler handler;
    reader.setContentHandler(&handler);
    reader.setErrorHandler(&handler);
    handler.setInterface(m_target);
    const bool parsed = reader.parse(&source);
    // A parse that reaches its end still counts as failed when the handler reports failed().
    return parsed && !handler.failed();
}
