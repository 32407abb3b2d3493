/*
 * Keeps site records in one keyed collection and two more that map site code and global id back to
 * the id. Lookups by code or global id return that id; the details come through byID. Add fills
 * the three collections in that order, and Reset empties all three.
 */
#include "core/clsSiteIDPool.h"

namespace {
// Id 5 becomes the text key "k5".
QString recordKey(qint32 id)
{
    return QLatin1Char('k') + QString::number(id);
}
} // namespace

const clsSiteIDitem* clsSiteIDPool::byID(qint32 siteID) const
{
    return m_items.find(recordKey(siteID));
}

QString clsSiteIDPool::GetGlobalIDByID(qint32 siteID) const
{
    const clsSiteIDitem* item = byID(siteID);
    return item ? item->GlobalID() : QString();
}

bool clsSiteIDPool::Add(qint32 ID, qint32 CurrencyID, const QString& SiteCode, const QString& Name,
                        const QString& ISOCode, const QString& URL, bool SupportedByMarketData,
                        const QString& GlobalID, RuntimeError* error)
{
    clsSiteIDitem item;
    item.setID(ID);
    item.setCurrencyID(CurrencyID);
    item.setSiteCode(SiteCode);
    item.setName(Name);
    item.setISOCode(ISOCode);
    item.setURL(URL);
    item.setSupportedByMarketData(SupportedByMarketData);
    item.setGlobalID(GlobalID);
    if (!m_items.add(recordKey(ID), item, error))
        return false;
    if (!m_idByCode.add(SiteCode, ID, error))
        return false;
    // A site without a global id gets no entry here, so several such sites do not collide on the
    // empty key.
    if (!GlobalID.isEmpty() && !m_idByGlobal.add(GlobalID, ID, error))
        return false;
    // The comparison is case-sensitive, and a later "DE" site replaces the id of an earlier one.
    if (ISOCode == QLatin1String("DE"))
        m_siteGermany = ID;
    return true;
}

qint32 clsSiteIDPool::GetCurrencyByID(qint32 siteID) const
{
    const clsSiteIDitem* item = byID(siteID);
    return item ? item->CurrencyID() : -1;
}

QString clsSiteIDPool::GetDescByID(qint32 siteID) const
{
    const clsSiteIDitem* item = byID(siteID);
    return item ? item->Name() : QString();
}

QString clsSiteIDPool::GetURLByID(qint32 siteID) const
{
    const clsSiteIDitem* item = byID(siteID);
    return item ? item->URL() : QString();
}

qint32 clsSiteIDPool::GetIDByCode(const QString& siteCode) const
{
    const qint32* id = m_idByCode.find(siteCode);
    return id ? *id : -1;
}

qint32 clsSiteIDPool::GetIndexByID(qint32 siteID) const
{
    // Linear scan in insertion order, so the cost grows with the number of sites.
    for (qint32 i = 1; i <= m_items.count(); ++i)
        if (m_items.at(i)->ID() == siteID)
            return i;
    return 0;
}

const clsSiteIDitem* clsSiteIDPool::GetItemByIndex(qint64 index) const
{
    return m_items.at(index);
}

qint32 clsSiteIDPool::GetCount() const
{
    return m_items.count();
}

void clsSiteIDPool::Reset()
{
    m_items.clear();
    m_idByCode.clear();
    m_idByGlobal.clear();
}

qint32 clsSiteIDPool::GetIDByGlobal(const QString& globalID) const
{
    const qint32* id = m_idByGlobal.find(globalID);
    return id ? *id : -1;
}
