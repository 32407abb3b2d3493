#pragma once
// The loopback HTTP/1.1 test server of every network test: 127.0.0.1, an ephemeral port, its own
// thread. Answers are scripted per path and per attempt; every request is recorded raw.
//
//   LoopbackServer server;                      // listening once constructed
//   server.script("/a", {LoopbackResponse::hang(), LoopbackResponse::ok("fine")});
//   client.setUrl(server.url("/a"));            // first attempt hangs, the second gets "fine"
//   ... server.requestsFor("/a"), server.connectionCount()
//
// Every accessor may be called from any thread while the server runs.
#include "support/LoopbackRequest.h"
#include "support/LoopbackResponse.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>

#include <functional>
#include <optional>

class LoopbackListener;

class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Closes every connection and ends the thread; the records stay readable.
    void stop();

    // 0 when listening failed.
    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by pathAndQuery.
    QString url(const QString& pathAndQuery = QStringLiteral("/")) const;

    // Answers for a path (without query), one per attempt; the last repeats once they are used up.
    void script(const QByteArray& path, const QList<LoopbackResponse>& attempts);
    // Answers built from each request itself (called on the server thread, under the server's
    // lock): a path with a responder takes its answers from it instead of a script.
    using Responder = std::function<LoopbackResponse(const LoopbackRequest& request)>;
    void respond(const QByteArray& path, Responder responder);
    // The answer for paths without a script; at first a 404 with the body "not found".
    void setDefault(const LoopbackResponse& response);
    // Answers made per request for paths without a script (the demo catalogue); an empty
    // answer falls back to the default. Runs on the server thread.
    using Handler = std::function<std::optional<LoopbackResponse>(const LoopbackRequest&)>;
    void setHandler(Handler handler);

    // Proxy mode: every request without "Proxy-Authorization: Basic <user:password>" gets a 407
    // challenge (Proxy-Authenticate: Basic realm="kobtest") on a kept-alive connection; accepted
    // requests are answered from the scripts as if the server were the origin. Nothing is
    // forwarded anywhere.
    void enableProxy(const QByteArray& user, const QByteArray& password);
    void disableProxy();

    QList<LoopbackRequest> requests() const;
    QList<LoopbackRequest> requestsFor(const QByteArray& path) const;
    int requestCount() const;
    int connectionCount() const;     // accepted so far
    int openConnectionCount() const; // open at this moment
    int proxyChallengeCount() const;
    // The most requests to path that were open at the same moment: received, and their
    // connection not closed yet (by either side).
    int mostOpenAt(const QByteArray& path) const;
    // Forgets scripts, the handler, records and counters (not the proxy mode).
    void reset();

    // Called by the server thread.
    LoopbackResponse answerFor(LoopbackRequest& request);
    int connectionOpened();
    void connectionClosed(int connection);

private:
    mutable QMutex m_mutex;
    QThread m_thread;
    LoopbackListener* m_listener = nullptr;
    quint16 m_port = 0;
    bool m_stopped = false;

    QHash<QByteArray, QList<LoopbackResponse>> m_scripts;
    QHash<QByteArray, Responder> m_responders;
    QHash<QByteArray, int> m_attempts;
    LoopbackResponse m_default;
    Handler m_handler;
    QList<LoopbackRequest> m_requests;
    int m_connections = 0;
    int m_open = 0;
    int m_challenges = 0;
    QHash<int, QByteArray> m_openRequestPath; // by connection: the path of its last request
    QHash<QByteArray, int> m_mostOpen;
    bool m_proxy = false;
    QByteArray m_proxyCredentials; // "Basic <base64>"
};
