#pragma once
// The main window's HTTP channels: a growable table of HTTP component objects (channel 0
// always there), the request builder that puts one queued record on a channel, the sink of
// every channel's notifications, retries, the once-a-second time-out check and the stop.
//
// A channel is busy while its object's request tag holds a record key; the record keeps the
// channel number in WinsockPort. Every attempt gets a fresh object; a replaced or dropped
// object is muted first and deleted from the event loop, since it may be the very object
// whose notification is running.
#include "transfer/ChannelMonitorView.h"
#include "transfer/IwodHttpNotify.h"
#include "transfer/TransferChannels.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class HttpClient;
class clsDLfile;

class HTTPChannelPool final : public QObject,
                              public TransferChannels,
                              public IwodHttpNotify,
                              public ChannelMonitorView {
public:
    // timeoutTimer: the window's Timer_Timeoutcheck (not owned); without one the pool makes
    // its own. Its ticks run s_CheckTimeOut.
    explicit HTTPChannelPool(QTimer* timeoutTimer = nullptr, QObject* parent = nullptr);
    ~HTTPChannelPool() override;

    // --- TransferChannels ---
    QStringList busyKeys() const override;
    bool start(const QString& key) override { return wodHTTPconnect(key, -1); }
    void stopTimeoutCheck() override;
    void stopAll() override { s_StopHTTP(); }
    void cancel(const QString& key) override;

    // The first free channel (empty element or empty tag), growing the table by one when
    // none is free.
    qint32 SearchFreePort();
    // Puts the record under Key on channel lSpecialChannel (-1: a free one) with a fresh
    // object and sends its request. False when the record could not be put on a channel
    // (reported); true once a channel carries it, a start that failed at once included (that
    // one has already been completed as a failed attempt).
    bool wodHTTPconnect(const QString& Key, qint32 lSpecialChannel);
    // Completes at most one channel that has shown no sign of life for g_InetTimeout + 1
    // seconds, the lowest channel number first.
    void s_CheckTimeOut();
    // Drops every channel; the table is its element 0 again, with a fresh object.
    void s_StopHTTP();

    // The table as it stands: its size (upper bound + 1) and the object of one channel
    // (nullptr for an empty element or an index outside the table).
    qint32 channelCount() const override { return qint32(m_channels.size()); }
    HttpClient* channel(qint32 index) const;

    // --- ChannelMonitorView ---
    // What the transfer monitor shows of one channel, read from its object as it stands; an
    // empty element or an index outside the table reads as an idle channel.
    ChannelMonitorRow channelRow(int index) const override;
    // The answer on the channel has a header that gives no size the received bytes can be
    // measured against: no Content-Length, a chunked body, or a content encoding that the
    // network layer undoes (it counts the decoded bytes). False before the header is in.
    static bool sizeUnknown(const HttpClient* client);
    QTimer* timeoutTimer() const { return m_timer.data(); }

    // The Shopping API's host; a plain-HTTP address without a trailing "/". Tests point it
    // at their own server.
    static QString shoppingBaseURL();
    static void setShoppingBaseURL(const QString& url);
    // The Shopping application id, deciphered from its stored form.
    static QString shoppingAppID();

    // --- IwodHttpNotify ---
    void Done(HttpClient* Owner, qint32 ErrorCode, const QString& ErrorText) override;
    void StateChange(HttpClient* Owner, qint32 OldState) override;
    void Connected(HttpClient* Owner) override;
    void Disconnected(HttpClient* Owner, qint32 ErrorCode, const QString& ErrorText) override;
    void HeadersDone(HttpClient* Owner) override;
    void Progress(HttpClient* Owner, qint32 Position, qint32 Total) override;
    void ClientCertRequired(HttpClient* Owner) override;
    void HostCertificate(HttpClient* Owner, const QString& Cert, qint32 ErrorCode, const QString& ErrorText,
                         bool& Accept) override;
    void Redirect(HttpClient* Owner, const QString& URL, bool& Allow) override;
    void Progress64(HttpClient* Owner, qint32 PositionLo, qint32 PositionHi, qint32 TotalLo,
                    qint32 TotalHi) override;

private:
    struct Channel {
        QPointer<HttpClient> client;
        // Monotonic time of the last sign of life of the running attempt: the time-out check
        // must not jump with the wall clock.
        qint64 lastLifeMs = 0;
    };

    // Stores an answer, or retries / gives up after a failed attempt; the one completion of
    // every attempt (from Done, the time-out check or a failed start).
    void s_TransferFinished(HttpClient* Owner, qint32 ErrorCode, const QString& ErrorText);
    HttpClient* newClient();
    void release(HttpClient* client);
    qint32 indexOf(const HttpClient* client) const;
    void touch(HttpClient* client);
    // A progress or state change of a busy channel: its time-out clock starts again. The
    // record it carries, or nullptr for an idle channel or a record gone meanwhile.
    std::shared_ptr<clsDLfile> signOfLife(HttpClient* Owner);
    void buildRequest(const QPointer<HttpClient>& client, const QString& key, qint32 mode, bool& post,
                      bool& logGetError);

    QList<Channel> m_channels;
    QPointer<QTimer> m_timer;
};
