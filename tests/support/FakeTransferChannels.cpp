/*
 * Stands in for the transfer channel pool. Each channel is a slot in m_slots holding a g_DLbuffer
 * record key, or empty when free. start puts a record on the lowest free slot and marks it as
 * downloading. complete and fail free the slot, update the record, hand it to DownloadFinished or
 * s_GiveUpTransfer, and then call PushNextDownload. A scripted answer schedules complete or fail
 * on a timer, and stopAll bumps a generation counter so that timers set before it do nothing.
 */
#include "support/FakeTransferChannels.h"

#include "core/globalobjects.h"
#include "transfer/TransferEngine.h"
#include "transfer/clsDLbuffer.h"
#include "transfer/dispatch.h"
#include "transfer/scheduler.h"

#include <QTimer>

FakeTransferChannels::FakeTransferChannels() = default;
FakeTransferChannels::~FakeTransferChannels() = default;

QStringList FakeTransferChannels::busyKeys() const
{
    QStringList keys;
    for (const QString& k : m_slots)
        if (!k.isEmpty())
            keys << k;
    return keys;
}

// Reuses the lowest empty slot; when none is free it appends one, so the pool grows as needed.
int FakeTransferChannels::freeSlot()
{
    for (int i = 0; i < m_slots.size(); ++i)
        if (m_slots[i].isEmpty())
            return i;
    m_slots << QString();
    return int(m_slots.size() - 1);
}

bool FakeTransferChannels::start(const QString& key)
{
    if (refuseStart || !g_DLbuffer->Exists(key))
        return false;
    const int ch = freeSlot();
    const auto rec = g_DLbuffer->Item(key);
    // The slot index is stored as the record's WinsockPort, naming the channel it runs on.
    rec->WinsockPort = qint16(ch);
    rec->Downloading = true;
    rec->Finished = false;
    rec->Site.clear();
    m_slots[ch] = key;
    started << key;
    if (script) {
        const Answer a = script(*rec);
        if (!a.hang) {
            const int gen = m_generation;
            // The lambda keeps the generation from start time. The timer's context is the member
            // m_context, so pending answers also vanish when this object is destroyed.
            QTimer::singleShot(a.delayMs, &m_context, [this, gen, key, a] {
                if (gen != m_generation)
                    return;  // the channel was dropped meanwhile
                if (a.errorCode != 0)
                    fail(key, a.errorCode, a.errorText);
                else
                    complete(key, a.body);
            });
        }
    }
    return true;
}

void FakeTransferChannels::stopAll()
{
    ++stops;
    ++m_generation;
    m_slots.clear();
}

void FakeTransferChannels::cancel(const QString& key)
{
    // Cancelling only frees the slot and records the key; the record in g_DLbuffer is left as it
    // was.
    const int ch = int(m_slots.indexOf(key));
    if (ch < 0)
        return;
    m_slots[ch].clear();
    cancelled << key;
}

void FakeTransferChannels::complete(const QString& key, const QByteArray& body)
{
    const int ch = int(m_slots.indexOf(key));
    if (ch < 0)
        return;
    m_slots[ch].clear();
    if (g_DLbuffer->Exists(key)) {
        const auto rec = g_DLbuffer->Item(key);
        rec->Body = body;
        rec->Finished = true;
        DownloadFinished(key);
    }
    // The next transfer is pushed even when the record is gone, so the freed slot gets offered
    // either way.
    PushNextDownload();
}

void FakeTransferChannels::fail(const QString& key, qint32 code, const QString& text)
{
    const int ch = int(m_slots.indexOf(key));
    if (ch < 0)
        return;
    m_slots[ch].clear();
    if (g_DLbuffer->Exists(key)) {
        const auto rec = g_DLbuffer->Item(key);
        rec->ErrorCode = code;
        rec->ErrorMsg = text;
        transferEngine()->s_GiveUpTransfer(key);
    }
    PushNextDownload();
}

QString FakeTransferChannels::occupy(qint32 transferMode)
{
    // Adds a placeholder record that holds a channel of the given mode. It is not listed in
    // started, and only complete, fail, cancel or stopAll free it.
    const QString key = g_DLbuffer->Add(QStringLiteral("http://127.0.0.1/busy"), transferMode, QString(), QString(),
                                        0, QString(), QString(), 0, 0, 0);
    const auto rec = g_DLbuffer->Item(key);
    rec->Downloading = true;
    const int ch = freeSlot();
    rec->WinsockPort = qint16(ch);
    m_slots[ch] = key;
    return key;
}
