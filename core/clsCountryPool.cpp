/*
 * Keeps the language module's countries in two keyed tables: one holds each item under "k" plus
 * its id, the other maps the ISO code to the id stored as decimal text. Add fills both in that
 * order and notes the ids for "DE" and "WORLDWIDE"; each lookup by id goes through byID, so a
 * missing id gives an empty text.
 */
#include "core/clsCountryPool.h"

namespace {
QString recordKey(qint32 id)
{
    // Id 49 gives the key "k49", and -1 gives "k-1".
    return QLatin1Char('k') + QString::number(id);
}
} // namespace

const clsCountryItem* clsCountryPool::byID(qint32 countryID) const
{
    return m_items.find(recordKey(countryID));
}

void clsCountryPool::Reset()
{
    m_items.clear();
    // m_countryDE and m_countryWorldwide are left untouched.
    m_idByISOCode.clear();
}

bool clsCountryPool::Add(qint32 ID, const QString& Name, const QString& ISOCode, const QString& GroupCode,
                         RuntimeError* error)
{
    clsCountryItem item;
    item.setID(ID);
    item.setName(Name);
    item.setISOCode(ISOCode);
    item.setGroupCode(GroupCode);
    // The item goes in first, so if indexing the ISO code fails, the item stays in m_items.
    if (!m_items.add(recordKey(ID), item, error))
        return false;
    if (!m_idByISOCode.add(ISOCode, QString::number(ID), error))
        return false;
    // Reached only when both adds succeeded; a later country with the same code replaces the noted
    // id.
    if (ISOCode == QLatin1String("DE"))
        m_countryDE = ID;
    else if (ISOCode == QLatin1String("WORLDWIDE"))
        m_countryWorldwide = ID;
    return true;
}

QString clsCountryPool::GetNameByID(qint32 countryID) const
{
    const clsCountryItem* item = byID(countryID);
    return item ? item->Name() : QString();
}

qint32 clsCountryPool::GetIDByISOCode(const QString& isoCode) const
{
    const QString* id = m_idByISOCode.find(isoCode);
    // Converts the stored decimal text back to a number; -1 when the code is not indexed.
    return id ? id->toInt() : -1;
}

QString clsCountryPool::GetISOCodeByID(qint32 countryID) const
{
    const clsCountryItem* item = byID(countryID);
    return item ? item->ISOCode() : QString();
}

qint32 clsCountryPool::GetCount() const
{
    return m_items.count();
}

const clsCountryItem* clsCountryPool::GetItemByIndex(qint64 index) const
{
    return m_items.at(index);
}

QString clsCountryPool::GetGroupcodeByID(qint32 countryID) const
{
    const clsCountryItem* item = byID(countryID);
    return item ? item->GroupCode() : QString();
}
