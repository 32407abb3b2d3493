#include "transfer/HttpClient.h"

#include "common/cp1252.h"
#include "platform/clock.h"
#include "transfer/IwodHttpNotify.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslSocket>
#include <QUrl>

#include <limits>

namespace {

qint32 clamp32(qint64 value)
{
    if (value < 0)
        return 0;
    return value > std::numeric_limits<qint32>::max() ? std::numeric_limits<qint32>::max() : qint32(value);
}

// Qt reports HTTP statuses it considers failures through its error codes as well. Those, and only
// those, still mean that the server answered in full.
bool isAnsweredStatus(QNetworkReply::NetworkError error)
{
    const int e = int(error);
    return error == QNetworkReply::NoError || (e >= 201 && e <= 299) || error == QNetworkReply::ProtocolInvalidOperationError
        || (e >= 401 && e <= 499);
}

struct MappedError {
    qint32 number;
    const char* text;
};

MappedError mapError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return {HttpClient::ErrConnectionRefused, "Verbindung abgelehnt"};
    case QNetworkReply::RemoteHostClosedError:
        return {HttpClient::ErrConnectionReset, "Verbindung vom Server vorzeitig geschlossen"};
    case QNetworkReply::HostNotFoundError:
        return {HttpClient::ErrHostNotFound, "Server nicht gefunden"};
    case QNetworkReply::TimeoutError:
    case QNetworkReply::ProxyTimeoutError:
        return {HttpClient::ErrTimedOut, "Zeitüberschreitung der Verbindung"};
    case QNetworkReply::OperationCanceledError:
        return {HttpClient::ErrAborted, "Übertragung abgebrochen"};
    case QNetworkReply::SslHandshakeFailedError:
        return {HttpClient::ErrTls, "TLS-Verbindung fehlgeschlagen"};
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return {HttpClient::ErrNetworkDown, "Netzwerk nicht verfügbar"};
    case QNetworkReply::ProxyAuthenticationRequiredError:
        return {HttpClient::ErrProxyAuth, "Proxy-Anmeldung fehlgeschlagen"};
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::UnknownProxyError:
        return {HttpClient::ErrProxy, "Proxy-Fehler"};
    case QNetworkReply::TooManyRedirectsError:
    case QNetworkReply::InsecureRedirectError:
        return {HttpClient::ErrRedirect, "Weiterleitung nicht gefolgt"};
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolFailure:
        return {HttpClient::ErrProtocol, "HTTP-Protokollfehler"};
    default:
        return {HttpClient::ErrGeneral, "Netzwerkfehler"};
    }
}

} // namespace

HttpClient::HttpClient(QObject* parent) : QObject(parent)
{
    m_idleTimer.setSingleShot(true);
    connect(&m_idleTimer, &QTimer::timeout, this, &HttpClient::onIdleTimeout);
}

HttpClient::~HttpClient()
{
    if (m_reply) {
        // No notification may come out of a release; the reply and its manager may be in the
        // middle of one of their own signals, so they go later, from the event loop.
        QNetworkReply* reply = m_reply;
        m_reply = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
    }
    if (m_manager && m_callDepth > 0) {
        m_manager->setParent(nullptr);
        m_manager->deleteLater();
        m_manager = nullptr;
    }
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

    if (!m_manager)
        m_manager = new QNetworkAccessManager(this);
    m_manager->setProxy(proxy);

    QNetworkRequest req(url);
    // HTTP/2 would reorder and lower-case our headers.
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // The network layer would follow a redirect before the sink could say no; so each one waits
    // for our word, and we refuse what the layer's default would refuse (https to http).
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    for (const HttpClientRequest::Header& h : m_request.headers())
        req.setRawHeader(cp1252::encode(h.first), cp1252::encode(h.second));
    if (post && m_request.header(QStringLiteral("Content-Type")).isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));

    m_response.clear();
    m_tlsErrorText.clear();
    m_connectedReported = false;
    ++m_generation;
    m_state = StateConnecting;

    m_reply = post ? m_manager->post(req, m_request.body()) : m_manager->get(req);
    QNetworkReply* reply = m_reply;
    connect(reply, &QNetworkReply::finished, this, &HttpClient::onFinished);
    connect(reply, &QNetworkReply::metaDataChanged, this, &HttpClient::onMetaData);
    connect(reply, &QNetworkReply::readyRead, this, &HttpClient::onReadyRead);
    connect(reply, &QNetworkReply::downloadProgress, this, &HttpClient::onDownloadProgress);
    connect(reply, &QNetworkReply::uploadProgress, this, &HttpClient::onUploadProgress);
    connect(reply, &QNetworkReply::requestSent, this, &HttpClient::onRequestSent);
    connect(reply, &QNetworkReply::socketStartedConnecting, this, &HttpClient::touch);
    connect(reply, &QNetworkReply::encrypted, this, &HttpClient::onEncrypted);
    connect(reply, &QNetworkReply::redirected, this, &HttpClient::onRedirected);
    connect(reply, &QNetworkReply::sslErrors, this, &HttpClient::onSslErrors);
    touch();
    // Should the network layer ever finish before we listened, Done must still come.
    if (reply->isFinished())
        onFinished();
    return {};
}

void HttpClient::touch()
{
    m_lastLifeMs = Clock::monotonicMs();
    if (m_reply && m_timeoutSeconds > 0)
        m_idleTimer.start(m_timeoutSeconds * 1000);
}

