#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QTimer>

class QFile;

// The log-file facility. Logging is switched off: the operations accept
// their texts and write nothing, and no log file is created.
class ULogger : private QObject
{
    Q_OBJECT

public:
    static ULogger *instance();

    void logInfo(QString text);
    void log(const QString &text);
    void logStringData(const QString &title, const QString &data);
    void logByteData(const QString &title, const QByteArray &data);

private slots:
    void _onLogTrimLoopTick();

private:
    ULogger();
    ~ULogger() override;

    void _setPath(const QString &path);
    void _init();
    void _start();
    void _open();
    void _close();
    void _cleanup();
    void _beheadLog();
    void _writeLog(QByteArray data);
    QString _getFileName() const;

    QFile *m_file = nullptr;
    QString m_folder;
    bool m_open = false;
    QString m_separator = QStringLiteral(" | ");
    QTimer m_trimTimer;
    bool m_trimming = false;
    QMutex m_mutex;
};
