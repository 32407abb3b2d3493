#pragma once
// The previous-instance test: one running copy per user, held by a lock file in the data folder.
//
// The lock counts as held only while a live process holds the kernel's lock (flock) on the
// file; the kernel gives it up when that process ends, however it ends. What the file holds
// does not matter to the test: an empty file left by a power loss, garbage, or a file written
// under another host name is taken over at the next start. The file names the holder the way
// QLockFile does, which earlier builds read, and goes at a normal end.
//
// Where the kernel gives no lock at all (a network home whose lock service does not answer),
// the file alone holds it: it is made only where none is, and names its holder. A file whose
// holder runs on this machine in this boot refuses the start; one of a process that has ended,
// of an earlier boot or of another machine, an empty one and garbage are taken over.
#include <QByteArray>
#include <QString>

class SingleInstanceLock {
public:
    enum class Result {
        Acquired,       // this process now holds the lock
        HeldElsewhere,  // another running copy holds it
        CannotCreate,   // the lock file cannot be made there: the folder is missing or not
                        // writable, or something that is no lock file stands in its place
    };

    SingleInstanceLock();
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;
    // Creates nothing when the lock is held elsewhere or cannot be made.
    Result acquire(const QString& dataPath);
    // True when this process now holds the lock.
    bool tryAcquire(const QString& dataPath) { return acquire(dataPath) == Result::Acquired; }
    // Removes the file (when it is still the one held) and frees the lock.
    void release();
    bool held() const;

    // The lock file's name in the data folder.
    static QString fileName();

    // The kernel's lock call, flock by default. A test puts another in its place to run the
    // lock as on a file system without locks; nullptr restores flock. Not for use while a
    // start is under way.
    using KernelLockCall = int (*)(int fd, int operation);
    static void setKernelLockCall(KernelLockCall call);

private:
    Result acquireWithoutKernelLock(const QByteArray& path);
    void holdWithoutKernelLock(int fd, const QByteArray& path);

    int m_fd = -1;
    QByteArray m_path;  // the lock file's path as the system spells it
    bool m_withoutKernelLock = false;  // the file alone holds the lock
};