// Runs a notification; false when the object was released or restarted inside it, in which case
// the caller must not touch the old transfer any more. A sink may also have aborted the transfer
// (m_reply gone); callers in the middle of a transfer check that too.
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
    if (m_state < StateConnected && (!setState(StateConnected) || !m_reply))
        return false;
    return call([&](IwodHttpNotify* s) { s->Connected(this); }) && m_reply;
}

// The answer header is in: always through "waiting for the answer" (5) to "receiving" (6), so that
// the sink sees the change 5 -> 6 once per answer whatever the network layer reported before.
bool HttpClient::headersArrived()
{
    if (m_state == StateReceivingResponse)
        return true;
    if (!ensureConnected())
        return false;
    if (m_state != StateWaitingForResponse && (!setState(StateWaitingForResponse) || !m_reply))
        return false;
    m_response.setStatus(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                         m_reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    m_response.setHeaders(m_reply->rawHeaderPairs());
    if (!setState(StateReceivingResponse) || !m_reply)
        return false;
    return call([&](IwodHttpNotify* s) { s->HeadersDone(this); }) && m_reply;
}

void HttpClient::onMetaData()
{
    touch();
    if (!m_reply || !m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return;
    headersArrived();
}

void HttpClient::onReadyRead()
{
    touch();
    if (!m_reply)
        return;
    m_response.appendBody(m_reply->readAll());
}

void HttpClient::onDownloadProgress(qint64 received, qint64 total)
{
    touch();
    if (!m_reply)
        return;
    if (received > 0 && !headersArrived())
        return;
    if (!call([&](IwodHttpNotify* s) { s->Progress(this, clamp32(received), clamp32(total)); }) || !m_reply)
        return;
    const quint64 r = quint64(qMax<qint64>(received, 0));
    const quint64 t = quint64(qMax<qint64>(total, 0));
    call([&](IwodHttpNotify* s) {
        s->Progress64(this, qint32(quint32(r)), qint32(quint32(r >> 32)), qint32(quint32(t)), qint32(quint32(t >> 32)));
    });
}

void HttpClient::onUploadProgress(qint64 sent, qint64 total)
{
    touch();
    if (!m_reply || sent <= 0 || !ensureConnected())
        return;
    if (m_state < StateSending && sent < total)
        setState(StateSending);
}

void HttpClient::onRequestSent()
{
    touch();
    if (!m_reply || !ensureConnected())
        return;
    if (m_state < StateWaitingForResponse || m_state == StateRedirecting)
        setState(StateWaitingForResponse);
}

void HttpClient::onEncrypted()
{
    touch();
    if (m_reply)
        ensureConnected();
}

void HttpClient::onRedirected(const QUrl& url)
{
    touch();
    if (!m_reply)
        return;
    if (m_reply->url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
        && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        detachReply(true);
        finish(ErrRedirect, QStringLiteral("Unsichere Weiterleitung nach %1 nicht gefolgt").arg(url.toString()));
        return;
    }
    bool allow = true;
    if (!call([&](IwodHttpNotify* s) { s->Redirect(this, url.toString(QUrl::FullyEncoded), allow); }))
        return;
    if (!m_reply)
        return;
    if (!allow) {
        detachReply(true);
        finish(ErrRedirect, QStringLiteral("Weiterleitung nach %1 abgelehnt").arg(url.toString()));
        return;
    }
    m_response.clear();
    if (!setState(StateRedirecting) || !m_reply)
        return;
    emit m_reply->redirectAllowed();
}

void HttpClient::onSslErrors(const QList<QSslError>& errors)
{
    touch();
    if (!m_reply)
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
    if (!m_reply || m_timeoutSeconds <= 0)
        return;
    const qint64 quietMs = Clock::monotonicMs() - m_lastLifeMs;
    const qint64 limitMs = qint64(m_timeoutSeconds) * 1000;
    if (quietMs < limitMs) {
        m_idleTimer.start(int(limitMs - quietMs));
        return;
    }
    detachReply(true);
    finish(ErrTimedOut, QStringLiteral("Zeitüberschreitung: seit %1 Sekunden keine Daten vom Server").arg(m_timeoutSeconds));
}

void HttpClient::onFinished()
{
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    m_response.appendBody(reply->readAll());
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && status.toInt() > 0 && isAnsweredStatus(error)) {
        m_response.setStatus(status.toInt(), reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
        m_response.setHeaders(reply->rawHeaderPairs());
        detachReply(false);
        finish(ErrNone, QString());
        return;
    }
    const MappedError mapped = mapError(error);
    QString text = QString::fromUtf8(mapped.text);
    const QString detail = (error == QNetworkReply::SslHandshakeFailedError && !m_tlsErrorText.isEmpty())
        ? m_tlsErrorText
        : reply->errorString();
    if (!detail.isEmpty())
        text += QStringLiteral(" (") + detail + QStringLiteral(")");
    detachReply(false);
    finish(mapped.number, text);
}

void HttpClient::detachReply(bool abortIt)
{
    m_idleTimer.stop();
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    m_reply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    if (abortIt)
        reply->abort();
    reply->deleteLater();
}

// Done goes out from the event loop, never from inside the reply's own signal or the caller's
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
    if (!m_reply)
        return;
    detachReply(true);
    finish(ErrAborted, QStringLiteral("Übertragung abgebrochen"));
}
