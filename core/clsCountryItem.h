#pragma once
// One country as the language module lists it.
#include <QString>
#include <QtGlobal>

class clsCountryItem {
public:
    void setName(const QString& value) { m_Name = value; }
    QString Name() const { return m_Name; }
    void setISOCode(const QString& value) { m_ISOCode = value; }
    QString ISOCode() const { return m_ISOCode; }
    void setGroupCode(const QString& value) { m_GroupCode = value; }
    QString GroupCode() const { return m_GroupCode; }
    void setID(qint32 value) { m_ID = value; }
    qint32 ID() const { return m_ID; }

private:
    QString m_Name;
    QString m_ISOCode;    // upper case; "WORLDWIDE" marks the worldwide entry
    QString m_GroupCode;  // lower case, each group enclosed in "+", e.g. "+eu+efta+"
    qint32 m_ID = 0;
};
