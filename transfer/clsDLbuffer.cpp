/*
 * Holds queued transfers as records numbered in the order they were added, hands out the next one
 * to start, and keeps the keys of finished transfers until a wait collects them. Add gives each
 * record a key "k"+counter and a sequence number. m_records is ordered by that number and owns the
 * records, m_recordSeq finds them by key, and keys of priority 1 and 2 are also listed in their
 * own KeyLists. Finished keys form a queue, read from the front or picked out by key. Runtime
 * errors carry stateLine and stateDump.
 */
#include "transfer/clsDLbuffer.h"

#include "core/runtimeerror.h"
#include "platform/clock.h"
#include "transfer/TransferChannels.h"
#include "transfer/TransferEngine.h"
#include "transfer/transferkinds.h"

#include <cmath>

namespace {

// Keys run from k0 up to this number, after which advanceCounter starts again at k0.
constexpr qint32 kLastKeyNumber = 2147483646;
// stateDump lists at most this many records, the earliest added first.
constexpr int kDumpRecords = 100;
const QString kCrLf = QStringLiteral("\r\n");

// The report writes true as -1 and false as 0.
QString boolNumber(bool b)
{
    return b ? QStringLiteral("-1") : QStringLiteral("0");
}

// A date value as the report has always shown it: the date alone at midnight, the time
// alone on day 0, both otherwise.
QString dateText(DateValue v)
{
    // The integer part of v is the day and the fraction is the time. A whole number such as 3.0
    // has no time, and a value whose floor is 0 has no date.
    const QDateTime dt = datevalue::toDateTime(v);
    const bool hasTime = v != std::floor(v);
    const bool hasDate = std::floor(v) != 0.0;
    if (!hasDate)
        return dt.toString(QStringLiteral("hh:mm:ss"));
    if (!hasTime)
        return dt.toString(QStringLiteral("dd.MM.yyyy"));
    return dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

} // namespace

// Both maps must change together: bySeq gives the order of waiting and seqOf finds the entry to
// erase by key.
void clsDLbuffer::KeyList::append(const QString& key, quint64 seq)
{
    bySeq.emplace(seq, key);
    seqOf.insert(key, seq);
}

void clsDLbuffer::KeyList::remove(const QString& key)
{
    // An unknown key is ignored.
    const auto it = seqOf.find(key);
    if (it == seqOf.end())
        return;
    bySeq.erase(it.value());
    seqOf.erase(it);
}

void clsDLbuffer::KeyList::clear()
{
    bySeq.clear();
    seqOf.clear();
}

clsDLbuffer::clsDLbuffer() = default;
clsDLbuffer::~clsDLbuffer() = default;

void clsDLbuffer::advanceCounter()
{
    // At kLastKeyNumber the counter wraps to 0; below it, it steps by one.
    m_counter = m_counter >= kLastKeyNumber ? 0 : m_counter + 1;
}

QString clsDLbuffer::Add(const QString& URL, qint32 TransferMode, const QString& ArticleNo,
                         const QString& CommandString, qint16 Prio, const QString& APIXMLInput,
                         const QString& APICallName, qint16 APISiteID,
                         qint32 APICompatibilityLevel, qint16 APIRetries)
{
    // After the counter has wrapped, old keys may still be queued or waiting to be picked
    // up; a second record under the same key would be taken for the first, so skip them.
    QString key;
    // Each key in use is either a record's key or a finished key, so a run of size+1 counter
    // values holds a free one. For example, 2 records and 1 finished key give tries=4, so the loop
    // makes up to 5 attempts.
    const qsizetype tries = qsizetype(m_records.size() + m_finished.size()) + 1;
    for (qsizetype i = 0; i <= tries; ++i) {
        key = QStringLiteral("k") + QString::number(m_counter);
        advanceCounter();
        if (!m_recordSeq.contains(key) && !HasFinishedKey(key))
            break;
        key.clear();
    }
    // No free key was found: the error is reported and an empty key is returned.
    if (key.isEmpty()) {
        s_HandleRuntimeError(QStringLiteral("clsDL.Add") + stateLine(), stateDump(),
                             rterr::keyInUse());
        return QString();
    }

    auto rec = std::make_shared<clsDLfile>(clsDLfile{
        .URL = URL,
        .OrgURL = URL,
        .TransferMode = TransferMode,
        .ArticleNo = ArticleNo,
        .CommandString = CommandString,
        .Key = key,
        .DownloadPrio = Prio,
        .APIXMLInput = APIXMLInput,
        .APICallName = APICallName,
        .APISiteID = APISiteID,
        .APICompatibilityLevel = APICompatibilityLevel,
        .APIRetries = APIRetries,
    });

    // The pre-increment makes the first record's number 1. Only priorities 1 and 2 get a list;
    // records of any other priority are reached only by the last pass of nextDownloadKey.
    const quint64 seq = ++m_seq;
    if (Prio == 1)
        m_prio1.append(key, seq);
    else if (Prio == 2)
        m_prio2.append(key, seq);
    m_records.emplace(seq, std::move(rec));
    m_recordSeq.insert(key, seq);
    emit changed();
    return key;
}

void clsDLbuffer::AddFinishedKey(const QString& key)
{
    m_finished.push_back(key);
    emit changed();
}

void clsDLbuffer::Clear()
{
    // m_counter and m_seq keep running, so keys made after Clear go on from the last one.
    m_records.clear();
    m_recordSeq.clear();
    m_finished.clear();
    m_prio1.clear();
    m_prio2.clear();
    emit changed();
}

qint32 clsDLbuffer::prioLength(int prio) const
{
    return qint32(prio == 1 ? m_prio1.bySeq.size() : m_prio2.bySeq.size());
}

QString clsDLbuffer::DebugState() const
{
    // p0 counts the records in neither priority list. For example, 10 records with 3 of priority 1
    // and 2 of priority 2 give p0=5.
    return QStringLiteral("p0=") + QString::number(CountBuffer() - prioLength(1) - prioLength(2))
        + QStringLiteral("/p1=") + QString::number(prioLength(1))
        + QStringLiteral("/p2=") + QString::number(prioLength(2));
}

QString clsDLbuffer::GetNextDownloadKey()
{
    return nextDownloadKey(nullptr);
}

QString clsDLbuffer::GetNextDownloadKeyOf(const QSet<QString>& keys)
{
    // An empty set returns at once; a null pointer would instead mean no filter at all.
    return keys.isEmpty() ? QString() : nextDownloadKey(&keys);
}

QString clsDLbuffer::nextDownloadKey(const QSet<QString>* among) const
{
    // A key is eligible only if it belongs to the filter set when one is given, still has a
    // record, and that record is neither downloading nor finished.
    const auto eligible = [this, among](const QString& key) {
        if (among && !among->contains(key))
            return false;
        const auto it = m_recordSeq.find(key);
        if (it == m_recordSeq.end())
            return false;
        const clsDLfile& r = *m_records.at(it.value());
        return !r.Downloading && !r.Finished;
    };
    // Priority 2 is searched before priority 1, and within each list the earliest added comes
    // first.
    for (const KeyList* list : {&m_prio2, &m_prio1})
        for (const auto& [seq, key] : list->bySeq)
            if (eligible(key))
                return key;
    // Falls back to every record in the order added, which covers the records of other priorities.
    for (const auto& [seq, rec] : m_records)
        if (!rec->Downloading && !rec->Finished && (!among || among->contains(rec->Key)))
            return rec->Key;
    return QString();
}

bool clsDLbuffer::OnlyPicsInDownloadBuffer() const
{
    // An empty buffer counts as pictures only.
    for (const auto& [seq, rec] : m_records)
        if (rec->TransferMode != TM_PICTURE)
            return false;
    return true;
}

std::shared_ptr<clsDLfile> clsDLbuffer::Item(const QString& key)
{
    const auto it = m_recordSeq.find(key);
    if (it != m_recordSeq.end())
        return m_records.at(it.value());
    // An unknown key is reported as an invalid call, and the caller gets nullptr.
    s_HandleRuntimeError(QStringLiteral("clsDLbuffer.Item (") + key + QStringLiteral(")") + stateLine(),
                         stateDump(), rterr::invalidCall());
    return nullptr;
}

std::shared_ptr<clsDLfile> clsDLbuffer::Item(qint32 index)
{
    // index is 1-based in the order added. std::advance walks the map one step at a time.
    if (index >= 1 && index <= CountBuffer()) {
        auto it = m_records.begin();
        std::advance(it, index - 1);
        return it->second;
    }
    s_HandleRuntimeError(QStringLiteral("clsDLbuffer.Item (") + QString::number(index) + QStringLiteral(")") + stateLine(),
                         stateDump(), rterr::subscript());
    return nullptr;
}

QString clsDLbuffer::GetNextFinishedKey()
{
    // Finished keys are handed out first in, first out, and an empty queue gives an empty string.
    if (m_finished.empty())
        return QString();
    QString key = m_finished.front();
    m_finished.pop_front();
    emit changed();
    return key;
}

qint32 clsDLbuffer::CountBuffer() const
{
    return qint32(m_records.size());
}

qint32 clsDLbuffer::CountFinishedKeys() const
{
    return qint32(m_finished.size());
}

void clsDLbuffer::IncRetry(const QString& key)
{
    // Unlike Item and Remove, an unknown key is ignored without a report.
    const auto it = m_recordSeq.find(key);
    if (it != m_recordSeq.end())
        ++m_records.at(it.value())->RetryCount;
}

void clsDLbuffer::Remove(const QString& key)
{
    const auto it = m_recordSeq.find(key);
    if (it == m_recordSeq.end()) {
        s_HandleRuntimeError(QStringLiteral("clsDLbuffer.Remove") + kCrLf + QStringLiteral("Parameters: key=") + key
                                 + QStringLiteral("/line=1") + stateLine(),
                             stateDump(), rterr::invalidCall());
        return;
    }
    // The key is removed from the priority list named by the record's own DownloadPrio, the same
    // one Add used. A key in the finished list stays there.
    const quint64 seq = it.value();
    // A record never leaves while a channel still carries it: such a channel would stay busy
    // without a kind, outside the limits per kind, until its answer came to nobody.
    if (TransferEngine* engine = transferEngine(); engine && engine->channels())
        engine->channels()->cancel(key);
    const qint16 prio = m_records.at(seq)->DownloadPrio;
    if (prio == 1)
        m_prio1.remove(key);
    else if (prio == 2)
        m_prio2.remove(key);
    m_records.erase(seq);
    m_recordSeq.erase(it);
    emit changed();
}

bool clsDLbuffer::Exists(const QString& key) const
{
    return m_recordSeq.contains(key);
}

bool clsDLbuffer::HasFinishedKey(const QString& key) const
{
    for (const QString& k : m_finished)
        if (k == key)
            return true;
    return false;
}

bool clsDLbuffer::TakeFinishedKey(const QString& key)
{
    // Only the first occurrence is taken.
    for (auto it = m_finished.begin(); it != m_finished.end(); ++it) {
        if (*it == key) {
            m_finished.erase(it);
            emit changed();
            return true;
        }
    }
    return false;
}

QString clsDLbuffer::TakeFirstFinishedKeyOf(const QStringList& keys)
{
    // The result is the key that finished earliest, whatever its place in keys.
    for (auto it = m_finished.begin(); it != m_finished.end(); ++it) {
        if (keys.contains(*it)) {
            const QString key = *it;
            m_finished.erase(it);
            emit changed();
            return key;
        }
    }
    return QString();
}

void clsDLbuffer::DropFinishedKey(const QString& key)
{
    // Removes every occurrence and, unlike the other removals, emits no changed().
    std::erase(m_finished, key);
}

QStringList clsDLbuffer::Keys() const
{
    // Keys come in the order the records were added.
    QStringList keys;
    keys.reserve(qsizetype(m_records.size()));
    for (const auto& [seq, rec] : m_records)
        keys << rec->Key;
    return keys;
}

void clsDLbuffer::SetKeyCounter(qint32 value)
{
    // Values outside 0..kLastKeyNumber restart the counter at 0.
    m_counter = value < 0 || value > kLastKeyNumber ? 0 : value;
}

QString clsDLbuffer::stateLine() const
{
    qint32 pics = 0;
    qint32 counters = 0;
    for (const auto& [seq, rec] : m_records) {
        if (rec->TransferMode == TM_PICTURE)
            ++pics;
        else if (rec->TransferMode == TM_COUNTER)
            ++counters;
    }
    // The counts are prefixed with CRLF so they can be appended straight to an error message.
    return kCrLf + QStringLiteral("Debug Infos: all=") + QString::number(CountBuffer())
        + QStringLiteral("/p0=") + QString::number(CountBuffer() - prioLength(1) - prioLength(2))
        + QStringLiteral("/p1=") + QString::number(prioLength(1))
        + QStringLiteral("/p2=") + QString::number(prioLength(2))
        + QStringLiteral("/fin=") + QString::number(CountFinishedKeys())
        + QStringLiteral("/pics=") + QString::number(pics)
        + QStringLiteral("/ctrs=") + QString::number(counters);
}

QString clsDLbuffer::stateDump() const
{
    QString out = QStringLiteral("Debug Infos Download-Buffer ")
        + Clock::now().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + kCrLf;
    int n = 0;
    const QChar bar = QLatin1Char('|');
    for (const auto& [seq, r] : m_records) {
        // Only the first kDumpRecords records are written, one pipe-separated line each, with the
        // page itself given as its length.
        if (n++ >= kDumpRecords)
            break;
        out += r->ArticleNo + bar + r->CommandString + bar + QString::number(r->DownloadedBytes) + bar
            + boolNumber(r->Downloading) + bar + QString::number(r->DownloadSize) + bar + r->ErrorMsg + bar
            + boolNumber(r->Finished) + bar + QString::number(r->RetryCount) + bar
            + QString::number(r->Site.size()) + bar + dateText(r->TimeStarted) + bar + dateText(r->TimeoutTest)
            + bar + QString::number(r->TransferMode) + bar + r->URL + bar + r->OrgURL + bar
            + QString::number(r->WinsockPort) + bar + r->Key + bar + QString::number(r->Redirected) + bar
            + QString::number(r->DownloadPrio) + kCrLf;
    }
    return out;
}
