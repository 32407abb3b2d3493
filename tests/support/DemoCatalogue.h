#pragma once
// A canned German eBay for the loopback server: a fixed catalogue of a few hundred articles in
// a small category tree, answered as eBay's services answer. The same seed gives the same
// catalogue on every run; only the end times follow the time the catalogue was made.
//
// Addresses, as a language module rebased onto the server gives them (host as first segment):
//   GET  /svcs.ebay.com/services/search/FindingService/v1?...   findItemsAdvanced, paged
//   POST /api.ebay.com/ws/api.dll  (X-EBAY-API-CALL-NAME)       GetItem, GetCategories
//   GET  /i.ebayimg.com/thumbs/<id>.jpg, /plus/<id>.png, /images/<id>.jpg   pictures
//   GET  /www.ebay.de/itm/<id>                                   a small article page
#include "support/LoopbackRequest.h"
#include "support/LoopbackResponse.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class LoopbackServer;

struct DemoCategory {
    qint32 id = 0;
    qint32 parentId = 0; // 0 for a main category
    QString name;
};

struct DemoArticle {
    QString itemId;
    QString title;
    QString subtitle;
    qint32 categoryId = 0;
    QString listingType; // Auction, AuctionWithBIN, FixedPrice, StoreInventory
    double price = 0;    // current price in the article's currency
    double buyItNow = 0; // auctions with buy-it-now only
    qint32 bids = 0;
    QString currency;          // EUR, CHF or USD
    double convertedPrice = 0; // the price in euro
    QString shippingType;      // Flat, Free, FreePickup
    double shipping = 0;       // in the article's currency, as its prices
    QString postalCode;
    QString location;
    QString country;
    QString seller;
    qint32 feedback = 0;
    double positivePercent = 0;
    QDateTime startUtc;
    QDateTime endUtc;
    qint32 conditionId = 0;
    QString conditionName;
    bool bestOffer = false;
    bool payPal = false;
    bool galleryPlus = false;
};

// The paging of one findItemsAdvanced request, as the answer reports it.
struct DemoPage {
    qint32 pageNumber = 1;
    qint32 entriesPerPage = 100;
    qint32 totalEntries = 0;
    qint32 totalPages = 0;
    std::vector<const DemoArticle*> items;
};

class DemoCatalogue {
public:
    static constexpr qint32 kCategoryVersion = 121;

    // articleCount articles ending between a few minutes and a week after nowUtc.
    explicit DemoCatalogue(const QDateTime& nowUtc, int articleCount = 360);

    // "http://127.0.0.1:<port>": the base of the picture and page addresses in the answers.
    void setBaseUrl(const QString& base) { m_base = base; }
    // A result page after the first is answered only after this wait, as a distant server
    // answers: long enough for a person to see a search page on and to stop it. 0 (the
    // default, for the tests): at once.
    void setLaterPageDelay(int ms) { m_laterPageDelayMs = ms; }

    const std::vector<DemoArticle>& articles() const { return m_articles; }
    const std::vector<DemoCategory>& categories() const { return m_categories; }
    const DemoArticle* article(const QString& itemId) const;

    // The page a Finding query (the request's query text, still URL-encoded) asks for:
    // keywords, category, price range and free shipping select, soonest end first,
    // paginationInput.entriesPerPage (1 to 100) and paginationInput.pageNumber pick the page.
    DemoPage findPage(const QByteArray& query) const;
    QByteArray findingAnswer(const QByteArray& query) const;
    // A GetItem answer for the id, or eBay's failure for an article that does not exist.
    QByteArray getItemAnswer(const QString& itemId) const;
    // GetCategories for a request body: the version alone, the main categories (LevelLimit 1)
    // or one main category with everything below it (CategoryParent).
    QByteArray getCategoriesAnswer(const QByteArray& requestBody) const;
    // The pictures: "thumbs" JPEG, "plus" PNG, "images" a larger JPEG; empty for an unknown id.
    QByteArray picture(const QString& kind, const QString& itemId) const;

    // The answer to one request of the server, or none for an address it does not serve.
    std::optional<LoopbackResponse> answer(const LoopbackRequest& request) const;
    // Lets the server answer every request without a script from this catalogue.
    void installOn(LoopbackServer& server) const;

private:
    QString pictureUrl(const QString& kind, const DemoArticle& a) const;
    QString itemXml(const DemoArticle& a) const;

    QString m_base;
    int m_laterPageDelayMs = 0;
    std::vector<DemoCategory> m_categories;
    std::vector<DemoArticle> m_articles;
    QHash<QString, size_t> m_byId;
    mutable QMutex m_pictureMutex;
    mutable QHash<QString, QByteArray> m_pictures;
};
