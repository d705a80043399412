import QtQuick
import QtQuick.Controls

// A text aligned in its parent by its own place there: its layout stays at
// the top, and at least as wide as the parent. Qt Quick shifts a rich
// text's glyphs for an alignment, a padding or a line wider than the item,
// but not the borders of its tables, which would then stand apart from
// their cells.
Label {
    id: text

    // Where the text stands in its parent, top to bottom.
    property int boxVerticalAlignment: Text.AlignVCenter
    readonly property real spareWidth: parent ? parent.width - width : 0
    readonly property real spareHeight: parent ? parent.height - contentHeight : 0

    width: Math.max(parent ? parent.width : 0, implicitWidth)
    x: (effectiveHorizontalAlignment & Text.AlignRight) ? spareWidth
                                                        : (effectiveHorizontalAlignment & Text.AlignHCenter)
                                                          ? spareWidth / 2 : 0
    y: (boxVerticalAlignment & Text.AlignBottom) ? spareHeight
                                                 : (boxVerticalAlignment & Text.AlignVCenter) ? spareHeight / 2 : 0
    verticalAlignment: Text.AlignTop
}
