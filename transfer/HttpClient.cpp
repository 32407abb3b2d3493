/*
 * Runs one HTTP/1.1 exchange at a time over a socket of its own, reporting each step to an
 * IwodHttpNotify sink. get or post checks the address and proxy settings, then openConnection
 * dials; onConnected or onEncrypted writes the whole request from requestBytes. Bytes from
 * onReadyRead go through m_reader and parseAnswer, which hands header, body and end to
 * answerHeader, reportProgress and answerComplete; a redirect or a proxy-credential resend opens a
 * new connection inside the same transfer. Every end runs through fail or answerComplete into
 * finish, whose Done arrives later from the event loop. m_generation, raised by each start, lets
 * call and deliverDone notice that a sink restarted the object in a notification; a QPointer
 * notices that it was released.
 */
#include "transfer/HttpClient.h"

#include "common/cp1252.h"
#include "platform/clock.h"
#include "transfer/IwodHttpNotify.h"

#include <QLocale>
#include <QNetworkProxyFactory>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTcpSocket>

#include <limits>

namespace {

// followRedirect fails once ++m_redirects exceeds this, so one start follows at most 20 redirects.
constexpr int kMaxRedirects = 20;

// Fits a 64-bit byte count into Progress's 32-bit arguments. Negatives become 0 and anything
// larger saturates: 3,000,000,000 is reported as 2147483647. Progress64 carries the exact value.
qint32 clamp32(qint64 value)
{
    if (value < 0)
        return 0;
    return value > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max() : qint32(value);
}

// An HttpClient error number with its fixed text; onSocketError appends the socket's own detail in
// parentheses.
struct MappedError {
    qint32 number;
    const char* text;
};

// Several socket errors share one number, and any error not listed becomes ErrGeneral.
MappedError mapError(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return {HttpClient::ErrConnectionRefused, "Verbindung abgelehnt"};
    case QAbstractSocket::RemoteHostClosedError:
        return {HttpClient::ErrConnectionReset, "Verbindung vom Server vorzeitig geschlossen"};
    case QAbstractSocket::HostNotFoundError:
        return {HttpClient::ErrHostNotFound, "Server nicht gefunden"};
    case QAbstractSocket::SocketTimeoutError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return {HttpClient::ErrTimedOut, "Zeitüberschreitung der Verbindung"};
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return {HttpClient::ErrTls, "TLS-Verbindung fehlgeschlagen"};
    case QAbstractSocket::NetworkError:
    case QAbstractSocket::TemporaryError:
        return {HttpClient::ErrNetworkDown, "Netzwerk nicht verfügbar"};
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return {HttpClient::ErrProxyAuth, "Proxy-Anmeldung fehlgeschlagen"};
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
        return {HttpClient::ErrProxy, "Proxy-Fehler"};
    default:
        return {HttpClient::ErrGeneral, "Netzwerkfehler"};
    }
}

// Only these statuses redirect; 300, 304 and any other 3xx come through as ordinary answers with
// their body.
bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The same server: host name and port; a move from http to https on their standard ports
// stays with the server.
bool sameServer(const QUrl& from, const QUrl& to)
{
    // Host names are compared case-insensitively; paths and schemes play no part apart from the
    // default ports.
    if (from.host().compare(to.host(), Qt::CaseInsensitive) != 0)
        return false;
    const auto isHttps = [](const QUrl& u) { return u.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0; };
    const int fromPort = from.port(isHttps(from) ? 443 : 80);
    const int toPort = to.port(isHttps(to) ? 443 : 80);
    return fromPort == toPort || (!isHttps(from) && isHttps(to) && fromPort == 80 && toPort == 443);
}

} // namespace

// The idle timer is single-shot; touch and onIdleTimeout re-arm it by hand.
HttpClient::HttpClient(QObject* parent) : QObject(parent)
{
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, &HttpClient::onIdleTimeout);
}

