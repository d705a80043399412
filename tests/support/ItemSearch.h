#pragma once

#include "Widgets/WPicture.h"

#include <QQuickItem>
#include <QStringList>
#include <QVariant>

// The opacity an item is drawn with: its own times every item's above it,
// and none where one of them is hidden.
inline double effectiveOpacity(const QQuickItem *item)
{
    double opacity = 1.0;
    for (; item; item = item->parentItem())
        opacity *= item->isVisible() ? item->opacity() : 0.0;
    return opacity;
}

// Every item of the type Widget in the item tree under the given one
// (itself included), in tree order.
template <typename Widget> void collect(QQuickItem *item, QList<Widget *> &found)
{
    if (!item)
        return;
    if (auto *widget = qobject_cast<Widget *>(item))
        found.append(widget);
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        collect(child, found);
}

// The first item of that name in the item tree under the given one (itself
// included).
inline QQuickItem *findItem(QQuickItem *item, const QString &name)
{
    if (!item || item->objectName() == name)
        return item;
    const QList<QQuickItem *> children = item->childItems();
    for (QQuickItem *child : children) {
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

// The first item of that name under the given object, in the object tree or
// in the item tree (list delegates are only in the latter).
inline QQuickItem *findItemInTrees(QObject *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (auto *found = root->findChild<QQuickItem *>(name))
        return found;
    auto *item = qobject_cast<QQuickItem *>(root);
    if (!item)
        return nullptr;
    const auto children = item->childItems();
    for (QQuickItem *child : children) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findItemInTrees(child, name))
            return found;
    }
    return nullptr;
}

// Every "text" of the items under the given one that are shown.
inline QStringList shownTexts(QQuickItem *item)
{
    QStringList texts;
    if (!item || !item->isVisible())
        return texts;
    const QVariant text = item->property("text");
    if (text.isValid() && !text.toString().isEmpty())
        texts.append(text.toString());
    const auto children = item->childItems();
    for (QQuickItem *child : children)
        texts += shownTexts(child);
    return texts;
}

// The WPicture that decides what a QML Image shows; null for other images.
inline WPicture *pictureOf(const QQuickItem *image)
{
    const auto children = image->childItems();
    for (QQuickItem *child : children) {
        if (auto *picture = qobject_cast<WPicture *>(child))
            return picture;
    }
    return nullptr;
}
