#pragma once
// One of the program's data files (watch.dat, search.dat, cat.dat, kobrinta.ini) and what this
// start knows of it: whether it was read, or could not be read and where the writes of the
// session go instead.
//
// A file that is there but cannot be read (no right to read it, a folder in its place, a disk
// or network error) reads as empty, like a missing one, and the user is told once. What the
// program holds after that is not what the file holds; written over the file it would lose
// the file's records, so the file is never replaced meanwhile. Instead the session journals
// what the user did, not what it holds:
// - Each write gives the acts since the one before: for a list the records added, removed and
//   the fields set (Records: a record added anew replaces the file's of its key, as a saved
//   mask does; MarkedRecords: it joins, and the file's record of its key stays, as an article
//   marked again keeps the note the file holds); for the settings the keys set and the search
//   texts added and removed (SessionSettings, which also hears each change of the history).
// - While the file cannot be read, the acts go, in order, into one journal beside it, named
//   like the time-stamped copies ("watch_yyyymmddhhnnss.dat", see besideFiles), written whole
//   and atomically at each write, its first line the mark (keptMark, then the session that
//   wrote it last), never empty. A later start that still cannot read the file goes on in the
//   newest journal and shows what the journals did, applied to nothing.
// - The start that reads the file again applies the acts of all journals, oldest session
//   first, to what the file holds, writes the file and only then retires them: removed, or
//   noted beside the file (".taken") so that no start applies them again; one that can be
//   neither is applied at most once a start, and the box says it comes again and why. Until
//   the file is written, the session journals its own acts after them, so that no later
//   take-back undoes them.
// - A file that reads but cannot be written after an end signal (log-out, shutdown), when
//   nobody answers the closing's box, journals the session's acts alike.
// - A kept file of an earlier build holds an image: each of its records or settings counts as
//   set anew, once.
// - cat.dat is only ever replaced whole by a complete new tree; nothing goes beside it.
// The folder is looked through for journals once a start (forget), not at every reading.
//
// What is told at a start is collected and shown in one box after the files are read
// (s_HoldDataFileNotes, then the program's teller); at any other time the teller is called at
// once. The boxes are the program frame's to show: it takes the notes (s_TakeDataFileNotes).
#include <QString>
#include <QStringList>
#include <QList>
#include <QSet>
#include <QtGlobal>

#include "common/IniFile.h"
#include "core/SessionSettings.h"

#include <functional>
#include <optional>
#include <utility>

class DataFile {
public:
    enum class Kind {
        Records,        // keyed records; one added anew replaces the file's of its key
        MarkedRecords,  // keyed records; one added anew joins, the file's of its key stays
        Settings,       // sections of keys and the search history
        Replaced,       // written only whole and new; nothing kept beside
    };

    // path: the program-wide path variable of the file, read at each use. keyField: the
    // records' key field (Records only). one, many: how the box counts what came back
    // ("gespeicherte Suche", "gespeicherte Suchen").
    DataFile(const QString* path, Kind kind, QString keyField, QString one, QString many);

    QString path() const { return *m_path; }

    // Reads the file whole; "" when it does not exist. One that cannot be read gives what the
    // journals beside it and this session did ("" when nothing), and is told once, with
    // consequence after its name, while it stays unreadable. One that reads again after that,
    // or beside which journals lie, gives its text with their acts applied.
    QString readAndTell(const QString& consequence = QString());
    // Whether the last reading in this session failed.
    bool unreadable() const { return m_state == State::Unreadable; }
    // Where a write goes now: the file itself, or while it cannot be read the file beside it.
    QString writeTarget() const;
    // The writer's whole image: what changed since the session's last reading or write is what
    // the user did. Replaces the file with the text (atomically); while it cannot be read,
    // journals the acts beside it instead, once there are some. Settings: what of the image the
    // session set is noted (noteSet); a session that could not read the file at its start writes
    // only its acts, applied to what the file holds now. False when the write failed.
    bool write(const QString& text);
    // Settings only: the values the session started on, as its writer would write them (the
    // program settings after reading them, a window's own keys after it placed itself). Only
    // the first note of a key in a start counts. A key never noted started on what the first
    // reading of the start gave.
    void noteStartValues(const QString& section, const QList<std::pair<QString, QString>>& values);
    void noteStartValues(const IniFile& image);
    // Settings only: the writer's image as the user left it where nothing is written yet (the
    // options confirmed): each key it gives another value than the session holds is set.
    void noteSet(const IniFile& image);
    // Settings only: a key the program measures itself, never the user's setting.
    void noteMeasured(const QString& section, const QString& key);
    // Settings only, for the windows that keep their own keys: a value as the file holds it,
    // or while it cannot be read as the file beside it holds it ...
    QString value(const QString& section, const QString& key);
    // ... and the keys of one section set in one write that goes where write() goes, so that
    // what a window keeps while the file cannot be read is kept beside it, not lost. False
    // when a name or value would break the line structure, or the write failed.
    bool setValues(const QString& section, const QList<std::pair<QString, QString>>& values);
    // What stands in the file's place where that is no regular file ("ein Ordner", "eine
    // Verknüpfung ins Leere", ...); "" for a file, or nothing. The writer never replaces it.
    QString whatStandsInstead() const;

