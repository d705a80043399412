#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantHash>

#include "RichText/WTextPictures.h"

#include <optional>

class MPanelHost;
class QObject;
class QQmlComponent;
class QQmlContext;
class QQmlEngine;
class QQuickItem;
class WWidget;

// Turns a panel-file widget keyword into a live widget: loads the keyword's
// QML file from the built-in resources, creates its root item under the
// panel container item, finds the widget item named "widget" inside it and
// binds the two. Only built-in files are ever loaded. Each QML file is
// compiled once per engine: the factory keeps one component per file and
// creates every item of that kind from it.
class WWidgetFactory
{
public:
    WWidgetFactory();
    virtual ~WWidgetFactory();

    // The widget of the keyword (compared exactly), or null for a keyword
    // not in the table or when loading fails. The caller owns nothing: the
    // widget lives in the QML scene under the parent item.
    virtual WWidget *getWidget(QString &keyword);

    // While a panel file is read, a label's item is created but not
    // completed: the keys the reader hands it next (text, format, geometry,
    // colour) are all set before the label lays its text out, once, when
    // finishWidget completes it. Switching this off completes what is left.
    void setDeferCompletion(bool defer);
    // Completes the item begun last, if it is still incomplete. The values
    // written to it stay over the file's own bindings, as they would on an
    // item that was complete when they were written.
    void finishWidget();
    // Stores the object as the parent item when it is a QQuickItem, else null.
    virtual void setParent(QObject *item);
    virtual QQuickItem *getParent() const;
    virtual QQmlContext *getContext() const;
    virtual MPanelHost *getModel() const;

    void setContext(QQmlContext *context);
    void setModel(MPanelHost *model) { m_pModel = model; }

    // The QML file of a keyword ("qrc:/qmlcontrol/..."), empty when none.
    static QString pathForKeyword(const QString &keyword);
    // What a widget of the keyword costs once built, without its texts, in
    // units of about 32 KB: 0 for a keyword not in the table (nothing is
    // built), at least 1 for every keyword that is. The panel counter weighs
    // a file's widgets by it.
    static int weightOfKeyword(const QString &keyword);
    // Every widget keyword the factory knows, in the order of its table.
    static QStringList keywords();
    // The format in which a widget of the keyword shows the text of its key
    // `key` (both compared exactly), before any placeholder in it is
    // replaced; nothing for a key whose text is not shown as a text (a
    // number, a colour, a path, a list of vertices, a drop list's entries,
    // each of which the list bounds as it shows it). The panel reader
    // measures only these texts as shown texts.
    static std::optional<WTextPictures::Format> shownTextFormat(const QString &keyword, const QString &key);

    WWidget *loadWidget(const QString &path, bool deferCompletion = false);
    QQuickItem *loadQuickItem(const QString &path, bool deferCompletion = false);

    // The component of a file for the engine, compiled on first use and kept
    // (it goes with the factory, or with the engine if that goes first).
    QQmlComponent *componentFor(QQmlEngine *engine, const QString &path);
    // How many files have a compiled component at hand.
    int componentCount() const;

private:
    void releaseComponents();
    static QVariantHash declaredValues(QObject *object);

    bool m_deferCompletion = false;
    // The item begun but not completed yet, the component it comes from and
    // the values of its own declared properties when it was begun.
    QPointer<QQmlComponent> m_pPendingComponent;
    QPointer<QObject> m_pPendingObject;
    QVariantHash m_pendingDefaults;

    QPointer<QQmlEngine> m_pEngine;
    QHash<QString, QPointer<QQmlComponent>> m_components;
    QPointer<QQuickItem> m_pParent;
    QPointer<QQmlContext> m_pContext;
    MPanelHost *m_pModel = nullptr;
};
