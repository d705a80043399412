#include "Widgets/WWidgetTypes.h"

#include "RichText/WShownText.h"
#include "Widgets/WButton.h"
#include "Widgets/WDialer.h"
#include "Widgets/WDropSite.h"
#include "Widgets/WFrame.h"
#include "Widgets/WImage.h"
#include "Widgets/WLabel.h"
#include "Widgets/WLevelButtons.h"
#include "Widgets/WMeter.h"
#include "Widgets/WMeterImage.h"
#include "Widgets/WPanelLink.h"
#include "Widgets/WPicture.h"
#include "Widgets/WPixelSnapOrigin.h"
#include "Widgets/WPlateRoom.h"
#include "Widgets/WRegion.h"
#include "Widgets/WSlider.h"
#include "Widgets/WTextEdit.h"
#include "Widgets/WWidget.h"
// Command buttons, text links and drop lists.
#include "Widgets/WCmdButton.h"
#include "Widgets/WDropList.h"
#include "Widgets/WTextLink.h"
// Room combining.
#include "Widgets/WActiveCombo.h"
#include "Widgets/WComboSelection.h"
#include "Widgets/WRoomSelection.h"

#include <QtQml/qqml.h>

namespace {

template <typename Widget> void registerWidget(const char *module, const char *name)
{
    qmlRegisterType<Widget>(module, 1, 0, name);
}

} // namespace

void WWidgetTypes::registerTypes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    registerWidget<WWidget>("wwidget", "WWidget");
    registerWidget<WButton>("wbutton", "WButton");
    registerWidget<WDropSite>("wdropsite", "WDropSite");
    registerWidget<WLabel>("wlabel", "WLabel");
    // Faders, meters and dialer.
    registerWidget<WDialer>("wdialer", "WDialer");
    registerWidget<WSlider>("wslider", "WSlider");
    registerWidget<WLevelButtons>("wlevelbuttons", "WLevelButtons");
    registerWidget<WMeter>("wmeter", "WMeter");
    registerWidget<WMeterImage>("wmeterimage", "WMeterImage");
    // Linked text fields.
    registerWidget<WTextEdit>("wtextedit", "WTextEdit");
    // Command buttons, text links and drop lists.
    registerWidget<WCmdButton>("wcmdbutton", "WCmdButton");
    registerWidget<WTextLink>("wtextlink", "WTextLink");
    registerWidget<WDropList>("wdroplist", "WDropList");
    // Panel links, images, frames and bounds, regions.
    registerWidget<WFrame>("wframe", "WFrame");
    registerWidget<WImage>("wimage", "WImage");
    registerWidget<WPanelLink>("wpanellink", "WPanelLink");
    registerWidget<WRegion>("wregion", "WRegion");
    // Room combining.
    registerWidget<WRoomSelection>("wroomselection", "WRoomSelection");
    registerWidget<WActiveCombo>("wactivecombo", "WActiveCombo");
    registerWidget<WComboSelection>("wcomboselection", "WComboSelection");
    // The room a swatch plate may grow into.
    registerWidget<WPlateRoom>("wplateroom", "WPlateRoom");
    // The decode decision of a picture inside a control's QML Image.
    registerWidget<WPicture>("wpicture", "WPicture");
    // Thin lines on whole device pixels.
    registerWidget<WPixelSnapOrigin>("wpixelsnaporigin", "WPixelSnapOrigin");
    // The window's own texts, their data: pictures held like a widget's.
    registerWidget<WShownText>("wshowntext", "WShownText");
}
