#include "RichText/WMarkupWriter.h"

#include <utility>
#include <vector>

QString WMarkupWriter::write(const WMarkupTree &tree)
{
    QString markup;
    if (tree.isEditorText())
        markup += QLatin1String("<meta name=\"qrichtext\" content=\"1\" />");
    if (!tree.styleSheet().isEmpty())
        markup +=
            QLatin1String("<style type=\"text/css\">\n") + tree.styleSheet() + QLatin1String("</style>");
    // Depth first, without recursion: an element's index and its next
    // child.
    std::vector<std::pair<int, size_t>> path{{WMarkupTree::Root, 0}};
    while (!path.empty()) {
        auto &[index, next] = path.back();
        const WMarkupTree::Node &node = tree.node(index);
        if (next < node.children.size()) {
            const int child = node.children[next++];
            const WMarkupTree::Node &childNode = tree.node(child);
            if (childNode.name.isEmpty()) {
                writeText(markup, childNode.text);
            } else {
                open(markup, childNode);
                if (!isVoid(childNode.name))
                    path.emplace_back(child, 0);
            }
            continue;
        }
        if (index != WMarkupTree::Root)
            markup += QLatin1String("</") + node.name + QLatin1Char('>');
        path.pop_back();
    }
    return markup;
}

void WMarkupWriter::open(QString &markup, const WMarkupTree::Node &node)
{
    markup += QLatin1Char('<') + node.name;
    for (const auto &[name, value] : node.attributes) {
        markup += QLatin1Char(' ') + name + QLatin1String("=\"");
        QString escaped = value.toHtmlEscaped();
        markup += escaped + QLatin1Char('"');
    }
    markup += isVoid(node.name) ? QLatin1String(" />") : QLatin1String(">");
}

void WMarkupWriter::writeText(QString &markup, const QString &text)
{
    for (const QChar c : text) {
        if (c == u'<')
            markup += QLatin1String("&lt;");
        else if (c == u'>')
            markup += QLatin1String("&gt;");
        else if (c == u'&')
            markup += QLatin1String("&amp;");
        else
            markup += c;
    }
}

bool WMarkupWriter::isVoid(const QString &name)
{
    return name == QLatin1String("br") || name == QLatin1String("img") || name == QLatin1String("hr");
}
