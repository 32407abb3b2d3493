#pragma once
// The currencies of the language module, by id and by ISO code.
#include "core/KeyedCollection.h"
#include "core/clsCurrencyItem.h"

class clsCurrencyPool {
public:
    // Adds a copy under "k" + ID, then indexes ISOCode. A present key stops the add at that
    // step: the earlier steps stay, the error is returned through error, and the result is
    // false.
    [[nodiscard]] bool Add(qint32 ID, const QString& Name, const QString& TextCode, const QString& EBAYCode,
                           const QString& HTMLCode, const QString& ISOCode, double ExchangeRate,
                           qint32 DefaultSiteID, RuntimeError* error = nullptr);
    QString GetHTMLCodeByID(qint32 currencyID) const;
    QString GetISOCodeByID(qint32 currencyID) const;
    QString GetTEXTCodeByID(qint32 currencyID) const;
    QString GetNameByID(qint32 currencyID) const;
    qint32 GetDefaultSiteByID(qint32 currencyID) const;
    qint32 GetCount() const;
    // Position from 1; null outside 1..GetCount().
    const clsCurrencyItem* GetItemByIndex(qint64 index) const;
    // 0 (not -1) for a code that is not in the table.
    qint32 GetCurrencyIDByISOCode(const QString& isoCode) const;
    // Empties the table; the home currency stays.
    void Reset();
    // The id of the last currency added with ISO code "EUR"; 0 until one was added.
    qint32 GLOB_CURRENCY_GERMANY() const { return m_currencyGermany; }

private:
    const clsCurrencyItem* byID(qint32 currencyID) const;

    KeyedCollection<clsCurrencyItem> m_items;
    KeyedCollection<qint32> m_idByISOCode;
    qint32 m_currencyGermany = 0;
};
