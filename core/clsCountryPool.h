#pragma once
// The countries of the language module, by id and by ISO code.
#include "core/KeyedCollection.h"
#include "core/clsCountryItem.h"

class clsCountryPool {
public:
    // Empties the table; the two home values stay.
    void Reset();
    // Adds a copy under "k" + ID, then indexes ISOCode. A present key stops the add at that
    // step: the earlier steps stay, the error is returned through error, and the result is
    // false.
    [[nodiscard]] bool Add(qint32 ID, const QString& Name, const QString& ISOCode, const QString& GroupCode,
                           RuntimeError* error = nullptr);
    QString GetNameByID(qint32 countryID) const;
    qint32 GetIDByISOCode(const QString& isoCode) const;
    QString GetISOCodeByID(qint32 countryID) const;
    qint32 GetCount() const;
    // Position from 1; null outside 1..GetCount().
    const clsCountryItem* GetItemByIndex(qint64 index) const;
    QString GetGroupcodeByID(qint32 countryID) const;
    // The ids of the last countries added with ISO code "DE" and "WORLDWIDE"; 0 until then.
    qint32 COUNTRYID_DE() const { return m_countryDE; }
    qint32 COUNTRYID_WORLDWIDE() const { return m_countryWorldwide; }

private:
    const clsCountryItem* byID(qint32 countryID) const;

    KeyedCollection<clsCountryItem> m_items;
    KeyedCollection<QString> m_idByISOCode;  // the id as decimal text
    qint32 m_countryDE = 0;
    qint32 m_countryWorldwide = 0;
};
