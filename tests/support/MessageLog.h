#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects every Qt log message (debug, warning, critical) while it lives,
// with its logging category ("vantor.protocol"; "default" for plain qDebug),
// so a test can check what was logged, or that something never was. Messages
// are still passed on to the previous handler; warnings and critical
// messages as information, since a test that keeps a log checks them itself
// (they do not fail it as undeclared warnings would).
class MessageLog
{
public:
    MessageLog();
    ~MessageLog();
    MessageLog(const MessageLog &) = delete;
    MessageLog &operator=(const MessageLog &) = delete;

    QStringList messages() const;
    // The messages of one logging category.
    QStringList messages(const QString &category) const;
    // True when a message holds the text.
    bool contains(const QString &text) const;
    int count(const QString &text) const;
    // The same, for the messages of one category (and, where given, one level).
    bool contains(const QString &category, const QString &text) const;
    int count(const QString &category, const QString &text) const;
    int count(const QString &category, QtMsgType type, const QString &text) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message);

    QtMessageHandler m_previous = nullptr;
    MessageLog *m_outer = nullptr;
};
