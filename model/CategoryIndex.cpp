/*
 * Builds the tree in one pass over the entries in file order, into a hash keyed by id. Each
 * accepted node is appended to its parent's children, and afterwards only the root's children are
 * sorted, with the German collator. Lookups go through node(), which returns a pointer into the
 * hash. Only build and clear change the hash, so such a pointer holds until one of them runs.
 */
#include "model/CategoryIndex.h"

#include "common/text.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

qint32 CategoryIndex::build(const QList<CatEntry>& entries)
{
    m_nodes.clear();
    m_nodes.reserve(entries.size() + 1);
    // The root goes in first so that entries whose parent is 0 find it.
    m_nodes.insert(kRootID, Node{kRootID, kRootID, QStringLiteral("Alle"), {}});
    qint32 faults = 0;
    // A node joins under a node that is already there, so every node reaches the root.
    for (const CatEntry& e : entries) {
        // A child listed before its parent is a fault, and so are all its own children. An id of 0
        // collides with the root and is also a fault.
        if (!m_nodes.contains(e.parent) || m_nodes.contains(e.id)) {
            ++faults;
            continue;
        }
        m_nodes.insert(e.id, Node{e.id, e.parent, e.name, {}});
        m_nodes[e.parent].children.append(e.id);
    }

    Node& root = m_nodes[kRootID];
    const QCollator collator = f_GermanCollator();
    // stable_sort keeps file order among names the collator finds equal.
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
