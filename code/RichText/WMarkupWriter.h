#pragma once

#include "RichText/WMarkupTree.h"

#include <QString>
#include <QStringView>

// Writes a tree read by WMarkupReader as the markup an item shows: every
// element closed, every value quoted, every character that markup would
// read otherwise written as a reference. Qt's parser reads exactly the tree.
//
// The lengths of the markup (picture and table sizes, borders, padding,
// spacing, margins, text indents and font sizes in pixels and points) are
// written at the scale of the item that shows it, as its own font follows
// the panel's scale: each in whole pixels, as Qt draws a picture's sides (a
// line given stays at least a pixel). Relative lengths (percentages, ems,
// proportional line heights) follow the font by themselves; indent levels
// (40 pixels each, the document's) do not scale.
class WMarkupWriter
{
public:
    // The scale lengths are drawn at, and the device pixel ratio of the
    // screen they are drawn on (the pictures' decodes follow it).
    struct Lengths
    {
        qreal scale = 1.0;
        qreal devicePixelRatio = 1.0;
        bool isIdentity() const { return scale == 1.0; }
    };

    static QString write(const WMarkupTree &tree);
    static QString write(const WMarkupTree &tree, const Lengths &lengths);

    // The side, in whole pixels, that Qt draws a picture at whose tag gives
    // `side` at `scale`: at least one pixel for a side given.
    static int pictureSide(qreal side, qreal scale);
    // Kept style declarations ("margin:4px; color:red;") or a kept style
    // sheet's rules with their lengths at `lengths`.
    static QString scaledStyle(QStringView kept, const Lengths &lengths);

private:
    static void open(QString &markup, const WMarkupTree::Node &node, const Lengths &lengths);
    static QString attributeValue(const QString &element, const std::pair<QString, QString> &attribute,
                                  const Lengths &lengths);
    static void writeText(QString &markup, const QString &text);
    static bool isVoid(const QString &name);
};
