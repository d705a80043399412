/*
 * Installs a shared handler that collects warnings, critical messages and any output in the "qml"
 * or "js" categories into one global list. Every message is then passed on to the handler that was
 * in place before the outermost guard. g_depth counts nested guards, and the list is cleared only
 * when the last guard goes.
 */
#include "QmlMessageGuard.h"

#include <cstring>

namespace {
QStringList g_problems;
QtMessageHandler g_previous = nullptr;
int g_depth = 0;

bool isScriptCategory(const char *category)
{
    return category && (std::strcmp(category, "qml") == 0 || std::strcmp(category, "js") == 0);
}
} // namespace

QmlMessageGuard::QmlMessageGuard()
{
    m_previous = qInstallMessageHandler(&QmlMessageGuard::handler);
    if (g_depth++ == 0)
        g_previous = m_previous;
}

QmlMessageGuard::~QmlMessageGuard()
{
    qInstallMessageHandler(m_previous);
    if (--g_depth == 0)
        g_problems.clear();
}

QStringList QmlMessageGuard::problems() const
{
    return g_problems;
}

bool QmlMessageGuard::contains(const QString &text) const
{
    for (const QString &problem : g_problems) {
        if (problem.contains(text))
            return true;
    }
    return false;
}

void QmlMessageGuard::clear()
{
    g_problems.clear();
}

void QmlMessageGuard::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Any level other than debug or info counts here, fatal messages included.
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_problems.append(message);
    else if (isScriptCategory(context.category))
        g_problems.append(message);
    if (g_previous)
        g_previous(type, context, message);
}
