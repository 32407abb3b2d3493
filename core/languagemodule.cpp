#include "core/languagemodule.h"

#include "core/clsHTMLKeyPool.h"
#include "core/globalobjects.h"
#include "core/globals.h"
#include "core/htmlkeys.h"
#include "common/cipher.h"
#include "common/clsSearchmask.h"
#include "common/crc32.h"
#include "common/datetime.h"
#include "common/files.h"
#include "common/text.h"
#include "core/clsCountryPool.h"
#include "core/clsCurrencyPool.h"
#include "core/clsSiteIDPool.h"
#include "core/KeyedCollection.h"
#include "core/recipetext.h"
#include "core/runtimeerror.h"
#include "platform/messagebox.h"
#include "buildinfo.h"
#include <QDir>
#include <QFileInfo>

#include <QFile>
#include <QLocale>
#include <cstdio>

bool g_SMLoaded = false;
qint32 g_SMVersion = 0;
QString g_SMProgramVersion;

namespace {

const QString kCRLF = QStringLiteral("\r\n");
const QString kMarker = QStringLiteral("[body]\r\n");
const QChar kListSeparator = QChar(8);
const QString kStepSeparator = QString(QChar(1));

// Blanks only, as the module format has always been trimmed; tabs and control characters
// (the list and step separators among them) stay.
QString trimBlanks(const QString& s)
{
    qsizetype a = 0, b = s.size();
    while (a < b && s[a] == u' ')
        ++a;
    while (b > a && s[b - 1] == u' ')
        --b;
    return s.mid(a, b - a);
}

void report(const QString& proc, const QString& what)
{
    s_HandleRuntimeError(proc, QString(), RuntimeError{13, what});
}

// A refused add reports the collection's own error ("key already in use"), with the entry
// that caused it as the extra text.
void reportRefused(const RuntimeError& error, const QString& entry)
{
    s_HandleRuntimeError(QStringLiteral("f_ReadSM"), entry, error);
}

// Splits the check-sum line off a module file and tests it. On success `checked` is the text
// the check sum covers and `markerAt` the 0-based index of the "[body]" line. A file without
// the marker is refused like one with a bad check sum: nothing in it could be trusted.
bool checkModule(const QString& fileText, QString& checked, qsizetype& markerAt)
{
    QString s = fileText;
    QString sumText;
    if (s.size() > 2) {
        const qsizetype lastBreak = s.left(s.size() - 2).lastIndexOf(kCRLF);
        if (lastBreak >= 0) {
            sumText = s.mid(lastBreak + 2);
            if (sumText.endsWith(kCRLF))
                sumText.chop(2);
            s.truncate(lastBreak + 2);
        }
    }
    quint32 expected = 0;
    if (!sumText.isEmpty()) {
        bool ok = false;
        const qulonglong v = sumText.toULongLong(&ok, 16);
        if (!ok || sumText.startsWith(u'+') || sumText.startsWith(u'-') || v > 0xFFFFFFFFull)
            return false;
        expected = quint32(v);
    }
    if (s.isEmpty() || quint32(f_CRC32String(s)) != expected)
        return false;
    markerAt = s.indexOf(kMarker, 0, Qt::CaseInsensitive);
    if (markerAt < 0)
        return false;
    checked = s;
    return true;
}

qint32 nonNegativeOr(const QString& field, qint32 fallback)
{
    return f_IsNonNegativeLong(field) ? f_ToLong(field) : fallback;
}

double exchangeRate(QString field)
{
    // The module writes rates with a point; the German number form reads them with a comma.
    field.replace(u'.', u',');
    bool ok = false;
    const double v = QLocale(QLocale::German, QLocale::Germany).toDouble(field.trimmed(), &ok);
    return ok ? v : 0.0;
}

QString groupCode(const QString& field)
{
    QString g = field.trimmed().toLower();
    if (g.isEmpty())
        return g;
    if (!g.startsWith(u'+'))
        g.prepend(u'+');
    if (!g.endsWith(u'+'))
        g.append(u'+');
    return g;
}

QString stepKeyText(qint32 keyNo, qint32 stepNo)
{
    return QStringLiteral("k%1_%2").arg(keyNo).arg(stepNo);
}

void fillKeys(const QStringList& lines)
{
    clsHTMLKeyPool& pool = *g_HTMLKeyPool;
    pool.Reset();
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 1 || !f_IsNonNegativeLong(line.left(eq)))
            continue;
        const qint32 keyNo = f_ToLong(line.left(eq));
        const QStringList parts = f_SplitText(line.mid(eq + 1), kStepSeparator, -1, 0);
        for (qsizetype j = 0; j < parts.size(); j += 2) {
            const qint32 stepNo = qint32(j / 2);
            if (j + 1 >= parts.size()) {
                report(QStringLiteral("f_ReadSM"), QStringLiteral("HTML-Key %1 Schritt %2 ohne Parameter").arg(keyNo).arg(stepNo));
                continue;
            }
            if (!f_IsLong(parts[j])) {
                report(QStringLiteral("f_ReadSM"), QStringLiteral("HTML-Key %1 Schritt %2: Befehl '%3' ist keine Zahl").arg(keyNo).arg(stepNo).arg(parts[j]));
                continue;
            }
            if (!pool.Add(keyNo, stepNo, f_ToLong(parts[j]), parts[j + 1]))
                reportRefused(KeyedCollection<int>::duplicateKeyError(stepKeyText(keyNo, stepNo)), line);
        }
        const qint32 endStep = qint32((parts.size() + 1) / 2);
        if (!pool.Add(keyNo, endStep, clsHTMLKeyPool::kEndMark, QString()))
            reportRefused(KeyedCollection<int>::duplicateKeyError(stepKeyText(keyNo, endStep)), line);
    }
}

