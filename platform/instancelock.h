#pragma once
// The previous-instance test: one running copy per user, held by a lock file in the data folder.
#include <QString>
#include <memory>

class QLockFile;

class SingleInstanceLock {
public:
    SingleInstanceLock();
    ~SingleInstanceLock();
    // True when this process now holds the lock; false when another running copy has it.
    // Creates nothing when the lock is held elsewhere.
    bool tryAcquire(const QString& dataPath);
    void release();
    bool held() const;

private:
    std::unique_ptr<QLockFile> m_lock;
};
