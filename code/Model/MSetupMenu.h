#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class HChassis;
class MModel;

// The setup menu of the model: the commands of its entries, the dispatcher
// that runs one, the information boxes the commands open and the texts they
// show (network addresses and status, the version). The model owns it and
// offers its operations under their own names.
class MSetupMenu
{
    // The texts keep the model's translation context.
    Q_DECLARE_TR_FUNCTIONS(MModel)

public:
    explicit MSetupMenu(MModel &model);

    // The commands of the setup menu's entries, in order.
    static QStringList setupMenuCommands();
    // The id of a setup command, or an empty text for none.
    static QString setupCommandId(const QString &command);
    // Runs a setup command (an id, or a text that starts with the command's
    // English word); false for none.
    bool systemSettings(const QString &command);

    bool networkAddressDialog(const QString &title);
    bool networkStatusDialog(const QString &title);
    bool projectInfoDialog(const QString &title);
    bool systemAbout(const QString &title);
    bool systemSettingsExit();

    static QString getNetworkAddressString();
    QString getNetworkStatusString() const;
    static QString getVersionString();
    static QString getMobileIPAddressString();

private:
    static QString noTransportReason(HChassis *chassis);

    MModel &m_model;
};
