#pragma once
// One of the program's data files (watch.dat, search.dat, cat.dat, kobrinta.ini) and what this
// start knows of it: whether it was read, or could not be read and where the writes of the
// session go instead.
//
// A file that is there but cannot be read (no right to read it, a folder in its place, a disk
// or network error) reads as empty, like a missing one, and the user is told once. What the
// program holds after that is not what the file holds; written over the file it would lose
// the file's records, so the file is never replaced meanwhile:
// - a list (watch.dat, search.dat) or the settings go into one kept file beside it, named like
//   the time-stamped copies ("watch_yyyymmddhhnnss.dat", see besideFiles for the exact form),
//   created at its first write and never over a file that took its name since. A later start
//   that still cannot read the file reads the newest of these that reads and goes on writing
//   there, so the user keeps seeing what earlier sessions kept.
// - Every kept file begins with a line of its own (keptMark, then the session that wrote it
//   last) that the program never writes into the data file itself: a user's copy named alike (a
//   backup script's "watch_20260302103005.dat") is never shown, taken in or removed. The
//   readers never see the line.
// - The settings of a session that could not read the file at its start hold what it started
//   on, not the file's values: only what the session set is kept (SessionSettings: per key the
//   value set last, the search texts added and removed), and only that goes into the file when
//   it reads again, at a later start or during the session.
// - The start that reads the file again takes back what the kept files hold, in the order of
//   their sessions, through the kind's merge step (records by key, the kept ones replacing the
//   file's; settings key by key, the kept ones winning, search texts in front of the history,
//   removed ones out of it), writes the file, tells how much came back, and only then removes
//   the files it took in. One that can be neither removed nor emptied is noted beside the file
//   (".taken") and never taken in again.
// - A file that reads but cannot be written after an end signal (log-out, shutdown), when
//   nobody answers the closing's box, keeps the session's write beside it alike.
// - cat.dat is only ever replaced whole by a complete new tree; nothing goes beside it.
// The folder is looked through for kept files once a start (forget), not at every reading.
//
// What is told at a start is collected and shown in one box after the files are read
// (s_HoldDataFileNotes, then the program's teller); at any other time the teller is called at
// once. The boxes are the program frame's to show: it takes the notes (s_TakeDataFileNotes).
#include <QString>
#include <QStringList>
#include <QList>
#include <QtGlobal>

#include "common/IniFile.h"
#include "core/SessionSettings.h"

#include <functional>
#include <utility>

class DataFile {
public:
    enum class Kind {
        Records,   // keyed records; kept beside, taken back by key
        Settings,  // sections of keys; kept beside, taken back key by key
        Replaced,  // written only whole and new; nothing kept beside
    };

    // path: the program-wide path variable of the file, read at each use. keyField: the
    // records' key field (Records only). one, many: how the box counts what came back
    // ("gespeicherte Suche", "gespeicherte Suchen").
    DataFile(const QString* path, Kind kind, QString keyField, QString one, QString many);

    QString path() const { return *m_path; }

    // Reads the file whole; "" when it does not exist. One that cannot be read gives what an
    // earlier start or this session kept beside it ("" when nothing), and is told once, with
    // consequence after its name, while it stays unreadable. One that reads again after that,
    // or beside which kept files lie, gives its text with what they hold taken back in.
    QString readAndTell(const QString& consequence = QString());
    // Whether the last reading in this session failed.
    bool unreadable() const { return m_state == State::Unreadable; }
    // Where a write goes now: the file itself, or while it cannot be read the file beside it.
    QString writeTarget() const;
    // Replaces the file with the text (atomically); while it cannot be read, writes the text
    // beside it instead, once there is something to keep. Settings: the text is the writer's
    // whole image, and what of it the session set is noted (noteSet); a session that could not
    // read the file at its start, or whose writes go beside it, writes only what it set, taken
    // into what the file (or the kept file) holds now. False when the write failed.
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

    // The files beside this one that keep what it could not take, in the order of the sessions
    // that wrote them last (an earlier build's, which names none, first). Only the exact
    // form counts (f_TimeStampedNames): the data file's base name (up to its first "."), "_", a
    // time stamp of 14 digits that is a real calendar date and time of day, optionally "_" and
    // two upper-case hexadecimal digits, then "." and the rest of the name; only a regular
    // file, no link; and only one that reads and begins with keptMark. So a user's own copies
    // ("watch.dat.bak", "watch_20260302103005.dat" without the mark) never count, nor do the
    // time-stamped reports of runtime errors (runtime_<stamp>.txt, another base name). cat.dat
    // keeps none; nor does one a take-back noted. Looked up once a start; the session's own kept
    // file joins as the newest, one taken in leaves.
    QStringList besideFiles() const;
    // How the first line of every kept file of this one begins; this build adds "; Sitzung "
    // and the session that wrote it.
    QString keptMark() const;

    // A new start: nothing of the file read yet.
    void forget();

private:
    enum class State { NotRead, Read, Unreadable };
    // The kind's merge step: how the texts of the kept files (oldest first) come into the
    // file's text; answers how many records or settings came in.
    using TakeIn = std::function<qint32(QString& text, const QStringList& kept)>;
    QString takeBack(const QString& text);
    QString countText(qint32 n) const;
    // The text of a kept file without its mark line, and the session that wrote it last (0 for
    // an earlier build's, which names none); false when it cannot be read or is not one.
    bool readKept(const QString& file, QString* text, qint64* session = nullptr) const;
    // Notes kept files ("name|session") that stay with their mark after a take-back, so that
    // the next starts pass them by; false when the note could not be written.
    bool noteTaken(const QStringList& entries) const;
    bool writeBeside(const QString& text);
    // After an end signal, a write of the file that failed goes beside it instead; false
    // without an end signal, or when that failed too.
    bool keepBesideAtTheEnd(const QString& text);
    // write() without noting what the session set.
    bool writeNow(const QString& text);

    const QString* m_path;
    TakeIn m_takeIn;  // null: nothing is kept beside the file
    bool m_settings = false;  // Kind::Settings
    QString m_one;
    QString m_many;
    State m_state = State::NotRead;
    QString m_beside;            // where the session's writes go while unreadable
    bool m_besideOnDisk = false; // that file is there (this session's or an earlier one's)
    bool m_takeBackFailureTold = false; // a failed take-back was told in this session
    bool m_startUnread = false;  // the first reading of this start failed
    SessionSettings m_session;   // settings only: what this session set
    mutable bool m_listed = false;  // the folder was looked through in this start
    mutable QStringList m_kept;     // the kept files found then, in the order of their sessions
    mutable qint64 m_newestSession = 0; // the latest session of the kept files found then
    qint64 m_keptSession = 0;         // this session's mark in its kept file; 0 before its first write
    QString m_keptAtEnd;              // the file kept beside after an end signal, once written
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
