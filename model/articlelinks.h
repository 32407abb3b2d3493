#pragma once
// The addresses the result list opens: article pages and eBay's seller pages wrapped into the
// affiliate link of their eBay site, the small web tools for one article, and which rows the
// "open selected articles" command opens.
#include <QString>
#include <QtGlobal>
#include <functional>

struct AffiliateSite {
    QString domain;     // eBay's site domain, searched in the address (case-sensitive)
    qint32 siteId;      // goes into "%%siteid%%"
    QString trackingId; // goes into "%%mkrid%%"
};

// The site of an address: the first table entry whose domain the address contains, in table
// order (Australia before the United States, whose domain is part of Australia's); Germany
// when none matches.
AffiliateSite f_AffiliateSiteOf(const QString& url);
// The address followed by "&" (when it already holds "?") or "?" and HTML key 7 with the
// tracking id and site number of its site filled in.
QString f_MakeAffiliateLink(const QString& url);
// HTML key 6 with the article number, affiliate-wrapped.
QString f_ArticlePageLink(const QString& articleNo);
// The tool addresses (2: key 20, 6: key 23 with the seller, 8: key 22), without affiliate
// wrapper; "" for another number.
QString f_ToolLink(qint32 toolNo, const QString& articleNo, const QString& seller);
// The seller links 2 to 5 (keys 26 to 29), affiliate-wrapped; "" for another number. The
// seller name is percent-encoded: a name is data, and "&" or "#" in it must not change the
// address.
QString f_SellerLink(qint32 linkNo, const QString& seller);
// Only these addresses are handed to a browser.
bool f_IsWebAddress(const QString& url);
// The address as it goes to the browser: trimmed, every blank inside it encoded as "%20" (a
// key's recipe may leave one, and a blank is no character of an address).
QString f_EncodeAddressBlanks(const QString& url);
// The first "%%name%%" placeholder an address still holds, "" when none is left: the key
// names a placeholder that nothing fills, so the address leads nowhere.
QString f_LeftoverPlaceholder(const QString& url);

// What "open the selected articles" opens.
enum class OpenSelection { Nothing, AllSelected, CurrentOnly };
// The question before opening several browser windows, and its title.
QString f_ManyWindowsQuestion(qint32 selectedCount);
inline const QString kManyWindowsTitle = QStringLiteral("Mehrere Browser-Fenster öffnen");
// The rule: nothing without a current row; with several rows selected and the browser
// automation on, ask (the answer is a message-box result: vbYes, vbNo or vbCancel); all
// selected rows on Yes, else the current row only. ask is called only when the rule asks.
OpenSelection f_PlanOpenSelection(bool hasCurrentRow, qint32 selectedCount, bool browserIE,
                                  const std::function<qint32(qint32 selectedCount)>& ask);

// The boxes of the one-article commands.
inline const QString kToolsTitle = QStringLiteral("Tools");
inline const QString kEbayLinksTitle = QStringLiteral("eBay Links");
QString f_OneArticleToolText();
QString f_OneArticleLinkText();