HttpClient::~HttpClient()
{
    // No notification may come out of a release; the socket may be in the middle of one of its
    // own signals, so it goes later, from the event loop.
    closeSocket();
}

// 0 switches our own idle limit off, since touch and onIdleTimeout both require a positive value.
// The upper bound keeps seconds * 1000 within int (32,767,000 ms).
void HttpClient::setTimeout(int seconds)
{
    m_timeoutSeconds = qBound(0, seconds, 32767);
}

QString HttpClient::stateText(qint32 state)
{
    switch (state) {
    case StateDisconnected:
        return QStringLiteral("Nicht verbunden");
    case StateConnecting:
        return QStringLiteral("Verbindungsaufbau");
    case StateConnected:
        return QStringLiteral("Verbunden");
    case StateSending:
        return QStringLiteral("Sende Anfrage");
    case StateRedirecting:
        return QStringLiteral("Weiterleitung");
    case StateWaitingForResponse:
        return QStringLiteral("Warte auf Antwort");
    case StateReceivingResponse:
        return QStringLiteral("Empfange Antwort");
    default:
        return QStringLiteral("Unbekannt");
    }
}

// get and post share start; the flag only picks the method and whether the request body is sent.
HttpClient::StartError HttpClient::get()
{
    return start(false);
}

HttpClient::StartError HttpClient::post()
{
    return start(true);
}

// On success proxy is filled and an empty StartError comes back. The branches are: no proxy
// configured means a direct connection; Socks4/4a are refused; the system setting takes the first
// proxy the platform reports for this URL; every other type needs a host and a port.
HttpClient::StartError HttpClient::makeProxy(const QUrl& url, QNetworkProxy& proxy) const
{
    if (!m_proxySet) {
        proxy = QNetworkProxy(QNetworkProxy::NoProxy);
        return {};
    }
    switch (m_proxyType) {
    case ProxySocks4:
        return {ErrProxyTypeUnsupported,
                QStringLiteral("Proxy-Typ Socks4 wird nicht unterstützt; bitte Socks5 oder WebStandard wählen")};
    case ProxySocks4a:
        return {ErrProxyTypeUnsupported,
                QStringLiteral("Proxy-Typ Socks4a wird nicht unterstützt; bitte Socks5 oder WebStandard wählen")};
    case ProxySystem: {
        const QList<QNetworkProxy> found = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(url));
        proxy = found.isEmpty() ? QNetworkProxy(QNetworkProxy::NoProxy) : found.first();
        // A DefaultProxy from the platform would defer to the application-wide setting, so it is
        // turned into an explicit direct connection.
        if (proxy.type() == QNetworkProxy::DefaultProxy)
            proxy = QNetworkProxy(QNetworkProxy::NoProxy);
        if (proxy.type() != QNetworkProxy::NoProxy && !m_proxyUser.isEmpty()) {
            proxy.setUser(m_proxyUser);
            proxy.setPassword(m_proxyPassword);
        }
        return {};
    }
    default:
        break;
    }
    // The host is checked before the port, so an empty host reports ErrProxyHostMissing even when
    // the port is out of range too.
    if (m_proxyHost.trimmed().isEmpty())
        return {ErrProxyHostMissing, QStringLiteral("Kein Proxy-Server angegeben")};
    if (m_proxyPort < 1 || m_proxyPort > 65535)
        return {ErrProxyPortInvalid, QStringLiteral("Ungültiger Proxy-Port %1").arg(m_proxyPort)};
    QNetworkProxy::ProxyType type = QNetworkProxy::HttpProxy;
    if (m_proxyType == ProxySocks5)
        type = QNetworkProxy::Socks5Proxy;
    else if (m_proxyType == ProxyRelay)
        type = QNetworkProxy::HttpCachingProxy;
    // Any other code is read as WebStandard, the way the options dialog shows an unknown code.
    proxy = QNetworkProxy(type, m_proxyHost.trimmed(), quint16(m_proxyPort));
    if (!m_proxyUser.isEmpty()) {
        proxy.setUser(m_proxyUser);
        proxy.setPassword(m_proxyPassword);
    }
    return {};
}

