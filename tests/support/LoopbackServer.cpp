/*
 * Runs a loopback HTTP listener on its own QThread and answers each request from tables that a
 * mutex guards, so tests can script and read them from any thread. The constructor moves the
 * listener to that thread, starts it, and waits until listen has reported the port. From then on
 * the server thread calls connectionOpened, answerFor and connectionClosed, while the test thread
 * sets scripts and reads the records. stop must end the thread before the QThread member is
 * destroyed, which is why the destructor calls it.
 */
#include "support/LoopbackServer.h"

#include "support/LoopbackListener.h"

#include <QMutexLocker>

namespace {

// Both the constructor and reset use this, so a reset restores the same 404 that a new server
// starts with.
LoopbackResponse notFound()
{
    return LoopbackResponse::withStatus(404, "not found");
}

} // namespace

LoopbackServer::LoopbackServer() : m_default(notFound())
{
    m_thread.setObjectName(QStringLiteral("loopback-server"));
    m_listener = new LoopbackListener(this);
    m_listener->moveToThread(&m_thread);
    // The listener dies in its own thread, once that thread's event loop has ended.
    QObject::connect(&m_thread, &QThread::finished, m_listener, &QObject::deleteLater);
    m_thread.start();
    quint16 port = 0;
    // The call runs on the listener's thread while the constructor waits for it. The port is
    // therefore stored before any test can call url() or port().
    QMetaObject::invokeMethod(m_listener, &LoopbackListener::listen, Qt::BlockingQueuedConnection, &port);
    m_port = port;
}

LoopbackServer::~LoopbackServer()
{
    stop();
}

void LoopbackServer::stop()
{
    // This makes stop safe to call twice: an explicit stop followed by the destructor does nothing
    // the second time.
    if (m_stopped)
        return;
    m_stopped = true;
    // shutdown runs on the listener's thread and has finished before quit ends its event loop. The
    // finished connection then deletes the listener there, so the pointer is cleared rather than
    // used again.
    QMetaObject::invokeMethod(m_listener, &LoopbackListener::shutdown, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    m_listener = nullptr;
}

QString LoopbackServer::url(const QString& pathAndQuery) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(pathAndQuery);
}

void LoopbackServer::script(const QByteArray& path, const QList<LoopbackResponse>& attempts)
{
    QMutexLocker lock(&m_mutex);
    // A new script replaces the old one, but the path's attempt count keeps running until reset.
    // After two requests, the next request uses attempt 3 of the new script.
    m_scripts.insert(path, attempts);
}

void LoopbackServer::respond(const QByteArray& path, Responder responder)
{
    QMutexLocker lock(&m_mutex);
    m_responders.insert(path, std::move(responder));
}

void LoopbackServer::setDefault(const LoopbackResponse& response)
{
    QMutexLocker lock(&m_mutex);
    m_default = response;
}

void LoopbackServer::enableProxy(const QByteArray& user, const QByteArray& password)
{
    QMutexLocker lock(&m_mutex);
    m_proxy = true;
    // answerFor compares this exact string with the Proxy-Authorization header.
    m_proxyCredentials = "Basic " + (user + ':' + password).toBase64();
}

void LoopbackServer::disableProxy()
{
    QMutexLocker lock(&m_mutex);
    // The credentials are kept, and reset leaves the proxy mode untouched.
    m_proxy = false;
}

QList<LoopbackRequest> LoopbackServer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QList<LoopbackRequest> LoopbackServer::requestsFor(const QByteArray& path) const
{
    QMutexLocker lock(&m_mutex);
    QList<LoopbackRequest> found;
    for (const LoopbackRequest& r : m_requests)
        if (r.path == path)
            found.append(r);
    return found;
}

int LoopbackServer::requestCount() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_requests.size());
}

int LoopbackServer::connectionCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_connections;
}

int LoopbackServer::openConnectionCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_open;
}

int LoopbackServer::proxyChallengeCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_challenges;
}

void LoopbackServer::reset()
{
    // m_open and m_openRequestPath are kept because connections may still be open;
    // connectionClosed still decrements and removes them later.
    QMutexLocker lock(&m_mutex);
    m_scripts.clear();
    m_responders.clear();
    m_attempts.clear();
    m_default = notFound();
    m_handler = nullptr;
    m_requests.clear();
    m_connections = 0;
    m_challenges = 0;
    m_mostOpen.clear();
}

LoopbackResponse LoopbackServer::answerFor(LoopbackRequest& request)
{
    QMutexLocker lock(&m_mutex);
    // A challenged request is recorded with attempt 0. It does not advance the path's attempt
    // count and is not counted as open.
    if (m_proxy && request.header("Proxy-Authorization") != m_proxyCredentials) {
        ++m_challenges;
        request.attempt = 0;
        m_requests.append(request);
        LoopbackResponse challenge = LoopbackResponse::withStatus(407, "proxy authentication required");
        challenge.header("Proxy-Authenticate", "Basic realm=\"kobtest\"");
        return challenge;
    }
    // Attempts are numbered per path from 1.
    request.attempt = ++m_attempts[request.path];
    m_requests.append(request);
    // Each connection holds only its latest path, so a kept-alive connection that sends two
    // requests counts once.
    m_openRequestPath.insert(request.connection, request.path);
    int open = 0;
    // Counts the connections whose latest request was for this path. For example, connections 1
    // and 2 on "/a" and 3 on "/b" give 2 for "/a".
    for (const QByteArray& p : std::as_const(m_openRequestPath))
        open += p == request.path ? 1 : 0;
    m_mostOpen[request.path] = qMax(m_mostOpen.value(request.path), open);
    // A responder wins over a script, and an empty std::function is skipped. It runs with the lock
    // held, so it must not call the server's accessors.
    if (const auto r = m_responders.constFind(request.path); r != m_responders.constEnd() && *r)
        return (*r)(request);
    const auto it = m_scripts.constFind(request.path);
    if (it != m_scripts.constEnd() && !it->isEmpty())
        return it->at(qMin(request.attempt, int(it->size())) - 1);
    if (m_handler) {
        // The handler and default are copied before unlocking, so the handler can call back into
        // the server and a concurrent setHandler cannot destroy it mid-call.
        const Handler handler = m_handler;
        const LoopbackResponse fallback = m_default;
        lock.unlock();
        return handler(request).value_or(fallback);
    }
    return m_default;
}

void LoopbackServer::setHandler(Handler handler)
{
    QMutexLocker lock(&m_mutex);
    m_handler = std::move(handler);
}

int LoopbackServer::connectionOpened()
{
    QMutexLocker lock(&m_mutex);
    ++m_open;
    // The running total doubles as the connection's id; it is handed back to connectionClosed and
    // matched against request.connection.
    return ++m_connections;
}

void LoopbackServer::connectionClosed(int connection)
{
    QMutexLocker lock(&m_mutex);
    --m_open;
    // Only the current count drops here; m_mostOpen keeps its peak.
    m_openRequestPath.remove(connection);
}

int LoopbackServer::mostOpenAt(const QByteArray& path) const
{
    QMutexLocker lock(&m_mutex);
    // A path that was never requested gives 0.
    return m_mostOpen.value(path);
}
