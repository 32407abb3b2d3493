#include "transfer/HTTPChannelPool.h"

#include "common/cipher.h"
#include "common/datetime.h"
#include "common/files.h"
#include "core/inetlog.h"
#include "common/md5.h"
#include "common/numbers.h"
#include "common/text.h"
#include "core/clsSiteIDPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/htmlkeys.h"
#include "core/languagemodule.h"
#include "core/runtimeerror.h"
#include "core/settings.h"
#include "platform/clock.h"
#include "transfer/HttpClient.h"
#include "transfer/TransferEngine.h"
#include "transfer/TransferUi.h"
#include "transfer/clsDLbuffer.h"
#include "transfer/dispatch.h"
#include "transfer/scheduler.h"
#include "transfer/transferkinds.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Our own code for an attempt that showed no sign of life within the time-out.
constexpr qint32 kNoLifeError = 32000;

// The Shopping application id, stored only enciphered (key below). Deciphered it is a
// placeholder of 30 characters; a user with an own eBay application id enciphers that with
// f_Encrypt under the same key and puts it here.
const char kShoppingAppIDCipher[] = "96A393AA9EA0CBB57E8AB5A1A9B299A1B26172A8A57B9B8181677D626972";
const char kShoppingAppIDKey[] = "K41852WTQ7M29B03";

QString& shoppingBase()
{
    static QString base = QStringLiteral("http://open.api.ebay.com");
    return base;
}

QString tagOf(const HttpClient* client)
{
    return client ? client->request().tag().toString() : QString();
}

std::shared_ptr<clsDLfile> recordOf(const QString& key)
{
    if (key.isEmpty() || g_DLbuffer.released() || !g_DLbuffer->Exists(key))
        return nullptr;
    return g_DLbuffer->Item(key);
}

TransferUi* windowUi()
{
    TransferEngine* engine = transferEngine();
    return engine ? engine->ui() : nullptr;
}

} // namespace

HTTPChannelPool::HTTPChannelPool(QTimer* timeoutTimer, QObject* parent) : QObject(parent), m_timer(timeoutTimer)
{
    setObjectName(QStringLiteral("HTTPChannel"));
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setObjectName(QStringLiteral("Timer_Timeoutcheck"));
    }
    connect(m_timer.data(), &QTimer::timeout, this, &HTTPChannelPool::s_CheckTimeOut);
    // Element 0 exists from the start, as when the window loads.
    m_channels.append(Channel{newClient(), 0});
}

HTTPChannelPool::~HTTPChannelPool()
{
    // The objects are children of the pool and go with it; none may call back meanwhile.
    for (const Channel& c : std::as_const(m_channels))
        if (c.client)
            c.client->setNotify(nullptr);
    for (HttpClient* c : findChildren<HttpClient*>(Qt::FindDirectChildrenOnly))
        c->setNotify(nullptr);
}

HttpClient* HTTPChannelPool::newClient()
{
    auto* client = new HttpClient(this);
    client->setNotify(this);
    return client;
}

// The object may be in the middle of one of its own notifications (a retry from its Done, a
// stop from its completion): it is muted now and deleted once the event loop gets control.
// Deleting it cancels its transfer without a notification.
void HTTPChannelPool::release(HttpClient* client)
{
    if (!client)
        return;
    client->setNotify(nullptr);
    client->deleteLater();
}

HttpClient* HTTPChannelPool::channel(qint32 index) const
{
    if (index < 0 || index >= m_channels.size())
        return nullptr;
    return m_channels.at(index).client.data();
}

qint32 HTTPChannelPool::indexOf(const HttpClient* client) const
{
    if (!client)
        return -1;
    for (qsizetype i = 0; i < m_channels.size(); ++i)
        if (m_channels.at(i).client.data() == client)
            return qint32(i);
    return -1;
}