// Each refusal happens before any member changes, so a refused start sends no notification and
// leaves the previous response readable.
HttpClient::StartError HttpClient::start(bool post)
{
    if (isActive())
        return {ErrBusy, QStringLiteral("Auf diesem Kanal läuft bereits eine Übertragung")};

    const QUrl url(m_url.trimmed(), QUrl::TolerantMode);
    // A string without a scheme, such as a bare host name, parses as a relative path with no host
    // and is refused here.
    if (m_url.trimmed().isEmpty() || !url.isValid() || url.isRelative() || url.host().isEmpty())
        return {ErrInvalidUrl, QStringLiteral("Ungültige Adresse: %1").arg(m_url)};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return {ErrUnsupportedScheme, QStringLiteral("Nicht unterstütztes Protokoll: %1").arg(url.scheme())};
    if (scheme == QLatin1String("https") && !QSslSocket::supportsSsl())
        return {ErrTlsUnavailable, QStringLiteral("TLS ist auf diesem System nicht verfügbar")};

    QNetworkProxy proxy;
    if (StartError err = makeProxy(url, proxy))
        return err;

    m_response.clear();
    m_tlsErrorText.clear();
    m_connectedReported = false;
    // The new generation makes a Done still queued from the previous run stale and tells a running
    // call() that the object was restarted.
    ++m_generation;
    m_state = StateConnecting;
    // m_origin stays the first URL of this start and is what the same-server test uses; m_target
    // moves with every redirect.
    m_origin = url;
    m_target = url;
    m_post = post;
    m_proxy = proxy;
    m_proxyAuthSent = false;
    m_redirects = 0;
    openConnection();
    return {};
}

// Every request gets a connection of its own, so nothing the network layer keeps between
// requests can ever send one of ours a second time.
void HttpClient::openConnection()
{
    // Also reached for a redirect or a proxy-credential resend: the previous socket is dropped and
    // the reader and counters start empty.
    closeSocket();
    m_phase = Phase::Connecting;
    m_reader.reset();
    m_total = 0;
    m_received = 0;

    const bool https = m_target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const QNetworkProxy::ProxyType type = m_proxy.type();
    const bool httpProxy = type == QNetworkProxy::HttpProxy || type == QNetworkProxy::HttpCachingProxy;
    // Plain http goes to an HTTP proxy in absolute form; https through a web-standard proxy
    // goes through its tunnel (CONNECT); a relay carries plain http only.
    m_viaProxyForm = httpProxy && !https;
    // The socket itself goes through the proxy only for https over a web-standard proxy (tunnel)
    // or for Socks5. Plain http through an HTTP or relay proxy dials the proxy directly and sends
    // an absolute-form request, and https with a relay connects straight to the target.
    QNetworkProxy socketProxy(QNetworkProxy::NoProxy);
    if ((type == QNetworkProxy::HttpProxy && https) || type == QNetworkProxy::Socks5Proxy)
        socketProxy = m_proxy;

    // The socket has no parent; closeSocket disposes of it with deleteLater.
    QTcpSocket* socket = https ? new QSslSocket() : new QTcpSocket();
    m_socket = socket;
    socket->setProxy(socketProxy);
    connect(socket, &QAbstractSocket::connected, this, &HttpClient::onConnected);
    connect(socket, &QIODevice::bytesWritten, this, &HttpClient::onBytesWritten);
    connect(socket, &QIODevice::readyRead, this, &HttpClient::onReadyRead);
    connect(socket, &QAbstractSocket::disconnected, this, &HttpClient::onDisconnected);
    connect(socket, &QAbstractSocket::errorOccurred, this, &HttpClient::onSocketError);
    // Called once m_socket is set, so the idle limit already covers the connection set-up.
    touch();
    const quint16 defaultPort = https ? 443 : 80;
    if (https) {
        auto* ssl = static_cast<QSslSocket*>(socket);
        connect(ssl, &QSslSocket::encrypted, this, &HttpClient::onEncrypted);
        connect(ssl, qOverload<const QList<QSslError>&>(&QSslSocket::sslErrors), this, &HttpClient::onSslErrors);
        ssl->connectToHostEncrypted(m_target.host(), quint16(m_target.port(defaultPort)));
    } else if (m_viaProxyForm) {
        socket->connectToHost(m_proxy.hostName(), m_proxy.port());
    } else {
        socket->connectToHost(m_target.host(), quint16(m_target.port(defaultPort)));
    }
}

