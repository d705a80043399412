/*
 * Runs the setup menu's commands and builds the texts their information boxes show. systemSettings
 * resolves a command, either an id or a text starting with a command's English word, against the
 * SetupCommands table, picks the dialog title and dispatches to a dialog method, to receive mode,
 * to exit or to the device status dashboard. Each information box goes through runMessageDialog, a
 * modal QML message dialog on the model's context. The network texts come from the host's
 * addresses and from the design's chassis nodes with their transports.
 */
#include "Model/MSetupMenu.h"

#include "Dialog/DQmlMessageDialog.h"
#include "Hardware/HChassis.h"
#include "Hardware/HRoot.h"
#include "Interface/IInterface.h"
#include "Model/MLog.h"
#include "Model/MModel.h"
#include "Model/MProject.h"
#include "Model/MQmlInterface.h"
#include "RichText/WShownPlainText.h"

#include <QHostAddress>
#include <QNetworkInterface>

namespace {

const char *const MessageDialogView = "qrc:/qml/objects/QmlMessageDialog.qml";
const char *const AboutDialogView = "qrc:/qml/objects/QmlAboutDialog.qml";

// Each setup command: its id and the English word a command text starts with,
// tested in this order. The word, translated, titles the command's dialog.
struct SetupCommand
{
    const char *id;
    const char *word;
};

// Order matters: a text is matched against the words from the top, and the first word it starts
// with decides its id. QT_TRANSLATE_NOOP only marks each word for translation; tr translates it
// when a title is built.
const SetupCommand SetupCommands[] = {
    {MModel::IpAddressCommand, QT_TRANSLATE_NOOP("MModel", "IP Address")},
    {MModel::NetworkStatusCommand, QT_TRANSLATE_NOOP("MModel", "Network Status")},
    {MModel::ProjectInfoCommand, QT_TRANSLATE_NOOP("MModel", "Project Information")},
    {MModel::AboutCommand, QT_TRANSLATE_NOOP("MModel", "About")},
    {MModel::ReceiveCommand, QT_TRANSLATE_NOOP("MModel", "Receive")},
    {MModel::ExitCommand, QT_TRANSLATE_NOOP("MModel", "Exit")},
    {MModel::DeviceStatusCommand, QT_TRANSLATE_NOOP("MModel", "Device Status")},
};

// Blocks until the dialog closes and returns doModal's result; an empty button text leaves the
// dialog's default button.
bool runMessageDialog(QQmlContext *context, const char *view, const QString &title, const QString &text,
                      const QString &button)
{
    DQmlMessageDialog dialog;
    dialog.setPath(QString::fromLatin1(view));
    dialog.setContext(context);
    dialog.setTitle(title);
    dialog.setText(text);
    if (!button.isEmpty())
        dialog.setButton(button);
    return dialog.doModal();
}

// The devices of the model's design.
QList<HChassis *> chassisOf(const MModel &model)
{
    // Empty when there is no hardware root; nodes listed as "Chassis" that are null or not chassis
    // are skipped.
    QList<HChassis *> result;
    HRoot *root = model.getHardwareRoot();
    if (!root)
        return result;
    QList<HNode *> nodes;
    root->getNodeList(QStringLiteral("Chassis"), &nodes);
    for (HNode *node : nodes) {
        if (HChassis *chassis = node ? node->asChassis() : nullptr)
            result.append(chassis);
    }
    return result;
}

} // namespace

MSetupMenu::MSetupMenu(MModel &model) : m_model(model) {}

QStringList MSetupMenu::setupMenuCommands()
{
    // Only four of the seven known commands, in this order, are offered as menu entries.
    return {QString::fromLatin1(MModel::AboutCommand), QString::fromLatin1(MModel::ProjectInfoCommand),
            QString::fromLatin1(MModel::NetworkStatusCommand), QString::fromLatin1(MModel::ReceiveCommand)};
}

QString MSetupMenu::setupCommandId(const QString &command)
{
    for (const SetupCommand &known : SetupCommands) {
        // An exact id is returned unchanged.
        if (command == QLatin1String(known.id))
            return command;
    }
    // Menu texts are compared in English: a translation changes what the user
    // reads, never what a command does.
    for (const SetupCommand &known : SetupCommands) {
        // For example "Network Status..." starts with "Network Status" and resolves to
        // NetworkStatusCommand.
        if (command.startsWith(QLatin1String(known.word)))
            return QString::fromLatin1(known.id);
    }
    // Unknown commands give an empty text, which systemSettings turns into false.
    return QString();
}

bool MSetupMenu::systemSettings(const QString &command)
{
    const QString id = setupCommandId(command);
    if (id.isEmpty())
        return false;
    // Dialogs are titled with the command text, or with the word of an id.
    QString title = command;
    // An exact id is titled with its word, translated; a menu text keeps itself as title, for
    // example "Network Status (LAN)" stays as written.
    for (const SetupCommand &known : SetupCommands) {
        if (command == QLatin1String(known.id))
            title = tr(known.word);
    }
    if (id == QLatin1String(MModel::IpAddressCommand))
        return networkAddressDialog(title);
    if (id == QLatin1String(MModel::NetworkStatusCommand))
        return networkStatusDialog(title);
    if (id == QLatin1String(MModel::ProjectInfoCommand))
        return projectInfoDialog(title);
    if (id == QLatin1String(MModel::AboutCommand))
        return systemAbout(title);
    if (id == QLatin1String(MModel::ReceiveCommand))
        return m_model.receivePanel();
    if (id == QLatin1String(MModel::ExitCommand))
        return systemSettingsExit();
    // setupCommandId returns only ids from the table, and the six above are handled, so only
    // DeviceStatusCommand reaches here.
    return m_model.displayDeviceStatusDashboard(title);
}