void HTTPChannelPool::touch(HttpClient* client)
{
    const qint32 i = indexOf(client);
    if (i >= 0)
        m_channels[i].lastLifeMs = Clock::monotonicMs();
}

ChannelMonitorRow HTTPChannelPool::channelRow(int index) const
{
    ChannelMonitorRow row;
    const HttpClient* client = channel(index);
    if (!client)
        return row;
    row.key = tagOf(client);
    row.url = client->url();
    row.stateText = client->stateText();
    row.chunked = sizeUnknown(client);
    return row;
}

bool HTTPChannelPool::sizeUnknown(const HttpClient* client)
{
    if (!client || client->response().statusCode() == 0)
        return false;
    return client->announcedSize() < 0;
}

QStringList HTTPChannelPool::busyKeys() const
{
    QStringList keys;
    for (const Channel& c : m_channels) {
        const QString key = tagOf(c.client.data());
        if (!key.isEmpty())
            keys << key;
    }
    return keys;
}

void HTTPChannelPool::stopTimeoutCheck()
{
    if (m_timer)
        m_timer->stop();
}

void HTTPChannelPool::cancel(const QString& key)
{
    if (key.isEmpty())
        return;
    for (qsizetype i = 0; i < m_channels.size(); ++i) {
        HttpClient* client = m_channels.at(i).client.data();
        if (tagOf(client) != key)
            continue;
        // Muted before the abort, so that it does not come back as a failed attempt; the
        // connection closes now, not when the object goes, so the server sees the call end
        // before any call that takes its place.
        client->setNotify(nullptr);
        client->abort();
        release(client);
        m_channels[i] = Channel{newClient(), 0};
    }
}

qint32 HTTPChannelPool::SearchFreePort()
{
    for (qsizetype i = 0; i < m_channels.size(); ++i)
        if (tagOf(m_channels.at(i).client.data()).isEmpty())
            return qint32(i);
    m_channels.append(Channel{});
    return qint32(m_channels.size() - 1);
}

QString HTTPChannelPool::shoppingBaseURL()
{
    return shoppingBase();
}

void HTTPChannelPool::setShoppingBaseURL(const QString& url)
{
    shoppingBase() = url;
}

QString HTTPChannelPool::shoppingAppID()
{
    return f_Decrypt(QString::fromLatin1(kShoppingAppIDCipher), QString::fromLatin1(kShoppingAppIDKey));
}

