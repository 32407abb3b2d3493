#include "core/SessionSettings.h"

#include "common/clsRecordStore.h"
#include "common/text.h"
#include "core/settings.h"

#include <algorithm>
#include <utility>

namespace {

// The search history in the settings: texts under numbered keys, the newest first.
const QString kHistorySection = QStringLiteral("search");
const QString kTextPrefix = QStringLiteral("query_");
// The texts a session removed from the history, numbered alike; only kept files hold them.
const QString kRemovedSection = QStringLiteral("search_removed");

// The acts, one line each: "=" section "|" key "|" value, "+" a search text added, "-" one removed,
// each part escaped as the record store escapes values.
constexpr QChar kSetKey(u'=');
constexpr QChar kAddText(u'+');
constexpr QChar kRemoveText(u'-');

QString setAct(const QString& section, const QString& key, const QString& value)
{
    return kSetKey + clsRecordStore::escapeValue(section) + QLatin1Char('|') + clsRecordStore::escapeValue(key)
           + QLatin1Char('|') + clsRecordStore::escapeValue(value);
}

bool isHistoryKey(const QString& section, const QString& key)
{
    if (section.compare(kHistorySection, Qt::CaseInsensitive) != 0
        || !key.startsWith(kTextPrefix, Qt::CaseInsensitive))
        return false;
    const QString number = key.mid(kTextPrefix.size());
    return !number.isEmpty() && std::all_of(number.cbegin(), number.cend(), [](QChar c) { return c.isDigit(); });
}

bool isRemovedSection(const QString& section)
{
    return section.compare(kRemovedSection, Qt::CaseInsensitive) == 0;
}

// As the settings reader takes them: up to the first gap.
QStringList textsOf(const IniFile& ini, const QString& section)
{
    QStringList texts;
    for (int i = 1; i <= 9999; ++i) {
        const QString text = ini.value(section, kTextPrefix + QString::number(i));
        if (text.isEmpty())
            break;
        texts << text;
    }
    return texts;
}

// The texts under the numbered keys, every key after them up to clearUpTo removed, and any
// numbered key that follows on from there.
void setTexts(IniFile& ini, const QString& section, const QStringList& texts, int clearUpTo)
{
    const int last = std::max(clearUpTo, int(texts.size()));
    for (int i = 1; i <= last; ++i)
        ini.setValue(section, kTextPrefix + QString::number(i), i <= texts.size() ? texts[i - 1] : QString());
    for (int i = last + 1; i <= 9999 && ini.contains(section, kTextPrefix + QString::number(i)); ++i)
        ini.setValue(section, kTextPrefix + QString::number(i), QString());
}

void setHistory(IniFile& ini, QStringList texts)
{
    // A text with a line break has no line of its own in the file: left in, its key would keep
    // the text it held before, and the reader would find that one twice.
    texts.removeIf([](const QString& t) {
        return t.contains(QLatin1Char('\r')) || t.contains(QLatin1Char('\n')) || t.contains(QChar(0));
    });
    setTexts(ini, kHistorySection, texts.mid(0, kMaxSearchHistory), kMaxSearchHistory);
}

// The history reader takes a text once, whatever its case.
bool alike(const QString& a, const QString& b)
{
    return f_StrEqual(a, b, true);
}

bool containsAlike(const QStringList& texts, const QString& text)
{
    return std::any_of(texts.cbegin(), texts.cend(), [&text](const QString& t) { return alike(t, text); });
}

qsizetype removeAlike(QStringList& texts, const QString& text)
{
    return texts.removeIf([&text](const QString& t) { return alike(t, text); });
}

} // namespace

void SessionSettings::start(const QString& text)
{
    m_start.setText(text);
}

void SessionSettings::noteStart(const QString& section, const QString& key, const QString& value)
{
    if (!m_noted.contains(section, key))
        m_noted.setValue(section, key, value.isNull() ? QStringLiteral("") : value);
}

void SessionSettings::noteStart(const IniFile& image)
{
    for (const IniFile::Entry& e : image.entries())
        noteStart(e.section, e.key, e.value);
}

void SessionSettings::noteMeasured(const QString& section, const QString& key)
{
    if (!measured(section, key))
        m_measured.append({section, key});
}

bool SessionSettings::measured(const QString& section, const QString& key) const
{
    return std::any_of(m_measured.cbegin(), m_measured.cend(), [&](const std::pair<QString, QString>& m) {
        return m.first.compare(section, Qt::CaseInsensitive) == 0 && m.second.compare(key, Qt::CaseInsensitive) == 0;
    });
}

QString SessionSettings::current(const QString& section, const QString& key) const
{
    if (m_set.contains(section, key))
        return m_set.value(section, key);
    if (m_noted.contains(section, key))
        return m_noted.value(section, key);
    return m_start.value(section, key);
}

QStringList SessionSettings::currentHistory() const
{
    QStringList history = textsOf(m_noted, kHistorySection);
    if (history.isEmpty())
        history = textsOf(m_start, kHistorySection);
    for (const QString& t : m_removed)
        removeAlike(history, t);
    for (const QString& t : m_added)
        removeAlike(history, t);
    return (m_added + history).mid(0, kMaxSearchHistory);
}

void SessionSettings::set(const QString& section, const QString& key, const QString& value)
{
    if (isHistoryKey(section, key) || isRemovedSection(section) || measured(section, key))
        return;
    // A removed key reads as an empty one.
    const QString v = value.isNull() ? QStringLiteral("") : value;
    if (v != current(section, key) && m_set.setValue(section, key, v))
        m_acts << setAct(section, key, v);
}

