/*
 * Keeps a stack of nested logs that all read one shared message list. Each constructor installs
 * the common handler and remembers the log it sits inside. Only the outermost log saves the
 * handler that was there before any of them, and the handler forwards to that one. The list is
 * emptied when the outermost log goes.
 */
#include "MessageLog.h"

#include <QList>

namespace {
struct Entry
{
    QtMsgType type;
    QString category;
    QString text;
};

MessageLog *g_current = nullptr;
QList<Entry> g_messages;
QtMessageHandler g_previous = nullptr;
} // namespace

MessageLog::MessageLog()
{
    // A log made while another lives nests inside it and shares its messages.
    m_outer = g_current;
    g_current = this;
    m_previous = qInstallMessageHandler(&MessageLog::handler);
    if (!m_outer)
        g_previous = m_previous;
}

MessageLog::~MessageLog()
{
    // Logs must end in the reverse order of their making, since each one puts back the handler it
    // replaced and the log it nested in.
    qInstallMessageHandler(m_previous);
    g_current = m_outer;
    if (!g_current)
        g_messages.clear();
}

QStringList MessageLog::messages() const
{
    QStringList texts;
    for (const Entry &message : std::as_const(g_messages))
        texts.append(message.text);
    return texts;
}

QStringList MessageLog::messages(const QString &category) const
{
    QStringList texts;
    for (const Entry &message : std::as_const(g_messages)) {
        if (message.category == category)
            texts.append(message.text);
    }
    return texts;
}

bool MessageLog::contains(const QString &text) const
{
    return count(text) > 0;
}

int MessageLog::count(const QString &text) const
{
    // filter matches substrings case-sensitively, so count("lost") also counts "link lost".
    return messages().filter(text).size();
}

bool MessageLog::contains(const QString &category, const QString &text) const
{
    return count(category, text) > 0;
}

int MessageLog::count(const QString &category, const QString &text) const
{
    return messages(category).filter(text).size();
}

int MessageLog::count(const QString &category, QtMsgType type, const QString &text) const
{
    int found = 0;
    for (const Entry &message : std::as_const(g_messages)) {
        if (message.type == type && message.category == category && message.text.contains(text))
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
    // The entry keeps the original level, because the downgrade below only changes what is
    // forwarded. Counting by QtWarningMsg still finds warnings.
    g_messages.append({type,
                       context.category ? QString::fromLatin1(context.category) : QStringLiteral("default"),
                       message});
    if (type == QtWarningMsg || type == QtCriticalMsg)
        type = QtInfoMsg;
    if (g_previous)
        g_previous(type, context, message);
}
