#include "model/CategoryIndex.h"

#include "common/text.h"

#include <QCollator>
#include <QLocale>
#include <QSet>

#include <algorithm>

qint32 CategoryIndex::build(const QList<CatEntry>& entries)
{
    m_nodes.clear();
    m_nodes.reserve(entries.size() + 1);
    m_nodes.insert(kRootID, Node{kRootID, kRootID, QStringLiteral("Alle"), {}});
    qint32 faults = 0;

    // First every node, so that a parent listed after its child is there when the child is
    // attached; the first line of an id wins.
    QList<qint32> accepted;
    accepted.reserve(entries.size());
    for (const CatEntry& e : entries) {
        if (m_nodes.contains(e.id)) {
            ++faults;
            continue;
        }
        m_nodes.insert(e.id, Node{e.id, e.parent, e.name, {}});
        accepted.append(e.id);
    }
    // Then each under its parent, in file order.
    for (qint32 id : accepted) {
        const qint32 parent = m_nodes.value(id).parent;
        auto it = m_nodes.find(parent);
        if (it == m_nodes.end())
            continue; // unreachable: dropped below
        it->children.append(id);
    }

    // Only what hangs under the root stays: an orphan, its descendants and rings of parents
    // would otherwise be nodes without a place in the tree.
    QSet<qint32> reached;
    reached.reserve(m_nodes.size());
    QList<qint32> pending{kRootID};
    reached.insert(kRootID);
    while (!pending.isEmpty()) {
        const qint32 id = pending.takeLast();
        for (qint32 child : m_nodes.value(id).children) {
            if (!reached.contains(child)) {
                reached.insert(child);
                pending.append(child);
            }
        }
    }
    if (reached.size() != m_nodes.size()) {
        for (auto it = m_nodes.begin(); it != m_nodes.end();) {
            if (!reached.contains(it.key())) {
                ++faults;
                it = m_nodes.erase(it);
            } else {
                ++it;
            }
        }
    }

    Node& root = m_nodes[kRootID];
    const QCollator collator = f_GermanCollator();
    std::stable_sort(root.children.begin(), root.children.end(), [this, &collator](qint32 a, qint32 b) {
        return collator.compare(m_nodes.value(a).name, m_nodes.value(b).name) < 0;
    });
    return faults;
}

void CategoryIndex::clear()
{
    m_nodes.clear();
}

const CategoryIndex::Node* CategoryIndex::node(qint32 id) const
{
    const auto it = m_nodes.constFind(id);
    return it == m_nodes.constEnd() ? nullptr : &it.value();
}

std::optional<QString> CategoryIndex::name(qint32 id) const
{
    const Node* n = node(id);
    if (!n)
        return std::nullopt;
    return n->name;
}

std::optional<QString> CategoryIndex::fullPath(qint32 id) const
{
    const Node* n = node(id);
    if (!n)
        return std::nullopt;
    QStringList parts;
    // Every kept node reaches the root; the bound only guards the walk.
    for (qint32 steps = 0; n && n->id != kRootID && steps < count(); ++steps) {
        parts.prepend(n->name);
        n = node(n->parent);
    }
    return parts.join(QStringLiteral(" / "));
}
