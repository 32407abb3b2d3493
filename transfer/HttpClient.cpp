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
#include <zlib.h>

namespace {

// Longest answer header and chunk-size line we read before calling the answer broken.
constexpr qsizetype kMaxHeaderBytes = 256 * 1024;
constexpr qsizetype kMaxChunkLine = 4096;
constexpr int kMaxRedirects = 20;

qint32 clamp32(qint64 value)
{
    if (value < 0)
        return 0;
    return value > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max() : qint32(value);
}

struct MappedError {
    qint32 number;
    const char* text;
};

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

bool isRedirectStatus(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Position behind the blank line that ends a header block (CRLF or bare LF line ends); -1 while
// the block is incomplete. `end` receives where the block's text ends.
qsizetype headerBlockEnd(const QByteArray& in, qsizetype& end)
{
    for (qsizetype i = in.indexOf('\n'); i >= 0; i = in.indexOf('\n', i + 1)) {
        if (i + 1 < in.size() && in.at(i + 1) == '\n') {
            end = i;
            return i + 2;
        }
        if (i + 2 < in.size() && in.at(i + 1) == '\r' && in.at(i + 2) == '\n') {
            end = i;
            return i + 3;
        }
    }
    return -1;
}

bool parseHex(const QByteArray& text, qint64& out)
{
    if (text.isEmpty() || text.size() > 15)
        return false;
    out = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        out = out * 16 + d;
    }
    return true;
}

} // namespace

// Undoes the content coding we offered (gzip, deflate); a body that claims one and is not in
// it is refused rather than passed on as a page.
struct HttpClientDecoder {
    z_stream z{};
    bool ready = false;
    bool ended = false;
    bool deflate = false;
    bool triedRaw = false;
    qint64 produced = 0;

    explicit HttpClientDecoder(bool isDeflate) : deflate(isDeflate) { init(isDeflate ? MAX_WBITS : MAX_WBITS + 16); }
    ~HttpClientDecoder()
    {
        if (ready)
            inflateEnd(&z);
    }
    HttpClientDecoder(const HttpClientDecoder&) = delete;
    HttpClientDecoder& operator=(const HttpClientDecoder&) = delete;

    bool init(int windowBits)
    {
        if (ready)
            inflateEnd(&z);
        z = z_stream{};
        ready = inflateInit2(&z, windowBits) == Z_OK;
        return ready;
    }

    // False when the bytes are not in the announced coding.
    bool feed(const QByteArray& in, QByteArray& out)
    {
        if (!ready)
            return false;
        if (ended || in.isEmpty())
            return true;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = uInt(in.size());
        char buffer[16384];
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            const int ret = inflate(&z, Z_NO_FLUSH);
            const qsizetype got = qsizetype(sizeof buffer - z.avail_out);
            out.append(buffer, got);
            produced += got;
            if (ret == Z_STREAM_END) {
                ended = true;
                return true;
            }
            if (ret == Z_DATA_ERROR && deflate && !triedRaw && produced == 0) {
                // "deflate" is sent both with and without its zlib wrapper.
                triedRaw = true;
                if (!init(-MAX_WBITS))
                    return false;
                return feed(in, out);
            }
            if (ret != Z_OK && ret != Z_BUF_ERROR)
                return false;
            if (ret == Z_BUF_ERROR && z.avail_in == 0)
                break;
        } while (z.avail_in > 0 || z.avail_out == 0);
        return true;
    }
};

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

HttpClient::StartError HttpClient::get()
{
    return start(false);
}

HttpClient::StartError HttpClient::post()
{
    return start(true);
}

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

