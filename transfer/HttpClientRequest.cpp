/*
 * Keeps the request's headers as an ordered list in which each name, compared ignoring case,
 * occurs at most once: addHeader replaces a value in place or appends, header returns the match,
 * and headersText renders the list in its order.
 */
#include "transfer/HttpClientRequest.h"

#include "common/cp1252.h"

void HttpClientRequest::addHeader(const QString& name, const QVariant& value)
{
    // The value is stored as its QVariant text form, so a number such as 42 becomes "42".
    const QString text = value.toString();
    for (Header& h : m_headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = text;
            return;
        }
    }
    m_headers.append(Header(name, text));
}

void HttpClientRequest::removeHeader(const QString& name)
{
    m_headers.removeIf([&](const Header& h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QString HttpClientRequest::header(const QString& name) const
{
    for (const Header& h : m_headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    // A missing header and one set to an empty value both read as an empty string.
    return QString();
}

QString HttpClientRequest::headersText() const
{
    QString text;
    for (const Header& h : m_headers)
        text += h.first + QStringLiteral(": ") + h.second + QStringLiteral("\r\n");
    return text;
}

void HttpClientRequest::setBody(const QString& text)
{
    m_body = cp1252::encode(text);
}
