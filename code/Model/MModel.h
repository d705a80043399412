#pragma once

#include "DeviceStatus/DQmlDeviceStatusDialog.h"
#include "Hardware/HRoot.h"
#include "Model/MPanelHost.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <memory>

class CCanvas;
class CComposite;
class CControl;
class DeviceStatusInterfaceObject;
class HChassis;
class HNode;
class IComposite;
class IInterface;
class ITcpServer;
class MPollingCadence;
class MProject;
class MQmlInterface;
class MReceiveMode;
class MSetupMenu;
class MStatusDashboard;
class PFileProtocol;
class QQmlContext;
class QQuickItem;
class QWidget;
class UTesselator;
class VModeManager;
class WDelegate;

// The central model: it owns the hardware tree, the control tree, the
// transports and the project record, and every subsystem reaches the panel
// and the QML interface through it. It opens and closes panels, takes the
// devices on and off line, drives the polling of the shown panel, moves
// between scenes and pages, runs the setup menu and receive mode.
class MModel : public MPanelHost
{
    Q_OBJECT

public:
    MModel();
    ~MModel() override;

    // --- Binding ---------------------------------------------------------------------------------
    void setMainView(QObject *view) { m_pMainView = view; }
    // The QML frame that shows the model; its requests to load the model
    // reach initModel.
    void setFrameView(QObject *view);
    void setCanvas(CCanvas *canvas);
    void setContext(QQmlContext *context);
    void setUserInterface(MQmlInterface *userInterface);
    // The object whose QML properties the model writes. setUserInterface sets
    // it; a stand-in interface can be bound directly.
    void setInterfaceObject(QObject *object);
    QObject *getInterfaceObject() const { return m_pInterfaceObject.data(); }

    // --- Lifecycle -------------------------------------------------------------------------------
    void initModel();
    QString getStartupPath();
    // Opens the panel (archive or panel file) at the path. A file that cannot
    // be opened leaves an empty panel, and the user is told which file and why
    // (see getOpenError).
    void openPanel(QString const &path);
    // Opens the start-up panel of a start (getStartupPath), unless the two
    // starts before this one ended while opening the same file (see
    // MStartupRecord): that file is kept and not opened, and the user is told
    // which file and why.
    void openStartupPanel();
    // Why the last openPanel could not open its file ("" when it could).
    QString getOpenError() const { return m_openError; }
    void closePanel();
    void refreshPanel();
    bool loadModel(QString const &path);
    void closeModel();
    void loadVKP();
    // Unpacks an archive and points the path at its panel file; false (with
    // the reason) for an archive that cannot be unpacked or holds none.
    bool extractPanel(QString &path, QString *reason = nullptr);
    static QString getFileName(QString const &path, bool withExtension);
    // The folder named by "Path/Designs", below the home folder.
    static QString getDesignsFolder();

    // --- Accessors -------------------------------------------------------------------------------
    MQmlInterface *getUserInterface() const;
    QQmlContext *getContext() const;
    CCanvas *getCanvas() const override { return m_pCanvas; }
    MProject *getProject() const override { return m_pProject; }
    HRoot *getHardwareRoot() const { return m_pHardwareRoot; }
    CComposite *getRootControl() const { return m_pRootControl; }
    IComposite *getTransports() const { return m_pTransports; }
    CControl *getCurrentPanel() const { return m_pCurrentPanel; }
    QTimer *getPollingTimer();
    QString getModelPath() const { return m_designPath; }
    QString getPanelFilePath() const { return m_panelPath; }
    QObject *getQmlView() const;
    QTimer *getTimer(QString const &name);
    bool setInterfaceProperty(char const *name, QVariant const &value);
    QVariant getInterfaceProperty(char const *name) const override;
    void setCanvasInterfaceProperty(char const *name, QVariant const &value);
    QString getSkin() const override;
    QString getAccent() const override;
    bool skinControls(QString name) override;
    void updateSkin() override {}
    QString getFileVersionString() const { return m_fileVersion; }
    void setFileVersion(QString version) override { m_fileVersion = version; }
    QString getProjectInfoString() const;
    void resetProject();
    CControl *getActiveControl(QString const &type);
    HNode *findNode(QString const &category);
    QQuickItem *loadQuickItem(QUrl const &url, QObject *parent);
    void trace();
    bool panelSetup() { return false; }
    void headerText() {}
    void createTools() {}
    void reInitModel();
    float getScale() const { return m_scale; }
    bool isReceiving() const;
    bool isPollingHeld() const override;

