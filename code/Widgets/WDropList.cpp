/*
 * Fills a drop list with item texts and a matching list of device values, from the source a panel
 * key names in process(): inline text, a list file in the panel's folder, the node's own lists,
 * sibling nodes, a group's labels or the node's background sources. Position i in m_itemList is
 * shown, and position i in m_indexList is what goes to the device. A reply from the transform
 * reaches setState(), which turns the value into a position and shows it without sending anything
 * back. A user's choice comes back through the popup or outputCurrentIndex() and is sent through
 * the protocol. The popup is registered with the mode manager while it is open.
 */
#include "Widgets/WDropList.h"

#include "Controls/CAttributes.h"
#include "Hardware/HGroup.h"
#include "Hardware/HNode.h"
#include "Protocol/PProtocol.h"
#include "RichText/WShownPlainText.h"
#include "Transforms/TTransform.h"
#include "Views/VModeManager.h"
#include "Widgets/WDelegate.h"
#include "Widgets/WLog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringDecoder>

namespace {

// The inline list form: sections cut at ",", the first empty one ends it.
QStringList sectionsOf(const QString &text)
{
    // Example: "a,b,,c" gives ["a","b"] and "a,b," gives ["a","b"]; empty text splits into one
    // empty part, so it gives no sections.
    QStringList sections;
    const QStringList parts = text.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (const QString &part : parts) {
        if (part.isEmpty())
            break;
        sections.append(part);
    }
    return sections;
}

// Consecutive values from first on; countingFrom(1, 3) gives 1, 2, 3, and a count of zero gives an
// empty list.
QList<int> countingFrom(int first, qsizetype count)
{
    QList<int> indexes;
    for (qsizetype i = 0; i < count; ++i)
        indexes.append(first + int(i));
    return indexes;
}

// An item as the list shows it: on one line, elided there; beyond the bounds
// of a shown text, shortened.
QString shownItem(const QString &item)
{
    return WShownPlainText::oneLine(item, lcWidgets(), "Drop list: an item cannot be shown whole");
}

} // namespace

WDropList::WDropList(QQuickItem *parent) : WWidget(parent) {}

void WDropList::initialize()
{
    WWidget::initialize();
}

void WDropList::load(QQuickItem *) {}

void WDropList::disconnectNodeSignalSlots() {}

void WDropList::setNode(HNode *node)
{
    WWidget::setNode(node);
}

// For a parameter-set list, device values are 1-based positions and are not looked up in
// m_indexList.
bool WDropList::isParameterSetList() const
{
    return m_pNode && m_pNode->getTitle() == QLatin1String("PSetList");
}

void WDropList::setTransform(TTransform *transform)
{
    // The old transform is disconnected so its replies stop moving this list; UniqueConnection
    // keeps a repeated call with the same transform from connecting twice.
    if (m_pTransform && m_pTransform != transform)
        disconnect(m_pTransform, &TTransform::replyValueReady, this, &WDropList::setState);
    WWidget::setTransform(transform);
    if (transform)
        connect(transform, &TTransform::replyValueReady, this, &WDropList::setState, Qt::UniqueConnection);
}

// m_index1ForQuery comes from the "index1ForQuery" key, so this has an effect only if that key was
// processed before configure runs.
void WDropList::configure(CAttributes *attributes)
{
    // Whatever positive value the key carries, the query asks for 2 > 0.
    if (attributes && m_pTransform && m_index1ForQuery > 0)
        m_pTransform->initializeQueryIndexes(2, 0, false);
}

