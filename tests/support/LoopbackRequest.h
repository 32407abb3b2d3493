#pragma once
// One request as the loopback test server received it.
#include <QByteArray>
#include <QList>
#include <QPair>

struct LoopbackRequest {
    QByteArray requestLine; // without CRLF
    QByteArray method;
    QByteArray target;      // as sent: origin form "/p?q" or, to a proxy, absolute "http://h:p/p?q"
    QByteArray path;        // the target's path, without query
    QByteArray query;       // after "?", still encoded; empty when none
    QByteArray version;     // "HTTP/1.1"
    QList<QPair<QByteArray, QByteArray>> headers; // in the order received, names as sent
    QByteArray body;
    QByteArray raw;         // head and body exactly as received
    int connection = 0;     // number of the connection it came on, from 1
    int attempt = 0;        // its number among the requests to this path, from 1; 0 for a proxy challenge
    bool absoluteForm = false;

    QByteArray header(const QByteArray& name) const
    {
        for (const auto& h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        return QByteArray();
    }
    bool hasHeader(const QByteArray& name) const
    {
        for (const auto& h : headers)
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    }
    QList<QByteArray> headerNames() const
    {
        QList<QByteArray> names;
        for (const auto& h : headers)
            names.append(h.first);
        return names;
    }
};
