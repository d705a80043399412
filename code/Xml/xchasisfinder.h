#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QDomNode>
#include <QList>
#include <QString>
#include <QStringList>

// Answers, for one group of a design project, the titles of the amplifier
// devices that the group's assignments reach, by walking the project file as
// a DOM tree rather than the hardware tree.
class XChasisFinder
{
public:
    // Documents nested deeper than this are not parsed.
    static constexpr int MaxDepth = 128;

    XChasisFinder();

    // Parses the data into the document; the result is not used.
    void setDoc(QByteArray data);
    QStringList getGroupChassis(QByteArray data, QString groupID);
    const QDomDocument &document() const { return m_doc; }

    QList<QDomNode> _findAllNodesByTag(const QDomNode &node, const QString &tag) const;
    QList<QDomNode> _findAllNodesWithAttrVal(const QDomNode &node, const QString &tag,
                                             const QString &attribute, const QString &value) const;
    QDomNode _findFirstNodeByTag(const QDomNode &node, const QString &tag) const;
    QDomNode _findFirstNodeWithAttrVal(const QDomNode &node, const QString &tag, const QString &attribute,
                                       const QString &value) const;
    QDomNode _findAssignmentNode() const;
    QDomNode _findGroupAssignmentNode(QDomNode node, QString id) const;
    QDomNode _findPSetAssignmentNode(QDomNode node, QString id) const;
    QList<QDomNode> _findAllChildAssignNodes(QDomNode node) const;
    QStringList _findAllTargetIdAssignments(QList<QDomNode> nodes) const;
    QDomNode _findPropertyNodeByValue(QString value) const;
    QDomNode _findParent(QDomNode node) const;
    QDomNode _findSiblingByNameAttr(QDomNode node, QString name) const;
    QString _findPropertyValue(QDomNode node) const;
    QString _findPellumNodeIdAttribute(QDomNode node) const;
    QString _findKorIdAttribute(QDomNode node) const;
    QString _debugOutputNode(QDomNode node) const;

private:
    // Parses the data; false (with a debug line) when it is no XML or nested
    // deeper than MaxDepth.
    bool parse(const QByteArray &data);
    // Walks the descendants of the node in document order; stops when the
    // visitor returns false.
    template <typename Visitor> void walk(const QDomNode &node, Visitor visit) const;

    QDomDocument m_doc;
};