// Returns false without a widget, and also for keys it does not know. The shared rect, data and
// geometry keys are tried first.
bool WDropList::process(QString &key, const QString &value)
{
    if (!m_pWidget)
        return false;
    if (processRect(key, value) || processData(key, value) || processGeometry(key, value))
        return true;

    if (key == QLatin1String("msg")) {
        loadInline(value);
    } else if (key == QLatin1String("file")) {
        loadFile(value);
    } else if (key == QLatin1String("node")) {
        // "ItemAndIndexes" takes both lists from the node itself; any other value lists the node's
        // siblings.
        if (value == QLatin1String("ItemAndIndexes"))
            loadNodeLists();
        else
            loadSiblings();
    } else if (key == QLatin1String("group")) {
        loadGroup();
    } else if (key == QLatin1String("index")) {
        loadIndexes(value);
    } else if (key == QLatin1String("item")) {
        if (m_pNode)
            loadInline(m_pNode->getItemList());
    } else if (key == QLatin1String("hasBorder")) {
        setProperty("hasBorder", value.toInt() != 0);
    } else if (key == QLatin1String("align")) {
        // Matched case-insensitively; any word other than "center" or "right" leaves the text
        // left-aligned.
        int alignment = Qt::AlignLeft;
        if (value.compare(QLatin1String("center"), Qt::CaseInsensitive) == 0)
            alignment = Qt::AlignHCenter;
        else if (value.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0)
            alignment = Qt::AlignRight;
        setProperty("horizontalAlignment", alignment);
    } else if (key == QLatin1String("index1ForQuery")) {
        m_index1ForQuery = value.toInt();
    } else if (key == QLatin1String("sourceList")) {
        loadSources();
    } else {
        return false;
    }
    return true;
}

void WDropList::loadInline(const QString &text)
{
    m_itemList = sectionsOf(text);
    // Inline items get the values 1 to n in order.
    m_indexList = countingFrom(1, m_itemList.size());
}

void WDropList::loadFile(const QString &value)
{
    // Cleared first, so a file that cannot be read leaves an empty list instead of the previous
    // one.
    m_itemList.clear();
    m_indexList.clear();
    const QString panelPath = WDelegate::instance()->getPath();
    // Keeps the trailing slash; a path with no '/' gives lastIndexOf -1, so the folder is empty
    // and resolveListFile refuses.
    const QString folder = panelPath.left(panelPath.lastIndexOf(QLatin1Char('/')) + 1);
    const QString path = resolveListFile(folder, value);
    QStringList lines;
    if (path.isEmpty() || !readListFile(path, lines))
        return;
    m_itemList = lines;
    m_indexList = countingFrom(1, lines.size());
}

QString WDropList::resolveListFile(const QString &folder, const QString &value)
{
    QString name = value;
    // The design tool writes Windows separators.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Empty parts are skipped, so "a//b" passes, while any ".." part is refused below.
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || QDir::isAbsolutePath(name) ||
        name.contains(QLatin1Char(':')) || name.contains(QChar(0)) || parts.contains(QStringLiteral(".."))) {
        qCWarning(lcWidgets) << "Drop list: the list file" << value
                             << "is not a plain name inside the panel's folder; the list stays empty.";
        return QString();
    }
    // canonicalPath resolves links and returns empty for a folder that does not exist.
    const QString base = folder.isEmpty() ? QString() : QDir(folder).canonicalPath();
    if (base.isEmpty()) {
        qCWarning(lcWidgets) << "Drop list: no panel folder to read the list file" << value
                             << "from; the list stays empty.";
        return QString();
    }
    const QFileInfo info(QDir::cleanPath(base + QLatin1Char('/') + name));
    // Empty when the file does not exist, which also covers a broken link.
    const QString target = info.canonicalFilePath();
    if (target.isEmpty()) {
        qCWarning(lcWidgets) << "Drop list: the list file" << value
                             << "does not exist; the list stays empty.";
        return QString();
    }
    // A symbolic link may not lead out of the folder.
    if (!target.startsWith(base + QLatin1Char('/'))) {
        qCWarning(lcWidgets) << "Drop list: the list file" << value
                             << "leads out of the panel's folder; the list stays empty.";
        return QString();
    }
    // A name that resolves to a folder inside base is refused here.
    if (!QFileInfo(target).isFile()) {
        qCWarning(lcWidgets) << "Drop list: the list file" << value
                             << "is not a regular file; the list stays empty.";
        return QString();
    }
    return target;
}