HttpClient::StartError HttpClient::start(bool post)
{
    if (isActive())
        return {ErrBusy, QStringLiteral("Auf diesem Kanal läuft bereits eine Übertragung")};

    const QUrl url(m_url.trimmed(), QUrl::TolerantMode);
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
    ++m_generation;
    m_state = StateConnecting;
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
    closeSocket();
    m_phase = Phase::Connecting;
    m_in.clear();
    m_bodyLeft = -1;
    m_chunked = false;
    m_chunkLeft = -1;
    m_chunkTrailer = false;
    m_total = 0;
    m_received = 0;
    m_sawAnswerByte = false;
    m_decoder.reset();

    const bool https = m_target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    const QNetworkProxy::ProxyType type = m_proxy.type();
    const bool httpProxy = type == QNetworkProxy::HttpProxy || type == QNetworkProxy::HttpCachingProxy;
    // Plain http goes to an HTTP proxy in absolute form; https through a web-standard proxy
    // goes through its tunnel (CONNECT); a relay carries plain http only.
    m_viaProxyForm = httpProxy && !https;
    QNetworkProxy socketProxy(QNetworkProxy::NoProxy);
    if ((type == QNetworkProxy::HttpProxy && https) || type == QNetworkProxy::Socks5Proxy)
        socketProxy = m_proxy;

    QTcpSocket* socket = https ? new QSslSocket() : new QTcpSocket();
    m_socket = socket;
    socket->setProxy(socketProxy);
    connect(socket, &QAbstractSocket::connected, this, &HttpClient::onConnected);
    connect(socket, &QIODevice::bytesWritten, this, &HttpClient::onBytesWritten);
    connect(socket, &QIODevice::readyRead, this, &HttpClient::onReadyRead);
    connect(socket, &QAbstractSocket::disconnected, this, &HttpClient::onDisconnected);
    connect(socket, &QAbstractSocket::errorOccurred, this, &HttpClient::onSocketError);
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
    out += "Connection: close\r\n";
    if (!ours("Accept-Encoding"))
        out += "Accept-Encoding: gzip, deflate\r\n";
    if (!ours("Accept-Language")) {
        QStringList languages = QLocale::system().uiLanguages();
        languages.removeAll(QStringLiteral("C"));
        languages << QStringLiteral("*");
        out += "Accept-Language: " + languages.join(QLatin1Char(',')).toLatin1() + "\r\n";
    }
    if (!ours("User-Agent"))
        out += "User-Agent: Mozilla/5.0\r\n";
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
    m_lastLifeMs = Clock::monotonicMs();
    if (m_socket && m_timeoutSeconds > 0 && m_phase < Phase::Body)
        m_idleTimer.start(m_timeoutSeconds * 1000);
}

// Runs a notification; false when the object was released or restarted inside it, in which case
// the caller must not touch the old transfer any more. A sink may also have aborted the transfer
// (m_socket gone); callers in the middle of a transfer check that too.
template <typename F> bool HttpClient::call(F&& f)
{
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

bool HttpClient::setState(qint32 state)
{
    if (state == m_state)
        return true;
    const qint32 old = m_state;
    m_state = state;
    return call([&](IwodHttpNotify* s) { s->StateChange(this, old); });
}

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
    if (m_post && !m_request.body().isEmpty() && m_state < StateSending && (!setState(StateSending) || !m_socket))
        return;
    m_socket->write(bytes);
}

void HttpClient::onBytesWritten()
{
    touch();
    if (!m_socket || m_phase != Phase::Sending)
        return;
    if (m_socket->bytesToWrite() > 0)
        return;
    m_phase = Phase::StatusLine;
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
    m_sawAnswerByte = true;
    m_in += data;
    parseAnswer();
}

bool HttpClient::parseAnswer()
{
    while (m_socket) {
        if (m_phase < Phase::Body) {
            // An answer before our request was fully written still counts.
            if (m_phase == Phase::Sending)
                m_phase = Phase::StatusLine;
            const qsizetype firstLine = m_in.indexOf('\n');
            if (firstLine >= 0 && !m_in.startsWith("HTTP/1.")) {
                fail(ErrProtocol, QStringLiteral("HTTP-Protokollfehler (ungültige Statuszeile vom Server)"));
                return false;
            }
            qsizetype blockEnd = -1;
            const qsizetype next = headerBlockEnd(m_in, blockEnd);
            if (next < 0) {
                if (m_in.size() > kMaxHeaderBytes) {
                    fail(ErrProtocol, QStringLiteral("HTTP-Protokollfehler (Antwortkopf zu lang)"));
                    return false;
                }
                // Header bytes are a sign of life for the caller as well.
                if (!m_in.isEmpty()
                    && (!call([&](IwodHttpNotify* s) { s->Progress(this, 0, 0); }) || !m_socket))
                    return false;
                return true;
            }
            const QByteArray block = m_in.left(blockEnd);
            m_in.remove(0, next);
            if (!parseHeaderBlock(block))
                return false;
            continue;
        }
        if (m_phase == Phase::Body) {
            if (m_in.isEmpty())
                return true;
            QByteArray chunk;
            chunk.swap(m_in);
            return bodyBytes(chunk);
        }
        return false;
    }
    return false;
}

