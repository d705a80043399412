#pragma once

#include "Widgets/WPictureProvider.h"

#include <QCryptographicHash>
#include <QSize>
#include <QString>

// The source a shown text names the data: picture `url` by, decoded at
// `size` device pixels.
inline QString textDataSource(const QString &url, const QSize &size)
{
    const QString hash =
        QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex());
    return WPictureProvider::sourceFor(WPictureProvider::dataFileOf(hash), size);
}
