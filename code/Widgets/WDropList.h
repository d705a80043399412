#pragma once

#include "Widgets/WWidget.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

// A drop list: shows the current choice of an enumerated device parameter (a
// source selector, a parameter-set list, a group selector, a background-music
// source) and lets the user pick another from a pop-up list. Each choice pairs
// a text with an integer index; the index goes to the device, and a device
// reply is matched back to a choice by its index. The choices come from the
// keys of the widget element: inline text, a text file beside the panel file,
// the node or its siblings, a group's labels or a block's sources.
class WDropList : public WWidget
{
    Q_OBJECT

public:
    // Bounds of a list file: larger or longer files give an empty list.
    static constexpr qint64 MaxListFileBytes = 64 * 1024;
    static constexpr int MaxListFileLines = 1000;

    explicit WDropList(QQuickItem *parent = nullptr);

    void initialize() override;
    void load(QQuickItem *parent) override;
    void configure(CAttributes *attributes) override;
    bool process(QString &key, const QString &value) override;
    void setNode(HNode *node) override;
    void setTransform(TTransform *transform) override;
    void disconnectNodeSignalSlots() override;

    int getCurrentIndex() const { return m_currentIndex; }
    QList<int> getIndexList() const { return m_indexList; }
    QStringList getItemList() const { return m_itemList; }
    QObject *getPopup() const { return m_pPopup.data(); }
    bool isParameterSetList() const;

    // The list file a "file" value names inside the panel file's folder, or
    // an empty text (with a warning) when the value leads anywhere else.
    static QString resolveListFile(const QString &folder, const QString &value);
    // The lines of a list file; false (with a warning) when it cannot be read
    // or is larger or longer than the bounds above.
    static bool readListFile(const QString &path, QStringList &lines);

public slots:
    void setState() override;
    void popupList(QObject *popup);
    void listSelect(int index);
    void outputCurrentIndex(int index) override;

private:
    void loadInline(const QString &text);
    void loadFile(const QString &value);
    void loadNodeLists();
    void loadSiblings();
    void loadGroup();
    void loadSources();
    void loadIndexes(const QString &text);
    void showCurrent();
    void closePopup();

    int m_currentIndex = -1;
    QList<int> m_indexList;
    QStringList m_itemList;
    int m_index1ForQuery = -1;
    QPointer<QObject> m_pPopup;
};
