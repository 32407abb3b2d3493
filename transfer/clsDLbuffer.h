#pragma once
// The one transfer queue: every transfer record by key in the order queued, the keys of
// high and highest priority, and the keys whose answers wait to be picked up (first in,
// first out). Producers queue through the request wrappers; consumers take an answer's key
// out of the finished list and remove the record themselves.
#include "transfer/clsDLfile.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <map>
#include <memory>

class clsDLbuffer : public QObject {
    Q_OBJECT
public:
    clsDLbuffer();
    ~clsDLbuffer() override;

    // Queues a new record and returns its key "k" + counter.
    QString Add(const QString& URL, qint32 TransferMode, const QString& ArticleNo,
                const QString& CommandString, qint16 Prio, const QString& APIXMLInput,
                const QString& APICallName, qint16 APISiteID, qint32 APICompatibilityLevel,
                qint16 APIRetries);
    void AddFinishedKey(const QString& key);
    // Drops every record and key; the key counter goes on.
    void Clear();
    QString DebugState() const;
    // The key of the next record to start (highest priority, then oldest), or "".
    QString GetNextDownloadKey();
    // The same, among the records under keys only.
    QString GetNextDownloadKeyOf(const QSet<QString>& keys);
    bool OnlyPicsInDownloadBuffer() const;
    // The record under a key, or at a 1-based position; nullptr (reported) when there is none.
    std::shared_ptr<clsDLfile> Item(const QString& key);
    std::shared_ptr<clsDLfile> Item(qint32 index);
    // Takes the oldest finished key out of the list; "" when the list is empty.
    QString GetNextFinishedKey();
    qint32 CountBuffer() const;
    qint32 CountFinishedKeys() const;
    void IncRetry(const QString& key);
    // Takes the record out; a transfer still running for it ends with it.
    void Remove(const QString& key);

    // Whether a record stands under the key (asks without reporting).
    bool Exists(const QString& key) const;
    bool HasFinishedKey(const QString& key) const;
    // Takes the first occurrence of one key out of the finished list, so that a waiter gets
    // its own answer and leaves the others' keys for them.
    bool TakeFinishedKey(const QString& key);
    // Takes the key among keys that finished first out of the finished list; "" when none of
    // them has finished yet.
    QString TakeFirstFinishedKeyOf(const QStringList& keys);
    // Drops every occurrence of a key from the finished list (its record has gone).
    void DropFinishedKey(const QString& key);
    // Keys of all records in the order queued.
    QStringList Keys() const;
    // The number the next key is built from (diagnostics and tests).
    qint32 KeyCounter() const { return m_counter; }
    void SetKeyCounter(qint32 value);

signals:
    // Something was queued, finished, removed or cleared: waits re-check their condition.
    void changed();

private:
    QString nextDownloadKey(const QSet<QString>* among) const;
    QString stateLine() const;
    QString stateDump() const;
    qint32 prioLength(int prio) const;
    void advanceCounter();

    struct KeyList {
        std::map<quint64, QString> bySeq;
        QHash<QString, quint64> seqOf;
        void append(const QString& key, quint64 seq);
        void remove(const QString& key);
        void clear();
    };

    std::map<quint64, std::shared_ptr<clsDLfile>> m_records;
    QHash<QString, quint64> m_recordSeq;
    KeyList m_prio1;
    KeyList m_prio2;
    std::deque<QString> m_finished;
    quint64 m_seq = 0;
    qint32 m_counter = 0;
};
