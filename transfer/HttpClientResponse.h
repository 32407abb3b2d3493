#pragma once
// The response half of one HTTP client component object: what the server answered, kept until
// the next start of the same object.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class HttpClientResponse {
public:
    using Header = QPair<QByteArray, QByteArray>;

    // 0 while no answer header has arrived.
    int statusCode() const { return m_statusCode; }
    const QString& statusText() const { return m_statusText; }
    const QList<Header>& headers() const { return m_headers; }
    // The value of a header (name compared ignoring case), empty when absent.
    QByteArray header(const QByteArray& name) const;
    // "Name: value" CRLF for each header, in the order received.
    QString headersText() const;

    // The body bytes as received (after the network layer's own content decoding).
    const QByteArray& body() const { return m_body; }
    // The body taken byte for byte as Windows-1252; UTF-8 answers are decoded by their reader.
    QString bodyText() const;

    // Filled by the component.
    void clear();
    void setStatus(int code, const QString& text) { m_statusCode = code; m_statusText = text; }
    void setHeaders(const QList<Header>& headers) { m_headers = headers; }
    void appendBody(const QByteArray& bytes) { m_body += bytes; }

private:
    int m_statusCode = 0;
    QString m_statusText;
    QList<Header> m_headers;
    QByteArray m_body;
};
