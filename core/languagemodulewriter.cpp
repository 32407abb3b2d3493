/*
 * Builds the module file text from its readable source in one pass. Comment and blank lines are
 * dropped and the version placeholders are filled in. Head lines are kept as written, and the
 * sm_version line may be replaced. Each body line is turned into its plain form (HTML key steps
 * joined by character 1, parameter entries by character 8), optionally rebased, checked to survive
 * the cipher, and enciphered. The result is head, a "[body]" line, the body lines, each ended by
 * CRLF, and a final CRC32 line over everything before it.
 */
#include "core/languagemodulewriter.h"

#include "buildinfo.h"
#include "common/cp1252.h"
#include "core/languagemodule.h"
#include "common/cipher.h"
#include "common/clsSearchmask.h"
#include "common/crc32.h"
#include "common/datetime.h"
#include "common/files.h"
#include "common/text.h"
#include "core/clsCountryPool.h"
#include "core/clsCurrencyPool.h"
#include "core/clsSiteIDPool.h"
#include "core/globalobjects.h"
#include "core/recipetext.h"

#include <QRegularExpression>
#include <QStringList>

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// Splits at sep, honouring the backslash escapes, and resolves them in the parts.
QStringList splitEscaped(const QString& text, QChar sep)
{
    // Starts with one empty part so the first character has a part to go into; empty text gives
    // one empty part. Example: "a\^b^c" split at '^' gives "a^b" and "c".
    QStringList parts{QString()};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size() &&
            (text[i + 1] == u'\\' || text[i + 1] == u'^' || text[i + 1] == u'~')) {
            // Only a backslash before '\', '^' or '~' is an escape; any other backslash, or one at
            // the very end, is kept as it is.
            parts.last() += text[++i];
        } else if (c == sep) {
            parts << QString();
        } else {
            parts.last() += c;
        }
    }
    return parts;
}

QString rebase(const QString& line, const QString& base)
{
    if (base.isEmpty())
        return line;
    static const QRegularExpression address(QStringLiteral("https?://([^/\\x01\\x08]+)"));
    QString out = line;
    out.replace(address, base + QStringLiteral("/\\1"));
    return out;
}

QString bodyLine(const QString& line, QString* error)
{
    const qsizetype eq = line.indexOf(u'=');
    // Catches both a line with no '=' (-1) and one starting with '=' (0).
    if (eq < 1) {
        *error = QStringLiteral("Zeile ohne Name und '=': ") + line;
        return {};
    }
    const QString name = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1);
    bool isKey = false;
    // A name that reads as an unsigned number ("5", "05") marks an HTML key; "-5" or "x5" is a
    // parameter.
    name.toUInt(&isKey);
    if (isKey) {
        // An empty value gives no steps and no error. Otherwise every even index must be an
        // integer command followed by a parameter, so "3^abc^7" fails because 7 has none.
        const QStringList steps = value.isEmpty() ? QStringList() : splitEscaped(value, u'^');
        for (qsizetype i = 0; i < steps.size(); i += 2) {
            bool ok = false;
            steps[i].toInt(&ok);
            if (!ok || i + 1 >= steps.size()) {
                *error = QStringLiteral("HTML-Key %1: Schritte müssen Paare aus Befehl und Parameter sein").arg(name);
                return {};
            }
        }
        // Escapes are already resolved, so a literal '^' from "\^" stays inside its step.
        return name + u'=' + steps.join(QChar(1));
    }
    // An empty value still gives one empty entry, so "name=" stays "name=".
    QStringList entries = splitEscaped(value, u'~');
    for (QString& e : entries)
        e = e.trimmed();
    return name + u'=' + entries.join(QChar(8));
}

} // namespace

QString f_BuildSMFromSource(const QString& source, const SMWriterOptions& options, QString* error)
{
    QString dummy;
    // Clearing err first lets the check after each body line see only that line's error.
    QString& err = error ? *error : dummy;
    err.clear();

    QStringList head, body;
    bool inBody = false;
    QString src = source;
    // CRLF is folded to LF so splitting at '\n' handles either line ending.
    src.replace(kCRLF, QStringLiteral("\n"));
    for (const QString& raw : src.split(u'\n')) {
        // The '#' test looks at the untrimmed line, so an indented '#' line is kept.
        if (raw.trimmed().isEmpty() || raw.startsWith(u'#'))
            continue;
        QString line = raw;
        line.replace(QStringLiteral("@PROGRAM_MAJOR@"), QString::number(KOB_VERSION_MAJOR));
        line.replace(QStringLiteral("@PROGRAM_MINOR@"), QString::number(KOB_VERSION_MINOR));
        line.replace(QStringLiteral("@PROGRAM_REVISION@"), QString::number(KOB_VERSION_REVISION));
        if (!inBody) {
            // The marker is matched ignoring case and blanks, is itself dropped, and is written
            // back below as "[body]".
            if (line.trimmed().compare(QStringLiteral("[body]"), Qt::CaseInsensitive) == 0) {
                inBody = true;
                continue;
            }
            // Any head line whose trimmed text starts with "sm_version" is replaced whole.
            if (options.smVersion >= 0 && line.trimmed().startsWith(QStringLiteral("sm_version"), Qt::CaseInsensitive))
                line = QStringLiteral("sm_version=%1").arg(options.smVersion);
            head << line;
            continue;
        }
        const QString plain = rebase(bodyLine(line, &err), options.rebaseUrl);
        if (!err.isEmpty())
            return {};
        // The cipher cannot carry every character (code 255, characters outside cp1252);
        // refusing here beats shipping a module whose text comes back changed.
        if (cp1252::decode(cp1252::encode(plain)) != plain || f_Decrypt(f_Encrypt(plain, kSMCipherKey), kSMCipherKey) != plain) {
            err = QStringLiteral("Zeichen, die das Sprachmodul nicht tragen kann: ") + raw;
            return {};
        }
        body << f_Encrypt(plain, kSMCipherKey);
    }
    // A source with no marker yields no module, even if it had head lines.
    if (!inBody) {
        err = QStringLiteral("Die Quelle hat keine Zeile [body]");
        return {};
    }
    QString text;
    for (const QString& line : head)
        text += line + kCRLF;
    text += QStringLiteral("[body]") + kCRLF;
    for (const QString& line : body)
        text += line + kCRLF;
    // Covers head, marker and body lines with their CRLFs. It is written as 8 upper-case hex
    // digits with leading zeros, e.g. 0x1A2B gives "00001A2B".
    const quint32 crc = quint32(f_CRC32String(text));
    return text + QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper() + kCRLF;
}