bool HttpClient::parseHeaderBlock(const QByteArray& block)
{
    QList<QByteArray> lines = block.split('\n');
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    const QByteArray statusLine = lines.takeFirst();
    const QList<QByteArray> parts = statusLine.split(' ');
    bool ok = false;
    const int status = parts.size() >= 2 && parts.at(1).size() == 3 ? parts.at(1).toInt(&ok) : 0;
    if (!ok || status < 100 || !statusLine.startsWith("HTTP/1.")) {
        fail(ErrProtocol, QStringLiteral("HTTP-Protokollfehler (ungültige Statuszeile vom Server)"));
        return false;
    }
    const qsizetype reasonAt = statusLine.indexOf(' ', statusLine.indexOf(' ') + 1);
    const QString reason = reasonAt < 0 ? QString() : QString::fromLatin1(statusLine.mid(reasonAt + 1));
    QList<HttpClientResponse::Header> headers;
    for (const QByteArray& l : std::as_const(lines)) {
        if (!headers.isEmpty() && (l.startsWith(' ') || l.startsWith('\t'))) {
            headers.last().second += ' ' + l.trimmed();
            continue;
        }
        const qsizetype colon = l.indexOf(':');
        if (colon <= 0)
            continue;
        headers.append({l.left(colon).trimmed(), l.mid(colon + 1).trimmed()});
    }
    // An interim answer (100 Continue) is followed by the real one.
    if (status < 200 && status != 101)
        return true;

    m_response.setStatus(status, reason);
    m_response.setHeaders(headers);
    m_phase = Phase::Body;
    m_idleTimer.stop();

    const QByteArray coding = m_response.header("Content-Encoding").trimmed().toLower();
    if (coding == "gzip" || coding == "x-gzip")
        m_decoder = std::make_unique<HttpClientDecoder>(false);
    else if (coding == "deflate")
        m_decoder = std::make_unique<HttpClientDecoder>(true);
    m_chunked = m_response.header("Transfer-Encoding").toLower().contains("chunked");
    m_bodyLeft = -1;
    if (!m_chunked && !m_response.header("Content-Length").isEmpty()) {
        bool lengthOk = false;
        m_bodyLeft = m_response.header("Content-Length").trimmed().toLongLong(&lengthOk);
        if (!lengthOk || m_bodyLeft < 0) {
            fail(ErrProtocol, QStringLiteral("HTTP-Protokollfehler (ungültige Content-Length)"));
            return false;
        }
    }
    m_total = (!m_decoder && !m_chunked && m_bodyLeft >= 0) ? m_bodyLeft : 0;

    if (status == 407 && m_viaProxyForm) {
        // The proxy wants our credentials: the request goes once more, with them, and only once.
        if (!m_proxyAuthSent && !m_proxy.user().isEmpty()) {
            m_proxyAuthSent = true;
            m_response.clear();
            openConnection();
        } else {
            fail(ErrProxyAuth, QStringLiteral("Proxy-Anmeldung fehlgeschlagen"));
        }
        return false;
    }
    if (!headersArrived())
        return false;
    // A redirect without a target is an answer like any other, with its body.
    const QByteArray location = m_response.header("Location").trimmed();
    if (isRedirectStatus(status) && !location.isEmpty())
        return followRedirect(location);
    if (status == 204 || status == 304 || m_bodyLeft == 0)
        return answerComplete();
    return true;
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
    if (++m_redirects > kMaxRedirects) {
        fail(ErrRedirect, QStringLiteral("Weiterleitung nach %1 nicht gefolgt (zu viele Weiterleitungen)")
                              .arg(next.toString()));
        return false;
    }
    bool allow = true;
    if (!call([&](IwodHttpNotify* s) { s->Redirect(this, next.toString(QUrl::FullyEncoded), allow); }) || !m_socket)
        return false;
    if (!allow) {
        fail(ErrRedirect, QStringLiteral("Weiterleitung nach %1 abgelehnt").arg(next.toString()));
        return false;
    }
    // 303 asks for a GET, and browsers do the same for 301 and 302 after a POST.
    const int status = m_response.statusCode();
    if (status == 301 || status == 302 || status == 303)
        m_post = false;
    m_target = next;
    m_response.clear();
    if (!setState(StateRedirecting) || !m_socket)
        return false;
    // The old connection goes with it; the redirected request gets a new one.
    openConnection();
    return false;
}