QStringList listEntries(const QString& moduleText, const QString& name)
{
    return f_SplitText(f_GetHTMLKEYheaderParm(moduleText, name), QString(kListSeparator), -1, 0);
}

void fillTables(const QString& moduleText)
{
    auto& currencies = (*g_CurrencyPool);
    currencies.Reset();
    for (const QString& e : listEntries(moduleText, QStringLiteral("currency_list"))) {
        auto f = [&](int n) { return f_GetCommaItem(e, n); };
        RuntimeError refused;
        if (!currencies.Add(nonNegativeOr(f(1), 0), f(2), f(3), f(5), f(4), f(6), exchangeRate(f(7)),
                            nonNegativeOr(f(8), -1), &refused))
            reportRefused(refused, e);
    }
    auto& countries = (*g_CountryPool);
    countries.Reset();
    for (const QString& e : listEntries(moduleText, QStringLiteral("country_list"))) {
        auto f = [&](int n) { return f_GetCommaItem(e, n); };
        RuntimeError refused;
        if (!countries.Add(f_ToLong(f(1)), f(2), f(3).toUpper(), groupCode(f(4)), &refused))
            reportRefused(refused, e);
    }
    auto& sites = (*g_SiteIDPool);
    sites.Reset();
    for (const QString& e : listEntries(moduleText, QStringLiteral("siteid_list"))) {
        auto f = [&](int n) { return f_GetCommaItem(e, n); };
        RuntimeError refused;
        if (!sites.Add(f_ToLong(f(2)), nonNegativeOr(f(6), 0), f(1), f(3), f(4).toUpper(), f(5),
                       f_ParseBoolean(f(7), false), f(8), &refused))
            reportRefused(refused, e);
    }
}

} // namespace

bool f_IsValidSMText(const QString& text)
{
    QString checked;
    qsizetype markerAt = -1;
    return checkModule(text, checked, markerAt);
}