bool HTTPChannelPool::wodHTTPconnect(const QString& Key, qint32 lSpecialChannel)
{
    const std::shared_ptr<clsDLfile> rec = recordOf(Key);
    if (!rec || lSpecialChannel < -1) {
        s_HandleRuntimeError(QStringLiteral("wodHTTPconnect"), QString(), rterr::invalidCall());
        return false;
    }

    // 1-2: a fresh object on the channel; the one before goes.
    const qint32 ch = lSpecialChannel == -1 ? SearchFreePort() : lSpecialChannel;
    while (m_channels.size() <= ch)
        m_channels.append(Channel{});
    release(m_channels[ch].client.data());
    // Watched: a recipe that fails below opens the error box, whose event loop may run a stop.
    const QPointer<HttpClient> client = newClient();
    m_channels[ch].client = client;
    m_channels[ch].lastLifeMs = Clock::monotonicMs();

    // 3: a new attempt starts from nothing. The header time belongs to this attempt too, so
    // that an answer check never measures a header of an earlier, failed attempt.
    rec->WinsockPort = qint16(ch);
    rec->Downloading = true;
    rec->TimeStarted = f_GetTimeStamp(0);
    rec->TimeoutTest = f_GetTimeStamp(0);
    rec->HeaderDoneTime = 0;
    rec->DownloadedBytes = 0;
    rec->DownloadSize = 0;
    rec->ErrorCode = 0;
    rec->ErrorMsg.clear();
    rec->Site.clear();
    rec->Body.clear();
    rec->HeaderString.clear();
    rec->Finished = false;

    // 4-6: our component has no tuning options beyond what follows; the proxy only when the
    // user switched it on.
    if (g_UseProxy) {
        client->setProxyHostName(g_ProxyServer);
        qint32 port = 8080;
        if (f_IsNonNegativeLong(g_ProxyPort)) {
            const qint32 value = f_ToLong(g_ProxyPort);
            if (value >= 1 && value <= 65535)
                port = value;
        }
        client->setProxyPort(port);
        client->setProxyType(f_ProxyTypeInUse(g_ProxyType));
        if (g_ProxyAuth) {
            client->setProxyUserName(g_ProxyUsername);
            client->setProxyPassword(g_ProxyPW);
        }
    }

    // 7-9
    HttpClientRequest& request = client->request();
    request.addHeader(QStringLiteral("Accept"), QStringLiteral("*/*"));
    request.addHeader(QStringLiteral("Accept-Language"), QStringLiteral("de"));
    request.setUserAgent(QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)"));
    request.addHeader(QStringLiteral("Pragma"), QStringLiteral("no-cache"));
    request.setTag(Key);
    client->setTimeout(qBound(0, int(g_InetTimeout), 32767));

    // 10
    if (g_InetLog)
        f_AddLogFile(QStringLiteral("REQUEST_HEADER:") + kCrLf + request.headersText());

    // 11-12
    bool post = false;
    bool logGetError = false;
    buildRequest(client, Key, rec->TransferMode, post, logGetError);
    // A stop meanwhile (from an error box's event loop) has dropped the channel and the record;
    // the object is only muted until the event loop deletes it, so it must not be started.
    if (!client || channel(ch) != client.data() || tagOf(client) != Key || !recordOf(Key))
        return true;
    const HttpClient::StartError err = post ? client->post() : client->get();
    if (!err) {
        if (m_timer && !m_timer->isActive()) {
            // Only when it is off: restarting it with every start would keep a busy pool from
            // ever checking.
            m_timer->setInterval(1000);
            m_timer->start();
        }
        if (TransferUi* ui = windowUi())
            ui->s_SetStopButton(true);
        return true;
    }
    if (logGetError)
        f_AddLogFile(QStringLiteral("!!! GET ERROR #") + QString::number(err.number) + QStringLiteral(": ")
                     + err.description);
    s_TransferFinished(client.data(), err.number, err.description);
    return true;
}

