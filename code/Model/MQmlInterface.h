#pragma once

#include "Dialog/DQmlMessageDialog.h"

#include <QObject>
#include <QPointer>
#include <QQmlContext>
#include <QString>
#include <QStringList>
#include <QTimer>

class CComposite;
class HNode;
class MModel;
class MeterGaugeLocalization;
class WWidget;

// The object through which the QML scene talks to the application, published
// in the root context as "intrf". Its QML file ("qrc:/qml/QmlInterface.qml")
// declares the shared properties (sizes, colours, images, page and scene
// state) that the model and the skins write by name; this class adds what
// QML calls: commands, texts, settings and the registration of the scene's
// own objects. It also publishes the scene-menu and setup-menu lists and the
// objects "MeterGaugeLocalValue" and "MsgBoxController".
//
// Nothing QML hands in is trusted: a node address is only used when it names
// a live node of the hardware tree, and the exit PIN never leaves C++ (QML
// may only ask whether a PIN it was given is the right one).
class MQmlInterface : public QObject
{
    Q_OBJECT

public:
    explicit MQmlInterface(QObject *parent = nullptr);
    ~MQmlInterface() override;

    // Stores the root context and publishes an empty scene menu.
    void setContext(QQmlContext *context);
    QQmlContext *getContext() const { return m_pContext.data(); }
    // Binds the model: hands it this object and the context. The binding
    // ends when the model is deleted or detachModel() is called.
    void setModel(MModel *model);
    void detachModel();
    MModel *getModel() const { return m_pModel; }
    void setFrameView(QObject *view);
    QObject *getFrameView() const { return m_pFrameView.data(); }
    // The desktop's control region ("QmlView"), null before it registered.
    QObject *getQMLView() const;

    // Publishes the titles of the scenes below the given root (none for null)
    // as "sceneMenuData", each as its menu entry shows it (cut to a line, a
    // title too costly to lay out shortened), with the interface's own gauge
    // values and message box controller.
    void loadSceneMenu(CComposite *scenes);
    // Publishes the comma-separated entries as "setupMenuData". The commands
    // (untranslated ids, one per entry) are what choosing an entry asks of
    // the model, whatever language the entries are shown in.
    void loadSetupMenu(QString items, QStringList commands = {});
    // The command of the setup entry at the index: its id, or its text for
    // an entry without one.
    Q_INVOKABLE QString setupMenuCommand(int index) const;
    // Selects the scene of the scene menu's entry at the index: entries are
    // cut to a line, so two of them may read alike.
    Q_INVOKABLE bool chooseSceneEntry(int index);
    // A rich title too wide for its line, as plain text, to be elided there.
    Q_INVOKABLE QString plainTitleOf(const QString &markup) const;
    bool statusbar(QString const &text);

    MeterGaugeLocalization *meterGaugeValues() const { return m_pMeterGaugeValues; }
    DQmlMessageDialog *messageBoxController() { return &m_messageBoxController; }

    // The entries of a comma-separated menu text: every piece up to a comma,
    // empty ones included, and a non-empty remainder after the last comma.
    static QStringList splitMenuItems(const QString &items);
    // Whether a dragged parameter may land on the widget: the node whose
    // address QML passed as decimal text must be a live node below the root,
    // carry a parameter of that name, and the parameter's type must be the
    // control type of a drop-site widget.
    static bool isDropAllowed(HNode *root, const QString &text, const QString &data, WWidget *dropSite);
    // The node below the root (the root included) whose address the decimal
    // text names, or null: the text is compared with live nodes, never cast.
    static HNode *findLiveNode(HNode *root, const QString &address);
    // True for an address the proxy may be set to: an IPv4 or IPv6 address.
    static bool isValidProxyAddress(const QString &address);

signals:
    void showReceiveDialog();
    void closeReceiveDialog();
    void receiveDialogCanceled();
    void showMessageDialog(QString title, QString text);
    void messageDialogClosed();
    void showRegionDialog(QString title, QString text);
    void regionDialogClosed();
    void showExitPasscodeDialog();
    void closeSignal();

private slots:
    void onExitTimerTimeout();

public slots:
    void onReceiveModeDialogClosed();

public:
    Q_INVOKABLE void doubleClickControl();
    Q_INVOKABLE void exitApplication();
    // True when the PIN is the project's exit PIN.
    Q_INVOKABLE bool checkExitPIN(QString pin);
    Q_INVOKABLE void setObject(QString name, QObject *pObject);
    Q_INVOKABLE void canvasResize();
    // While the view takes a new size, the items that follow it ask for a
    // rescale one after another, the first of them half-way there (the new
    // width with the old height): the rescales asked for between these two
    // calls are made once, at the end.
    void beginViewResize();
    void endViewResize();
    Q_INVOKABLE bool shouldDisplayDeviceStatusDashboardIcon();
    Q_INVOKABLE void onDeviceStatusDashboardOpen();
    Q_INVOKABLE QString getVersionText();
    Q_INVOKABLE QString getFileVersionString();
    Q_INVOKABLE QString getProjectInfoString();
    Q_INVOKABLE QString getNetworkStatusString();
    Q_INVOKABLE QString getMobileIPAddressString();
    Q_INVOKABLE QString getReceivePanelString();
    Q_INVOKABLE QString getDesktopOrMobile();
    Q_INVOKABLE void saveFullScreenState(bool isFullscreen);
    Q_INVOKABLE bool loadFullScreenState();
    Q_INVOKABLE QString getVxqPcIp();
    // Stores the address when it is an IP address; false (nothing stored)
    // for anything else.
    Q_INVOKABLE bool setVxqPcIp(QString ipValue);
    Q_INVOKABLE void clearVxqPcIp();
    Q_INVOKABLE QString getProxyInfoMsg();
    Q_INVOKABLE QString getProxyType();
    Q_INVOKABLE bool isBuilder();
    Q_INVOKABLE bool postCommand(QString cmd, QString msg);
    Q_INVOKABLE bool dragEvent(QString text, QString data, WWidget *pDropSite);
    Q_INVOKABLE void dropSite(QString text, QString data, WWidget *pDropSite);
    Q_INVOKABLE void dropPanel(QString text, QString data);
    Q_INVOKABLE void panelSetup();
    Q_INVOKABLE void headerText();
    Q_INVOKABLE uint getAppFunction();
    Q_INVOKABLE void cancelEdit();
    // The URL of a row of the desktop: a built-in QML file ("qrc:/..." or
    // ":/..."), else empty (no row); "?" and "" mean no row, anything else is
    // refused with a warning.
    Q_INVOKABLE QString builtInQmlUrl(QString path);

private:
    HNode *hardwareRoot() const;
    // The scene title that a scene menu entry stands for.
    QString sceneTitleOf(const QString &entry) const;

    QPointer<QQmlContext> m_pContext;
    QPointer<QObject> m_pQmlView;
    int m_viewResizes = 0;
    bool m_rescaleWanted = false;
    MModel *m_pModel = nullptr;
    QMetaObject::Connection m_modelDestroyed;
    QTimer m_exitTimer;
    DQmlMessageDialog m_messageBoxController;
    QStringList m_sceneTitles;
    // The scene menu's entries, one for each of m_sceneTitles.
    QStringList m_sceneMenu;
    QStringList m_setupMenuItems;
    QStringList m_setupMenuCommands;
    MeterGaugeLocalization *m_pMeterGaugeValues = nullptr;
    QPointer<QObject> m_pFrameView;
};
