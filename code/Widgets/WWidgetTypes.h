#pragma once

// Registers every widget class with QML as a creatable type named like the
// class, in a module named by the class name in lower case, version 1.0
// ("WButton" in "wbutton"), and WPicture, the decode decision a control's
// QML Image holds, the same way. Control QML files import these modules.
class WWidgetTypes
{
public:
    // Safe to call more than once: the types are registered the first time.
    static void registerTypes();
};