// The whole request as one buffer. The caller's headers are sent in cp1252 except Host, which is
// always rebuilt from the target, and each default header is added only when the caller did not
// set it. The body is included for POST only.
QByteArray HttpClient::requestBytes() const
{
    const QByteArray body = m_post ? m_request.body() : QByteArray();
    QByteArray target;
    if (m_viaProxyForm) {
        target = m_target.toEncoded(QUrl::RemoveUserInfo | QUrl::RemoveFragment);
    } else {
        target = m_target.path(QUrl::FullyEncoded).toLatin1();
        if (target.isEmpty())
            target = "/";
        if (m_target.hasQuery())
            target += '?' + m_target.query(QUrl::FullyEncoded).toLatin1();
    }
    QByteArray out = (m_post ? "POST " : "GET ") + target + " HTTP/1.1\r\n";
    out += "Host: " + m_target.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1() + "\r\n";
    const auto ours = [this](const char* name) { return !m_request.header(QString::fromLatin1(name)).isEmpty(); };
    for (const HttpClientRequest::Header& h : m_request.headers()) {
        if (h.first.compare(QLatin1String("Host"), Qt::CaseInsensitive) == 0)
            continue;
        out += cp1252::encode(h.first) + ": " + cp1252::encode(h.second) + "\r\n";
    }
    if (m_post && !ours("Content-Type"))
        out += "Content-Type: application/x-www-form-urlencoded\r\n";
    if (m_post && !ours("Content-Length"))
        out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    // Always close, matching one connection per request; an answer without a length then ends with
    // the connection.
    out += "Connection: close\r\n";
    if (!ours("Accept-Encoding"))
        out += "Accept-Encoding: gzip, deflate\r\n";
    if (!ours("Accept-Language")) {
        // For system languages ["de-DE", "de"] this sends "de-DE,de,*"; the "C" locale entry is
        // dropped.
        QStringList languages = QLocale::system().uiLanguages();
        languages.removeAll(QStringLiteral("C"));
        languages << QStringLiteral("*");
        out += "Accept-Language: " + languages.join(QLatin1Char(',')).toLatin1() + "\r\n";
    }
    if (!ours("User-Agent"))
        out += "User-Agent: Mozilla/5.0\r\n";
    // Sent only on the absolute-form resend after the proxy answered 407, with user:password in
    // UTF-8 and Base64.
    if (m_viaProxyForm && m_proxyAuthSent)
        out += "Proxy-Authorization: Basic "
            + (m_proxy.user() + QLatin1Char(':') + m_proxy.password()).toUtf8().toBase64() + "\r\n";
    out += "\r\n";
    out += body;
    return out;
}

// A sign of life: while the answer header is not complete, our own time limit starts anew.
void HttpClient::touch()
{
    // The timestamp is always refreshed for onIdleTimeout, but the timer is re-armed only while
    // the header is still awaited; answerHeader stops it for good.
    m_lastLifeMs = Clock::monotonicMs();
    if (m_socket && m_timeoutSeconds > 0 && waitingForHeader())
        m_idleTimer.start(m_timeoutSeconds * 1000);
}

