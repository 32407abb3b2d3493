#pragma once
// What the transfer engine needs of the HTTP channel pool: which channels are busy with which
// record, starting a record on a free channel, and dropping every channel.
#include <QString>
#include <QStringList>

class TransferChannels {
public:
    virtual ~TransferChannels() = default;

    // The record keys of the busy channels, lowest channel number first.
    virtual QStringList busyKeys() const = 0;
    // Starts the record under key on a free channel (growing the pool when none is free).
    // True once a channel carries it: from then on the pool completes it, a failed start
    // included. False when no channel could take it; the engine then completes the record
    // as failed, with the error the pool may have written into it.
    virtual bool start(const QString& key) = 0;
    // Switches the once-a-second time-out check off.
    virtual void stopTimeoutCheck() = 0;
    // Drops every channel and its running transfer; no record is touched.
    virtual void stopAll() = 0;
    // Ends the transfer of the record under key, when a channel carries it, without any
    // notification: the connection closes and the channel is free at once. For a record that
    // leaves the queue while it runs.
    virtual void cancel(const QString& key) = 0;
};