bool HttpClient::bodyBytes(const QByteArray& raw)
{
    const auto take = [this](const QByteArray& bytes) -> bool {
        QByteArray decoded;
        if (m_decoder) {
            if (!m_decoder->feed(bytes, decoded)) {
                fail(ErrProtocol, QStringLiteral("HTTP-Protokollfehler (Inhalt nicht im angegebenen Format %1)")
                                      .arg(QString::fromLatin1(m_response.header("Content-Encoding"))));
                return false;
            }
        } else {
            decoded = bytes;
        }
        m_received += decoded.size();
        m_response.appendBody(decoded);
        return true;
    };

    if (!m_chunked) {
        QByteArray bytes = raw;
        if (m_bodyLeft >= 0 && bytes.size() > m_bodyLeft)
            bytes.truncate(m_bodyLeft);
        if (!take(bytes))
            return false;
        if (m_bodyLeft >= 0)
            m_bodyLeft -= bytes.size();
        if (!reportProgress())
            return false;
        if (m_bodyLeft == 0)
            return answerComplete();
        return true;
    }

    m_in = raw;
    bool any = false;
    for (;;) {
        if (m_chunkTrailer || m_chunkLeft == -1) {
            const qsizetype eol = m_in.indexOf('\n');
            if (eol < 0) {
                if (m_in.size() > kMaxChunkLine) {
                    fail(ErrProtocol, QStringLiteral("HTTP-Protokollfehler (ungültiger Chunk)"));
                    return false;
                }
                break;
            }
            QByteArray line = m_in.left(eol);
            m_in.remove(0, eol + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            if (m_chunkTrailer) {
                if (line.isEmpty()) {
                    m_in.clear();
                    if (any && !reportProgress())
                        return false;
                    return answerComplete();
                }
                continue;
            }
            const qsizetype semicolon = line.indexOf(';');
            qint64 size = 0;
            if (!parseHex((semicolon < 0 ? line : line.left(semicolon)).trimmed(), size)) {
                fail(ErrProtocol, QStringLiteral("HTTP-Protokollfehler (ungültige Chunk-Länge)"));
                return false;
            }
            if (size == 0)
                m_chunkTrailer = true;
            else
                m_chunkLeft = size;
            continue;
        }
        if (m_chunkLeft > 0) {
            if (m_in.isEmpty())
                break;
            const qsizetype n = qsizetype(qMin<qint64>(m_chunkLeft, m_in.size()));
            if (!take(m_in.left(n)))
                return false;
            m_in.remove(0, n);
            m_chunkLeft -= n;
            any = true;
            if (m_chunkLeft == 0)
                m_chunkLeft = -2;
            continue;
        }
        // -2: the line end behind a chunk's data.
        if (m_in.startsWith("\r\n")) {
            m_in.remove(0, 2);
        } else if (m_in.startsWith('\n')) {
            m_in.remove(0, 1);
        } else if (m_in.isEmpty() || m_in == "\r") {
            break;
        } else {
            fail(ErrProtocol, QStringLiteral("HTTP-Protokollfehler (Chunk ohne Zeilenende)"));
            return false;
        }
        m_chunkLeft = -1;
    }
    return !any || reportProgress();
}

bool HttpClient::reportProgress()
{
    if (!call([&](IwodHttpNotify* s) { s->Progress(this, clamp32(m_received), clamp32(m_total)); }) || !m_socket)
        return false;
    const quint64 r = quint64(qMax<qint64>(m_received, 0));
    const quint64 t = quint64(qMax<qint64>(m_total, 0));
    return call([&](IwodHttpNotify* s) {
               s->Progress64(this, qint32(quint32(r)), qint32(quint32(r >> 32)), qint32(quint32(t)),
                             qint32(quint32(t >> 32)));
           })
        && m_socket;
}

bool HttpClient::answerComplete()
{
    // A coded body must end where its coding says it ends; an empty one has nothing to end.
    if (m_decoder && !m_decoder->ended && m_decoder->z.total_in > 0) {
        fail(ErrProtocol, QStringLiteral("HTTP-Protokollfehler (Inhalt %1 unvollständig)")
                              .arg(QString::fromLatin1(m_response.header("Content-Encoding"))));
        return false;
    }
    m_phase = Phase::Finished;
    closeSocket();
    finish(ErrNone, QString());
    return false;
}

void HttpClient::onDisconnected()
{
    if (!m_socket)
        return;
    // What was still buffered belongs to the answer.
    const QByteArray rest = m_socket->readAll();
    if (!rest.isEmpty()) {
        m_sawAnswerByte = true;
        m_in += rest;
        if (!parseAnswer() && !m_socket)
            return;
    }
    if (!m_socket)
        return;
    if (m_phase == Phase::Body && !m_chunked && m_bodyLeft < 0) {
        // A body without length or chunks ends with the connection.
        answerComplete();
        return;
    }
    if (m_phase == Phase::Connecting && qobject_cast<QSslSocket*>(m_socket)) {
        fail(ErrTls, QStringLiteral("TLS-Verbindung fehlgeschlagen (Verbindung während des Verbindungsaufbaus "
                                    "geschlossen)"));
        return;
    }
    fail(ErrConnectionReset, QStringLiteral("Verbindung vom Server vorzeitig geschlossen")
                                 + (m_sawAnswerByte ? QStringLiteral(" (Antwort unvollständig)")
                                                    : QStringLiteral(" (keine Antwort)")));
}

void HttpClient::onSocketError(QAbstractSocket::SocketError error)
{
    if (!m_socket)
        return;
    if (error == QAbstractSocket::RemoteHostClosedError) {
        onDisconnected();
        return;
    }
    const MappedError mapped = mapError(error);
    QString text = QString::fromUtf8(mapped.text);
    const QString detail = (mapped.number == ErrTls && !m_tlsErrorText.isEmpty()) ? m_tlsErrorText
                                                                                : m_socket->errorString();
    if (!detail.isEmpty())
        text += QStringLiteral(" (") + detail + QStringLiteral(")");
    fail(mapped.number, text);
}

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

void HttpClient::onIdleTimeout()
{
    if (!m_socket || m_timeoutSeconds <= 0 || m_phase >= Phase::Body)
        return;
    const qint64 quietMs = Clock::monotonicMs() - m_lastLifeMs;
    const qint64 limitMs = qint64(m_timeoutSeconds) * 1000;
    if (quietMs < limitMs) {
        m_idleTimer.start(int(limitMs - quietMs));
        return;
    }
    fail(ErrTimedOut, QStringLiteral("Zeitüberschreitung: seit %1 Sekunden keine Antwort vom Server").arg(m_timeoutSeconds));
}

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

void HttpClient::fail(qint32 code, const QString& text)
{
    closeSocket();
    finish(code, text);
}

// Done goes out from the event loop, never from inside the socket's own signal or the caller's
// abort(), so that the sink may release or restart this object in it.
void HttpClient::finish(qint32 code, const QString& text)
{
    m_donePending = true;
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this, [this, generation, code, text]() { deliverDone(generation, code, text); }, Qt::QueuedConnection);
}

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

void HttpClient::abort()
{
    if (!m_socket)
        return;
    fail(ErrAborted, QStringLiteral("Übertragung abgebrochen"));
}
