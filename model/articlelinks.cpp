/*
 * Builds the addresses the result list opens from HTML key recipes. The article number or the
 * percent-encoded seller name fills the placeholders. Page and seller links are then wrapped by
 * f_MakeAffiliateLink, with the site found by its domain in the address. The other functions check
 * and tidy an address before it goes to a browser, and decide through a question the caller
 * supplies which selected rows to open.
 */
#include "model/articlelinks.h"

#include "common/text.h"
#include "core/htmlkeys.h"
#include "platform/messagebox.h"

#include <QRegularExpression>
#include <QUrl>
#include <array>

namespace {

const std::array<AffiliateSite, 13>& affiliateTable()
{
    // Order matters: the first contained domain wins, and "ebay.com" is part of "ebay.com.au".
    static const std::array<AffiliateSite, 13> table{{
        {QStringLiteral("ebay.at"), 16, QStringLiteral("3765-90076-73536-6")},
        {QStringLiteral("ebay.com.au"), 15, QStringLiteral("211-78014-74120-5")},
        {QStringLiteral("ebay.be"), 23, QStringLiteral("9281-60969-66161-6")},
        {QStringLiteral("ebay.ca"), 2, QStringLiteral("878-91709-65609-1")},
        {QStringLiteral("ebay.ch"), 193, QStringLiteral("9150-80817-21102-1")},
        {QStringLiteral("ebay.es"), 186, QStringLiteral("4549-78085-37173-5")},
        {QStringLiteral("ebay.fr"), 71, QStringLiteral("256-92130-56817-8")},
        {QStringLiteral("ebay.ie"), 205, QStringLiteral("7175-08704-20123-7")},
        {QStringLiteral("ebay.it"), 101, QStringLiteral("258-17085-93704-7")},
        {QStringLiteral("ebay.nl"), 146, QStringLiteral("4659-17216-87564-7")},
        {QStringLiteral("ebay.pl"), 212, QStringLiteral("2142-009629-67036-4")},
        {QStringLiteral("ebay.co.uk"), 3, QStringLiteral("173-08923-91001-3")},
        {QStringLiteral("ebay.com"), 0, QStringLiteral("175-31458-61799-2")},
    }};
    return table;
}

QString withArticleNo(qint32 key, const QString& articleNo)
{
    return f_Replace(f_GetHTMLkeyResult(key, QString()), QStringLiteral("%%article_no%%"), articleNo);
}

QString withSeller(qint32 key, const QString& seller)
{
    // QUrl::toPercentEncoding encodes the name as UTF-8 and leaves only unreserved characters
    // plain, so a blank, "&" or "#" becomes a percent sequence.
    return f_Replace(f_GetHTMLkeyResult(key, QString()), QStringLiteral("%%seller%%"),
                     QString::fromLatin1(QUrl::toPercentEncoding(seller)));
}

QString oneArticleText(const QString& what)
{
    return what + QStringLiteral(" kann nur für EINEN Artikel angewandt werden.\r\n\r\n"
                                 "Bitte wähle nur einen Artikel aus.");
}

} // namespace

// A case-sensitive substring test in table order, so an address with capitals in its domain falls
// through to the default site.
AffiliateSite f_AffiliateSiteOf(const QString& url)
{
    for (const AffiliateSite& site : affiliateTable())
        if (url.contains(site.domain, Qt::CaseSensitive))
            return site;
    return {QStringLiteral("ebay.de"), 77, QStringLiteral("093-96782-33014-4")};
}

QString f_MakeAffiliateLink(const QString& url)
{
    const AffiliateSite site = f_AffiliateSiteOf(url);
    QString suffix = f_GetHTMLkeyResult(7, QString());
    s_Replace(suffix, QStringLiteral("%%mkrid%%"), site.trackingId);
    s_Replace(suffix, QStringLiteral("%%siteid%%"), QString::number(site.siteId));
    // Example: an address that holds "?x=1" gets "&" and the filled key 7 text appended; an
    // address without "?" gets "?" instead.
    return url + (url.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?")) + suffix;
}

QString f_ArticlePageLink(const QString& articleNo)
{
    return f_MakeAffiliateLink(withArticleNo(6, articleNo));
}

QString f_ToolLink(qint32 toolNo, const QString& articleNo, const QString& seller)
{
    switch (toolNo) {
    case 2: return withArticleNo(20, articleNo);
    case 6: return withSeller(23, seller);
    case 8: return withArticleNo(22, articleNo);
    default: return QString();
    }
}

QString f_SellerLink(qint32 linkNo, const QString& seller)
{
    if (linkNo < 2 || linkNo > 5)
        return QString();
    // linkNo 2 reads key 26 and linkNo 5 reads key 29; the range check above keeps other numbers
    // from reading other keys.
    return f_MakeAffiliateLink(withSeller(24 + linkNo, seller));
}

bool f_IsWebAddress(const QString& url)
{
    // StrictMode makes malformed text invalid instead of repairing it. The address also needs a
    // host, and the scheme is compared in lower case, so "HTTPS" passes.
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    if (!u.isValid() || u.host().isEmpty())
        return false;
    const QString scheme = u.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString f_EncodeAddressBlanks(const QString& url)
{
    QString address = url.trimmed();
    // Only the space character is replaced; tabs and other whitespace inside the address stay as
    // they are.
    address.replace(QLatin1Char(' '), QStringLiteral("%20"));
    return address;
}

QString f_LeftoverPlaceholder(const QString& url)
{
    // At least one letter, digit or underscore must stand between the marks, so "%%%%" is not
    // reported; with no match, captured(0) is empty.
    static const QRegularExpression placeholder(QStringLiteral("%%[A-Za-z0-9_]+%%"));
    return placeholder.match(url).captured(0);
}

QString f_ManyWindowsQuestion(qint32 selectedCount)
{
    return QStringLiteral("Sollen wirklich ") + QString::number(selectedCount)
           + QStringLiteral(" Browser-Fenster für alle selektierten Artikel geöffnet werden?\r\n\r\n"
                            "Klicke 'Ja', um alle Fenster zu öffnen. Klicke 'Nein', um nur den Artikel "
                            "mit aktuellem Fokus zu öffnen.");
}

OpenSelection f_PlanOpenSelection(bool hasCurrentRow, qint32 selectedCount, bool browserIE,
                                  const std::function<qint32(qint32 selectedCount)>& ask)
{
    if (!hasCurrentRow)
        return OpenSelection::Nothing;
    if (selectedCount > 1 && browserIE) {
        // Without a question function the answer counts as vbNo, which gives the current row only.
        // Any answer other than vbCancel or vbYes also falls through to CurrentOnly, and a single
        // selected row is never asked about.
        const qint32 answer = ask ? ask(selectedCount) : qint32(vbNo);
        if (answer == vbCancel)
            return OpenSelection::Nothing;
        if (answer == vbYes)
            return OpenSelection::AllSelected;
    }
    return OpenSelection::CurrentOnly;
}

QString f_OneArticleToolText()
{
    return oneArticleText(QStringLiteral("Dieses Tool"));
}

QString f_OneArticleLinkText()
{
    return oneArticleText(QStringLiteral("Dieser Link"));
}
