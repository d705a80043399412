/*
 * Opens the application's settings stores by name and reads and writes keys in them. Each call
 * opens a fresh QSettings, so nothing is cached between calls; every write is synced at once and
 * counted for syncCount. update writes only the values a store does not already hold and syncs
 * once per batch. The designs store is a file in the application folder, which
 * setApplicationFolder can redirect.
 */
#include "Utilities/USettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>

const char *const USettings::KeyIsVxqIpSet = "isVxqIpSet";
const char *const USettings::KeyVxqIp = "vxqIp";
const char *const USettings::KeyProxyType = "proxyType";
const char *const USettings::KeyProxyInfo = "proxyInfo";
const char *const USettings::KeyIsDesignHasVxq = "isDesignHasVxq";
const char *const USettings::KeyIsFullscreen = "isFullscreen";
const char *const USettings::KeyDashboardPolling = "healthDashboardollingEnabled";
const char *const USettings::KeyDesignsPath = "Path/Designs";
const char *const USettings::KeyVxqRestUser = "vxqRestUser";
const char *const USettings::KeyVxqRestPassword = "vxqRestPassword";
const char *const USettings::KeyStartupPanel = "Startup/panel";
const char *const USettings::KeyStartupPanelStamp = "Startup/panelStamp";
const char *const USettings::KeyUnfinishedStarts = "Startup/unfinishedStarts";

namespace {
// The amplifiers ship with this account; a site that changed it stores its own.
const char *const DefaultVxqRestAccount = "kelvinmax";
} // namespace

namespace {
// Empty means no override.
QString &applicationFolderOverride()
{
    static QString folder;
    return folder;
}

// Counts syncs since the process started; syncCount reads it.
int &syncCounter()
{
    static int count = 0;
    return count;
}

void syncStore(QSettings &settings)
{
    settings.sync();
    ++syncCounter();
}

// A file store reads every value back as text: compare in that form.
bool holdsValue(const QSettings &settings, const QString &key, const QVariant &value)
{
    // An absent key is never held, so update writes it.
    if (!settings.contains(key))
        return false;
    const QVariant stored = settings.value(key);
    if (stored == value)
        return true;
    // String lists are left out because their text form is empty unless they have exactly one
    // item, so different lists would compare equal. Stored text 5 and int 5 both read as 5 and
    // count as held.
    const bool textual = value.canConvert<QString>() && stored.canConvert<QString>() &&
                         value.typeId() != QMetaType::QStringList &&
                         stored.typeId() != QMetaType::QStringList;
    return textual && stored.toString() == value.toString();
}
} // namespace

std::unique_ptr<QSettings> USettings::open(Store store)
{
    // Proxy and Startup share one store; Dashboard differs from them only by a space in the
    // application name.
    switch (store) {
    case Store::Proxy:
    case Store::Startup:
        return std::make_unique<QSettings>(QStringLiteral("Talvo"), QStringLiteral("VantorRemote"));
    case Store::Fullscreen:
        // The organisation name really is spelled with one letter dropped here:
        // existing installations keep their full-screen choice under it.
        return std::make_unique<QSettings>(QStringLiteral("Talo"), QStringLiteral("VantorRemote"));
    case Store::Dashboard:
        return std::make_unique<QSettings>(QStringLiteral("Talvo"), QStringLiteral("Vantor Remote"));
    case Store::Designs:
        // Unlike the others, the designs store is a named file in the application folder.
        return std::make_unique<QSettings>(
            QDir(applicationFolder()).filePath(QStringLiteral("settings.plist")), QSettings::NativeFormat);
    }
    return nullptr;
}

QVariant USettings::value(Store store, const QString &key, const QVariant &defaultValue)
{
    return open(store)->value(key, defaultValue);
}

void USettings::setValue(Store store, const QString &key, const QVariant &value)
{
    auto settings = open(store);
    settings->setValue(key, value);
    syncStore(*settings);
}

void USettings::remove(Store store, const QString &key)
{
    auto settings = open(store);
    settings->remove(key);
    syncStore(*settings);
}

// For values a=1 and b=2 with a already stored as 1, only b is written, with one sync, and 1 is
// returned. *saved reports the store status even when nothing was written.
int USettings::update(Store store, const Values &values, bool *saved)
{
    auto settings = open(store);
    int written = 0;
    for (const auto &entry : values) {
        if (holdsValue(*settings, entry.first, entry.second))
            continue;
        settings->setValue(entry.first, entry.second);
        ++written;
    }
    if (written > 0)
        syncStore(*settings);
    if (saved)
        *saved = settings->status() == QSettings::NoError;
    return written;
}

int USettings::syncCount()
{
    return syncCounter();
}

// Falls back to the shipped account when the store holds no user; the password does the same.
QString USettings::vxqRestUser()
{
    return value(Store::Proxy, KeyVxqRestUser, QString::fromLatin1(DefaultVxqRestAccount)).toString();
}

QString USettings::vxqRestPassword()
{
    return value(Store::Proxy, KeyVxqRestPassword, QString::fromLatin1(DefaultVxqRestAccount)).toString();
}

QString USettings::applicationFolder()
{
    if (!applicationFolderOverride().isEmpty())
        return applicationFolderOverride();
    return QCoreApplication::applicationDirPath();
}

void USettings::setApplicationFolder(const QString &folder)
{
    applicationFolderOverride() = folder;
}
