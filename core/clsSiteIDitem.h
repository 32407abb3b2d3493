#pragma once
// One eBay country site as the language module lists it.
#include <QString>
#include <QtGlobal>

class clsSiteIDitem {
public:
    void setGlobalID(const QString& value) { m_GlobalID = value; }
    QString GlobalID() const { return m_GlobalID; }
    void setName(const QString& value) { m_Name = value; }
    QString Name() const { return m_Name; }
    void setSiteCode(const QString& value) { m_SiteCode = value; }
    QString SiteCode() const { return m_SiteCode; }
    void setISOCode(const QString& value) { m_ISOCode = value; }
    QString ISOCode() const { return m_ISOCode; }
    void setURL(const QString& value) { m_URL = value; }
    QString URL() const { return m_URL; }
    void setID(qint32 value) { m_ID = value; }
    qint32 ID() const { return m_ID; }
    void setCurrencyID(qint32 value) { m_CurrencyID = value; }
    qint32 CurrencyID() const { return m_CurrencyID; }
    void setSupportedByMarketData(bool value) { m_SupportedByMarketData = value; }
    bool SupportedByMarketData() const { return m_SupportedByMarketData; }

private:
    QString m_GlobalID;   // the site's global id in the Finding API; may be empty
    QString m_Name;
    QString m_SiteCode;   // as the discount search names the site
    QString m_ISOCode;    // upper case
    QString m_URL;
    qint32 m_ID = 0;
    qint32 m_CurrencyID = 0;
    bool m_SupportedByMarketData = false;
};
