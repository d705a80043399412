/*
 * Keeps one logger per process, made on the first instance call with the documents folder as its
 * folder. The logging methods are empty; only _close and _cleanup act, closing a file when one is
 * set.
 */
#include "Utilities/ULogger.h"

#include <QFile>
#include <QStandardPaths>

ULogger *ULogger::instance()
{
    // Lives for the whole process.
    static ULogger *logger = nullptr;
    if (!logger) {
        logger = new ULogger;
        logger->_setPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
        logger->_init();
    }
    return logger;
}

ULogger::ULogger() = default;

ULogger::~ULogger()
{
    _cleanup();
}

void ULogger::logInfo(QString) {}

void ULogger::log(const QString &) {}

void ULogger::logStringData(const QString &, const QString &) {}

void ULogger::logByteData(const QString &, const QByteArray &) {}

void ULogger::_onLogTrimLoopTick() {}

void ULogger::_setPath(const QString &path)
{
    m_folder = path;
}

void ULogger::_init() {}

void ULogger::_start() {}

void ULogger::_open() {}

void ULogger::_close()
{
    if (m_file)
        m_file->close();
    m_open = false;
}

void ULogger::_cleanup()
{
    if (m_file) {
        m_file->close();
        // The logger owns m_file; nulling it makes a second cleanup do nothing.
        delete m_file;
        m_file = nullptr;
    }
    m_open = false;
}

void ULogger::_beheadLog() {}

void ULogger::_writeLog(QByteArray) {}

QString ULogger::_getFileName() const
{
    return QStringLiteral("vnzlog.txt");
}
