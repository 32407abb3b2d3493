#include "common/clsRecordStore.h"

#include "common/clsConcat.h"
#include "common/cp1252.h"
#include "common/errorhook.h"

#include <QSet>

#include <algorithm>
#include <optional>

namespace {

constexpr QChar kEsc(0x1B);
constexpr QChar kCR(0x0D);
constexpr QChar kLF(0x0A);
constexpr QChar kBar(u'|');

// The errors a keyed collection raises: 457 for a key it already holds, 5 for a name the
// text form cannot carry.
RuntimeError duplicateKeyError()
{
    return rterr::keyInUse();
}

RuntimeError invalidNameError()
{
    return rterr::invalidCall();
}

// The files are Windows-1252: a character the code page has no byte for is written by its
// code point, ESC "U" and six upper-case hexadecimal digits.
constexpr QChar kCodePoint(u'U');
constexpr int kCodePointDigits = 6;

bool needsEscape(QChar c)
{
    return c == kEsc || c == kCR || c == kLF || c == kBar || cp1252::code(c) < 0;
}

void appendCodePoint(QString& out, char32_t codePoint)
{
    out += kEsc;
    out += kCodePoint;
    out += QString::number(quint32(codePoint), 16).toUpper().rightJustified(kCodePointDigits, u'0');
}

// The code point of ESC "U" and six upper-case hexadecimal digits at value[at]; 0 when the
// text there is no such escape.
char32_t codePointAt(QStringView value, qsizetype at)
{
    if (value.size() - at < 2 + kCodePointDigits || value.at(at + 1) != kCodePoint)
        return 0;
    char32_t cp = 0;
    for (qsizetype i = at + 2; i < at + 2 + kCodePointDigits; ++i) {
        const char16_t d = value.at(i).unicode();
        if (d >= u'0' && d <= u'9')
            cp = cp * 16 + (d - u'0');
        else if (d >= u'A' && d <= u'F')
            cp = cp * 16 + (d - u'A' + 10);
        else
            return 0;
    }
    // Only what the writer escapes: a character the code page has a byte for is never written
    // this way, so such a text means what it always meant.
    if (cp > 0x10FFFF || (cp <= 0xFFFF && cp1252::code(QChar(char16_t(cp))) >= 0))
        return 0;
    return cp;
}

} // namespace

clsRecordStore::clsRecordStore(QString keyField, QString readTextProcName)
    : m_keyField(std::move(keyField)), m_readTextProc(std::move(readTextProcName))
{
}

clsRecordStore::~clsRecordStore() = default;

