#include "common/IniFile.h"

#include "common/cp1252.h"
#include "common/files.h"
#include "common/text.h"


namespace {

constexpr qsizetype kMaxIniValue = 8191;

QStringList splitLines(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    // A final line end leaves one empty string behind it that is not a line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    return lines;
}

// The section name of a header line, or a null string for any other line.
QString sectionOf(const QString& line)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return QString();
    const qsizetype close = t.indexOf(QLatin1Char(']'));
    const QString name = close < 0 ? t.mid(1) : t.mid(1, close - 1);
    return name.trimmed().isNull() ? QStringLiteral("") : name.trimmed();
}

// Whether the text comes back unchanged from the file's code page.
bool keepsItsText(const QString& text)
{
    return cp1252::decode(cp1252::encode(text)) == text;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The key of a "key=value" line, or a null string for a blank line, a comment or a line
// without "=".
QString keyOf(const QString& line, QString* value = nullptr)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return QString();
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    if (eq < 0)
        return QString();
    if (value)
        *value = t.mid(eq + 1).trimmed();
    const QString k = t.left(eq).trimmed();
    return k.isNull() ? QStringLiteral("") : k;
}

// Line range [first, end) of the body of the first section with this name; first = -1
// when there is none.
void findSection(const QStringList& lines, const QString& section, qsizetype& first, qsizetype& end)
{
    first = -1;
    end = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = sectionOf(lines[i]);
        if (name.isNull())
            continue;
        if (first >= 0) {
            end = i;
            return;
        }
        if (sameName(name, section.trimmed()))
            first = i + 1;
    }
}

} // namespace

bool IniFile::load(const QString& path)
{
    m_lines.clear();
    m_changed = false;
    // The one reader of whole files: it never opens what is no regular file.
    bool failed = false;
    const QString text = f_ReadFile(path, &failed);
    if (failed)
        return false;
    m_lines = splitLines(text);
    return true;
}

QString IniFile::value(const QString& section, const QString& key) const
{
    qsizetype first = -1, end = 0;
    findSection(m_lines, section, first, end);
    if (first < 0)
        return QString();
    for (qsizetype i = first; i < end; ++i) {
        QString value;
        const QString k = keyOf(m_lines[i], &value);
        if (!k.isNull() && sameName(k, key.trimmed()))
            return f_CutAtNull(value).left(kMaxIniValue);
    }
    return QString();
}

bool IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const auto breaksLine = [](const QString& s) {
        return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')) || s.contains(QChar(0));
    };
    // A line break in a name or value would write keys or sections the caller never meant.
    if (section.trimmed().isEmpty() || key.trimmed().isEmpty() || breaksLine(section) || breaksLine(key)
        || breaksLine(value) || key.contains(QLatin1Char('=')) || section.contains(QLatin1Char(']')))
        return false;
    // A name is only written when the reader finds it again: a key line that reads as a
    // section header ("[") or a comment (";"), or a name the file's code page cannot hold,
    // would report success for a value nobody can read.
    const QString keyLine = key.trimmed() + QLatin1Char('=');
    const QString header = QLatin1Char('[') + section.trimmed() + QLatin1Char(']');
    if (!sectionOf(keyLine).isNull() || keyOf(keyLine) != key.trimmed() || !keepsItsText(key)
        || sectionOf(header) != section.trimmed() || !keepsItsText(section))
        return false;

    const QString entry = key.trimmed() + QLatin1Char('=') + value;
    qsizetype first = -1, end = 0;
    findSection(m_lines, section, first, end);
    // A null value removes the key, as the profile API does; there is nothing to remove
    // when the section is missing.
    const bool remove = value.isNull();
    if (first < 0) {
        if (remove)
            return true;
        m_lines << header << entry;
        m_changed = true;
        return true;
    }
    qsizetype found = -1;
    qsizetype lastEntry = first - 1;
    for (qsizetype i = first; i < end; ++i) {
        const QString k = keyOf(m_lines[i]);
        if (!m_lines[i].trimmed().isEmpty())
            lastEntry = i;
        if (!k.isNull() && sameName(k, key.trimmed())) {
            found = i;
            break;
        }
    }
    if (remove) {
        if (found < 0)
            return true;
        m_lines.removeAt(found);
    } else if (found >= 0) {
        m_lines[found] = entry;
    } else {
        m_lines.insert(lastEntry + 1, entry);
    }
    m_changed = true;
    return true;
}

bool IniFile::save(const QString& path) const
{
    return f_WriteFile(path, text());
}

QString IniFile::text() const
{
    QString text;
    for (const QString& l : m_lines)
        text += l + QStringLiteral("\r\n");
    return text;
}

void IniFile::setText(const QString& text)
{
    m_lines = splitLines(text);
    m_changed = false;
}

QList<IniFile::Entry> IniFile::entries() const
{
    QList<Entry> found;
    QString section;
    for (const QString& line : m_lines) {
        const QString name = sectionOf(line);
        if (!name.isNull()) {
            section = name;
            continue;
        }
        const QString key = keyOf(line);
        // Only what the reader finds: a key before any section is nobody's, nor one in a
        // second section of a name; of a key given twice the reader's value counts.
        if (key.isNull() || section.isNull() || !contains(section, key))
            continue;
        bool seen = false;
        for (const Entry& e : std::as_const(found))
            if (sameName(e.section, section) && sameName(e.key, key)) {
                seen = true;
                break;
            }
        if (!seen)
            found.append(Entry{section, key, value(section, key)});
    }
    return found;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    qsizetype first = -1, end = 0;
    findSection(m_lines, section, first, end);
    if (first < 0)
        return false;
    for (qsizetype i = first; i < end; ++i) {
        const QString k = keyOf(m_lines[i]);
        if (!k.isNull() && sameName(k, key.trimmed()))
            return true;
    }
    return false;
}
