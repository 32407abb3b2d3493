#pragma once
// The keyed record store behind the watch list and the saved search masks: records of named
// text fields under unique keys, in insertion order, with a line-based text form that the
// files "watch.dat" and "search.dat" hold. Keys and field names ignore letter case.
//
// Text form: one line per record, "|name=value|name=value|" + CR LF. In values ESC, CR, LF
// and "|" are written as ESC "1B", ESC "0D", ESC "0A" and ESC "7C", and a character that
// Windows-1252 has no byte for as ESC "U" and its code point in six upper-case hexadecimal
// digits (an emoji as ESC "U01F381"), so the text always fits the files' code page.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <vector>

class clsRecordStore {
public:
    clsRecordStore(const clsRecordStore&) = delete;
    clsRecordStore& operator=(const clsRecordStore&) = delete;

    // Adds a field to the record under construction. False (nothing added) when a field of
    // that name, in any case, is already there, or when the name holds "|", "=", CR or LF,
    // which the text form could not carry.
    bool AddField(const QString& name, const QString& value);
    // Files the record under construction under the key at the end and starts a new empty
    // one. False when the key is taken; the record under construction then stays as it was.
    bool AddItem(const QString& key);
    // Discards the record under construction.
    void ClearItemsFields();
    // The field's value in the index-th record (1-based); "" when either is missing.
    QString ColValue(qint32 index, const QString& fieldName) const;
    // The key the index-th record (1-based) is filed under; "" when there is none. A record
    // read without a key field has the key the reading gave it ("k0", "k1", ...).
    QString ItemKey(qint32 index) const;
    // Replaces or adds the field and moves the record to the end, the field last in it.
    // Nothing happens for a missing key or a field name the text form could not carry.
    void ModifyItem(const QString& key, const QString& fieldName, const QString& value);
    // Removes the record; a missing key is ignored.
    void DelItem(const QString& key);
    qint32 ItemCount() const;
    QString WriteText() const;
    // A non-empty text replaces all records; the empty text leaves them as they are. Faults
    // of single lines or fields are reported through the runtime-error handler and skipped.
    void ReadText(const QString& text);
    // What a user did to the records, one line an act, as a journal keeps them: a record
    // added ("+" or, for one that replaces the whole record of its key, "*", then the record's
    // line of the text form), one removed ("-" and the escaped key) and one field set ("=",
    // the escaped key, "|", name "=" escaped value). Only records with a key field of their own
    // have acts: a made-up key ("k0") names no record of the file.
    // The acts that lead from the text before to the text after: removals, then for each
    // record of after an addition (addReplaces: "*") or its fields that changed.
    static QStringList ActsBetween(const QString& keyField, const QString& before, const QString& after,
                                   bool addReplaces);
    // Each record of the text with a key field of its own as an act that replaces it whole.
    static QStringList ActsOfImage(const QString& keyField, const QString& text);
    // Applies the acts in order, each as the user meant it on what the store holds: an added
    // record joins at the end ("+": a record of its key that the store holds stays, only the
    // fields it lacks come in; "*": replaces that record where it stands); a removal or a field
    // set for a key the store lacks is dropped. Answers the keys whose record came, went or
    // changed.
    QStringList ApplyActs(const QStringList& acts);

    // Whether a field name can be stored and read back.
    static bool isValidFieldName(const QString& name);
    static QString escapeValue(const QString& value);
    static QString unescapeValue(const QString& value);

protected:
    clsRecordStore(QString keyField, QString readTextProcName);
    ~clsRecordStore();

    bool hasKey(const QString& key) const;
    // Removes the records whose key field is missing, empty or blank; answers how many went.
    qint32 dropRecordsWithoutKeyField();
    QString valueByKey(const QString& key, const QString& fieldName) const;

private:
    struct Field {
        QString name;
        QString value;
        bool operator==(const Field&) const = default;
    };
    struct Record {
        QString key;
        QList<Field> fields;
        std::size_t slot = 0; // where m_slots holds it
        qsizetype indexOf(const QString& fieldName) const;
    };

    // A line of the text form as read, before it is filed under its key ("" when it has none).
    struct ReadRecord {
        QString key;
        QList<Field> fields;
    };

    static QString fold(const QString& key) { return key.toCaseFolded(); }
    // The record's line of the text form, without its line end.
    static QString lineOf(const QList<Field>& fields);
    // Whether the key is the record's own, its key field's value, not one the reading made up.
    bool ownKey(const QString& key) const;
    // previous: the names and values of the line before, slot by slot, for sharing.
    ReadRecord readLine(QStringView line, QList<Field>& previous);

    // The record at a position (from 1); null outside.
    const Record* recordAt(qint32 index) const;
    // Leaves a gap where the record stood; the record itself is the caller's.
    std::unique_ptr<Record> takeOut(Record* r);
    // Closes the gaps, keeping the records' order.
    void closeGaps() const;

    QString m_keyField;
    QString m_readTextProc;
    // The records in order. A record that is changed or deleted leaves a gap (null) behind,
    // so that a run of changes over many records finds each by its key and never shifts the
    // rest; the gaps close at the next access by position, or once they outnumber the records.
    mutable std::vector<std::unique_ptr<Record>> m_slots;
    mutable std::size_t m_gaps = 0;
    QHash<QString, Record*> m_byKey; // folded key
    QList<Field> m_building;
};