// Runs a notification; false when the object was released or restarted inside it, in which case
// the caller must not touch the old transfer any more. A sink may also have aborted the transfer
// (m_socket gone); callers in the middle of a transfer check that too.
template <typename F> bool HttpClient::call(F&& f)
{
    // Without a sink there is nothing to run. When the sink deletes the object, self goes null and
    // false comes back without touching any member, m_callDepth included.
    if (!m_sink)
        return true;
    const quint64 generation = m_generation;
    QPointer<HttpClient> self(this);
    ++m_callDepth;
    f(m_sink);
    if (!self)
        return false;
    --m_callDepth;
    return m_generation == generation;
}

// Setting the current state again sends no StateChange and counts as success.
bool HttpClient::setState(qint32 state)
{
    if (state == m_state)
        return true;
    const qint32 old = m_state;
    m_state = state;
    return call([&](IwodHttpNotify* s) { s->StateChange(this, old); });
}

// Connected goes out once per start: the flag is reset in start, not in openConnection, so
// redirects and resends do not repeat it.
bool HttpClient::ensureConnected()
{
    if (m_connectedReported)
        return true;
    m_connectedReported = true;
    if (m_state < StateConnected && (!setState(StateConnected) || !m_socket))
        return false;
    return call([&](IwodHttpNotify* s) { s->Connected(this); }) && m_socket;
}

// The answer header is in: always through "waiting for the answer" (5) to "receiving" (6), so that
// the sink sees the change 5 -> 6 once per answer.
bool HttpClient::headersArrived()
{
    if (m_state == StateReceivingResponse)
        return true;
    if (!ensureConnected())
        return false;
    if (m_state != StateWaitingForResponse && (!setState(StateWaitingForResponse) || !m_socket))
        return false;
    if (!setState(StateReceivingResponse) || !m_socket)
        return false;
    return call([&](IwodHttpNotify* s) { s->HeadersDone(this); }) && m_socket;
}

void HttpClient::onConnected()
{
    touch();
    // https sends once the hand-shake is done.
    if (!m_socket || qobject_cast<QSslSocket*>(m_socket))
        return;
    onEncrypted();
}

void HttpClient::onEncrypted()
{
    touch();
    if (!m_socket || !ensureConnected())
        return;
    const QByteArray bytes = requestBytes();
    m_phase = Phase::Sending;
    m_unsent = bytes.size();
    // StateSending is reported only for a POST with a body; a GET goes from connected straight to
    // waiting for the answer once the request is written.
    if (m_post && !m_request.body().isEmpty() && m_state < StateSending && (!setState(StateSending) || !m_socket))
        return;
    m_socket->write(bytes);
}

void HttpClient::onBytesWritten()
{
    touch();
    if (!m_socket || m_phase != Phase::Sending)
        return;
    // bytesWritten can fire several times per request; only an empty write buffer ends the sending
    // phase.
    if (m_socket->bytesToWrite() > 0)
        return;
    m_phase = Phase::Answer;
    // Also taken after a redirect, so the new request's wait shows as its own state.
    if (m_state < StateWaitingForResponse || m_state == StateRedirecting)
        setState(StateWaitingForResponse);
}

void HttpClient::onReadyRead()
{
    touch();
    if (!m_socket)
        return;
    const QByteArray data = m_socket->readAll();
    if (data.isEmpty())
        return;
    m_reader.append(data);
    parseAnswer();
}