bool MSetupMenu::networkAddressDialog(const QString &title)
{
    return runMessageDialog(m_model.getContext(), MessageDialogView, title, getNetworkAddressString(),
                            tr("OK"));
}

bool MSetupMenu::networkStatusDialog(const QString &title)
{
    return runMessageDialog(m_model.getContext(), MessageDialogView, title, getNetworkStatusString(),
                            tr("OK"));
}

bool MSetupMenu::projectInfoDialog(const QString &title)
{
    MProject *project = m_model.getProject();
    // Without a project no dialog opens and the command reports false.
    if (!project)
        return false;
    return runMessageDialog(m_model.getContext(), MessageDialogView, title, project->getDialogString(),
                            tr("OK"));
}

bool MSetupMenu::systemAbout(const QString &title)
{
    // The about box gets no button text, so it keeps the dialog's default button.
    return runMessageDialog(m_model.getContext(), AboutDialogView, title, getVersionString(), QString());
}

bool MSetupMenu::systemSettingsExit()
{
    // Without an interface object, exit does nothing but still reports the command as handled.
    if (!m_model.getInterfaceObject())
        return true;
    if (MQmlInterface *userInterface = m_model.getUserInterface()) {
        // An empty exit PIN exits at once; otherwise QML is asked to show the passcode dialog, and
        // exiting is left to it.
        if (MProject::getExitPIN().isEmpty())
            userInterface->exitApplication();
        else
            emit userInterface->showExitPasscodeDialog();
    }
    return true;
}

QString MSetupMenu::getNetworkAddressString()
{
    const QList<QHostAddress> addresses = QNetworkInterface::allAddresses();
    if (addresses.isEmpty())
        return QStringLiteral("No network interfaces found.");
    QString text;
    for (const QHostAddress &address : addresses) {
        const QString name = address.toString();
        // Addresses containing ':' (IPv6) and those starting with "127.0.0" are left out; each
        // remaining one gets its own line.
        if (name.contains(QLatin1Char(':')) || name.startsWith(QLatin1String("127.0.0")))
            continue;
        text += name + QLatin1Char('\n');
    }
    // Two empty cases differ: no addresses at all, or only addresses that were filtered out.
    if (text.isEmpty())
        return QStringLiteral("No network connection detected.");
    return text;
}

QString MSetupMenu::getMobileIPAddressString()
{
    return tr("Mobile IP Address:\n\n") + getNetworkAddressString();
}

QString MSetupMenu::getNetworkStatusString() const
{
    QString text;
    for (HChassis *chassis : chassisOf(m_model)) {
        IInterface *transport = chassis->getInterface();
        // Offline, no device has its transport yet: nothing to tell.
        if (!transport && !m_model.getOnline())
            continue;
        // A device's label comes from the design file: one line of the box each.
        text += WShownPlainText::oneLine(chassis->getLabel(), lcModel(), "Network status",
                                         WShownPlainText::BoxLineCharacters);
        // A device with a transport shows its status label; one without shows why it has none, and
        // a blank line follows each device.
        text += transport ? transport->getStatusLabel() : noTransportReason(chassis);
        text += QStringLiteral("\n\n");
    }
    if (text.isEmpty())
        return tr("No network information available.");
    return text;
}

// Why a device of the design has no connection, as a status label.
QString MSetupMenu::noTransportReason(HChassis *chassis)
{
    // Texts of the design file: shown shortened, never as markup.
    auto shown = [](const QString &value) {
        // Values over 64 characters keep their first 64 and gain "...", so a 70-character address
        // shows 64 characters and the dots.
        return value.size() > 64 ? value.left(64) + QStringLiteral("...") : value;
    };
    // The checks run in order and the first failing one names the reason: protocol, then address,
    // then a port that parses to zero.
    if (!chassis->getProtocol())
        return tr(" - Offline - no connection: the device type is not supported");
    if (!HChassis::isValidTransportAddress(chassis->getIPAddress()))
        return tr(" - Offline - no connection: the address \"%1\" is no IP address")
            .arg(shown(chassis->getIPAddress()));
    if (HChassis::parsePort(chassis->getSerialPort()) == 0)
        return tr(" - Offline - no connection: the port \"%1\" is not from 1 to 65535")
            .arg(shown(chassis->getSerialPort()));
    return tr(" - Offline - no connection");
}

QString MSetupMenu::getVersionString()
{
    // The one version text: the setup menu's about box shows it through the
    // interface object.
    return QStringLiteral("Version 3.1.18.0\n\n") +
           QString::fromUtf8("Copyright \u00A9 Talvo. All rights reserved.");
}
