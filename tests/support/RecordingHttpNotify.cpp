/*
 * Implements the notification interface by appending one Event per callback to events, in call
 * order. count, named and trace read that list back. Only Done and Progress run test hooks, and
 * they do so after recording, so a hook already sees its own event in events.
 */
#include "support/RecordingHttpNotify.h"

#include "transfer/HttpClient.h"

int RecordingHttpNotify::count(const QString& name) const
{
    // This is a linear pass through named, which builds a filtered copy.
    return int(named(name).size());
}

QList<RecordingHttpNotify::Event> RecordingHttpNotify::named(const QString& name) const
{
    QList<Event> found;
    for (const Event& e : events)
        if (e.name == name)
            found.append(e);
    return found;
}

QStringList RecordingHttpNotify::trace() const
{
    QStringList names;
    for (const Event& e : events) {
        if (e.name == QLatin1String("StateChange"))
            names << QStringLiteral("StateChange(%1->%2)").arg(e.code).arg(e.value);
        else
            names << e.name;
    }
    return names;
}

void RecordingHttpNotify::Done(HttpClient* owner, qint32 errorCode, const QString& errorText)
{
    events.append({QStringLiteral("Done"), owner, errorCode, 0, errorText});
    if (onDone)
        onDone(owner, errorCode, errorText);
}

void RecordingHttpNotify::StateChange(HttpClient* owner, qint32 oldState)
{
    // The new state is read from the owner during the callback, so it is whatever owner->state()
    // returns at that moment.
    events.append({QStringLiteral("StateChange"), owner, oldState, owner->state(), QString()});
}

void RecordingHttpNotify::Connected(HttpClient* owner)
{
    events.append({QStringLiteral("Connected"), owner, 0, 0, QString()});
}

void RecordingHttpNotify::Disconnected(HttpClient* owner, qint32 errorCode, const QString& errorText)
{
    events.append({QStringLiteral("Disconnected"), owner, errorCode, 0, errorText});
}

void RecordingHttpNotify::HeadersDone(HttpClient* owner)
{
    events.append({QStringLiteral("HeadersDone"), owner, 0, 0, QString()});
}

void RecordingHttpNotify::Progress(HttpClient* owner, qint32 position, qint32 total)
{
    events.append({QStringLiteral("Progress"), owner, position, total, QString()});
    if (onProgress)
        onProgress(owner, position, total);
}

void RecordingHttpNotify::HostCertificate(HttpClient* owner, const QString& cert, qint32 errorCode,
                                          const QString& errorText, bool& accept)
{
    Q_UNUSED(cert)
    events.append({QStringLiteral("HostCertificate"), owner, errorCode, 0, errorText});
    // Every certificate is accepted, whatever the error.
    accept = true; // must make no difference
}

void RecordingHttpNotify::Redirect(HttpClient* owner, const QString& url, bool& allow)
{
    events.append({QStringLiteral("Redirect"), owner, 0, 0, url});
    // Reads allowRedirects at each redirect, so a test can change it between redirects.
    allow = allowRedirects;
}

void RecordingHttpNotify::Progress64(HttpClient* owner, qint32 positionLo, qint32 positionHi, qint32 totalLo,
                                     qint32 totalHi)
{
    // Only the low 32 bits of position and total are recorded.
    Q_UNUSED(positionHi) Q_UNUSED(totalHi)
    events.append({QStringLiteral("Progress64"), owner, positionLo, totalLo, QString()});
}
