#pragma once
// The notification sink of the HTTP client component. The owner of a channel (the transfer engine)
// implements it and hands it to every component object it creates.
//
// Every notification comes on the GUI thread while it handles events, never from inside a call
// the sink made on the component (get, post, abort). The component tolerates being released
// inside a notification, but the owner should use deleteLater and let the event loop do it.
#include <QString>
#include <QtGlobal>

class HttpClient;

class IwodHttpNotify {
public:
    virtual ~IwodHttpNotify() = default;

    // Exactly once for every successful start: errorCode 0 when an HTTP answer (any status) came
    // in whole; the response is readable at that moment. Otherwise the error number and its text
    // (10060 for our own inactivity time-out).
    virtual void Done(HttpClient* owner, qint32 errorCode, const QString& errorText) = 0;
    // The state number changed from oldState to owner->state(). 5 -> 6: the answer header arrived.
    virtual void StateChange(HttpClient* owner, qint32 oldState) { Q_UNUSED(owner) Q_UNUSED(oldState) }
    virtual void Connected(HttpClient* owner) { Q_UNUSED(owner) }
    // After Done, with the same error number and text.
    virtual void Disconnected(HttpClient* owner, qint32 errorCode, const QString& errorText)
    {
        Q_UNUSED(owner) Q_UNUSED(errorCode) Q_UNUSED(errorText)
    }
    virtual void HeadersDone(HttpClient* owner) { Q_UNUSED(owner) }
    // Answer body bytes so far and the announced total (0 when the server announced none);
    // both clamped to 32 bits.
    virtual void Progress(HttpClient* owner, qint32 position, qint32 total)
    {
        Q_UNUSED(owner) Q_UNUSED(position) Q_UNUSED(total)
    }
    // Qt's network layer never asks for a client certificate, so this never comes; kept so that
    // a sink written for the full interface fits.
    virtual void ClientCertRequired(HttpClient* owner) { Q_UNUSED(owner) }
    // The server's certificate could not be verified. accept is there for the interface's sake and
    // is never honoured: a certificate error always ends the transfer.
    virtual void HostCertificate(HttpClient* owner, const QString& cert, qint32 errorCode,
                                 const QString& errorText, bool& accept)
    {
        Q_UNUSED(owner) Q_UNUSED(cert) Q_UNUSED(errorCode) Q_UNUSED(errorText) Q_UNUSED(accept)
    }
    // A redirect to url is about to be followed (only redirects that are not less safe, the
    // network layer's default). allow comes in true; setting it false ends the transfer.
    virtual void Redirect(HttpClient* owner, const QString& url, bool& allow)
    {
        Q_UNUSED(owner) Q_UNUSED(url) Q_UNUSED(allow)
    }
    virtual void Progress64(HttpClient* owner, qint32 positionLo, qint32 positionHi, qint32 totalLo,
                            qint32 totalHi)
    {
        Q_UNUSED(owner) Q_UNUSED(positionLo) Q_UNUSED(positionHi) Q_UNUSED(totalLo) Q_UNUSED(totalHi)
    }
};
