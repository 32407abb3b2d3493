#pragma once
// What one session set in the settings file ("kobrinta.ini"), as acts in the order they happened:
// a key set to a value, a search text added to or removed from the history. A session that could
// not read the file at its start holds values that are not the file's; one whose file cannot be
// read when it writes must not put its whole image anywhere. Both keep only these acts, which
// DataFile journals and applies to what the file holds.
//
// A value counts as set when a writer gives a key a value other than the one the session holds
// for it now: the one it set last, else the one noted as its start (noteStart), else the one
// the first reading of the start gave. So a value changed and set back is set back, a value
// emptied is kept empty, and a writer that writes every key at every unload sets nothing it did
// not change. A key removed is kept as an empty one, which the reader reads alike. What the
// program measures itself (noteMeasured) is never the user's.
//
// Search texts compare as the history reader compares them: without case.
#include "common/IniFile.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <utility>

class SessionSettings {
public:
    // What the first reading of the start gave.
    void start(const QString& text);
    // What the session starts on, as its writer would write it (the program settings after
    // reading them, a window's own keys after it placed itself). Only the first note of a key
    // counts.
    void noteStart(const QString& section, const QString& key, const QString& value);
    void noteStart(const IniFile& image);
    // A key whose value the program measures itself: never counted as set.
    void noteMeasured(const QString& section, const QString& key);

    // One key as a writer gives it; a null value removes it.
    void set(const QString& section, const QString& key, const QString& value);
    // A writer's whole image: each key in it, and its search history (texts new in front of it
    // are added, texts gone from it removed; those that fell off its full end are not). Given at
    // every change of the history, so that a text added and removed between two writes is seen.
    void setAll(const IniFile& image);

    // The whole text went into the file, which holds all the session set so far: from now on
    // the session holds that text, where no start noted for a key it never set says otherwise,
    // and has set nothing beyond it.
    void written(const QString& text);

    // The acts since the last call, oldest first, one line each.
    QStringList takeActs();

    // Applies acts (oldest first) to a settings text: a key takes the value set; a search text
    // added goes in front of the history (where the history held one alike, that one goes), one
    // removed leaves it. Answers how many settings and search texts changed.
    static qint32 apply(QString& text, const QStringList& acts);
    // The acts that a kept file of an earlier build stands for: its keys set, its search texts
    // added (the newest last, so that it ends in front), those of "[search_removed]" removed.
    static QStringList actsOfImage(const QString& text);

    // A new start: nothing set, nothing noted.
    void clear();

private:
    QString current(const QString& section, const QString& key) const;
    QStringList currentHistory() const;
    bool measured(const QString& section, const QString& key) const;

    IniFile m_start;   // the first reading of the start
    IniFile m_noted;   // the values noted as the start
    IniFile m_set;     // per key the value set last
    QStringList m_added;    // search texts added, newest first
    QStringList m_removed;  // search texts removed
    QStringList m_acts;     // the acts not taken yet
    QList<std::pair<QString, QString>> m_measured;
};
