#include "platform/instancelock.h"

#include <QLockFile>

SingleInstanceLock::SingleInstanceLock() = default;
SingleInstanceLock::~SingleInstanceLock() = default;

bool SingleInstanceLock::tryAcquire(const QString& dataPath)
{
    release();
    auto lock = std::make_unique<QLockFile>(dataPath + QStringLiteral("kobrinta.lock"));
    // A lock left by a crashed copy is detected by its dead process id, never by age.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);
    return true;
}

void SingleInstanceLock::release()
{
    if (m_lock)
        m_lock->unlock();
    m_lock.reset();
}

bool SingleInstanceLock::held() const
{
    return m_lock && m_lock->isLocked();
}
