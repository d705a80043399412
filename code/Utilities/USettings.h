#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

// The one place that names the application's settings stores. Nothing else
// constructs QSettings: every reader and writer goes through these stores.
class USettings
{
public:
    enum class Store {
        Proxy,      // "Talvo" / "VantorRemote": the networked-amplifier proxy decision
        Fullscreen, // "Talo" / "VantorRemote": "isFullscreen" and the user's "vxqIp"
        Dashboard,  // "Talvo" / "Vantor Remote": the dashboard auto-refresh switch
        Designs,    // "settings.plist" in the application's folder: "Path/Designs"
        Startup     // "Talvo" / "VantorRemote": the record of the starts that opened the start-up panel
    };

    // Keys, named once.
    static const char *const KeyIsVxqIpSet;
    static const char *const KeyVxqIp;
    static const char *const KeyProxyType;
    static const char *const KeyProxyInfo;
    static const char *const KeyIsDesignHasVxq;
    static const char *const KeyIsFullscreen;
    static const char *const KeyDashboardPolling;
    static const char *const KeyDesignsPath;
    static const char *const KeyVxqRestUser;
    static const char *const KeyVxqRestPassword;
    static const char *const KeyStartupPanel;
    static const char *const KeyStartupPanelStamp;
    static const char *const KeyUnfinishedStarts;

    static std::unique_ptr<QSettings> open(Store store);
    static QVariant value(Store store, const QString &key, const QVariant &defaultValue = {});
    static void setValue(Store store, const QString &key, const QVariant &value);
    static void remove(Store store, const QString &key);

    // Writes, in one go, those of the values that differ from what the store
    // holds, and syncs the store once, only when something changed. Each sync
    // costs a locked fdatasync: settings that several devices or steps agree
    // on go through here. Returns how many keys were written; `saved`, when
    // given, tells whether the store took them (false when it cannot be
    // written, as in a read-only settings folder).
    using Values = QList<QPair<QString, QVariant>>;
    static int update(Store store, const Values &values, bool *saved = nullptr);

    // How often a store was synced to disk by this process (a seam for tests
    // and measurements).
    static int syncCount();

    // The credential of the networked amplifiers' REST interface (store Proxy).
    // Without a stored value the amplifiers' factory credential applies. Secret:
    // never logged or shown.
    static QString vxqRestUser();
    static QString vxqRestPassword();

    // The folder that holds "settings.plist": the executable's folder unless a
    // test points it elsewhere.
    static QString applicationFolder();
    static void setApplicationFolder(const QString &folder);
};