void HTTPChannelPool::buildRequest(const QPointer<HttpClient>& client, const QString& key, qint32 mode, bool& post,
                                  bool& logGetError)
{
    const std::shared_ptr<clsDLfile> rec = recordOf(key);
    if (!rec || !client)
        return;
    const QString input = rec->APIXMLInput;
    const QString callName = rec->APICallName;

    switch (mode) {
    case TM_TRADING_API: {
        const QString devName = f_GetHTMLkeyResult(11, QString());
        const QString appName = f_GetHTMLkeyResult(12, QString());
        const QString certName = f_GetHTMLkeyResult(15, QString());
        const QString token = f_GetHTMLkeyResult(18, QString());
        const QString url = f_GetHTMLkeyResult(16, QString());
        if (!client)
            return;
        HttpClientRequest& request = client->request();
        const QString body = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>") + QStringLiteral("<")
            + callName + QStringLiteral("Request xmlns=\"urn:ebay:apis:eBLBaseComponents\">")
            + QStringLiteral("<RequesterCredentials>") + QStringLiteral("<eBayAuthToken>") + token
            + QStringLiteral("</eBayAuthToken>") + QStringLiteral("</RequesterCredentials>") + input
            + QStringLiteral("</") + callName + QStringLiteral("Request>");
        // The level is fixed whatever the record holds: the calls are written against it.
        request.addHeader(QStringLiteral("X-EBAY-API-COMPATIBILITY-LEVEL"), QStringLiteral("1193"));
        request.addHeader(QStringLiteral("X-EBAY-API-SESSION-CERTIFICATE"),
                          devName + QStringLiteral(";") + appName + QStringLiteral(";") + certName);
        request.addHeader(QStringLiteral("X-EBAY-API-DEV-NAME"), devName);
        request.addHeader(QStringLiteral("X-EBAY-API-APP-NAME"), appName);
        request.addHeader(QStringLiteral("X-EBAY-API-CERT-NAME"), certName);
        request.addHeader(QStringLiteral("X-EBAY-API-CALL-NAME"), callName);
        request.addHeader(QStringLiteral("X-EBAY-API-SITEID"), QString::number(rec->APISiteID));
        request.addHeader(QStringLiteral("Content-Type"), QStringLiteral("text/xml"));
        client->setUrl(url);
        request.setBody(body);
        f_AddLogFile(QStringLiteral("API REQUEST call=") + callName + QStringLiteral(" url=") + url);
        post = true;
        return;
    }
    case TM_FINDING_API: {
        const QString appName = f_GetHTMLkeyResult(12, QString());
        const QString version = QStringLiteral("1.13.0");
        const QString base = f_GetHTMLkeyResult(19, QString());
        // Every Finding call searches the German site, whatever the record names.
        QString globalID;
        if (!g_SiteIDPool.released())
            globalID = g_SiteIDPool->GetGlobalIDByID(g_SiteIDPool->GLOB_SITE_GERMANY());
        const QString project = QStringLiteral("Kobrinta ") + g_VersionString + QStringLiteral(" (#")
            + QString::number(g_SMVersion) + QStringLiteral(")");
        if (!client)
            return;
        const QString time = Clock::now().toString(QStringLiteral("yyyyMMddHHmmss"));
        const QString signature = f_MD5(input + project + time);
        const QString url = base + QStringLiteral("?OPERATION-NAME=") + callName + QStringLiteral("&SERVICE-VERSION=")
            + version + QStringLiteral("&SECURITY-APPNAME=") + appName + QStringLiteral("&RESPONSE-DATA-FORMAT=XML")
            + QStringLiteral("&GLOBAL-ID=") + globalID + QStringLiteral("&PROJECT-ID=") + f_URLEncode(project)
            + QStringLiteral("&QUENZLAR-ID=") + signature + QStringLiteral("&DATE-TIME=") + time
            + QStringLiteral("&X-EBAY-SOA-MESSAGE-ENCODING=ISO-8859-1") + QStringLiteral("&REST-PAYLOAD") + input;
        client->setUrl(url);
        f_AddLogFile(QStringLiteral("API REQUEST call=") + callName + QStringLiteral(" url=") + base);
        return;
    }
    case TM_UPLOAD:
        client->request().addHeader(QStringLiteral("Content-Type"), QStringLiteral("application/x-www-form-urlencoded"));
        client->setUrl(rec->URL);
        client->request().setBody(input);
        f_AddLogFile(QStringLiteral("POST DATA url=") + rec->URL);
        post = true;
        return;
    case TM_SHOPPING_API: {
        QString url = shoppingBase()
            + QStringLiteral("/shopping?callname=%%callname%%&responseencoding=XML&appid=%%appid%%"
                             "&siteid=%%siteid%%&version=%%version%%");
        s_Replace(url, QStringLiteral("%%callname%%"), callName, 1, kReplaceAll, CompareBinary);
        s_Replace(url, QStringLiteral("%%appid%%"), shoppingAppID(), 1, kReplaceAll, CompareBinary);
        s_Replace(url, QStringLiteral("%%siteid%%"), QString::number(rec->APISiteID), 1, kReplaceAll, CompareBinary);
        s_Replace(url, QStringLiteral("%%version%%"), QStringLiteral("1157"), 1, kReplaceAll, CompareBinary);
        url += input;
        client->setUrl(url);
        f_AddLogFile(QStringLiteral("SHOPPINGCALL REQUEST url=") + url);
        logGetError = true;
        return;
    }
    case TM_PROMO: {
        const QString url = f_GetHTMLkeyResult(21, QString());
        if (!client)
            return;
        client->request().addHeader(QStringLiteral("Content-Type"),
                                    QStringLiteral("application/x-www-form-urlencoded"));
        client->setUrl(url);
        client->request().setBody(input);
        f_AddLogFile(QStringLiteral("PROMO DATA post=") + input);
        post = true;
        return;
    }
    default:
        client->setUrl(rec->URL);
        f_AddLogFile(QStringLiteral("HTTP REQUEST url=") + rec->URL);
        logGetError = true;
        return;
    }
}

