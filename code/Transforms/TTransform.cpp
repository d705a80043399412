/*
 * Gives the base transform its do-nothing conversions and the bookkeeping that every kind shares:
 * the poll countdown, the choice between a transform's own indexes and those of its control's
 * attribute block, and the link chain. Linking runs in two passes. In link(0), each transform
 * points the root of the transform it links to back at itself. In link(1), that root is replaced
 * by the head that findRoot() reaches by following roots upward. trace() walks the other way, down
 * the link pointers, and logs each transform's text.
 */
#include "Transforms/TTransform.h"

#include "Controls/CAttributes.h"
#include "Transforms/TLog.h"

#include <QDebug>
#include <QSet>

// A new transform is its own root, so findRoot() on an unlinked transform stops at once and
// returns it.
TTransform::TTransform() : QObject(nullptr), m_pRoot(this) {}

TTransform::~TTransform() = default;

void TTransform::init() {}
void TTransform::setData(int &) {}
void TTransform::setData(float &) {}
void TTransform::setData(unsigned char &) {}
void TTransform::setData(const QString &) {}
void TTransform::setReplyData(QString &) {}
void TTransform::getData(int &) {}
void TTransform::getData(float &) {}
void TTransform::getData(unsigned char &) {}
void TTransform::getData(QString &) {}
void TTransform::getReplyData(int &) {}
void TTransform::getReplyData(float &) {}
void TTransform::getReplyData(unsigned char &) {}
void TTransform::getReplyData(QString &) {}
void TTransform::replyData(QString &) {}

QString TTransform::getLinkData()
{
    return QString();
}

void TTransform::setLinkData(float) {}

// Counts down on each call and answers true once the count reaches zero or below, then reloads the
// interval. With the default interval 4 and a fresh counter of 0, the first call takes the counter
// to -1 and answers true. The next three calls take it to 3, 2 and 1 and answer false, and the
// fourth reaches 0 and answers true.
bool TTransform::isTimeToPoll()
{
    --m_pollCounter;
    if (m_pollCounter > 0)
        return false;
    m_pollCounter = m_pollInterval;
    return true;
}

QString TTransform::getQueryMessage()
{
    return QString();
}

int TTransform::getLength()
{
    return 0;
}

QString TTransform::getType()
{
    return QStringLiteral("TTransform");
}

TTransform *TTransform::findRoot()
{
    // The link phases refuse rings, but a ring must never hang the walk.
    QSet<const TTransform *> seen;
    TTransform *current = this;
    // The walk stops at a transform whose root is null or itself; for a ring, the answer is this
    // transform, not a member of the ring.
    while (current->m_pRoot && current->m_pRoot != current) {
        seen.insert(current);
        if (seen.contains(current->m_pRoot)) {
            qCWarning(lcTransforms) << "TTransform::findRoot: the links form a ring; the chain stops at"
                                    << this;
            return this;
        }
        current = current->m_pRoot;
    }
    return current;
}

// A "which" of 1 picks getIndex1(); any other value picks getIndex2(). With no attribute block, an
// unset own index gives -1.
int TTransform::indexOrAttribute(int own, int which, const char *getter) const
{
    if (own >= 0)
        return own;
    if (!m_pAttributes) {
        qCWarning(lcTransforms) << "TTransform::" << getter << ": no attribute block; answering -1";
        return -1;
    }
    return which == 1 ? m_pAttributes->getIndex1() : m_pAttributes->getIndex2();
}

int TTransform::getQueryIndex1() const
{
    return indexOrAttribute(m_queryIndex1, 1, "getQueryIndex1");
}

int TTransform::getQueryIndex2() const
{
    return indexOrAttribute(m_queryIndex2, 2, "getQueryIndex2");
}

int TTransform::getSendIndex1() const
{
    return indexOrAttribute(m_sendIndex1, 1, "getSendIndex1");
}

int TTransform::getSendIndex2() const
{
    return indexOrAttribute(m_sendIndex2, 2, "getSendIndex2");
}

// Passing -1 for an index hands that getter back to the attribute block.
void TTransform::initializeQueryIndexes(int index1, int index2, bool flag)
{
    m_queryIndex1 = index1;
    m_queryIndex2 = index2;
    m_queryIndexFlag = flag;
}

// Zeroing the counter makes the next isTimeToPoll() answer true at once, whatever the new
// interval. An n of 1 or less makes every call answer true, because after the reload and the next
// decrement nothing is left above zero.
void TTransform::setPollIntervalCount(int n)
{
    m_pollInterval = n;
    m_pollCounter = 0;
}

// Every transform must finish phase 0 before any runs phase 1, because findRoot() follows the
// roots that phase 0 sets. For A linking B linking C, phase 0 gives B root A and C root B, and
// phase 1 then gives C root A, in either order.
void TTransform::link(int phase)
{
    if (phase == 0) {
        if (!m_pAttributes)
            return;
        m_pLink = m_pAttributes->getTransformLink();
        if (m_pLink)
            m_pLink->setRoot(this);
    } else if (phase == 1) {
        if (m_pLink)
            m_pLink->setRoot(findRoot());
    }
}

void TTransform::trace()
{
    QSet<TTransform *> seen;
    // The seen set ends the walk when the links loop back to a transform already logged.
    for (TTransform *t = this; t && !seen.contains(t); t = t->m_pLink) {
        seen.insert(t);
        QString text;
        t->getData(text);
        qCDebug(lcTransforms).nospace().noquote()
            << "Transform " << t << " type " << t->getType() << " data \"" << text << "\"";
    }
}