bool WDropList::readListFile(const QString &path, QStringList &lines)
{
    lines.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcWidgets) << "Drop list: cannot read the list file" << path << "- the list stays empty.";
        return false;
    }
    // Reading one byte over the limit shows that a file is too large without reading all of it.
    const QByteArray bytes = file.read(MaxListFileBytes + 1);
    if (bytes.size() > MaxListFileBytes) {
        qCWarning(lcWidgets) << "Drop list: the list file" << path << "is larger than" << MaxListFileBytes
                             << "bytes; the list stays empty.";
        return false;
    }
    // Plain text: UTF-8 unless a byte-order mark names another encoding.
    QStringDecoder decoder(QStringConverter::encodingForData(bytes).value_or(QStringConverter::Utf8));
    QString text = decoder(bytes);
    // One final newline is dropped, so "a\nb\n" gives ["a","b"]. An empty file gives no lines, but
    // a file holding only "\n" gives one empty item.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    QStringList result = text.isEmpty() && bytes.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    if (result.size() > MaxListFileLines) {
        qCWarning(lcWidgets) << "Drop list: the list file" << path << "has more than" << MaxListFileLines
                             << "lines; the list stays empty.";
        return false;
    }
    // Strips the '\r' of Windows line ends after the line count has been checked.
    for (QString &line : result) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    lines = result;
    return true;
}

void WDropList::loadNodeLists()
{
    if (!m_pNode)
        return;
    QList<QString> items;
    QList<int> indexes;
    // If the node cannot supply its lists, the previous lists stay.
    if (!m_pNode->getItemandIndexLists(items, indexes))
        return;
    m_itemList = items;
    m_indexList = indexes;
}

void WDropList::loadSiblings()
{
    HNode *parent = m_pNode ? m_pNode->getParent() : nullptr;
    if (!parent)
        return;
    QList<HNode *> nodes;
    // Siblings of this node's category, in the order the parent sorts them; if the parent cannot
    // list them, the previous lists stay.
    if (!parent->getNodeList(m_pNode->getNodeCategory(), &nodes))
        return;
    parent->sortNodeList(&nodes);
    m_itemList.clear();
    m_indexList.clear();
    for (HNode *node : qAsConst(nodes)) {
        // Nodes with list order -1 are left out; each item's value is that node's index.
        if (!node || node->getListOrder() == -1)
            continue;
        m_itemList.append(node->getLabel());
        m_indexList.append(node->getIndex());
    }
}

void WDropList::loadGroup()
{
    // Only a node that is an HGroup has labels to list.
    auto *group = qobject_cast<HGroup *>(m_pNode.data());
    if (!group)
        return;
    m_itemList = group->getLabelList();
    m_indexList = countingFrom(1, m_itemList.size());
    // "*LABEL*" texts of the control name the group's target.
    if (HNode *parent = group->getParent()) {
        if (HNode *target = parent->findNode(group->getTargetID()))
            group->setLabel(target->getLabel());
    }
}

void WDropList::loadSources()
{
    if (!m_pNode)
        return;
    QList<QString> sources;
    if (!m_pNode->getBGMSourceList(sources))
        return;
    m_itemList = sources;
    // Sources are numbered from 0, unlike the other list forms.
    m_indexList = countingFrom(0, sources.size());
}

// Replaces only the values; the items are left as they are. If any value is 0, all are raised by
// one, so "0,1,2" becomes 1, 2, 3.
void WDropList::loadIndexes(const QString &text)
{
    QList<int> indexes;
    const QStringList sections = sectionsOf(text);
    for (const QString &section : sections)
        indexes.append(section.toInt());
    if (indexes.contains(0)) {
        for (int &index : indexes)
            ++index;
    }
    m_indexList = indexes;
}