void HTTPChannelPool::s_TransferFinished(HttpClient* Owner, qint32 ErrorCode, const QString& ErrorText)
{
    const QString key = tagOf(Owner);
    if (key.isEmpty()) {
        // A channel whose transfer was already completed, e.g. by the time-out check.
        f_AddLogFile(QStringLiteral("TRANSFER FINISHED without key"));
        PushNextDownload();
        return;
    }
    Owner->request().setTag(QVariant());

    const std::shared_ptr<clsDLfile> rec = recordOf(key);
    if (!rec) {
        // The record was taken away while its channel ran (a stop in between); nothing to keep.
        PushNextDownload();
        return;
    }

    if (ErrorCode == 0) {
        rec->Body = Owner->response().body();
        // The answer's charset is in its header; the dispatch decodes by it.
        rec->HeaderString = Owner->response().headersText();
        rec->Finished = true;
        DownloadFinished(key);
        PushNextDownload();
        return;
    }

    QString text = ErrorText;
    if (ErrorCode == 10060)
        text = QStringLiteral("The current connection has timeout [") + QString::number(g_InetTimeout)
            + QStringLiteral(" seconds]");
    rec->ErrorCode = ErrorCode;
    rec->ErrorMsg = text;
    g_DLbuffer->IncRetry(key);
    const QString line = QStringLiteral(" errorcode=") + QString::number(ErrorCode) + QStringLiteral(" url=")
        + rec->OrgURL + QStringLiteral(" DO RETRY #") + QString::number(rec->RetryCount);

    if (rec->RetryCount <= g_MaxRetries) {
        f_AddLogFile(line);
        // At once and on the same channel.
        wodHTTPconnect(key, rec->WinsockPort);
        PushNextDownload();
        return;
    }

    f_AddLogFile(QStringLiteral("ALL ") + QString::number(rec->RetryCount) + QStringLiteral(" ATTEMPTS FAILED / ")
                 + line);
    if (TransferEngine* engine = transferEngine())
        engine->s_GiveUpTransfer(key);
    PushNextDownload();
}

void HTTPChannelPool::s_CheckTimeOut()
{
    const qint32 limit = g_InetTimeout + 1;
    const qint64 limitMs = qint64(limit) * 1000;
    const qint64 now = Clock::monotonicMs();
    for (qsizetype i = 0; i < m_channels.size(); ++i) {
        HttpClient* client = m_channels.at(i).client.data();
        if (tagOf(client).isEmpty())
            continue;
        if (now - m_channels.at(i).lastLifeMs > limitMs) {
            s_TransferFinished(client, kNoLifeError,
                               QStringLiteral("Timeout: Keine Rückmeldung vom Server innerhalb ")
                                   + QString::number(limit) + QStringLiteral(" Sekunden"));
            return;
        }
    }
}

void HTTPChannelPool::s_StopHTTP()
{
    const QList<Channel> old = m_channels;
    m_channels.clear();
    for (const Channel& c : old)
        release(c.client.data());
    m_channels.append(Channel{newClient(), 0});
}

// --- notifications ---------------------------------------------------------------------

