#pragma once

#include <QQmlAbstractUrlInterceptor>
#include <QUrl>

// Keeps the QML engine of the panel view on this machine: every URL the
// engine resolves (QML and JavaScript files, module folders, image and other
// url properties) must be a built-in resource or a local file. Anything else
// (a web address, a network share) is replaced by an empty URL with a
// warning, so a panel can never make the scene fetch content from elsewhere.
class VLocalUrlInterceptor : public QQmlAbstractUrlInterceptor
{
public:
    QUrl intercept(const QUrl &url, DataType type) override;

    // True for "qrc:" URLs, relative references, local files without a
    // host part and the pictures of WPictureProvider.
    static bool isLocal(const QUrl &url);
};
