/*
 * Hands articles to two external bidding programs. For the Pro program, the articles become
 * semicolon-separated lines written to a file in its install folder. For the Plus program, one
 * article's values go into its section of the registry store. Both folders are read from the
 * registry store, and each program is started with -bay only after its data is in place. Each
 * entry point returns a status text.
 */
#include "model/moltaro.h"

#include "common/datevalue.h"
#include "common/files.h"
#include "common/numbers.h"
#include "common/text.h"
#include "model/tArticle.h"
#include "platform/opener.h"
#include "platform/registry.h"

#include <QDebug>
#include <QDir>

namespace {

const QString kProStarted = QStringLiteral("MoltaroPro wurde erfolgreich gestartet.");
const QString kProFailed = QStringLiteral("Fehler beim Aufruf von MoltaroPro!");
const QString kPlusStarted = QStringLiteral("MoltaroPlus wurde erfolgreich gestartet.");
const QString kPlusFailed = QStringLiteral("Fehler beim Aufruf von MoltaroPlus!");

// CR and LF each become one blank, so a CR LF pair turns into two blanks.
QString oneLine(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\r'), QLatin1Char(' '));
    t.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return t;
}

QString installDir(const QString& section)
{
    // Empty when the setting is missing, which startProgram and the Pro hand-over treat as a
    // failure.
    return GetSetting(kMoltaroRegistryApp, section, QStringLiteral("InstallDir"), QString());
}

// The program is started with an argument list, so a folder with blanks needs no quoting.
bool startProgram(const QString& folder, const QString& exe)
{
    if (folder.isEmpty())
        return false;
    return opener().startProgram(QDir(folder).filePath(exe), QStringList{QStringLiteral("-bay")});
}

} // namespace

// A zero Price falls back to the Buy-It-Now price.
double f_MoltaroPrice(const tArticle& article)
{
    return article.Price == 0 ? article.BuyItNowPrice : article.Price;
}

QString f_MoltaroNumberText(double value)
{
    // Up to 15 significant digits without grouping; e.g. 12.5 becomes "12,5" when the user's
    // decimal sign is a comma. Very large or very small values come out in exponent form.
    QString text = QString::number(value, 'g', 15);
    text.replace(QLatin1Char('.'), f_UserNumberLocale().decimalSign);
    return text;
}

QString f_MoltaroEndText(const tArticle& article)
{
    if (!article.EndTime)
        return QString();
    // Uses a 24-hour clock and a four-digit year.
    return datevalue::toDateTime(*article.EndTime).toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
}

QString f_MoltaroCsvLine(const tArticle& article)
{
    const QStringList fields{
        f_CSVField(f_MoltaroNumberText(f_MoltaroPrice(article))),
        f_CSVField(QString::number(article.BidCount)),
        f_CSVField(oneLine(article.ArticleName)),
        f_CSVField(oneLine(article.ArticleNo)),
        f_CSVField(f_MoltaroEndText(article)),
        f_CSVField(QString::number(article.CurrencyID)),
    };
    return fields.join(QLatin1Char(';'));
}

QString f_MoltaroCsvText(const QList<tArticle>& articles)
{
    QStringList lines;
    lines.reserve(articles.size());
    for (const tArticle& a : articles)
        lines.append(f_MoltaroCsvLine(a));
    // An empty list yields an empty text, and so an empty file.
    return lines.join(QStringLiteral("\r\n"));
}

QString s_HandOverToMoltaroPro(const QList<tArticle>& articles)
{
    const QString folder = installDir(kMoltaroProSection);
    if (folder.isEmpty())
        return kProFailed;
    const QString path = QDir(folder).filePath(kMoltaroCsvName);
    // A failed write is logged with its path and returns the failure text before anything is
    // started.
    if (!f_WriteFile(path, f_MoltaroCsvText(articles))) {
        qWarning().noquote() << "hand-over file not written:" << path;
        return kProFailed;
    }
    return startProgram(folder, QStringLiteral("moltaropro.exe")) ? kProStarted : kProFailed;
}

QString s_HandOverToMoltaroPlus(const tArticle& article)
{
    const QString folder = installDir(kMoltaroPlusSection);
    // The values are saved even when no folder is set; startProgram then fails on the empty folder
    // and the failure text is returned.
    SaveSetting(kMoltaroRegistryApp, kMoltaroPlusSection, QStringLiteral("AuktionTitel"), article.ArticleName);
    SaveSetting(kMoltaroRegistryApp, kMoltaroPlusSection, QStringLiteral("endet"), f_MoltaroEndText(article));
    SaveSetting(kMoltaroRegistryApp, kMoltaroPlusSection, QStringLiteral("itemID"), article.ArticleNo);
    SaveSetting(kMoltaroRegistryApp, kMoltaroPlusSection, QStringLiteral("currencyID"),
                QString::number(article.CurrencyID));
    SaveSetting(kMoltaroRegistryApp, kMoltaroPlusSection, QStringLiteral("currentbid"),
                f_MoltaroNumberText(f_MoltaroPrice(article)));
    return startProgram(folder, QStringLiteral("moltaroplus.exe")) ? kPlusStarted : kPlusFailed;
}
