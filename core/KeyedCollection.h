#pragma once
// The keyed collection behind the lookup tables: keys compared without regard to case,
// entries kept in insertion order and numbered from 1, a second add under a present key
// refused. Entries keep their address until the collection is cleared.
#include "core/runtimeerror.h"

#include <QHash>
#include <QString>
#include <memory>
#include <vector>

template <class T>
class KeyedCollection {
public:
    // False (and error filled in) when the key is already present; nothing is added then.
    bool add(const QString& key, T value, RuntimeError* error = nullptr)
    {
        const QString folded = key.toCaseFolded();
        if (m_positions.contains(folded)) {
            if (error)
                *error = duplicateKeyError(key);
            return false;
        }
        m_items.push_back(std::make_unique<T>(std::move(value)));
        m_positions.insert(folded, m_items.size() - 1);
        m_lastKnown = false;
        return true;
    }

    const T* find(const QString& key) const
    {
        // Lookups come in runs of one key (every article of an answer page names the same
        // site and currency): the last answer is kept for the exact same text.
        if (m_lastKnown && key == m_lastKey)
            return m_lastFound;
        const auto it = m_positions.constFind(key.toCaseFolded());
        m_lastFound = it == m_positions.constEnd() ? nullptr : m_items[size_t(*it)].get();
        m_lastKey = key;
        m_lastKnown = true;
        return m_lastFound;
    }

    // Position from 1; null outside 1..count().
    const T* at(qint64 position) const
    {
        if (position < 1 || position > qint64(m_items.size()))
            return nullptr;
        return m_items[size_t(position - 1)].get();
    }

    qint32 count() const { return qint32(m_items.size()); }

    void clear()
    {
        m_items.clear();
        m_positions.clear();
        m_lastKnown = false;
    }

    // What a refused add reports: the platform's "key already in use" error.
    static RuntimeError duplicateKeyError(const QString& key)
    {
        RuntimeError e = rterr::keyInUse();
        e.source = key;
        return e;
    }

private:
    std::vector<std::unique_ptr<T>> m_items;
    QHash<QString, qsizetype> m_positions;
    mutable QString m_lastKey;
    mutable const T* m_lastFound = nullptr;
    mutable bool m_lastKnown = false;
};