    // The journals beside this one, in the order of the sessions that wrote them last (an
    // earlier build's, which names none, first). Only the exact form counts
    // (f_TimeStampedNames): the data file's base name (up to its first "."), "_", a time stamp of
    // 14 digits that is a real calendar date and time of day, optionally "_" and two upper-case
    // hexadecimal digits, then "." and the rest of the name; only a regular file, no link; and
    // only one that reads and begins with keptMark (or an earlier build's mark). So a user's own
    // copies ("watch.dat.bak", "watch_20260302103005.dat" without the mark) never count, nor do
    // the time-stamped reports of runtime errors (runtime_<stamp>.txt, another base name). One
    // of the form that cannot be read is told: it may hold what an earlier session did. cat.dat
    // keeps none; nor does one a take-back noted. Looked up once a start; the session's own
    // journal joins as the newest, one retired leaves.
    QStringList besideFiles() const;
    // How the first line of every journal of this one begins; "; Sitzung " and the session
    // that wrote it follow.
    QString keptMark() const;

    // A new start: nothing of the file read yet.
    void forget();

private:
    enum class State { NotRead, Read, Unreadable };
    // A journal beside the file: its acts, one line each, as they were when it was found.
    struct Kept {
        QString file;
        qint64 session = 0;   // 0: an earlier build's, which names none
        QStringList acts;
        bool journal = false; // false: an earlier build's image, read as acts
    };
    bool journaled() const { return m_kind != Kind::Replaced; }
    bool settings() const { return m_kind == Kind::Settings; }
    // Applies acts to a text of the file; answers how many records or settings changed.
    qint32 apply(QString& text, const QStringList& acts) const;
    // The acts of all journals, oldest session first.
    QStringList keptActs() const;
    QString takeBack(const QString& text);
    // The journals' acts are in the file: removes them, or notes them, and tells so with how
    // many records or settings the take-back changed; without that (a later write of the
    // session took them in) only what stays is told.
    void retire(std::optional<qint32> taken);
    QString countText(qint32 n) const;
    // The earlier build's mark of its kept images.
    QString imageMark() const;
    // A journal and its acts; false when it cannot be read (unreadableFile set) or is not one.
    bool readKept(const QString& file, Kept* kept, bool* unreadableFile) const;
    // Notes journals ("name|session") that stay with their mark after a take-back, so that the
    // next starts pass them by; false when the note could not be written.
    bool noteTaken(const QStringList& entries) const;
    // Writes this session's journal: what it continued, then the session's acts.
    bool writeJournal();
    // write() without taking the acts of the text.
    bool writeNow(const QString& text);

    const QString* m_path;
    Kind m_kind;
    QString m_keyField;
    QString m_one;
    QString m_many;
    State m_state = State::NotRead;
    QString m_own;               // this session's journal, once chosen
    bool m_ownOnDisk = false;    // that file is there (this session's or an earlier one's)
    qint64 m_ownSession = 0;     // this session's mark in its journal; 0 before its first write
    bool m_takeBackFailureTold = false; // a failed take-back was told in this session
    bool m_startUnread = false;  // the first reading of this start failed
    SessionSettings m_session;   // settings only: what this session set
    QStringList m_acts;          // what this session did that the file does not hold yet
    QString m_image;             // lists: the text the session holds, to tell what a write changed
    mutable bool m_listed = false;  // the folder was looked through in this start
    mutable QList<Kept> m_kept;     // the journals not retired yet, in the order of their sessions
    mutable qint64 m_newestSession = 0; // the latest session of the journals found then
    QSet<QString> m_retired;        // retired but neither removed nor noted: not again this start
};

extern DataFile g_WatchData;    // watch.dat
extern DataFile g_SearchData;   // search.dat
extern DataFile g_CatData;      // cat.dat
extern DataFile g_INIData;      // kobrinta.ini

// A start of the program has read none of its files yet.
void s_ForgetDataFiles();
// One box of what the data files tell: its text and its MsgBox style.
struct DataFileNote {
    QString text;
    int style = 0;
};
// From now on what the data files tell is collected ...
void s_HoldDataFileNotes();
// ... and given now, collected no longer: the files that cannot be read in one box, what was
// taken back in another.
QList<DataFileNote> s_TakeDataFileNotes();
// Who tells the notes, called whenever there are some and no start holds them (the program
// frame installs it; the notes stay until taken when there is none).
void setDataFileNotesTeller(std::function<void()> tell);
// Asked before each write of a data file whether this copy may still write its data folder
// (the program frame installs its lock's word): a copy that gave the folder up to another
// running copy writes nothing more, and a write it drops counts as done, for that copy ends.
void setDataFolderWriteCheck(std::function<bool()> mayWrite);

// "Die Datei ... konnte nicht gelesen werden.", with besidePath the file that keeps the changes
// of this session instead; earlier: that file was written by an earlier session.
QString f_FileNotReadText(const QString& path, const QString& besidePath, bool earlier = false);
