.pragma library

// Lines on whole device pixels. A line `width` units wide (one unit is one
// logical pixel at a device pixel ratio of `ratio`) becomes a whole number
// of device pixels, never less than one, expressed in units again: drawn
// without smoothing, such a line covers the same number of pixel rows
// wherever it lands, so that it neither vanishes at 1.25 or 1.5 nor comes
// out one pixel here and two there.
function lineWidth(width, ratio) {
    var r = ratio > 0 && isFinite(ratio) ? ratio : 1
    var w = width > 0 && isFinite(width) ? width : 0
    return Math.max(1, Math.round(w * r)) / r
}

// One pixel of a screen at a device pixel ratio of 1, in units of a screen
// at `ratio`. The window keeps its physical size at every ratio, so a length
// given in such pixels covers the same device pixels at every ratio: the
// window shows at any ratio what it shows at 1.
function screenPixel(ratio) {
    return ratio > 0 && isFinite(ratio) ? 1 / ratio : 1
}