bool f_ReadSM()
{
    g_SMVersion = 0;
    if (!f_FileExists(g_SMFile))
        return false;
    QString s;
    qsizetype markerAt = -1;
    if (!checkModule(f_ReadFile(g_SMFile), s, markerAt))
        return false;

    const qsizetype bodyStart = markerAt + kMarker.size();
    QString moduleText = s.left(bodyStart);
    QString body = s.mid(bodyStart);
    if (body.endsWith(kCRLF))
        body.chop(2);
    QStringList lines;
    for (const QString& line : f_SplitText(body, kCRLF, -1, 0)) {
        lines << f_Decrypt(line, kSMCipherKey);
        moduleText += lines.last() + kCRLF;
    }

    fillKeys(lines);

    const QString version = f_GetHTMLKEYheaderParm(moduleText, QStringLiteral("sm_version"));
    if (f_IsLong(version))
        g_SMVersion = f_ToLong(version);
    else
        report(QStringLiteral("f_ReadSM"), QStringLiteral("sm_version fehlt oder ist keine Zahl: '%1'").arg(version));
    g_SMProgramVersion = f_GetHTMLKEYheaderParm(moduleText, QStringLiteral("program_version"));

    fillTables(moduleText);

    g_SMLoaded = true;
    return true;
}

QString f_GetHTMLKEYheaderParm(const QString& text, const QString& name)
{
    const QString wanted = name.toLower();
    if (wanted.isEmpty())
        return {};
    // The part before a line's first "=" is trimmed, so a name with blanks at its ends, an
    // "=" or a line break in it never matches.
    if (trimBlanks(wanted) != wanted || wanted.contains(u'=') || wanted.contains(kCRLF))
        return {};
    const qsizetype n = text.size();
    const qsizetype width = wanted.size();
    // Each search goes on behind the previous occurrence, and a line then begins no earlier
    // than there. A line matches when only blanks stand between its start and the occurrence
    // and between the occurrence and the line's first "=". Every scan below covers text no
    // earlier scan of its kind covered, so the whole search is linear in the text.
    qsizetype searchedFrom = 0;
    qsizetype lineEnd = -1; // end of the line of the previous occurrence
    for (;;) {
        const qsizetype at = text.indexOf(wanted, searchedFrom, Qt::CaseInsensitive);
        if (at < 0)
            return {};
        if (at > lineEnd) {
            lineEnd = text.indexOf(kCRLF, at);
            if (lineEnd < 0)
                lineEnd = n;
        }
        qsizetype lineStart = searchedFrom;
        for (qsizetype i = at - 1; i >= searchedFrom + 1; --i) {
            if (text.at(i - 1) == u'\r' && text.at(i) == u'\n') {
                lineStart = i + 1;
                break;
            }
        }
        qsizetype k = lineStart;
        while (k < at && text.at(k) == u' ')
            ++k;
        if (k == at && at + width <= lineEnd) {
            qsizetype e = at + width;
            while (e < lineEnd && text.at(e) == u' ')
                ++e;
            if (e < lineEnd && text.at(e) == u'=')
                return trimBlanks(text.mid(e + 1, lineEnd - e - 1));
        }
        searchedFrom = at + width;
    }
}

QString f_ShippedSMFile()
{
    const QString installed =
        QDir::cleanPath(g_AppPath + QStringLiteral(KOB_DATA_FROM_BIN)) + QLatin1Char('/') + kSMFileName;
    if (QFileInfo::exists(installed))
        return installed;
    return g_AppPath + kSMFileName;
}

bool s_InstallShippedSM()
{
    const QString shipped = f_ReadFile(f_ShippedSMFile());
    if (!f_IsValidSMText(shipped))
        return false;
    // A valid module of the user's stays unless the program brings a newer one (after an
    // update of the program); an equal or newer one, e.g. downloaded, is kept.
    const QString current = f_ReadFile(g_SMFile);
    if (f_IsValidSMText(current)) {
        const QString ownVersion = f_GetHTMLKEYheaderParm(current, QStringLiteral("sm_version"));
        const QString shippedVersion = f_GetHTMLKEYheaderParm(shipped, QStringLiteral("sm_version"));
        if (!f_IsNonNegativeLong(shippedVersion))
            return false;
        if (f_IsNonNegativeLong(ownVersion) && f_ToLong(shippedVersion) <= f_ToLong(ownVersion))
            return false;
    }
    // f_WriteFile replaces the file by rename: the old module stays whole until the new one is.
    return f_WriteFile(g_SMFile, shipped);
}
