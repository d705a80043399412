/*
 * Holds markup as a flat vector of nodes addressed by index, node 0 being the root, and adds up
 * the elements, characters and parser steps as nodes are added. Each new node becomes its parent's
 * last child, so the parent index must already exist.
 */
#include "RichText/WMarkupTree.h"

WMarkupTree::WMarkupTree()
{
    m_nodes.emplace_back();
}

int WMarkupTree::addElement(int parent, const QString &name, QList<std::pair<QString, QString>> attributes)
{
    // Counts the ancestors below the root: a child of the root has depth 0 and its child has depth
    // 1. The depths are summed into the steps.
    int depth = 0;
    for (int above = parent; above != Root; above = m_nodes[size_t(above)].parent)
        ++depth;
    Node node;
    node.name = name;
    node.attributes = std::move(attributes);
    node.parent = parent;
    const int index = int(m_nodes.size());
    m_nodes.push_back(std::move(node));
    m_nodes[size_t(parent)].children.push_back(index);
    ++m_elements;
    m_steps += depth;
    return index;
}

int WMarkupTree::addText(int parent, const QString &text)
{
    Node node;
    node.text = text;
    node.parent = parent;
    const int index = int(m_nodes.size());
    m_nodes.push_back(std::move(node));
    m_nodes[size_t(parent)].children.push_back(index);
    m_characters += text.size();
    return index;
}

void WMarkupTree::appendText(int parent, const QString &text)
{
    const std::vector<int> &children = m_nodes[size_t(parent)].children;
    // When the parent's last child is a text node, the new text joins it, so "a" then "b" become
    // one node "ab".
    if (!children.empty() && m_nodes[size_t(children.back())].name.isEmpty()) {
        m_nodes[size_t(children.back())].text += text;
        m_characters += text.size();
        return;
    }
    addText(parent, text);
}

QString WMarkupTree::plainText() const
{
    QString plain;
    // Text is joined in the order nodes were added, not by walking the tree.
    for (const Node &node : m_nodes)
        plain += node.text;
    return plain;
}
