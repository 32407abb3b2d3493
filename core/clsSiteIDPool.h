#pragma once
// The eBay sites of the language module, by id, by site code and by global id.
#include "core/KeyedCollection.h"
#include "core/clsSiteIDitem.h"

class clsSiteIDPool {
public:
    QString GetGlobalIDByID(qint32 siteID) const;
    // Adds a copy under "k" + ID, then indexes SiteCode and (when not empty) GlobalID. A
    // present key stops the add at that step: the earlier steps stay, the error is
    // returned through error, and the result is false.
    [[nodiscard]] bool Add(qint32 ID, qint32 CurrencyID, const QString& SiteCode, const QString& Name,
                           const QString& ISOCode, const QString& URL, bool SupportedByMarketData,
                           const QString& GlobalID, RuntimeError* error = nullptr);
    qint32 GetCurrencyByID(qint32 siteID) const;
    QString GetDescByID(qint32 siteID) const;
    QString GetURLByID(qint32 siteID) const;
    qint32 GetIDByCode(const QString& siteCode) const;
    // Position from 1 in insertion order; 0 when absent.
    qint32 GetIndexByID(qint32 siteID) const;
    // Position from 1; null outside 1..GetCount().
    const clsSiteIDitem* GetItemByIndex(qint64 index) const;
    qint32 GetCount() const;
    // Empties the table; the home site stays.
    void Reset();
    qint32 GetIDByGlobal(const QString& globalID) const;
    // The id of the last site added with ISO code "DE"; 0 until one was added.
    qint32 GLOB_SITE_GERMANY() const { return m_siteGermany; }

private:
    const clsSiteIDitem* byID(qint32 siteID) const;

    KeyedCollection<clsSiteIDitem> m_items;
    KeyedCollection<qint32> m_idByCode;
    KeyedCollection<qint32> m_idByGlobal;
    qint32 m_siteGermany = 0;
};