    // --- Sizes -----------------------------------------------------------------------------------
    bool sizeControls();
    bool getVerticalScale();
    bool centerControls();
    void loadSceneMenu();
    void setProjectTitle();
    void updateViews();
    void setControlVisible(bool visible);

    // --- Online and polling ----------------------------------------------------------------------
    void setOnline(bool online);
    bool getOnline() const { return m_online; }
    void connect(MModel *model);
    void loadInterfaces();
    void loadControlState();
    // The polling cadence's operations are MPollingCadence's.
    void setPolling(bool polling);
    void setIsPollingEnabled(bool enabled);
    bool getIsPollingEnabled() const;
    void setPollingEnable(bool enabled);
    void clearSubscriptions();
    static QString getLastConnectionIndicatorPath();
    QString getConnectionIndicatorPath() const override { return getLastConnectionIndicatorPath(); }

    // --- Scenes and pages ------------------------------------------------------------------------
    bool selectScene(int index);
    bool selectScene(QString title);
    bool selectPanel(int index);
    bool selectPanel(QString const &path) override;
    void selectPanel(CControl *panel);
    bool changePanel(int delta);
    bool doEvent(QString event);
    void setPageState();
    void setSceneState();
    void addControl(CControl *control);
    void removeControl(CControl *control, bool destroy);
    void updateEnableConnection();
    void orientationChanged(float width, float height, QObject *object);
    QPointF getOffset();

    // --- Setup menu, receive mode and dashboard --------------------------------------------------
    // The setup commands' ids, never translated. systemSettings takes an id,
    // or a text that starts with the command's English word ("Receive...").
    static constexpr const char *IpAddressCommand = "ipAddress";
    static constexpr const char *NetworkStatusCommand = "networkStatus";
    static constexpr const char *ProjectInfoCommand = "projectInfo";
    static constexpr const char *AboutCommand = "about";
    static constexpr const char *ReceiveCommand = "receive";
    static constexpr const char *ExitCommand = "exit";
    static constexpr const char *DeviceStatusCommand = "deviceStatus";
    // The commands of the setup menu's entries, in order.
    static QStringList setupMenuCommands();
    // The id of a setup command, or an empty text for none.
    static QString setupCommandId(const QString &command);
    // The setup menu's operations are MSetupMenu's.
    bool systemSettings(QString command);
    // Receive mode's operations are MReceiveMode's.
    bool receivePanel();
    bool upLoadPanel();
    // The path of "download.cpn" in the designs folder; with create, the
    // folder is made (with its parents) and an empty text means it could not be.
    QString getPanelPath(bool create);
    void doDownloadDialog(PFileProtocol *fileProtocol, IInterface *transport);
    bool networkAddressDialog(QString title);
    bool networkStatusDialog(QString title);
    bool projectInfoDialog(QString title);
    bool systemAbout(QString title);
    bool systemSettingsExit();
    bool displayDeviceStatusDashboard(QString title);
    void populateDeviceStatusArrayList();
    bool shouldDisplayDeviceStatusDashboard();
    // The dashboard's operations are MStatusDashboard's.
    QList<DeviceStatusInterfaceObject *> getDeviceStatusList() const;
    DQmlDeviceStatusDialog *getStatusDialog();
    static QString getNetworkAddressString();
    QString getNetworkStatusString();
    static QString getVersionString();
    static QString getMobileIPAddressString();

