#pragma once

#include "RichText/WMarkupTree.h"

#include <QString>

// Writes a tree read by WMarkupReader as the markup an item shows: every
// element closed, every value quoted, every character that markup would
// read otherwise written as a reference. Qt's parser reads exactly the tree.
class WMarkupWriter
{
public:
    static QString write(const WMarkupTree &tree);

private:
    static void open(QString &markup, const WMarkupTree::Node &node);
    static void writeText(QString &markup, const QString &text);
    static bool isVoid(const QString &name);
};
