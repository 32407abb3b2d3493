/*
 * A plain value holder for one currency: each setter stores its argument unchanged and each getter
 * returns the stored value, with no checks. The texts start empty, the rate at 0.0 and both ids at
 * 0 until they are set. clsCurrencyPool::Add fills one through these setters and keeps a copy.
 */
#pragma once
// One currency as the language module lists it.
#include <QString>
#include <QtGlobal>

class clsCurrencyItem {
public:
    void setName(const QString& value) { m_Name = value; }
    QString Name() const { return m_Name; }
    void setTextCode(const QString& value) { m_TextCode = value; }
    QString TextCode() const { return m_TextCode; }
    void setHTMLCode(const QString& value) { m_HTMLCode = value; }
    QString HTMLCode() const { return m_HTMLCode; }
    void setEBAYCode(const QString& value) { m_EBAYCode = value; }
    QString EBAYCode() const { return m_EBAYCode; }
    void setISOCode(const QString& value) { m_ISOCode = value; }
    QString ISOCode() const { return m_ISOCode; }
    void setExchangeRate(double value) { m_ExchangeRate = value; }
    double ExchangeRate() const { return m_ExchangeRate; }
    void setDefaultSiteID(qint32 value) { m_DefaultSiteID = value; }
    qint32 DefaultSiteID() const { return m_DefaultSiteID; }
    void setID(qint32 value) { m_ID = value; }
    qint32 ID() const { return m_ID; }

private:
    QString m_Name;
    QString m_TextCode;   // the short form shown in the result grid
    QString m_HTMLCode;
    QString m_EBAYCode;
    QString m_ISOCode;    // ISO 4217, case as the module gives it
    double m_ExchangeRate = 0.0;
    // Stays 0 when never set, unlike the -1 that clsCurrencyPool::GetDefaultSiteByID gives for an
    // unknown currency.
    qint32 m_DefaultSiteID = 0;
    qint32 m_ID = 0;
};
