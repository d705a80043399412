/*
 * Accepts a host text either as an IP address that isDeviceAddress allows or as dot-separated name
 * labels; buildUrl builds a URL only from such a host.
 */
#include "Utilities/UHostName.h"

#include <QHostAddress>
#include <QRegularExpression>

bool UHostName::isValidHost(const QString &host)
{
    // 253 characters is the longest DNS name.
    if (host.isEmpty() || host.size() > 253)
        return false;
    // The address parser forgives blanks around the text; we do not.
    for (const QChar c : host) {
        if (c.isSpace() || c.unicode() < 0x20)
            return false;
    }
    QHostAddress address;
    // Scoped IPv6 addresses (with a zone such as %eth0) are refused.
    if (address.setAddress(host))
        return address.scopeId().isEmpty() && isDeviceAddress(address);
    // Each label is 1 to 63 characters, so a..b or a trailing dot fails on its empty label.
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    const QStringList labels = host.split(QLatin1Char('.'));
    for (const QString &part : labels) {
        if (!label.match(part).hasMatch())
            return false;
    }
    return true;
}

bool UHostName::isDeviceAddress(const QHostAddress &address)
{
    QHostAddress plain = address;
    bool mapped = false;
    const quint32 ipv4 = address.toIPv4Address(&mapped);
    if (mapped)
        plain = QHostAddress(ipv4);
    switch (plain.protocol()) {
    case QAbstractSocket::IPv4Protocol:
        if ((ipv4 >> 24) == 0) // "this network", 0.0.0.0 among them
            return false;
        break;
    case QAbstractSocket::IPv6Protocol:
        if (plain.isEqual(QHostAddress(QHostAddress::AnyIPv6)))
            return false;
        break;
    default:
        return false;
    }
    return !plain.isBroadcast() && !plain.isMulticast();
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
    // Strict mode marks a bad path invalid, which yields an empty QUrl.
    return url.isValid() ? url : QUrl();
}
