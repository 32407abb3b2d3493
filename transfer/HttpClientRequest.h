#pragma once
// The request half of one HTTP client component object: headers in the order added, the body,
// and the tag that ties the object to its transfer.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class HttpClientRequest {
public:
    using Header = QPair<QString, QString>;

    // The tag travels with the object; the transfer engine keeps the transfer key in it.
    const QVariant& tag() const { return m_tag; }
    void setTag(const QVariant& tag) { m_tag = tag; }

    // Headers go on the wire in the order added, before those the network layer adds itself.
    // A name already present (compared ignoring case) keeps its place and gets the new value:
    // the network layer cannot send one name twice.
    void addHeader(const QString& name, const QVariant& value);
    void removeHeader(const QString& name);
    QString header(const QString& name) const;
    const QList<Header>& headers() const { return m_headers; }
    // "Name: value" CRLF for each header, in order.
    QString headersText() const;

    // The user agent is the header "User-Agent": in the list where it was first set.
    void setUserAgent(const QString& userAgent) { addHeader(QStringLiteral("User-Agent"), userAgent); }
    QString userAgent() const { return header(QStringLiteral("User-Agent")); }

    // Body texts go out as Windows-1252, one byte a character.
    void setBody(const QString& text);
    void setBodyBytes(const QByteArray& bytes) { m_body = bytes; }
    const QByteArray& body() const { return m_body; }

private:
    QVariant m_tag;
    QList<Header> m_headers;
    QByteArray m_body;
};
