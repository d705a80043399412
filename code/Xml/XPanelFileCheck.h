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
    // (nothing when there is none).
    static XVKPHandler::FileVersion scanDesign(const QString &archivePath);
    // Why the design project found cannot be opened, "" when it can or when
    // there is none (a design project that cannot be read at all opens the
    // panel without its devices).
    static QString refusedDesign(const XVKPHandler::FileVersion &found);
};
