#pragma once

#include "Xml/XVKPHandler.h"

#include <QCoreApplication>
#include <QString>

// Whether the file at a path can be opened as a panel, without unpacking or
// building anything: an archive whose directory reads and that holds a panel
// file, or a plain panel file; the panel file read by the panel reader within
// every bound it applies (XPanelCounter::check()), the devices its
// connections make counted with the devices of the archive's design project;
// and that design project, if any, of a version the design reader takes.
// Opening runs it before it builds the panel and receiving before a file
// takes the place of the working one: what it refuses, neither opening nor
// receiving takes.
class XPanelFileCheck
{
    Q_DECLARE_TR_FUNCTIONS(XPanelFileCheck)

public:
    // True when the file can be opened; false with the reason in words for
    // the user.
    static bool check(const QString &path, QString *reason);

private:
    // What the archive's design project holds, as its reader counts it
    // (nothing when there is none), and its bytes.
    static XVKPHandler::FileVersion scanDesign(const QString &archivePath, QByteArray *design);
    // Whether the panel file passes when the design's devices are counted
    // as the design reader keeps them: a device named by more than one
    // connection counts once when it is kept, and for each connection by
    // its node id when it is dropped, so only reading the design tells.
    // `named` are the devices as the design file names them.
    static bool passesWithKeptDevices(const QByteArray &panel, const QString &path, const QByteArray &design,
                                      const XPanelCounter::DesignDevices &named);
    // Why the design project found cannot be opened, "" when it can or when
    // there is none (a design project that cannot be read at all opens the
    // panel without its devices).
    static QString refusedDesign(const XVKPHandler::FileVersion &found);
};