// Drains every event the buffered bytes allow. It returns false once the transfer ended, moved to
// a new connection, or the object was released or restarted, and it re-checks m_socket each round
// because a sink may have aborted.
bool HttpClient::parseAnswer()
{
    // An answer before our request was fully written still counts.
    if (m_phase == Phase::Sending || m_phase == Phase::Connecting)
        m_phase = Phase::Answer;
    while (m_socket) {
        switch (m_reader.next()) {
        case HttpClientReader::Event::NeedMore:
            // Header bytes are a sign of life for the caller as well.
            if (m_reader.pendingHeaderBytes() > 0)
                return call([&](IwodHttpNotify* s) { s->Progress(this, 0, 0); }) && m_socket;
            return true;
        case HttpClientReader::Event::Header:
            if (!answerHeader())
                return false;
            // The same chunk may already hold body bytes, so the loop goes on.
            continue;
        case HttpClientReader::Event::Body: {
            const QByteArray decoded = m_reader.takeBody();
            // Decoded bytes are counted, so with a content encoding m_received can pass the
            // announced size.
            m_received += decoded.size();
            m_response.appendBody(decoded);
            if (!reportProgress())
                return false;
            continue;
        }
        case HttpClientReader::Event::Complete:
            return answerComplete();
        case HttpClientReader::Event::Error:
            // What had arrived stays readable for a diagnosis.
            m_response.appendBody(m_reader.takeBody());
            fail(m_reader.errorCode(), m_reader.errorText());
            return false;
        }
    }
    // Reached only when a sink aborted during the loop.
    return false;
}

bool HttpClient::answerHeader()
{
    // The idle limit covers only the wait for the header, hence the timer stops here. An announced
    // size below zero (unknown) becomes total 0.
    const int status = m_reader.status();
    m_response.setStatus(status, m_reader.reason());
    m_response.setHeaders(m_reader.headers());
    m_idleTimer.stop();
    m_total = qMax<qint64>(m_reader.announcedSize(), 0);

    // Handled only in absolute form, before headersArrived, so the sink never sees the 407 answer;
    // any other 407 is an ordinary answer.
    if (status == 407 && m_viaProxyForm) {
        // The proxy wants our credentials: the request goes once more, with them, and only once.
        if (!m_proxyAuthSent && !m_proxy.user().isEmpty()) {
            m_proxyAuthSent = true;
            m_response.clear();
            openConnection();
        } else {
            fail(ErrProxyAuth, QStringLiteral("Proxy-Anmeldung fehlgeschlagen"));
        }
        // false stops parseAnswer: after openConnection, m_socket is already the new socket and
        // the reader has been reset.
        return false;
    }
    if (!headersArrived())
        return false;
    // A redirect without a target is an answer like any other, with its body.
    const QByteArray location = m_response.header("Location").trimmed();
    // headersArrived has already run, so the sink gets HeadersDone for the redirecting answer as
    // well.
    if (isRedirectStatus(status) && !location.isEmpty())
        return followRedirect(location);
    return true;
}

