#pragma once
// Our HTTP client component: one object carries one request at a time over a connection of its
// own (QTcpSocket, QSslSocket for https) and reports back through an IwodHttpNotify sink on the
// GUI thread.
//
// What a caller can rely on:
// - get() and post() return at once. A request that cannot begin is refused there and then with
//   a StartError (number and text), and no notification follows for it.
// - Every accepted start ends in exactly one Done, followed by Disconnected with the same values.
//   Any HTTP status the server answered (200, 404, 503, a 3xx without Location, ...) counts as
//   success (code 0) with its body readable in response(); judging the status is the caller's
//   business. An answer whose framing or content coding is broken, or one that switches
//   protocols (101, never asked for), is an error, never a page.
// - One start puts the request on the wire once (a redirect and a proxy's 407 challenge add
//   the request they ask for): a connection that closes early ends the transfer with an error
//   and nothing is sent again behind the caller's back. Every transfer has its own connection.
// - Our own time limit (setTimeout) covers only what the caller cannot see: connecting, the TLS
//   hand-shake and the wait for the answer header. When that many seconds pass without a sign of
//   life (every step of these, and every byte of the header, is one) the transfer ends with
//   10060. Once the header is in, a silent body is the caller's to judge.
// - TLS certificate errors are never ignored.
// - Releasing the object cancels its transfer silently (no Done).
//
// - After a failed transfer the response keeps what had arrived (a proxy's 407, a partial body)
//   for diagnosis; it is not an answer.
//
// Wire behaviour: HTTP/1.1. "Host" comes first; then our headers in the order added; then what
// is missing of Content-Type (POST only; application/x-www-form-urlencoded), Content-Length
// (POST), Connection ("close": no connection is used twice), Accept-Encoding ("gzip, deflate",
// decoded again here), and Accept-Language and User-Agent (only when not set).
// Proxy-Authorization follows a proxy's 407 challenge when proxy credentials are set. Redirects
// that are not less safe are followed once the sink allows them; every answer header of a
// redirect chain shows as the change 5 -> 6. eBay's credential headers (X-EBAY-*), any
// Authorization or Cookie, and a request body go to the server the request was made for only:
// a redirect that would carry them to another one ends in an error.
// How the answer is read (framing, codings, limits) is HttpClientReader's.
#include "transfer/HttpClientReader.h"
#include "transfer/HttpClientRequest.h"
#include "transfer/HttpClientResponse.h"

#include <QAbstractSocket>
#include <QNetworkProxy>
#include <QObject>
#include <QPointer>
#include <QSslError>
#include <QString>
#include <QTimer>
#include <QUrl>

class IwodHttpNotify;
class QTcpSocket;

class HttpClient : public QObject {
    Q_OBJECT
public:
    // State numbers as the notifications and state() report them.
    enum State : qint32 {
        StateDisconnected = 0,
        StateConnecting = 1,
        StateConnected = 2,
        StateSending = 3,
        StateRedirecting = 4,
        StateWaitingForResponse = 5,
        StateReceivingResponse = 6,
    };

    // Proxy type codes as the options dialog stores them.
    enum ProxyType : qint32 {
        ProxySocks4 = 1,
        ProxySocks5 = 2,
        ProxyWebStandard = 3, // HTTP proxy: absolute addresses for http, CONNECT for https
        ProxyRelay = 4,       // HTTP proxy that relays plain http only (no CONNECT)
        ProxySocks4a = 5,
        ProxySystem = 6,      // the system's proxy configuration (http_proxy and friends)
    };

    // Error numbers of Done and of a refused start. Socket-level failures use the Winsock numbers
    // callers know; the component's own numbers lie in 31000-31999, below the 16-bit limit.
    enum Error : qint32 {
        ErrNone = 0,
        ErrAborted = 10004,
        ErrNetworkDown = 10050,
        ErrConnectionReset = 10054,
        ErrTimedOut = 10060,
        ErrConnectionRefused = 10061,
        ErrHostNotFound = 11001,
        ErrGeneral = 31000,
        ErrInvalidUrl = 31001,
        ErrUnsupportedScheme = 31002,
        ErrBusy = 31003,
        ErrTlsUnavailable = 31004,
        ErrProxyTypeUnsupported = 31005,
        ErrProxyHostMissing = 31006,
        ErrProxyPortInvalid = 31007,
        ErrTls = 31010,
        ErrProxy = 31020,
        ErrProtocol = 31030,
        ErrRedirect = 31040,
        ErrProxyAuth = 31407,
    };

    // Why a start was refused; false (number 0) when the transfer began.
    struct StartError {
        qint32 number = 0;
        QString description;
        explicit operator bool() const { return number != 0; }
    };

