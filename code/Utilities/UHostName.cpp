#include "Utilities/UHostName.h"

#include <QHostAddress>
#include <QRegularExpression>

bool UHostName::isValidHost(const QString &host)
{
    if (host.isEmpty() || host.size() > 253)
        return false;
    // The address parser forgives blanks around the text; we do not.
    for (const QChar c : host) {
        if (c.isSpace() || c.unicode() < 0x20)
            return false;
    }
    QHostAddress address;
    if (address.setAddress(host))
        return address.scopeId().isEmpty();
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    const QStringList labels = host.split(QLatin1Char('.'));
    for (const QString &part : labels) {
        if (!label.match(part).hasMatch())
            return false;
    }
    return true;
}

QUrl UHostName::buildUrl(const QString &scheme, const QString &host, int port, const QString &path)
{
    if (!isValidHost(host) || port < 0 || port > 65535)
        return QUrl();
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host, QUrl::StrictMode);
    if (port > 0)
        url.setPort(port);
    url.setPath(path, QUrl::StrictMode);
    return url.isValid() ? url : QUrl();
}