    // Seams: the port receive mode listens on (10056; tests give 0), and the
    // port the server actually took while it listens.
    static void setReceivePort(quint16 port);
    static quint16 receivePort();
    quint16 listeningReceivePort() const;
    ITcpServer *getReceiveServer() const;
    // The model's boxes, shown through the dialog service: a yes/no question
    // (true: go ahead) and a warning the user closes.
    static bool confirm(const QString &title, const QString &text);
    static void showMessage(const QString &title, const QString &text);
    // A message that does not wait for the user (start-up problems), kept
    // above the parent window when there is one.
    static void showNotice(const QString &title, const QString &text, QWidget *parent = nullptr);

signals:
    void resetQMLFocus();
    void enableConnection(bool enabled);
    void displayMessage(QString msg);
    void selectState(bool selected);
    void ccpState(bool selected);
    // Receive mode waits for the design tool (the receive box is up).
    void receiveWaiting();
    // Ends the receive wait as if the user pressed Cancel.
    void receiveCanceled();

public slots:
    void doPolling();
    void interfaceStatusChanged(bool isConnected) override;
    void applicationStateChanged(Qt::ApplicationState state);
    void aboutToQuit();
    void onExtraRefreshTimerTimeout();
    bool getIsScaleMultiply();
    // Cancels a running receive (the receive box's Cancel).
    void cancelReceive();

private:
    void createModel();
    void createTimers();
    void createSingletons();
    void detachTransports();
    QList<HChassis *> chassisList() const;
    CComposite *compositeParent(CControl *control) const;
    void setupSlots(QObject const *application);
    void refusePanel(const QString &path, const QString &reason);
    // Tells the user and the log, once, that the starts cannot be recorded.
    void tellStartsNotRecorded();
    // Opens the panel at the path, or, with a refusal, leaves the panel empty
    // and tells the user that reason.
    void openPanel(QString const &path, QString const &refusal);

    // The interface; valid while the interface object below is alive.
    MQmlInterface *m_pUserInterface = nullptr;
    QPointer<QObject> m_pInterfaceObject;
    QPointer<QQmlContext> m_pContext;
    HRoot *m_pHardwareRoot = nullptr;
    IComposite *m_pTransports = nullptr;
    CComposite *m_pRootControl = nullptr;
    QTimer m_spareTimer1;
    MProject *m_pProject = nullptr;
    float m_viewHeight = 0;
    float m_viewWidth = 0;
    bool m_online = false;
    CControl *m_pCurrentPanel = nullptr;
    QTimer m_spareTimer2;
    // Process-wide singletons, fetched once; they own themselves.
    UTesselator *m_pTesselator = nullptr;
    WDelegate *m_pDelegate = nullptr;
    VModeManager *m_pModeManager = nullptr;
    float m_scale = 1.0f;
    QPointer<QObject> m_pFrameView;
    QObject *m_pMainView = nullptr;
    QString m_panelPath;
    QString m_designPath;
    bool m_panelChanged = false;
    CCanvas *m_pCanvas = nullptr;
    QString m_fileVersion = QStringLiteral("3.1");
    // Whether the panel last opened came out of an archive (its design project
    // is then the archive's).
    bool m_panelFromArchive = false;
    QString m_openError;
    // Said once: the settings cannot record the starts.
    bool m_startsNotRecordedTold = false;
    std::unique_ptr<MSetupMenu> m_pSetupMenu;
    std::unique_ptr<MReceiveMode> m_pReceiveMode;
    std::unique_ptr<MStatusDashboard> m_pDashboard;
    // A child of the model: the timer lookup by name (getTimer) finds its timer.
    MPollingCadence *m_pPollingCadence = nullptr;

    static QString m_sLastConnectionIndicatorPath;
};
