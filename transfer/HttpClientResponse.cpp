/*
 * Reads back the stored answer: header lookup by name ignoring case, and text forms that turn
 * header and body bytes into characters through cp1252.
 */
#include "transfer/HttpClientResponse.h"

#include "common/cp1252.h"

QByteArray HttpClientResponse::header(const QByteArray& name) const
{
    for (const Header& h : m_headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QByteArray();
}

QString HttpClientResponse::headersText() const
{
    QString text;
    for (const Header& h : m_headers)
        text += cp1252::decode(h.first) + QStringLiteral(": ") + cp1252::decode(h.second) + QStringLiteral("\r\n");
    return text;
}

QString HttpClientResponse::bodyText() const
{
    return cp1252::decode(m_body);
}

// Returns every field to its no-answer state, status code 0 included, ready for the next answer.
void HttpClientResponse::clear()
{
    m_statusCode = 0;
    m_statusText.clear();
    m_headers.clear();
    m_body.clear();
}
