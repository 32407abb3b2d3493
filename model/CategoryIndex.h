#pragma once
// The categories of "cat.dat" as a tree in memory: the root "Alle" (id 0), the main
// categories under it sorted by name, every deeper level in file order. The picker's tree view
// shows it, and the result grid takes category names and paths from it.
//
// Each category joins under a category given before it: one whose parent is not (yet) in the
// tree, or whose id already is, is left out and counted as a fault; the rest of the tree stands.
#include "model/catfile.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

class CategoryIndex {
public:
    struct Node {
        qint32 id = 0;
        qint32 parent = 0;
        QString name;
        QList<qint32> children; // the root's sorted by name, the others in file order
    };

    static constexpr qint32 kRootID = 0;

    // Replaces the whole tree by the categories given (in file order) under a new root.
    // Returns the number of categories left out.
    qint32 build(const QList<CatEntry>& entries);
    void clear();

    // No node at all, not even the root: nothing was built.
    bool isEmpty() const { return m_nodes.isEmpty(); }
    // Nodes, the root included.
    qint32 count() const { return qint32(m_nodes.size()); }
    bool contains(qint32 id) const { return m_nodes.contains(id); }
    const Node* node(qint32 id) const;
    // The node's name; nothing when there is no such node.
    std::optional<QString> name(qint32 id) const;
    // The names from the main category down to the node, joined by " / " (the root's name
    // never shows); nothing when there is no such node.
    std::optional<QString> fullPath(qint32 id) const;

private:
    QHash<qint32, Node> m_nodes;
};