void SessionSettings::setAll(const IniFile& image)
{
    for (const IniFile::Entry& e : image.entries())
        set(e.section, e.key, e.value);

    const QStringList now = textsOf(image, kHistorySection);
    const QStringList was = currentHistory();
    QStringList added;
    for (const QString& t : now)
        if (!containsAlike(was, t))
            added << t;
    // A full history drops its oldest texts for new ones: those went, nobody removed them.
    qsizetype lastStaying = -1;
    for (qsizetype i = 0; i < was.size(); ++i)
        if (containsAlike(now, was[i]))
            lastStaying = i;
    for (qsizetype i = 0; i < was.size(); ++i) {
        if (containsAlike(now, was[i]) || (now.size() >= kMaxSearchHistory && i > lastStaying))
            continue;
        removeAlike(m_added, was[i]);
        removeAlike(m_removed, was[i]);
        m_removed << was[i];
        m_acts << kRemoveText + clsRecordStore::escapeValue(was[i]);
    }
    for (const QString& t : added)
        removeAlike(m_removed, t);
    m_added = added + m_added;
    // The oldest first, so that the newest ends in front.
    for (auto t = added.crbegin(); t != added.crend(); ++t)
        m_acts << kAddText + clsRecordStore::escapeValue(*t);
}

void SessionSettings::written(const QString& text)
{
    // What the session set is the file's now; a value noted as its start that it never set is
    // still what it holds (a window's place fitted to this screen, not the file's).
    for (const IniFile::Entry& e : m_set.entries())
        m_noted.setValue(e.section, e.key, QString());
    if (!m_added.isEmpty() || !m_removed.isEmpty())
        setTexts(m_noted, kHistorySection, {}, kMaxSearchHistory);
    m_start.setText(text);
    m_set = IniFile();
    m_added.clear();
    m_removed.clear();
}

QStringList SessionSettings::takeActs()
{
    return std::exchange(m_acts, {});
}

qint32 SessionSettings::apply(QString& text, const QStringList& acts)
{
    IniFile settings;
    settings.setText(text);
    const IniFile before = settings;
    const QStringList historyBefore = textsOf(settings, kHistorySection);
    QStringList history = historyBefore;
    QList<std::pair<QString, QString>> keys;
    QStringList added;
    for (const QString& act : acts) {
        if (act.isEmpty())
            continue;
        const QChar verb = act.at(0);
        const QStringView rest = QStringView(act).mid(1);
        if (verb == kSetKey) {
            const QStringList parts = rest.toString().split(QLatin1Char('|'));
            if (parts.size() != 3)
                continue;
            const QString section = clsRecordStore::unescapeValue(parts[0]);
            const QString key = clsRecordStore::unescapeValue(parts[1]);
            if (isHistoryKey(section, key) || isRemovedSection(section))
                continue;
            // An emptied value is written too; it counts only where the reader finds another.
            if (settings.setValue(section, key, clsRecordStore::unescapeValue(parts[2])))
                keys.append({section, key});
        } else if (verb == kAddText) {
            const QString t = clsRecordStore::unescapeValue(rest.toString());
            removeAlike(history, t);
            history.prepend(t);
            removeAlike(added, t);
            added << t;
        } else if (verb == kRemoveText) {
            removeAlike(history, clsRecordStore::unescapeValue(rest.toString()));
        }
    }
    history = history.mid(0, kMaxSearchHistory);
    if (history != historyBefore.mid(0, kMaxSearchHistory))
        setHistory(settings, history);

    qint32 changed = 0;
    QList<std::pair<QString, QString>> counted;
    for (const auto& [section, key] : std::as_const(keys)) {
        const bool again = std::any_of(counted.cbegin(), counted.cend(), [&](const auto& c) {
            return c.first.compare(section, Qt::CaseInsensitive) == 0 && c.second.compare(key, Qt::CaseInsensitive) == 0;
        });
        if (again)
            continue;
        counted.append({section, key});
        if (settings.value(section, key) != before.value(section, key))
            ++changed;
    }
    // A text added counts where it is not already the text at its place; one removed counts
    // where none alike is left.
    for (qsizetype i = 0; i < history.size(); ++i)
        if (containsAlike(added, history[i]) && (i >= historyBefore.size() || historyBefore[i] != history[i]))
            ++changed;
    for (const QString& t : historyBefore)
        if (!containsAlike(history, t))
            ++changed;
    if (settings.changed())
        text = settings.text();
    return changed;
}

QStringList SessionSettings::actsOfImage(const QString& text)
{
    IniFile image;
    image.setText(text);
    QStringList acts;
    for (const IniFile::Entry& e : image.entries())
        if (!isHistoryKey(e.section, e.key) && !isRemovedSection(e.section))
            acts << setAct(e.section, e.key, e.value);
    const QStringList added = textsOf(image, kHistorySection);
    for (const QString& t : textsOf(image, kRemovedSection))
        if (!containsAlike(added, t))
            acts << kRemoveText + clsRecordStore::escapeValue(t);
    for (auto t = added.crbegin(); t != added.crend(); ++t)
        acts << kAddText + clsRecordStore::escapeValue(*t);
    return acts;
}

void SessionSettings::clear()
{
    *this = SessionSettings();
}
