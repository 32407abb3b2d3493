#pragma once
// The previous-instance test: one running copy per data folder.
//
// On this machine a kernel lock (flock) decides, on a file in the user's runtime folder
// ($XDG_RUNTIME_DIR, a local file system where that lock always works) named after the data
// folder. The lock file "kobrinta.lock" in the data folder names the holder the way QLockFile
// does (process id, program, host, machine id, boot id), so that earlier builds and this one
// see each other, and carries a kernel lock of its own where the data folder's file system
// gives one. A start refuses while:
//   - another process holds either kernel lock;
//   - the data folder's lock file names a live holder on this machine (a running process of
//     this boot that is the program it names), however it holds the lock;
//   - the data folder's lock file names another machine and is fresh: a running copy touches
//     its lock file every minute or so (refresh), and a copy on another machine that shares
//     the home is respected until its file has not been touched for kForeignLockStaleHours.
// Anything else in the file (nothing, garbage, a dead process, an earlier boot, a file another
// machine left long ago) is taken over. The file goes at a normal end.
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
    };

    // The holder a lock file names, as QLockFile writes it.
    struct Holder {
        qint64 pid = 0;        // 0 when the file names no process
        QString program;
        QString host;
        bool thisMachine = false;  // the host name or machine id is this machine's
    };

    // A copy on another machine whose lock file was not touched for this long is taken to have
    // ended without its normal end (a machine switched off while the copy ran).
    static constexpr int kForeignLockStaleHours = 12;

    SingleInstanceLock();
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
    // Creates nothing when the lock is held elsewhere or cannot be made.
    Result acquire(const QString& dataPath);
    // True when this process now holds the lock.
    bool tryAcquire(const QString& dataPath) { return acquire(dataPath) == Result::Acquired; }
    // Removes the data folder's lock file (when it still is the one held and names this
    // process) and frees both locks.
    void release();
    bool held() const;
    // Touches the held lock file, so that a copy on another machine sees this one running.
    // Does nothing while nothing is held.
    void refresh();
    // The holder that made the last acquire refuse.
    Holder refusingHolder() const { return m_refusedBy; }

    // The holder that the data folder's lock file names now; pid 0 when there is none (no file,
    // garbage, something that is no file).
    static Holder holder(const QString& dataPath);

    // The lock file's name in the data folder.
    static QString fileName();

    // The kernel's lock call on the data folder's lock file, flock by default. A test puts
    // another in its place to run the lock as on a file system without locks; nullptr restores
    // flock. The lock in the runtime folder always uses flock. Not for use while a start is
    // under way.
    using KernelLockCall = int (*)(int fd, int operation);
    static void setKernelLockCall(KernelLockCall call);

private:
    Result acquireInDataFolder(const QByteArray& path);

    int m_fd = -1;          // the data folder's lock file
    QByteArray m_path;      // its path as the system spells it
    int m_machineFd = -1;   // the lock file in the runtime folder
    QByteArray m_machinePath;
    Holder m_refusedBy;
};
