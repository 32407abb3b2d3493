#pragma once
// One entry of the event log.
#include "common/datevalue.h"

#include <QString>
#include <QtGlobal>

class clsErrorItem {
public:
    void setErrorMsg(const QString& value) { m_ErrorMsg = value; }
    QString ErrorMsg() const { return m_ErrorMsg; }
    qint32 ErrorType() const { return m_ErrorType; }
    void setErrorType(qint32 value) { m_ErrorType = value; }
    DateValue ErrorDate() const { return m_ErrorDate; }
    void setErrorDate(DateValue value) { m_ErrorDate = value; }
    QString ErrorArticleNo() const { return m_ErrorArticleNo; }
    qint32 ErrorFolder() const { return m_ErrorFolder; }
    void setErrorArticleNo(const QString& value) { m_ErrorArticleNo = value; }
    void setErrorFolder(qint32 value) { m_ErrorFolder = value; }

private:
    QString m_ErrorMsg;        // German text for the user
    qint32 m_ErrorType = 0;    // 1 notice, 2 warning, 3 error
    DateValue m_ErrorDate = 0; // local time of the add
    QString m_ErrorArticleNo;  // "" when the entry concerns no article
    qint32 m_ErrorFolder = 0;  // handed in by the writer; nothing reads it
};