// Whether the request, sent again as a redirect asks, would carry what only the server it was
// made for may see.
bool HttpClient::carriesCredentials(bool post) const
{
    if (post && !m_request.body().isEmpty())
        return true;
    for (const HttpClientRequest::Header& h : m_request.headers()) {
        if (h.first.startsWith(QLatin1String("X-EBAY-"), Qt::CaseInsensitive)
            || h.first.compare(QLatin1String("Authorization"), Qt::CaseInsensitive) == 0
            || h.first.compare(QLatin1String("Cookie"), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool HttpClient::followRedirect(const QByteArray& location)
{
    const QUrl next = m_target.resolved(QUrl::fromEncoded(location, QUrl::TolerantMode));
    const QString scheme = next.scheme().toLower();
    if (!next.isValid() || next.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        fail(ErrRedirect, QStringLiteral("Weiterleitung nach %1 nicht gefolgt").arg(QString::fromLatin1(location)));
        return false;
    }
    if (m_target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && scheme != QLatin1String("https")) {
        fail(ErrRedirect, QStringLiteral("Unsichere Weiterleitung nach %1 nicht gefolgt").arg(next.toString()));
        return false;
    }
    // 303 asks for a GET, and browsers do the same for 301 and 302 after a POST.
    const int status = m_response.statusCode();
    // 307 and 308 keep the POST and its body; a POST answered with 302 goes on as a GET without
    // body, so only headers decide carriesCredentials.
    const bool post = m_post && status != 301 && status != 302 && status != 303;
    // Each hop is judged against the server of the first request, not the previous hop.
    if (!sameServer(m_origin, next) && carriesCredentials(post)) {
        fail(ErrRedirect, QStringLiteral("Weiterleitung nach %1 nicht gefolgt: Zugangsdaten und Anfragedaten gehen "
                                         "nur an %2")
                              .arg(next.toString(), m_origin.host()));
        return false;
    }
    if (++m_redirects > kMaxRedirects) {
        fail(ErrRedirect, QStringLiteral("Weiterleitung nach %1 nicht gefolgt (zu viele Weiterleitungen)")
                              .arg(next.toString()));
        return false;
    }
    // Starts as allowed; the sink can veto through the reference.
    bool allow = true;
    if (!call([&](IwodHttpNotify* s) { s->Redirect(this, next.toString(QUrl::FullyEncoded), allow); }) || !m_socket)
        return false;
    if (!allow) {
        fail(ErrRedirect, QStringLiteral("Weiterleitung nach %1 abgelehnt").arg(next.toString()));
        return false;
    }
    // Nothing changes until every check and the sink have passed, so a refused redirect leaves
    // method and target as they were.
    m_post = post;
    m_target = next;
    m_response.clear();
    if (!setState(StateRedirecting) || !m_socket)
        return false;
    // The old connection goes with it; the redirected request gets a new one.
    openConnection();
    // false for the same reason as after the 407 resend: the old answer must not be read on into
    // the new connection.
    return false;
}

bool HttpClient::reportProgress()
{
    if (!call([&](IwodHttpNotify* s) { s->Progress(this, clamp32(m_received), clamp32(m_total)); }) || !m_socket)
        return false;
    // Split into halves: 5,000,000,000 bytes gives Lo 705032704 and Hi 1. An unknown total is sent
    // as 0.
    const quint64 r = quint64(qMax<qint64>(m_received, 0));
    const quint64 t = quint64(qMax<qint64>(m_total, 0));
    return call([&](IwodHttpNotify* s) {
               s->Progress64(this, qint32(quint32(r)), qint32(quint32(r >> 32)), qint32(quint32(t)),
                             qint32(quint32(t >> 32)));
           })
        && m_socket;
}

// The socket is closed before Done is queued, and false ends parseAnswer's loop.
bool HttpClient::answerComplete()
{
    m_phase = Phase::Finished;
    closeSocket();
    finish(ErrNone, QString());
    return false;
}

// An orderly close. Bytes still buffered are parsed first; if they completed the answer, m_socket
// is null and nothing more happens. Otherwise endOfInput lets the reader end a body that runs to
// the close, or report a truncated one.
void HttpClient::onDisconnected()
{
    if (!m_socket)
        return;
    // What was still buffered belongs to the answer.
    const QByteArray rest = m_socket->readAll();
    if (!rest.isEmpty()) {
        // The sink may release this object in a notification on the way.
        const QPointer<HttpClient> self(this);
        m_reader.append(rest);
        parseAnswer();
        if (!self)
            return;
    }
    if (!m_socket)
        return;
    // A TLS socket closed before the handshake finished would otherwise reach the reader as an
    // empty answer.
    if (m_phase == Phase::Connecting && qobject_cast<QSslSocket*>(m_socket)) {
        fail(ErrTls, QStringLiteral("TLS-Verbindung fehlgeschlagen (Verbindung während des Verbindungsaufbaus "
                                    "geschlossen)"));
        return;
    }
    m_reader.endOfInput();
    parseAnswer();
}

void HttpClient::onSocketError(QAbstractSocket::SocketError error)
{
    if (!m_socket)
        return;
    // A server closing the connection is how answers without a length end, so it goes the orderly
    // way.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        onDisconnected();
        return;
    }
    const MappedError mapped = mapError(error);
    QString text = QString::fromUtf8(mapped.text);
    // For TLS failures the certificate errors collected in onSslErrors give a better detail than
    // the socket's own string.
    const QString detail = (mapped.number == ErrTls && !m_tlsErrorText.isEmpty()) ? m_tlsErrorText
                                                                                : m_socket->errorString();
    if (!detail.isEmpty())
        text += QStringLiteral(" (") + detail + QStringLiteral(")");
    fail(mapped.number, text);
}

// The joined texts stay in m_tlsErrorText so that the socket error that follows reports them.
void HttpClient::onSslErrors(const QList<QSslError>& errors)
{
    touch();
    if (!m_socket)
        return;
    QStringList texts;
    for (const QSslError& e : errors)
        texts << e.errorString();
    m_tlsErrorText = texts.join(QStringLiteral("; "));
    const QString cert = errors.isEmpty() ? QString() : errors.first().certificate().subjectDisplayName();
    bool accept = false;
    // Deliberately not ignoreSslErrors(), whatever the sink answers.
    call([&](IwodHttpNotify* s) { s->HostCertificate(this, cert, ErrTls, m_tlsErrorText, accept); });
}

// Each touch re-arms the timer, but the quiet time is still measured: with a 30 s limit and the
// last sign 12 s ago, the timer is re-armed for 18 s instead of failing.
void HttpClient::onIdleTimeout()
{
    if (!m_socket || m_timeoutSeconds <= 0 || !waitingForHeader())
        return;
    const qint64 quietMs = Clock::monotonicMs() - m_lastLifeMs;
    const qint64 limitMs = qint64(m_timeoutSeconds) * 1000;
    if (quietMs < limitMs) {
        m_idleTimer.start(int(limitMs - quietMs));
        return;
    }
    fail(ErrTimedOut, QStringLiteral("Zeitüberschreitung: seit %1 Sekunden keine Antwort vom Server").arg(m_timeoutSeconds));
}

// m_socket is cleared first, so handlers already on the stack see no socket. All its signals to
// this object are cut before abort, so abort reports nothing here, and the socket is deleted later
// because it may be inside one of its own signals. A second call does nothing.
void HttpClient::closeSocket()
{
    m_idleTimer.stop();
    QTcpSocket* socket = m_socket;
    if (!socket)
        return;
    m_socket = nullptr;
    disconnect(socket, nullptr, this, nullptr);
    socket->abort();
    socket->deleteLater();
}

// Every failure ends the same way: the connection goes at once and Done is queued.
void HttpClient::fail(qint32 code, const QString& text)
{
    closeSocket();
    finish(code, text);
}

// Done goes out from the event loop, never from inside the socket's own signal or the caller's
// abort(), so that the sink may release or restart this object in it.
void HttpClient::finish(qint32 code, const QString& text)
{
    // The queued call uses this object as context, so it is dropped if the object is deleted
    // first; the captured generation marks it stale after a restart.
    m_donePending = true;
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this, [this, generation, code, text]() { deliverDone(generation, code, text); }, Qt::QueuedConnection);
}

// Skipped when Done was already delivered or the object was restarted since. The state is idle
// before Done, so the sink may restart it there; StateChange and Disconnected follow only while
// the same transfer remains.
void HttpClient::deliverDone(quint64 generation, qint32 code, const QString& text)
{
    if (!m_donePending || generation != m_generation)
        return;
    m_donePending = false;
    const qint32 old = m_state;
    m_state = StateDisconnected;
    if (!call([&](IwodHttpNotify* s) { s->Done(this, code, text); }))
        return;
    if (old != StateDisconnected && !call([&](IwodHttpNotify* s) { s->StateChange(this, old); }))
        return;
    call([&](IwodHttpNotify* s) { s->Disconnected(this, code, text); });
}

// Does nothing once the socket is gone, so a finished transfer gets no second Done; an aborted one
// gets ErrAborted from the event loop.
void HttpClient::abort()
{
    if (!m_socket)
        return;
    fail(ErrAborted, QStringLiteral("Übertragung abgebrochen"));
}