void WDropList::setState()
{
    if (!m_pTransform)
        return;
    int value = 0;
    m_pTransform->getReplyData(value);
    // Sending is off while the device's own choice is shown, so a change of currentIndex that the
    // QML reports back is recorded but not sent again.
    m_sendEnabled = false;
    // For a parameter-set list, reply 3 gives position 2. Otherwise the position is that of the
    // value in m_indexList, and a value not in the list gives -1, which showCurrent ignores.
    m_currentIndex = isParameterSetList() ? value - 1 : int(m_indexList.indexOf(value));
    showCurrent();
    m_sendEnabled = true;
}

void WDropList::showCurrent()
{
    if (m_currentIndex < 0 || m_currentIndex >= m_itemList.size() || m_currentIndex > m_indexList.size())
        return;
    setProperty("currentIndex", m_currentIndex);
    setProperty("currentText", shownItem(m_itemList.at(m_currentIndex)));
}

// Records the position; while sending is on, it also sends the value of that position and undoes
// the change if the send fails.
void WDropList::outputCurrentIndex(int index)
{
    if (!m_pWidget)
        return;
    // Choosing a parameter set again recalls it: that is how a room is reset
    // to its preset. Any other list has nothing new to send.
    if (index == m_currentIndex && !isParameterSetList())
        return;
    if (index < 0 || index >= m_indexList.size())
        return;
    const int previous = m_currentIndex;
    m_currentIndex = index;
    if (!m_sendEnabled)
        return;

    // Example: with values [5,7,9], position 1 sends 7. A parameter-set list whose query index is
    // 2 sends the position plus one instead.
    int value = isParameterSetList() && m_index1ForQuery == 2 ? index + 1 : m_indexList.at(index);
    bool sent = false;
    if (m_pTransform && m_pProtocol) {
        m_pTransform->setData(value);
        sent = m_pProtocol->send(m_pTransform);
    }
    // What was not sent is not the device's choice.
    if (!sent)
        m_currentIndex = previous;
}

// A different popup that is still open is replaced and deleted later; the new one becomes the mode
// manager's modal object.
void WDropList::popupList(QObject *popup)
{
    if (!popup)
        return;
    if (m_pPopup && m_pPopup != popup)
        m_pPopup->deleteLater();
    m_pPopup = popup;
    VModeManager::instance()->setObject(popup);

    // Over the whole canvas; without one, over the window the list sits in.
    auto *canvas = qobject_cast<QQuickItem *>(VModeManager::instance()->getQMLCanvas());
    auto *root = qobject_cast<QQuickItem *>(m_pWidget.data());
    if (!canvas && root && root->window())
        canvas = root->window()->contentItem();
    if (auto *item = qobject_cast<QQuickItem *>(popup); item && canvas)
        item->setParentItem(canvas);

    // The connection names the signal by its text signature, and UniqueConnection keeps a reused
    // popup from calling listSelect twice per click.
    connect(popup, SIGNAL(listClick(int)), this, SLOT(listSelect(int)), Qt::UniqueConnection);
    QStringList shown;
    shown.reserve(m_itemList.size());
    for (const QString &item : qAsConst(m_itemList))
        shown.append(shownItem(item));
    // The popup gets the items in their shown, one-line form, and the position to highlight.
    popup->setProperty("model", QVariant(shown));
    popup->setProperty("index", m_currentIndex);
}

void WDropList::listSelect(int index)
{
    // A negative index chooses nothing and only closes the popup.
    if (m_pWidget && index >= 0) {
        outputCurrentIndex(index);
        showCurrent();
    }
    closePopup();
}

void WDropList::closePopup()
{
    // m_pPopup is cleared before the popup is hidden, so a nested call finds no popup to close
    // again.
    QObject *popup = m_pPopup.data();
    m_pPopup = nullptr;
    if (popup) {
        // Gone from the screen and deaf at once, deleted from the event loop.
        disconnect(popup, nullptr, this, nullptr);
        popup->setProperty("visible", false);
        popup->deleteLater();
    }
    // Another modal object (a message box) keeps its place.
    VModeManager *modes = VModeManager::instance();
    // The mode manager's object is cleared only when it is empty or still this popup.
    if (!modes->getObject() || modes->getObject() == popup)
        modes->setObject(nullptr);
}
