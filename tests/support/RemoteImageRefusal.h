#pragma once

#include "AllowedWarnings.h"

#include <QString>
#include <QtTest>

// Declares what the panel view logs while it refuses a remote image address:
// the refusal, once for the image and once for its loader, and the warning
// the emptied address may still give before the test ends. Lives as long as
// the image may load.
class RemoteImageRefusal
{
public:
    explicit RemoteImageRefusal(const QString &remote)
        : m_emptyAddress(QStringLiteral("QML Image: Protocol \"\" is unknown$"))
    {
        const QString refused = QStringLiteral("Refused to load %1 in the panel view: only built-in "
                                               "resources and local files are loaded")
                                    .arg(remote);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(refused));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(refused));
    }

private:
    AllowedWarnings m_emptyAddress;
};
