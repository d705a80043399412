/*
 * An echo-canceller leaf whose completion fixes its template type and title, so getPath resolves
 * to EchoCancel_0.xml in the platform folder.
 */
#include "Hardware/HEchoCanel.h"

#include <QStandardItemModel>

HEchoCanel::HEchoCanel() = default;

bool HEchoCanel::processAssignment(const QXmlAttributes &, bool reload)
{
    return reload;
}

bool HEchoCanel::completeNode()
{
    // The protocol is inherited first; the fixed values then overwrite whatever the design file
    // set.
    HNode::completeNode();
    m_typeNum = QStringLiteral("0");
    m_title = QStringLiteral("EchoCancel");
    return true;
}

// An identifier, written to panel files and compared on lookups: never
// translated.
QString HEchoCanel::getNodeCategory()
{
    return QStringLiteral("Echo Cancellation");
}

QStandardItem *HEchoCanel::findCategory(QStandardItemModel *model, QString text)
{
    if (!m_parent || !model)
        return nullptr;
    const QList<QStandardItem *> hits
        = model->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive | Qt::MatchRecursive, 0);
    return hits.size() == 1 ? hits.first() : nullptr;
}
