#include "MessageLog.h"

namespace {
MessageLog *g_current = nullptr;
QStringList g_messages;
QtMessageHandler g_previous = nullptr;
} // namespace

MessageLog::MessageLog()
{
    m_outer = g_current;
    g_current = this;
    m_previous = qInstallMessageHandler(&MessageLog::handler);
    if (!m_outer)
        g_previous = m_previous;
}

MessageLog::~MessageLog()
{
    qInstallMessageHandler(m_previous);
    g_current = m_outer;
    if (!g_current)
        g_messages.clear();
}

QStringList MessageLog::messages() const
{
    return g_messages;
}

bool MessageLog::contains(const QString &text) const
{
    return count(text) > 0;
}

int MessageLog::count(const QString &text) const
{
    int found = 0;
    for (const QString &message : std::as_const(g_messages)) {
        if (message.contains(text))
            ++found;
    }
    return found;
}

void MessageLog::clear()
{
    g_messages.clear();
}

void MessageLog::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    g_messages.append(message);
    if (type == QtWarningMsg || type == QtCriticalMsg)
        type = QtInfoMsg;
    if (g_previous)
        g_previous(type, context, message);
}
