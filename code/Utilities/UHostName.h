#pragma once

#include <QString>
#include <QUrl>

class QHostAddress;

// Checks device addresses before they go into a URL or a socket: a text is
// taken only when it parses as an IP address or is a plain host name. A text
// from a design file can never add a user, a port, a path or an option.
class UHostName
{
public:
    // True for an IPv4 or IPv6 address, or a host name made of dot-separated
    // labels of letters, digits and '-' that do not start or end with '-'.
    static bool isValidHost(const QString &host);

    // True for an address one device can have. The unspecified addresses
    // (0.0.0.0/8, "::"), broadcast and multicast addresses name no single
    // device (a connection to 0.0.0.0 even reaches this computer), and
    // neither does the null address.
    static bool isDeviceAddress(const QHostAddress &address);

    // "<scheme>://<host>:<port><path>" built part by part, or an invalid URL
    // when the host is not valid.
    static QUrl buildUrl(const QString &scheme, const QString &host, int port, const QString &path);
};
