#pragma once
// A notification sink for tests of the HTTP client component: records every notification in
// order and lets a test act inside one (abort, release, restart).
#include "transfer/IwodHttpNotify.h"

#include <QList>
#include <QString>

#include <functional>

class RecordingHttpNotify : public IwodHttpNotify {
public:
    struct Event {
        QString name;    // "Done", "StateChange", "Connected", "Disconnected", "HeadersDone",
                         // "Progress", "HostCertificate", "Redirect", "Progress64"
        HttpClient* owner = nullptr;
        qint32 code = 0; // error code; old state for StateChange; position for Progress
        qint32 value = 0; // new state for StateChange; total for Progress
        QString text;    // error text; URL for Redirect
    };

    QList<Event> events;
    // Hooks, run after the event is recorded.
    std::function<void(HttpClient*, qint32, const QString&)> onDone;
    std::function<void(HttpClient*, qint32, qint32)> onProgress;
    bool allowRedirects = true;

    int count(const QString& name) const;
    QList<Event> named(const QString& name) const;
    // Names of all events in order, e.g. "StateChange(5->6)" for state changes.
    QStringList trace() const;

    void Done(HttpClient* owner, qint32 errorCode, const QString& errorText) override;
    void StateChange(HttpClient* owner, qint32 oldState) override;
    void Connected(HttpClient* owner) override;
    void Disconnected(HttpClient* owner, qint32 errorCode, const QString& errorText) override;
    void HeadersDone(HttpClient* owner) override;
    void Progress(HttpClient* owner, qint32 position, qint32 total) override;
    void HostCertificate(HttpClient* owner, const QString& cert, qint32 errorCode, const QString& errorText,
                         bool& accept) override;
    void Redirect(HttpClient* owner, const QString& url, bool& allow) override;
    void Progress64(HttpClient* owner, qint32 positionLo, qint32 positionHi, qint32 totalLo, qint32 totalHi) override;
};
