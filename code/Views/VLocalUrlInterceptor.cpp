#include "Views/VLocalUrlInterceptor.h"
#include "Views/VLog.h"
#include "Widgets/WPictureProvider.h"

#include <QDebug>

bool VLocalUrlInterceptor::isLocal(const QUrl &url)
{
    if (url.isEmpty())
        return true;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("qrc"))
        return true;
    if (scheme.isEmpty())
        return url.host().isEmpty();
    // The application's own picture decoder, which reads only local files
    // and resources.
    if (scheme == QLatin1String("image")) {
        QString file;
        QSize size;
        return WPictureProvider::parse(url.toString(), &file, &size);
    }
    // A file URL with a host names a network share.
    if (scheme == QLatin1String("file"))
        return url.host().isEmpty() || url.host() == QLatin1String("localhost");
    return false;
}

QUrl VLocalUrlInterceptor::intercept(const QUrl &url, DataType)
{
    if (isLocal(url))
        return url;
    qCWarning(lcViews).noquote() << "Refused to load" << url.toDisplayString()
                                 << "in the panel view: only built-in"
                                 << "resources and local files are loaded";
    return QUrl();
}
