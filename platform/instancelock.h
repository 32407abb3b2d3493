#pragma once
// The previous-instance test: one running copy per data folder.
//
// On this machine a kernel lock (flock) decides, on a file in the user's runtime folder
// ($XDG_RUNTIME_DIR, a local file system where that lock always works) named after the data
// folder. The lock file in the data folder names the holder the way QLockFile does (process
// id, program, host, machine id, boot id), so that earlier builds see this one, and adds the
// holder's start time (a process id given anew is no holder) and the moment it took the
// folder; it carries a kernel lock of its own where the file system gives one. The caller
// gives both files' names. The file is claimed in one step that two starts cannot both win: a
// fully written file of the start's own is linked under the name, or exchanged with the one
// there; where the file system makes no links (vfat, exFAT, some FUSE file systems) it is
// created under the name by a create that fails where a file exists.
//
// "This machine" is the same machine id and the same boot, whatever the host name says; the
// host name tells machines apart only where the ids cannot (none written, or machines made from
// one system image that share the machine id but not the boot). A start refuses while:
//   - another process holds either kernel lock;
//   - the lock file names a live holder on this machine (a running process of this boot that
//     is the program it names, without an update's " (deleted)", and, where the file tells,
//     started when it says), however it holds the lock;
//   - the lock file names another machine and is fresh: a running copy touches its file every
//     minute or so (refresh), and a copy on another machine that shares the home is respected
//     until its file has not been touched for kForeignLockStaleHours.
// Anything else in the file (nothing, garbage, a dead process, an earlier boot, a file another
// machine left long ago) is taken over. The running copy makes its file again at its refresh
// when the file went or names a copy that is not running; when it names another running copy,
// the one that took the folder first keeps it and the other gives the folder up. The file goes
// at a normal end.
//
// Nothing here opens a file in a way that can wait: a FIFO or device where a lock file
// belongs is refused at once.
#include <QByteArray>
#include <QString>

class SingleInstanceLock {
public:
    enum class Result {
        Acquired,          // this process now holds the lock
        HeldElsewhere,     // another running copy on this machine holds it
        HeldOnOtherHost,   // a copy on another machine holds it (refusingHolder() names it)
        CannotCreate,      // the lock file cannot be made there: the folder is missing or not
                           // writable, or something that is no lock file stands in its place
        CannotWrite,       // this start's name cannot be written (a full disk, a quota):
                           // writeError() tells why
    };

    enum class Renewal {
        Renewed,   // the file names this copy, freshly touched (or nothing is held)
        Failed,    // it could not be touched or made again: writeError() tells why
        GivenUp,   // another running copy took the folder first: this one holds nothing any
                   // more, and refusingHolder() names that copy
    };

    // The names the lock gives its files: the lock file in the data folder, and the start of
    // the name of the machine's lock in the runtime folder.
    struct Names {
        QString lockFile;
        QString machineLockPrefix;
    };

    // The holder a lock file names, as QLockFile writes it.
    struct Holder {
        qint64 pid = 0;        // 0 when the file names no process
        QString program;
        QString host;          // control characters written as "\x0a" and the like
        bool thisMachine = false;   // the machine id and boot, or else the host name, are this one's
        bool hostOfThisName = false; // the host name is this machine's, be it this machine or not
        qint64 untouchedSeconds = 0; // since the file was last touched
    };

    // A copy on another machine whose lock file was not touched for this long is taken to have
    // ended without its normal end (a machine switched off while the copy ran).
    static constexpr int kForeignLockStaleHours = 12;

    explicit SingleInstanceLock(Names names);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
    // Creates nothing when the lock is held elsewhere or cannot be made.
    Result acquire(const QString& dataPath);
    // True when this process now holds the lock.
    bool tryAcquire(const QString& dataPath) { return acquire(dataPath) == Result::Acquired; }
    // Removes the data folder's lock file (when it still is the one held and names this
    // process, whatever the host is called now) and frees both locks.
    void release();
    bool held() const;
    // Touches the held lock file, so that a copy on another machine sees this one running.
    // When the file went or names no running copy, makes it again naming this one; when it
    // names another running copy (one that started where this one's file was gone: another
    // runtime folder, another machine), the copy that took the folder first keeps it: this one
    // puts its file back, or gives the folder up. Does nothing while nothing is held.
    Renewal refresh();
    // The holder that made the last acquire refuse, or the last refresh give up.
    Holder refusingHolder() const { return m_refusedBy; }
    // The errno of the last failed write of this process's name (acquire's CannotWrite, a
    // failed refresh); 0 when there was none.
    int writeError() const { return m_writeError; }

    // The holder that the data folder's lock file names now; pid 0 when there is none (no file,
    // garbage, something that is no file).
    Holder holder(const QString& dataPath) const;

    // Removes the files a start or a running copy makes beside the lock file (the lock file's
    // name, ".tmp-" and eight letters or digits) that a process left when it died between making
    // and renaming one: only those that no process holds by the kernel's lock, and that name a
    // process of this machine that no longer runs, or, naming another machine's or nobody, were
    // made long ago. Nothing else in the folder.
    void removeInterruptedClaims(const QString& dataPath) const;

    // The kernel's lock call on the data folder's lock file, flock by default. A test puts
    // another in its place to run the lock as on a file system without locks; nullptr restores
    // flock. The lock in the runtime folder always uses flock. Not for use while a start is
    // under way.
    using KernelLockCall = int (*)(int fd, int operation);
    static void setKernelLockCall(KernelLockCall call);
    // The hard-link call in the data folder, link() by default; a test puts one in its place
    // that refuses, as vfat does. nullptr restores link().
    using LinkCall = int (*)(const char* from, const char* to);
    static void setLinkCall(LinkCall call);

private:
    Result acquireInDataFolder(const QByteArray& path);
    // A new file naming this process beside path, written and kernel-locked; -1 with
    // m_writeError set when it could not be made.
    int writeOwnFile(const QByteArray& path, QByteArray* name);
    void holdFile(int fd);

    Names m_names;
    int m_writeError = 0;
    bool m_writtenPartly = false;  // the last own file was made but did not take the name
    qint64 m_claimedAt = 0;  // when this copy took the folder, in ms since the epoch
    int m_fd = -1;          // the data folder's lock file
    QByteArray m_path;      // its path as the system spells it
    int m_machineFd = -1;   // the lock file in the runtime folder
    QByteArray m_machinePath;
    Holder m_refusedBy;
};
