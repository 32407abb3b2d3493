/*
 * Keeps the language module's currencies in an item table keyed by "k" plus the id, and an index
 * from ISO code to the numeric id. Add fills both in that order and notes the id of "EUR". Each
 * lookup by id goes through byID and falls back to an empty text, or to -1 for the default site.
 * GetCurrencyIDByISOCode falls back to 0. Reset empties both tables but keeps the noted EUR id.
 */
#include "core/clsCurrencyPool.h"

namespace {
QString recordKey(qint32 id)
{
    // Id 978 gives the key "k978".
    return QLatin1Char('k') + QString::number(id);
}
} // namespace

const clsCurrencyItem* clsCurrencyPool::byID(qint32 currencyID) const
{
    return m_items.find(recordKey(currencyID));
}

bool clsCurrencyPool::Add(qint32 ID, const QString& Name, const QString& TextCode, const QString& EBAYCode,
                          const QString& HTMLCode, const QString& ISOCode, double ExchangeRate,
                          qint32 DefaultSiteID, RuntimeError* error)
{
    clsCurrencyItem item;
    item.setID(ID);
    item.setName(Name);
    item.setTextCode(TextCode);
    item.setEBAYCode(EBAYCode);
    item.setHTMLCode(HTMLCode);
    item.setISOCode(ISOCode);
    item.setExchangeRate(ExchangeRate);
    item.setDefaultSiteID(DefaultSiteID);
    // The item is stored first; if indexing the ISO code fails afterwards, the item stays in
    // m_items.
    if (!m_items.add(recordKey(ID), item, error))
        return false;
    // The index holds the id as a number here, so the lookup needs no text conversion.
    if (!m_idByISOCode.add(ISOCode, ID, error))
        return false;
    // Reached only when both adds succeeded; a later "EUR" entry replaces the noted id.
    if (ISOCode == QLatin1String("EUR"))
        m_currencyGermany = ID;
    return true;
}

QString clsCurrencyPool::GetHTMLCodeByID(qint32 currencyID) const
{
    const clsCurrencyItem* item = byID(currencyID);
    return item ? item->HTMLCode() : QString();
}

QString clsCurrencyPool::GetISOCodeByID(qint32 currencyID) const
{
    const clsCurrencyItem* item = byID(currencyID);
    return item ? item->ISOCode() : QString();
}

QString clsCurrencyPool::GetTEXTCodeByID(qint32 currencyID) const
{
    const clsCurrencyItem* item = byID(currencyID);
    return item ? item->TextCode() : QString();
}

QString clsCurrencyPool::GetNameByID(qint32 currencyID) const
{
    const clsCurrencyItem* item = byID(currencyID);
    return item ? item->Name() : QString();
}

qint32 clsCurrencyPool::GetDefaultSiteByID(qint32 currencyID) const
{
    const clsCurrencyItem* item = byID(currencyID);
    // -1 separates a missing currency from one whose DefaultSiteID is 0.
    return item ? item->DefaultSiteID() : -1;
}

qint32 clsCurrencyPool::GetCount() const
{
    return m_items.count();
}

const clsCurrencyItem* clsCurrencyPool::GetItemByIndex(qint64 index) const
{
    return m_items.at(index);
}

qint32 clsCurrencyPool::GetCurrencyIDByISOCode(const QString& isoCode) const
{
    const qint32* id = m_idByISOCode.find(isoCode);
    // A missing code gives 0, the same value a currency added with ID 0 would give.
    return id ? *id : 0;
}

void clsCurrencyPool::Reset()
{
    m_items.clear();
    // m_currencyGermany is left as it was.
    m_idByISOCode.clear();
}
