#include "platform/instancelock.h"

#include <QFileInfo>
#include <QLockFile>

SingleInstanceLock::SingleInstanceLock() = default;
SingleInstanceLock::~SingleInstanceLock() = default;

QString SingleInstanceLock::fileName()
{
    return QStringLiteral("kobrinta.lock");
}

SingleInstanceLock::Result SingleInstanceLock::acquire(const QString& dataPath)
{
    release();
    const QString path = dataPath + fileName();
    auto lock = std::make_unique<QLockFile>(path);
    // A lock left by a crashed copy is detected by its dead process id, never by age.
    lock->setStaleLockTime(0);
    if (lock->tryLock(0)) {
        m_lock = std::move(lock);
        return Result::Acquired;
    }
    if (lock->error() != QLockFile::LockFailedError)
        return Result::CannotCreate;
    // QLockFile sees only that the name is taken. A folder (or anything else that is no file)
    // of that name was made by no copy of ours and will never be given up by one; neither
    // will a file whose owner we cannot even read.
    const QFileInfo taken(path);
    if ((taken.exists() || taken.isSymLink()) && (!taken.isFile() || !taken.isReadable()))
        return Result::CannotCreate;
    return Result::HeldElsewhere;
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
