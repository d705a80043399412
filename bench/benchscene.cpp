// vantor-benchscene: the bare QML scene the application's start-up is
// measured against. It instantiates N items of the kinds a panel is made of
// (each a rectangle with a text and a mouse area) from one QML component in
// the same QML engine the application uses, pages of 200 with only the first
// page visible, as the application keeps all panels built and shows one.
//
//   vantor-benchscene --items N
//
// With the logging category "vantor.phases" on it prints
// "vantor.phases: first-frame <microseconds>" (CLOCK_MONOTONIC) on its first
// frame and quits.

#include "Utilities/UPhaseLog.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickView>

int main(int argc, char **argv)
{
    UPhaseLog::mark("main");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A bare QML scene of N panel-like items."));
    parser.addHelpOption();
    const QCommandLineOption itemsOption(QStringLiteral("items"), QStringLiteral("Number of items."),
                                         QStringLiteral("n"), QStringLiteral("2000"));
    const QCommandLineOption stayOption(QStringLiteral("stay"),
                                        QStringLiteral("Keep running after the first frame."));
    parser.addOptions({itemsOption, stayOption});
    parser.process(app);

    QQuickView view;
    view.rootContext()->setContextProperty(QStringLiteral("itemCount"), parser.value(itemsOption).toInt());
    if (!parser.isSet(stayOption))
        QObject::connect(&view, &QQuickWindow::frameSwapped, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
    UPhaseLog::markFirstFrame(&view);
    view.setResizeMode(QQuickView::SizeViewToRootObject);
    view.setSource(QUrl(QStringLiteral("qrc:/bench/BareScene.qml")));
    if (view.status() != QQuickView::Ready)
        return 1;
    view.show();
    return app.exec();
}