    explicit HttpClient(QObject* parent = nullptr);
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The sink must outlive the object or be reset to nullptr first.
    void setNotify(IwodHttpNotify* sink) { m_sink = sink; }
    IwodHttpNotify* notify() const { return m_sink; }

    void setUrl(const QString& url) { m_url = url; }
    const QString& url() const { return m_url; }

    // Whole seconds without a sign of life before the transfer ends with 10060; clamped to
    // 0..32767, the range of the 16-bit value callers pass. 0: no limit of our own.
    void setTimeout(int seconds);
    int timeout() const { return m_timeoutSeconds; }

    // Setting any proxy value routes the next start through a proxy. The port is checked at the
    // start (1-65535). Socks4 and Socks4a are refused at the start: the network layer cannot
    // speak them.
    void setProxyHostName(const QString& host) { m_proxyHost = host; m_proxySet = true; }
    void setProxyPort(int port) { m_proxyPort = port; m_proxySet = true; }
    void setProxyType(qint32 type) { m_proxyType = type; m_proxySet = true; }
    void setProxyUserName(const QString& user) { m_proxyUser = user; }
    void setProxyPassword(const QString& password) { m_proxyPassword = password; }
    const QString& proxyHostName() const { return m_proxyHost; }
    int proxyPort() const { return m_proxyPort; }
    qint32 proxyType() const { return m_proxyType; }
    bool proxySet() const { return m_proxySet; }

    HttpClientRequest& request() { return m_request; }
    const HttpClientRequest& request() const { return m_request; }
    const HttpClientResponse& response() const { return m_response; }

    // Start a transfer on the URL set before. The request's headers, body and tag stay as they are;
    // the response is cleared.
    StartError get();
    StartError post();
    // Ends a running transfer; Done follows with ErrAborted. Nothing happens when none runs.
    void abort();

    // A transfer has been started and its Done has not been delivered yet.
    bool isActive() const { return m_socket != nullptr || m_donePending; }
    qint32 state() const { return m_state; }
    // The size of the answer's body as its header announced it; -1 when it did not (no
    // Content-Length, chunks, or a coding we undo) or no header is in yet.
    qint64 announcedSize() const { return m_reader.announcedSize(); }
    QString stateText() const { return stateText(m_state); }
    static QString stateText(qint32 state);

private:
    // Where the answer of the request on the wire stands.
    enum class Phase { Connecting, Sending, Answer, Finished };

    StartError start(bool post);
    StartError makeProxy(const QUrl& url, QNetworkProxy& proxy) const;
    void openConnection();
    QByteArray requestBytes() const;
    void touch();
    void closeSocket();
    void fail(qint32 code, const QString& text);
    void finish(qint32 code, const QString& text);
    void deliverDone(quint64 generation, qint32 code, const QString& text);
    bool setState(qint32 state);
    bool ensureConnected();
    bool headersArrived();
    template <typename F> bool call(F&& f);

    void onConnected();
    void onEncrypted();
    void onBytesWritten();
    void onReadyRead();
    void onDisconnected();
    void onSocketError(QAbstractSocket::SocketError error);
    void onSslErrors(const QList<QSslError>& errors);
    void onIdleTimeout();

    // Reading the answer; false when the transfer ended (or the object went) meanwhile.
    bool parseAnswer();
    bool answerHeader();
    bool waitingForHeader() const { return m_phase != Phase::Finished && !m_reader.inBody(); }
    bool answerComplete();
    bool carriesCredentials(bool post) const;
    bool followRedirect(const QByteArray& location);
    bool reportProgress();

    IwodHttpNotify* m_sink = nullptr;
    QTcpSocket* m_socket = nullptr; // not a child: it goes by deleteLater, never inside its signal
    QTimer m_idleTimer;
    qint64 m_lastLifeMs = 0;

    // The request on the wire.
    QUrl m_origin; // the address the request was made for, before any redirect
    QUrl m_target;
    bool m_post = false;
    QNetworkProxy m_proxy;
    bool m_viaProxyForm = false; // absolute-form request to an HTTP proxy
    bool m_proxyAuthSent = false;
    int m_redirects = 0;
    qint64 m_unsent = 0;

    // The answer coming in.
    Phase m_phase = Phase::Connecting;
    HttpClientReader m_reader;
    qint64 m_total = 0;
    qint64 m_received = 0;

    QString m_url;
    int m_timeoutSeconds = 0;
    bool m_proxySet = false;
    QString m_proxyHost;
    int m_proxyPort = 8080;
    qint32 m_proxyType = ProxyWebStandard;
    QString m_proxyUser;
    QString m_proxyPassword;

    HttpClientRequest m_request;
    HttpClientResponse m_response;

    qint32 m_state = StateDisconnected;
    bool m_connectedReported = false;
    bool m_donePending = false;
    quint64 m_generation = 0;
    int m_callDepth = 0;
    QString m_tlsErrorText;
};
