#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects, while it lives, every message a QML scene should never write:
// warnings and critical messages of any kind, and the debug output of QML
// and JavaScript (console.log and its kin). A scene that loads and runs
// cleanly leaves problems() empty. Messages still reach the previous handler.
class QmlMessageGuard
{
public:
    QmlMessageGuard();
    ~QmlMessageGuard();
    QmlMessageGuard(const QmlMessageGuard &) = delete;
    QmlMessageGuard &operator=(const QmlMessageGuard &) = delete;

    QStringList problems() const;
    // True when a collected message holds the text.
    bool contains(const QString &text) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QtMessageHandler m_previous = nullptr;
};
