/*
 * Holds recipe steps in one hash under text keys built from key and step number, so the
 * interpreter can fetch step j of a key directly. An absent step reads as the end mark with an
 * empty parameter.
 */
#include "core/clsHTMLKeyPool.h"

QString clsHTMLKeyPool::stepKey(qint32 keyNo, qint32 stepNo)
{
    // Step 0 of key 5 is "k5_0"; the digits carry no case, so the key is its own lower case.
    return QStringLiteral("k%1_%2").arg(keyNo).arg(stepNo);
}

bool clsHTMLKeyPool::Add(qint32 keyNo, qint32 stepNo, qint32 command, const QString& parameter)
{
    const QString key = stepKey(keyNo, stepNo);
    // Checked first because QHash::insert would overwrite the step already held.
    if (m_steps.contains(key))
        return false;
    m_steps.insert(key, Step{command, parameter});
    return true;
}

qint32 clsHTMLKeyPool::GetCount() const
{
    return qint32(m_steps.size());
}

qint32 clsHTMLKeyPool::GetBefehl(qint32 keyNo, qint32 stepNo) const
{
    const auto it = m_steps.constFind(stepKey(keyNo, stepNo));
    return it == m_steps.constEnd() ? kEndMark : it->command;
}

QString clsHTMLKeyPool::GetParameter(qint32 keyNo, qint32 stepNo) const
{
    const auto it = m_steps.constFind(stepKey(keyNo, stepNo));
    return it == m_steps.constEnd() ? QString() : it->parameter;
}

void clsHTMLKeyPool::Reset()
{
    // Assigning a fresh hash drops every step, so GetCount gives 0 afterwards.
    m_steps = QHash<QString, Step>();
}