void HTTPChannelPool::Done(HttpClient* Owner, qint32 ErrorCode, const QString& ErrorText)
{
    f_AddLogFile(QStringLiteral("IwodHttpNotify_Done"));
    const QPointer<HttpClient> owner(Owner);
    const QPointer<HTTPChannelPool> self(this);
    s_TransferFinished(Owner, ErrorCode, ErrorText);
    // The completion may have put the next record (or a retry) on this very channel, or
    // stopped everything: either released the object, which mutes it before it could report
    // its closed connection. The connection is closed all the same, so the notification it
    // would have sent is taken here.
    if (self && owner && owner->notify() != this)
        Disconnected(owner.data(), ErrorCode, ErrorText);
}

std::shared_ptr<clsDLfile> HTTPChannelPool::signOfLife(HttpClient* Owner)
{
    const QString key = tagOf(Owner);
    if (key.isEmpty())
        return nullptr;
    touch(Owner);
    return recordOf(key);
}

void HTTPChannelPool::StateChange(HttpClient* Owner, qint32 OldState)
{
    const std::shared_ptr<clsDLfile> rec = signOfLife(Owner);
    if (!rec)
        return;
    rec->TimeoutTest = f_GetTimeStamp(0);
    if (Owner->state() == HttpClient::StateReceivingResponse && OldState == HttpClient::StateWaitingForResponse
        && rec->HeaderDoneTime == 0)
        rec->HeaderDoneTime = datevalue::fromDateTime(Clock::now());
}

void HTTPChannelPool::Connected(HttpClient* Owner)
{
    Q_UNUSED(Owner);
    f_AddLogFile(QStringLiteral("IwodHttpNotify_Connected"));
}

void HTTPChannelPool::Disconnected(HttpClient* Owner, qint32 ErrorCode, const QString& ErrorText)
{
    Q_UNUSED(Owner);
    Q_UNUSED(ErrorCode);
    Q_UNUSED(ErrorText);
    f_AddLogFile(QStringLiteral("IwodHttpNotify_Disconnected"));
    PushNextDownload();
}

void HTTPChannelPool::HeadersDone(HttpClient* Owner)
{
    Q_UNUSED(Owner);
    f_AddLogFile(QStringLiteral("IwodHttpNotify_HeadersDone"));
}

void HTTPChannelPool::Progress(HttpClient* Owner, qint32 Position, qint32 Total)
{
    const std::shared_ptr<clsDLfile> rec = signOfLife(Owner);
    if (!rec)
        return;
    rec->DownloadSize = Total;
    rec->DownloadedBytes = Position;
    rec->TimeoutTest = f_GetTimeStamp(0);
}

void HTTPChannelPool::ClientCertRequired(HttpClient* Owner)
{
    Q_UNUSED(Owner);
    f_AddLogFile(QStringLiteral("IwodHttpNotify_ClientCertRequired"));
}

void HTTPChannelPool::HostCertificate(HttpClient* Owner, const QString& Cert, qint32 ErrorCode,
                                      const QString& ErrorText, bool& Accept)
{
    Q_UNUSED(Owner);
    Q_UNUSED(Cert);
    Q_UNUSED(ErrorCode);
    Q_UNUSED(ErrorText);
    Q_UNUSED(Accept);
    f_AddLogFile(QStringLiteral("IwodHttpNotify_HostCertificate"));
}

void HTTPChannelPool::Redirect(HttpClient* Owner, const QString& URL, bool& Allow)
{
    Q_UNUSED(Owner);
    Q_UNUSED(Allow);
    f_AddLogFile(QStringLiteral("IwodHttpNotify_Redirect to ") + URL);
}

void HTTPChannelPool::Progress64(HttpClient* Owner, qint32 PositionLo, qint32 PositionHi, qint32 TotalLo,
                                 qint32 TotalHi)
{
    Q_UNUSED(Owner);
    Q_UNUSED(PositionLo);
    Q_UNUSED(PositionHi);
    Q_UNUSED(TotalLo);
    Q_UNUSED(TotalHi);
}
