#pragma once
// temporary: replaced by the real helper at merge.
// Stand-ins for helpers that are being written on other branches: text and number helpers,
// eBay time offset, file and settings-file access, CRC-32, cipher, recipe text helpers, the
// site/country/currency tables, the search-mask record store, the blocking page fetch and the
// immediate program end. Names and arguments follow the real helpers so the merge only has to
// delete this file (and turn SiteIDPool() into *g_SiteIDPool and so on).
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// ---- common/text.h (temporary: replaced by the real helper at merge) ----
QString f_Replace(const QString& text, const QString& find, const QString& replacement, qint32 start = 1,
                  qint32 count = 2147483647, qint32 compareMode = 0);
QStringList f_SplitText(const QString& text, const QString& delimiter, qint32 limit = -1, qint32 compareMode = 0);
QString f_GetCommaItem(const QString& list, qint32 index);
bool f_IsLong(const QString& text);
bool f_IsNonNegativeLong(const QString& text);
qint32 f_ToLong(const QString& text);
bool f_ParseBoolean(const QString& text, bool defaultValue);
bool f_StrEqual(const QString& a, const QString& b, bool ignoreCase);
QString f_StripHTMLTags(const QString& text);

// ---- common/datetime.h (temporary: replaced by the real helper at merge) ----
extern double g_PCTimeDiff;

// ---- common/files.h (temporary: replaced by the real helper at merge) ----
QString f_ReadINIValue(const QString& file, const QString& section, const QString& key);
// A null value (QString()) deletes the key; an empty but non-null one writes "key=".
bool f_WriteINIValue(const QString& section, const QString& key, const QString& value, const QString& file);
QString f_ReadFile(const QString& path);
bool f_WriteFile(const QString& path, const QString& text);
bool f_FileExists(const QString& path);
void s_KillFile(const QString& path);

// ---- common/crc32.h (temporary: replaced by the real helper at merge) ----
qint32 f_CRC32String(const QString& text);

// ---- common/cipher.h (temporary: replaced by the real helper at merge) ----
QString f_Encrypt(const QString& text, const QString& key);
QString f_Decrypt(const QString& cipherText, const QString& key);

// ---- frame/recipetext.h (temporary: replaced by the real helper at merge) ----
QString f_GetElementByTag(const QString& text, const QString& tag, bool withTags, qint32& startPos);
QString f_GetLastElementContent(const QString& text, const QString& tag);
QString f_GetJVar(const QString& page, const QString& name);
QString f_GetMetaTag(const QString& page, const QString& name);
QString f_GetURLParameter(const QString& text, const QString& name);
QString XTrim(const QString& text, const QString& trimText);
qint32 f_InStrLike(qint32 start, const QString& text, const QString& pattern, qint32 compareMode);
bool f_ContainsAny(const QString& text, const QString& list);
bool f_ContainsAll(const QString& text, const QString& list);
qint32 f_FindWordPos(const QString& text, const QString& word);
qint32 f_FirstVisibleCharPos(const QString& text);

// ---- frame/clsSiteIDPool.h, clsCountryPool.h, clsCurrencyPool.h (temporary) ----
// Only what the language module fills and its tests read back.
struct ShimSiteIDitem {
    qint32 ID = 0, CurrencyID = 0;
    QString SiteCode, Name, ISOCode, URL, GlobalID;
    bool SupportedByMarketData = false;
};
struct ShimCountryItem {
    qint32 ID = 0;
    QString Name, ISOCode, GroupCode;
};
struct ShimCurrencyItem {
    qint32 ID = 0, DefaultSiteID = 0;
    QString Name, TextCode, HTMLCode, EBAYCode, ISOCode;
    double ExchangeRate = 0;
};
class ShimSiteIDPool {
public:
    bool Add(qint32 id, qint32 currencyId, const QString& siteCode, const QString& name, const QString& isoCode,
             const QString& url, bool supportedByMarketData, const QString& globalId);
    void Reset() { items.clear(); }
    qint32 GetCount() const { return qint32(items.size()); }
    const ShimSiteIDitem* GetItemByIndex(qint32 index) const;
    qint32 GetIDByCode(const QString& siteCode) const;
    qint32 GLOB_SITE_GERMANY() const { return germany; }
    QList<ShimSiteIDitem> items;
    qint32 germany = 0;
};
class ShimCountryPool {
public:
    bool Add(qint32 id, const QString& name, const QString& isoCode, const QString& groupCode);
    void Reset() { items.clear(); }
    qint32 GetCount() const { return qint32(items.size()); }
    const ShimCountryItem* GetItemByIndex(qint32 index) const;
    qint32 COUNTRYID_DE() const { return de; }
    qint32 COUNTRYID_WORLDWIDE() const { return worldwide; }
    QList<ShimCountryItem> items;
    qint32 de = 0, worldwide = 0;
};
class ShimCurrencyPool {
public:
    bool Add(qint32 id, const QString& name, const QString& textCode, const QString& ebayCode,
             const QString& htmlCode, const QString& isoCode, double exchangeRate, qint32 defaultSiteId);
    void Reset() { items.clear(); }
    qint32 GetCount() const { return qint32(items.size()); }
    const ShimCurrencyItem* GetItemByIndex(qint32 index) const;
    qint32 GLOB_CURRENCY_GERMANY() const { return euro; }
    QList<ShimCurrencyItem> items;
    qint32 euro = 0;
};
ShimSiteIDPool& SiteIDPool();
ShimCountryPool& CountryPool();
ShimCurrencyPool& CurrencyPool();

// ---- common/clsSearchmask.h (temporary: replaced by g_Searchmask at merge) ----
class ShimSearchmask {
public:
    void ReadText(const QString& text);
    QString WriteText() const;
    void DelItem(const QString& key);
    bool AddField(const QString& name, const QString& value);
    bool AddItem(const QString& key);
    bool KeyExists(const QString& key) const;
    QString ColValueByKey(const QString& key, const QString& field) const;
    qint32 ItemCount() const { return qint32(records.size()); }

private:
    struct Record {
        QString key;
        QList<QPair<QString, QString>> fields;
    };
    qint32 indexOf(const QString& key) const;
    QList<Record> records;
    QList<QPair<QString, QString>> building;
};
ShimSearchmask& Searchmask();

// ---- transfer engine request wrappers (temporary) ----
// Fetches one page and waits for it; errorText is "" on success.
QString f_WaitForINETtransfer(const QString& url, QString& errorText);

// ---- frame start-up and shut-down (temporary) ----
[[noreturn]] void s_EndProgram();
