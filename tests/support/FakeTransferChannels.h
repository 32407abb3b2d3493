#pragma once
// A channel pool for tests: channels are slots holding record keys; transfers complete when
// the test says so, or by themselves after a delay with a scripted answer.
#include "transfer/TransferChannels.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>

class clsDLfile;

class FakeTransferChannels final : public TransferChannels {
public:
    struct Answer {
        QByteArray body;
        qint32 errorCode = 0;  // not 0: the transfer is given up with this error
        QString errorText;
        int delayMs = 0;
        bool hang = false;     // never completes
    };

    FakeTransferChannels();
    ~FakeTransferChannels() override;

    QStringList busyKeys() const override;
    bool start(const QString& key) override;
    void stopTimeoutCheck() override { ++timeoutChecksStopped; }
    void stopAll() override;
    void cancel(const QString& key) override;

    // Completes as the pool does: channel free, body stored, dispatch, next transfer.
    void complete(const QString& key, const QByteArray& body);
    // Gives the transfer up after its last retry.
    void fail(const QString& key, qint32 code, const QString& text);
    // Puts a synthetic running transfer of a kind on a channel (for the limits).
    QString occupy(qint32 transferMode);

    // When set, every started transfer answers by itself.
    std::function<Answer(const clsDLfile&)> script;
    bool refuseStart = false;
    QStringList started;
    int stops = 0;
    QStringList cancelled;
    int timeoutChecksStopped = 0;

private:
    int freeSlot();
    QStringList m_slots;
    QObject m_context;
    int m_generation = 0;
};
