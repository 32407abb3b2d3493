#pragma once
// The previous-instance test: one running copy per user, held by a lock file in the data folder.
#include <QString>
#include <memory>

class QLockFile;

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
    // Creates nothing when the lock is held elsewhere or cannot be made.
    Result acquire(const QString& dataPath);
    // True when this process now holds the lock.
    bool tryAcquire(const QString& dataPath) { return acquire(dataPath) == Result::Acquired; }
    void release();
    bool held() const;

    // The lock file's name in the data folder.
    static QString fileName();

private:
    std::unique_ptr<QLockFile> m_lock;
};