// Names are unique within a record, so the direction of the search is free: from the back,
// where a change puts the field it made, so that a run of notes or thumbnails over thousands
// of records reads a few fields of each instead of all. Case folding maps one character to
// one, so only names of the same length need comparing.
qsizetype clsRecordStore::Record::indexOf(const QString& fieldName) const
{
    const qsizetype length = fieldName.size();
    for (qsizetype i = fields.size() - 1; i >= 0; --i) {
        const QString& name = fields.at(i).name;
        if (name.size() == length && name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool clsRecordStore::isValidFieldName(const QString& name)
{
    for (QChar c : name)
        if (c == kBar || c == u'=' || c == kCR || c == kLF)
            return false;
    return true;
}

// ESC is escaped too (and first), so that a value holding ESC "0D" and the like comes back as
// written. Files from before never hold ESC "1B" for anything else: there ESC was only ever
// written in front of 0D, 0A and 7C, or stood alone in a value.
//
// ESC "U" is new. No file written before can hold it: this store has always written every ESC
// of a value as ESC "1B", so in its files ESC is followed by 0D, 0A, 7C or 1B and nothing
// else, and the code page's own characters are written as they are, so every older file reads
// as it did.
QString clsRecordStore::escapeValue(const QString& value)
{
    if (std::none_of(value.cbegin(), value.cend(), needsEscape))
        return value;
    QString out;
    out.reserve(value.size() + 16);
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = value.at(i);
        if (c.isHighSurrogate() && i + 1 < n && value.at(i + 1).isLowSurrogate()) {
            appendCodePoint(out, QChar::surrogateToUcs4(c, value.at(i + 1)));
            ++i;
        } else if (cp1252::code(c) < 0)
            appendCodePoint(out, c.unicode());
        else if (c == kEsc)
            out += QLatin1String("\x1B" "1B");
        else if (c == kCR)
            out += QLatin1String("\x1B" "0D");
        else if (c == kLF)
            out += QLatin1String("\x1B" "0A");
        else if (c == kBar)
            out += QLatin1String("\x1B" "7C");
        else
            out += c;
    }
    return out;
}

// One pass from the left, so that a decoded ESC can never start a second sequence; upper-case
// codes only. An ESC before anything else stays as it is.
QString clsRecordStore::unescapeValue(const QString& value)
{
    if (!value.contains(kEsc))
        return value;
    QString out;
    out.reserve(value.size());
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = value.at(i);
        if (c == kEsc && i + 2 < n) {
            const QStringView code = QStringView(value).mid(i + 1, 2);
            QChar decoded;
            if (code == u"0D")
                decoded = kCR;
            else if (code == u"0A")
                decoded = kLF;
            else if (code == u"7C")
                decoded = kBar;
            else if (code == u"1B")
                decoded = kEsc;
            if (!decoded.isNull()) {
                out += decoded;
                i += 2;
                continue;
            }
            if (const char32_t cp = codePointAt(value, i)) {
                // A lone surrogate was written by its own code and comes back as it was.
                if (QChar::requiresSurrogates(cp)) {
                    out += QChar(QChar::highSurrogate(cp));
                    out += QChar(QChar::lowSurrogate(cp));
                } else {
                    out += QChar(char16_t(cp));
                }
                i += 1 + kCodePointDigits;
                continue;
            }
        }
        out += c;
    }
    return out;
}

bool clsRecordStore::AddField(const QString& name, const QString& value)
{
    if (!isValidFieldName(name))
        return false;
    // Case folding here maps one character to one, so names of other lengths never collide.
    for (const Field& f : std::as_const(m_building))
        if (f.name.size() == name.size() && f.name.compare(name, Qt::CaseInsensitive) == 0)
            return false;
    m_building.append(Field{name, value});
    return true;
}

bool clsRecordStore::AddItem(const QString& key)
{
    const QString folded = fold(key);
    if (m_byKey.contains(folded))
        return false;
    auto record = std::make_unique<Record>();
    record->key = key;
    record->fields = std::move(m_building);
    record->slot = m_slots.size();
    m_building = QList<Field>();
    m_byKey.insert(folded, record.get());
    m_slots.push_back(std::move(record));
    return true;
}

void clsRecordStore::ClearItemsFields()
{
    m_building.clear();
}

const clsRecordStore::Record* clsRecordStore::recordAt(qint32 index) const
{
    closeGaps();
    if (index < 1 || std::size_t(index) > m_slots.size())
        return nullptr;
    return m_slots[std::size_t(index) - 1].get();
}

void clsRecordStore::closeGaps() const
{
    if (m_gaps == 0)
        return;
    std::erase(m_slots, nullptr);
    for (std::size_t i = 0; i < m_slots.size(); ++i)
        m_slots[i]->slot = i;
    m_gaps = 0;
}

std::unique_ptr<clsRecordStore::Record> clsRecordStore::takeOut(Record* r)
{
    std::unique_ptr<Record> taken = std::move(m_slots[r->slot]);
    ++m_gaps;
    // Closing costs a pass over the slots, paid for by the changes that made the gaps.
    if (m_gaps > m_slots.size() - m_gaps)
        closeGaps();
    return taken;
}

QString clsRecordStore::ColValue(qint32 index, const QString& fieldName) const
{
    const Record* r = recordAt(index);
    if (!r)
        return QString();
    const qsizetype i = r->indexOf(fieldName);
    return i < 0 ? QString() : r->fields.at(i).value;
}

QString clsRecordStore::ItemKey(qint32 index) const
{
    const Record* r = recordAt(index);
    return r ? r->key : QString();
}

qint32 clsRecordStore::dropRecordsWithoutKeyField()
{
    qint32 dropped = 0;
    for (std::unique_ptr<Record>& slot : m_slots) {
        if (!slot)
            continue;
        const qsizetype i = slot->indexOf(m_keyField);
        if (i >= 0 && !slot->fields.at(i).value.trimmed().isEmpty())
            continue;
        m_byKey.remove(fold(slot->key));
        slot.reset();
        ++m_gaps;
        ++dropped;
    }
    closeGaps();
    return dropped;
}

bool clsRecordStore::hasKey(const QString& key) const
{
    return m_byKey.contains(fold(key));
}

QString clsRecordStore::valueByKey(const QString& key, const QString& fieldName) const
{
    const Record* r = m_byKey.value(fold(key), nullptr);
    if (!r)
        return QString();
    const qsizetype i = r->indexOf(fieldName);
    return i < 0 ? QString() : r->fields.at(i).value;
}

void clsRecordStore::ModifyItem(const QString& key, const QString& fieldName, const QString& value)
{
    Record* r = m_byKey.value(fold(key), nullptr);
    if (!r || !isValidFieldName(fieldName))
        return;
    const qsizetype i = r->indexOf(fieldName);
    if (i < 0) {
        r->fields.append(Field{fieldName, value});
    } else {
        // The field goes last with its new name and value, the others keep their order.
        std::rotate(r->fields.begin() + i, r->fields.begin() + i + 1, r->fields.end());
        Field& f = r->fields.last();
        f.name = fieldName;
        f.value = value;
    }
    if (r->slot + 1 == m_slots.size())
        return;
    std::unique_ptr<Record> moved = takeOut(r);
    moved->slot = m_slots.size();
    m_slots.push_back(std::move(moved));
}

void clsRecordStore::DelItem(const QString& key)
{
    const auto found = m_byKey.constFind(fold(key));
    if (found == m_byKey.cend())
        return;
    Record* r = found.value();
    m_byKey.erase(found);
    takeOut(r);
}

qint32 clsRecordStore::ItemCount() const
{
    return static_cast<qint32>(m_slots.size() - m_gaps);
}

QString clsRecordStore::WriteText() const
{
    static const QString bar(kBar);
    static const QString eq(QLatin1Char('='));
    static const QString endOfLine = QStringLiteral("|\r\n");
    clsConcat out;
    for (const auto& record : m_slots) {
        if (!record)
            continue;
        for (const Field& f : std::as_const(record->fields)) {
            out.Concat(bar);
            out.Concat(f.name);
            out.Concat(eq);
            out.Concat(escapeValue(f.value));
        }
        out.Concat(endOfLine);
    }
    return out.Value();
}

void clsRecordStore::ReadText(const QString& text)
{
    if (text.isEmpty())
        return;
    m_slots.clear();
    m_gaps = 0;
    m_byKey.clear();
    // Lines end in CR LF as written; a hand-edited file may end them in LF alone, which must
    // not run all records into one line.
    std::vector<ReadRecord> read;
    QSet<QString> ownKeys;
    QList<Field> previous;
    for (QStringView line : QStringView(text).split(kLF)) {
        if (line.endsWith(kCR))
            line.chop(1);
        if (line.isEmpty())
            continue;
        read.push_back(readLine(line, previous));
        if (!read.back().key.isEmpty())
            ownKeys.insert(fold(read.back().key));
    }
    // A record without a key of its own gets "k" and a number that no record of the text
    // holds, wherever in the text that record stands: a generated key must never push a
    // record that brought its key out of the store, or be pushed out by it.
    int keylessCounter = 0;
    for (ReadRecord& r : read) {
        if (r.key.isEmpty()) {
            do
                r.key = QStringLiteral("k") + QString::number(keylessCounter++);
            while (ownKeys.contains(fold(r.key)) || m_byKey.contains(fold(r.key)));
        }
        m_building = std::move(r.fields);
        if (!AddItem(r.key))
            s_HandleRuntimeError(m_readTextProc, QString(), duplicateKeyError());
    }
    m_building.clear();
}

namespace {
constexpr QChar kAdd(u'+');
constexpr QChar kPut(u'*');
constexpr QChar kRemove(u'-');
constexpr QChar kSet(u'=');
} // namespace

QString clsRecordStore::lineOf(const QList<Field>& fields)
{
    QString line;
    for (const Field& f : fields)
        line += kBar + f.name + QLatin1Char('=') + escapeValue(f.value);
    return line + kBar;
}

bool clsRecordStore::ownKey(const QString& key) const
{
    return !valueByKey(key, m_keyField).trimmed().isEmpty();
}

QStringList clsRecordStore::ActsBetween(const QString& keyField, const QString& before, const QString& after,
                                        bool addReplaces)
{
    clsRecordStore was(keyField, QStringLiteral("clsRecordStore.ActsBetween"));
    clsRecordStore now(keyField, QStringLiteral("clsRecordStore.ActsBetween"));
    was.ReadText(before);
    now.ReadText(after);
    QStringList acts;
    for (const auto& r : was.m_slots)
        if (r && was.ownKey(r->key) && !now.ownKey(r->key))
            acts << kRemove + escapeValue(r->key);
    for (const auto& r : now.m_slots) {
        if (!r || !now.ownKey(r->key))
            continue;
        const Record* old = was.ownKey(r->key) ? was.m_byKey.value(fold(r->key), nullptr) : nullptr;
        if (!old) {
            acts << (addReplaces ? kPut : kAdd) + lineOf(r->fields);
            continue;
        }
        const QString key = escapeValue(r->key) + kBar;
        for (const Field& f : r->fields) {
            const qsizetype i = old->indexOf(f.name);
            if (i < 0 || old->fields.at(i).value != f.value)
                acts << kSet + key + f.name + QLatin1Char('=') + escapeValue(f.value);
        }
        // A field the record no longer has reads as an empty one.
        for (const Field& f : old->fields)
            if (r->indexOf(f.name) < 0)
                acts << kSet + key + f.name + QLatin1Char('=');
    }
    return acts;
}

QStringList clsRecordStore::ActsOfImage(const QString& keyField, const QString& text)
{
    clsRecordStore image(keyField, QStringLiteral("clsRecordStore.ActsOfImage"));
    image.ReadText(text);
    QStringList acts;
    for (const auto& r : image.m_slots)
        if (r && image.ownKey(r->key))
            acts << kPut + lineOf(r->fields);
    return acts;
}

QStringList clsRecordStore::ApplyActs(const QStringList& acts)
{
    // What each record touched was before its first act, to tell which ones changed.
    QHash<QString, std::optional<QList<Field>>> before;
    QStringList touched;
    const auto touch = [&](const QString& key) {
        const QString folded = fold(key);
        if (before.contains(folded))
            return;
        const Record* r = ownKey(key) ? m_byKey.value(folded, nullptr) : nullptr;
        before.insert(folded, r ? std::optional<QList<Field>>(r->fields) : std::nullopt);
        touched << key;
    };
    int keylessCounter = 0;
    for (const QString& act : acts) {
        if (act.isEmpty())
            continue;
        const QChar verb = act.at(0);
        const QStringView rest = QStringView(act).mid(1);
        if (verb == kAdd || verb == kPut) {
            QList<Field> previous;
            ReadRecord added = readLine(rest, previous);
            if (added.key.trimmed().isEmpty())
                continue;
            touch(added.key);
            Record* own = m_byKey.value(fold(added.key), nullptr);
            if (own && ownKey(own->key)) {
                if (verb == kPut) {
                    own->key = added.key;
                    own->fields = std::move(added.fields);
                } else {
                    for (Field& f : added.fields)
                        if (own->indexOf(f.name) < 0)
                            own->fields.append(std::move(f));
                }
                continue;
            }
            if (own) {
                // A key the reading made up ("k0" for a line without a key field) is nobody's:
                // the record that brings it as its own takes it, the keyless one gets another.
                QString fresh;
                do
                    fresh = QStringLiteral("k") + QString::number(keylessCounter++);
                while (m_byKey.contains(fold(fresh)));
                m_byKey.remove(fold(own->key));
                own->key = fresh;
                m_byKey.insert(fold(fresh), own);
            }
            m_building = std::move(added.fields);
            AddItem(added.key);
            m_building.clear();
        } else if (verb == kRemove) {
            const QString key = unescapeValue(rest.toString());
            if (!ownKey(key))
                continue;
            touch(key);
            DelItem(key);
        } else if (verb == kSet) {
            const qsizetype bar = rest.indexOf(kBar);
            const qsizetype eq = rest.indexOf(u'=', bar + 1);
            if (bar < 0 || eq < 0)
                continue;
            const QString key = unescapeValue(rest.left(bar).toString());
            // A field of a record the store no longer holds goes with the record.
            if (!ownKey(key))
                continue;
            touch(key);
            ModifyItem(key, rest.mid(bar + 1, eq - bar - 1).toString(), unescapeValue(rest.mid(eq + 1).toString()));
        }
    }
    QStringList changed;
    for (const QString& key : std::as_const(touched)) {
        const Record* r = ownKey(key) ? m_byKey.value(fold(key), nullptr) : nullptr;
        const std::optional<QList<Field>> now = r ? std::optional<QList<Field>>(r->fields) : std::nullopt;
        if (now != before.value(fold(key)))
            changed << (r ? r->key : key);
    }
    return changed;
}

clsRecordStore::ReadRecord clsRecordStore::readLine(QStringView line, QList<Field>& previous)
{
    m_building.clear();
    QString key;
    qsizetype slot = 0;
    for (QStringView chunk : line.split(kBar, Qt::SkipEmptyParts)) {
        const qsizetype eq = chunk.indexOf(u'=');
        if (eq < 0)
            continue;
        // Records of one file share their field names, mostly in the same order, and many of
        // their values ("0", "-1", the currency, the site): what equals the line before is
        // reused, so thousands of records hold one copy of each, and dropping a record frees
        // only what is its own.
        const QStringView nameView = chunk.left(eq);
        const QStringView valueView = chunk.mid(eq + 1);
        if (slot == previous.size())
            previous.append(Field{});
        Field& before = previous[slot++];
        if (before.name.isNull() || before.name != nameView) {
            before.name = nameView.toString();
            before.value = unescapeValue(valueView.toString());
        } else if (before.value != valueView || valueView.contains(kEsc)) {
            before.value = unescapeValue(valueView.toString());
        }
        const QString name = before.name;
        const QString value = before.value;
        if (!AddField(name, value)) {
            // A second field of the same name keeps the first one's value, for the key too.
            s_HandleRuntimeError(m_readTextProc, QString(),
                                 isValidFieldName(name) ? duplicateKeyError() : invalidNameError());
            continue;
        }
        if (name.compare(m_keyField, Qt::CaseInsensitive) == 0)
            key = value;
    }
    ReadRecord r{key, std::move(m_building)};
    m_building = QList<Field>();
    return r;
}
