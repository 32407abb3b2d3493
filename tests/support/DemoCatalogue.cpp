/*
 * Generates a fixed catalogue of articles from a seeded generator and answers loopback requests as
 * the search, trading, picture and item-page services would. The constructor draws every article
 * and indexes it by id. answer dispatches on the request path. findingAnswer gets its filtered,
 * sorted and paged hits from findPage and renders each with itemXml. getItemAnswer and
 * getCategoriesAnswer build trading replies between tradingHead and tradingTail. Pictures are
 * drawn on first request and kept in a cache guarded by a mutex. The same start time and article
 * count give the same catalogue.
 */
#include "support/DemoCatalogue.h"

#include "support/LoopbackServer.h"

#include <QBuffer>
#include <QImage>
#include <QMutexLocker>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// One product line: every article drawn from it takes this category, a name from the list and a
// price between low and high.
struct Product {
    qint32 category;
    double low;  // price range in euro
    double high;
    QStringList names;
};

// Pairs of id and parent id, where parent 0 marks a main category; the tree has just two levels,
// which findPage and getCategoriesAnswer rely on.
const std::vector<DemoCategory>& categoryTree()
{
    static const std::vector<DemoCategory> tree = {
        {220, 0, QStringLiteral("Spielzeug")},
        {19006, 220, QStringLiteral("LEGO")},
        {180250, 220, QStringLiteral("Modelleisenbahn")},
        {2613, 220, QStringLiteral("Puppen & Teddys")},
        {625, 0, QStringLiteral("Kameras & Fotografie")},
        {31388, 625, QStringLiteral("Digitalkameras")},
        {3323, 625, QStringLiteral("Objektive")},
        {15230, 625, QStringLiteral("Analogkameras")},
        {888, 0, QStringLiteral("Sport")},
        {177831, 888, QStringLiteral("Fahrräder")},
        {16034, 888, QStringLiteral("Camping & Outdoor")},
        {11700, 0, QStringLiteral("Haus & Garten")},
        {20625, 11700, QStringLiteral("Gartengeräte")},
        {631, 11700, QStringLiteral("Heimwerker & Werkzeug")},
        {293, 0, QStringLiteral("TV, Video & Audio")},
        {112529, 293, QStringLiteral("Kopfhörer")},
        {14990, 293, QStringLiteral("Plattenspieler")},
        {281, 0, QStringLiteral("Uhren & Schmuck")},
        {31387, 281, QStringLiteral("Armbanduhren")},
        {10968, 281, QStringLiteral("Ringe")},
        {267, 0, QStringLiteral("Bücher")},
        {171228, 267, QStringLiteral("Romane")},
        {280, 267, QStringLiteral("Sachbücher")},
        {1249, 0, QStringLiteral("Konsolen & Videospiele")},
        {139971, 1249, QStringLiteral("Konsolen")},
        {139973, 1249, QStringLiteral("Videospiele")},
    };
    return tree;
}

// Every category here is a subcategory of the tree, so each article has a main category above it.
const std::vector<Product>& products()
{
    static const std::vector<Product> list = {
        {19006, 15, 450, {"LEGO Technic 42100 Liebherr Bagger", "LEGO City Feuerwehrstation 60215",
                          "LEGO Star Wars Millennium Falcon 75257", "LEGO Creator Expert 10270 Buchhandlung",
                          "LEGO Duplo Eisenbahn 10874", "LEGO Konvolut 5 kg Steine"}},
        {180250, 20, 380, {"Märklin H0 Dampflok BR 01", "Fleischmann N Güterwagen Set", "Roco H0 E-Lok BR 103",
                           "Piko Startset Digital H0", "Märklin 29000 Startpackung"}},
        {2613, 10, 250, {"Käthe Kruse Puppe", "Barbie Traumvilla", "Schildkröt Puppe 1950er", "Steiff Teddybär"}},
        {31388, 180, 1400, {"Canon EOS 80D Kamera Gehäuse", "Nikon D750 Body", "Sony Alpha 6400 mit Kit-Objektiv",
                            "Fujifilm X-T3 Kamera schwarz", "Panasonic Lumix G9", "Olympus OM-D E-M10 Mark III Kamera"}},
        {3323, 60, 900, {"Canon EF 50mm 1.8 STM", "Nikon AF-S 35mm 1.8G", "Sigma 18-35mm 1.8 Art",
                         "Tamron 70-300mm Zoom", "Zeiss Planar 50mm 1.4"}},
        {15230, 40, 2200, {"Leica M6 Messsucher", "Canon AE-1 Program Kamera", "Praktica MTL 5 Kamera mit Objektiv", "Rolleiflex 2.8F",
                           "Minolta X-700 Kamera"}},
        {177831, 80, 2500, {"Cube Attention Mountainbike 29 Zoll", "Gazelle Damenrad 28 Zoll",
                            "Kalkhoff E-Bike Trekking", "Peugeot Rennrad Stahlrahmen", "Puky Kinderfahrrad 16 Zoll"}},
        {16034, 15, 300, {"Vaude Zelt 3 Personen", "Jack Wolfskin Schlafsack", "Deuter Rucksack Aircontact 65+10",
                          "Campingaz Gaskocher", "Helinox Campingstuhl"}},
        {20625, 30, 600, {"Gardena Akku-Rasenmäher", "Stihl Motorsäge MS 170", "Bosch Heckenschere",
                          "Kärcher Hochdruckreiniger K5", "Wolf Garten Vertikutierer"}},
        {631, 25, 500, {"Makita Akkuschrauber 18V", "Bosch Professional Bohrhammer", "Festool Tauchsäge TS 55",
                        "Metabo Winkelschleifer", "Hazet Werkzeugkoffer"}},
        {112529, 30, 350, {"Sennheiser HD 600 Kopfhörer", "Beyerdynamic DT 770 Pro", "Sony WH-1000XM4",
                           "AKG K702 Studiokopfhörer", "Bose QuietComfort 35"}},
        {14990, 60, 900, {"Technics SL-1210 MK2", "Dual CS 505 Plattenspieler", "Thorens TD 160",
                          "Pro-Ject Debut Carbon", "Braun PS 500"}},
        {31387, 25, 3500, {"Omega Seamaster Automatik", "Junghans Max Bill Handaufzug", "Seiko 5 Automatik",
                           "Casio G-Shock DW-5600", "Tissot PRX Quarz", "Stowa Flieger Automatik"}},
        {10968, 20, 900, {"Goldring 585 mit Brillant", "Silberring 925 Granat", "Trauringe Paar 750 Gold",
                          "Siegelring 333 Gold"}},
        {171228, 3, 120, {"Thomas Mann Buddenbrooks", "Harry Potter Sammlung Band 1-7",
                          "Michael Ende Die unendliche Geschichte", "Patrick Süskind Das Parfum",
                          "Astrid Lindgren Gesamtausgabe"}},
        {280, 3, 150, {"Duden Universalwörterbuch", "Dr. Oetker Schulkochbuch", "Brockhaus Enzyklopädie 24 Bände",
                       "Kosmos Pflanzenführer"}},
        {139971, 60, 550, {"Nintendo Switch OLED weiß", "Sony PlayStation 5 Disc", "Xbox Series X 1TB",
                           "Nintendo SNES Konsole PAL", "Sega Mega Drive II"}},
        {139973, 8, 90, {"Zelda Breath of the Wild Switch", "Super Mario Kart SNES", "FIFA 23 PS5",
                         "Pokémon Rot Game Boy", "Mario Kart 8 Deluxe"}},
    };
    return list;
}

// The two empty entries give one title in six no suffix (2 of 12).
const QStringList kSuffixes = {"OVP", "neuwertig", "TOP Zustand", "gebraucht", "wie neu", "Sammlerstück",
                               "mit Rechnung", "unbespielt", "voll funktionsfähig", "Restposten", "", ""};
const QStringList kSubtitles = {"Versand mit DHL, Abholung möglich", "Privatverkauf, keine Rücknahme",
                                "Originalverpackung, Rechnung vorhanden", "Aus Nichtraucherhaushalt"};
const QStringList kSellers = {"fotoprofi-berlin", "omas-dachboden", "lego_sammler77", "werkzeug-discount",
                              "uhren-kontor", "buecherwurm_hh", "retro-games-shop", "gartenzwerg24",
                              "radhaus-leipzig", "hifi-oase", "flohmarkt-franzi", "kellerfund_koeln"};

struct Place {
    const char* plz;
    const char* city;
    const char* country;
};
const Place kGermanPlaces[] = {{"10115", "Berlin", "DE"},    {"20095", "Hamburg", "DE"},
                               {"80331", "München", "DE"},   {"50667", "Köln", "DE"},
                               {"60311", "Frankfurt am Main", "DE"}, {"70173", "Stuttgart", "DE"},
                               {"04109", "Leipzig", "DE"},   {"01067", "Dresden", "DE"},
                               {"28195", "Bremen", "DE"},    {"90402", "Nürnberg", "DE"},
                               {"1010", "Wien", "AT"},       {"5020", "Salzburg", "AT"}};
const Place kSwissPlaces[] = {{"8001", "Zürich", "CH"}, {"3011", "Bern", "CH"}};
const Place kUsPlace = {"10001", "New York", "US"};

struct Condition {
    qint32 id;
    const char* name;
};
// "Gebraucht" appears twice, so it is drawn with a chance of 2 in 6.
const Condition kConditions[] = {{1000, "Neu"}, {1500, "Neu: Sonstige (siehe Artikelbeschreibung)"},
                                 {2750, "Neuwertig"}, {3000, "Gebraucht"}, {3000, "Gebraucht"},
                                 {7000, "Als Ersatzteil / defekt"}};

// & is replaced first; otherwise the & of the entities added later would be escaped again.
QString esc(const QString& text)
{
    QString out = text;
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    out.replace(u'"', QStringLiteral("&quot;"));
    return out;
}

// Always two decimals: 4.9 becomes "4.90".
QString money(double v)
{
    return QString::number(v, 'f', 2);
}

QString isoTime(const QDateTime& utc)
{
    // The Z is written as text and no offset is added, so the value must already be UTC; every
    // caller here passes a UTC time.
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

// Only the text is escaped; the element name is written as given.
QString el(const char* name, const QString& text)
{
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(name), esc(text));
}

// The query's parameters, decoded; the program sends them URL-encoded in Windows-1252, whose
// letters in the catalogue are those of Latin-1.
QHash<QString, QString> queryParameters(const QByteArray& query)
{
    QHash<QString, QString> params;
    for (const QByteArray& part : query.split('&')) {
        const qsizetype eq = part.indexOf('=');
        QByteArray name = eq < 0 ? part : part.left(eq);
        QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        // '+' becomes a space before percent-decoding, so an encoded "%2B" still yields a literal
        // plus. A part without '=' gets an empty value, and a repeated name keeps its last value.
        name.replace('+', ' ');
        value.replace('+', ' ');
        params.insert(QString::fromLatin1(QByteArray::fromPercentEncoding(name)),
                      QString::fromLatin1(QByteArray::fromPercentEncoding(value)));
    }
    return params;
}

// One word of eBay's keyword syntax without its quotes, brackets and wildcard.
QString bareWord(QString word)
{
    // "\"c d\"" becomes "c d" and "lego*" becomes "lego"; all trailing stars go.
    word.remove(u'"');
    while (word.endsWith(u'*'))
        word.chop(1);
    return word.trimmed();
}

// Whether a title meets the keywords: every plain word and one of every "(a,b)" group must
// occur, no "-word" nor any word of a "-(a,b)" group may.
bool matchesKeywords(const QString& title, const QString& keywords)
{
    // The alternatives are tried in order: bracket groups, quoted phrases, then any non-blank run.
    // So "-(g, h)" and "\"c d\"" each stay one token despite their spaces.
    static const QRegularExpression tokens(QStringLiteral("-?\\([^)]*\\)|-?\"[^\"]*\"|\\S+"));
    auto it = tokens.globalMatch(keywords);
    while (it.hasNext()) {
        QString token = it.next().captured(0);
        const bool exclude = token.startsWith(u'-');
        if (exclude)
            token.remove(0, 1);
        QStringList alternatives;
        if (token.startsWith(u'(')) {
            // mid drops the brackets; SkipEmptyParts drops the blanks in "(a,,b)".
            for (const QString& a : token.mid(1, token.size() - 2).split(u',', Qt::SkipEmptyParts))
                alternatives << bareWord(a);
        } else {
            alternatives << bareWord(token);
        }
        // Words left empty by bareWord, such as a lone "*", are dropped, and a token with nothing
        // left is skipped rather than matched.
        alternatives.removeAll(QString());
        if (alternatives.isEmpty())
            continue;
        // Substring test without case, so "rot" also hits a longer word containing it.
        const bool any = std::any_of(alternatives.begin(), alternatives.end(),
                                     [&](const QString& a) { return title.contains(a, Qt::CaseInsensitive); });
        // A required token with no hit and an excluded token with a hit both reject. Traced:
        // "Nikon D750 Body" against "nikon -(canon,sony)": nikon is found and not excluded, the
        // group is excluded and not found, so the title passes.
        if (exclude == any)
            return false;
    }
    return true;
}

// Draws a placeholder picture: 400 pixels square for "images", 200 for "plus", 96 otherwise. The
// background hue comes from the main category, so pictures within one main category share it: for
// 625, 625*37 % 360 = 85. The circle's hue and size come from the last six digits of the id.
// "plus" is saved as PNG, the rest as JPEG.
QByteArray pictureBytes(const QString& kind, const DemoArticle& a, qint32 mainCategory)
{
    const bool large = kind == QLatin1String("images");
    const int side = large ? 400 : (kind == QLatin1String("plus") ? 200 : 96);
    QImage image(side, side, QImage::Format_RGB32);
    const quint32 seed = a.itemId.right(6).toUInt();
    const QColor base = QColor::fromHsv(int((mainCategory * 37) % 360), 90, 230);
    image.fill(base);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromHsv(int(seed % 360), 160, 200));
    // For side 96: 32 plus (seed % 7) * 2, that is 32 to 44.
    const int r = side / 3 + int(seed % 7) * side / 40;
    p.drawEllipse(QPoint(side / 2, side / 2), r, r);
    p.setBrush(base.darker(140));
    p.drawRect(0, side - side / 6, side, side / 6);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, kind == QLatin1String("plus") ? "PNG" : "JPEG", 85);
    return bytes;
}

} // namespace

// Every article consumes its draws in a fixed order, so adding, removing or moving any pick call
// shifts every article after it.
DemoCatalogue::DemoCatalogue(const QDateTime& nowUtc, int articleCount) : m_categories(categoryTree())
{
    std::mt19937 random(4711);
    // Draws 0 to n-1 by remainder; n must be above zero.
    const auto pick = [&](int n) { return int(random() % quint32(n)); };
    const auto chance = [&](int percent) { return pick(100) < percent; };
    const QDateTime now = nowUtc.toUTC();

    m_articles.reserve(size_t(articleCount));
    for (int i = 0; i < articleCount; ++i) {
        const Product& product = products()[size_t(pick(int(products().size())))];
        DemoArticle a;
        // Ids step by 137 while the jitter stays below 100, so they rise strictly and never
        // collide, which m_byId needs. Traced: i = 2 gives 334455000274 plus 0 to 99.
        a.itemId = QString::number(334455000000LL + qint64(i) * 137 + pick(100));
        const QString suffix = kSuffixes[pick(int(kSuffixes.size()))];
        a.title = product.names[pick(int(product.names.size()))] + (suffix.isEmpty() ? QString() : u' ' + suffix);
        if (chance(20))
            a.subtitle = kSubtitles[pick(int(kSubtitles.size()))];
        a.categoryId = product.category;

        const int kind = pick(100);
        // 45 in 100 auctions, 15 auctions with buy-it-now, 30 fixed price, 10 store listings.
        a.listingType = kind < 45 ? QStringLiteral("Auction")
                        : kind < 60 ? QStringLiteral("AuctionWithBIN")
                        : kind < 90 ? QStringLiteral("FixedPrice")
                                    : QStringLiteral("StoreInventory");
        // A point in the product's range, rounded to cents: low 15, high 450 and a draw of 500
        // give 15 + 435 * 0.5 = 232.50.
        const double euro = std::round((product.low + (product.high - product.low) * (pick(1000) / 1000.0)) * 100) / 100;
        const bool auction = a.listingType.startsWith(QLatin1String("Auction"));
        a.bids = auction ? pick(26) : 0;
        // An auction without bids stands at its start price, below what it will fetch.
        const double itemEuro = auction && a.bids == 0 ? std::max(1.0, std::round(euro * 0.4)) : euro;

        const int where = pick(100);
        // 90 in 100 places from the German list (which includes Vienna and Salzburg), 6 in
        // Switzerland and 4 in the US.
        const Place& place = where < 90 ? kGermanPlaces[pick(int(std::size(kGermanPlaces)))]
                             : where < 96 ? kSwissPlaces[pick(int(std::size(kSwissPlaces)))]
                                          : kUsPlace;
        a.country = QLatin1String(place.country);
        a.postalCode = QLatin1String(place.plz);
        a.location = QString::fromUtf8(place.city) + u',' +
                     (a.country == QLatin1String("DE")   ? QStringLiteral("Deutschland")
                      : a.country == QLatin1String("AT") ? QStringLiteral("Österreich")
                      : a.country == QLatin1String("CH") ? QStringLiteral("Schweiz")
                                                         : QStringLiteral("USA"));
        // The price is stated in the article's currency and converted back to euro; the round trip
        // can differ by a cent. Traced for CH: 100 euro gives 96.15 CHF, and 96.15 * 1.04 = 99.996
        // rounds to 100.00.
        const double rate = a.country == QLatin1String("CH") ? 1.04 : (a.country == QLatin1String("US") ? 0.92 : 1.0);
        a.currency = a.country == QLatin1String("CH") ? QStringLiteral("CHF")
                     : a.country == QLatin1String("US") ? QStringLiteral("USD")
                                                        : QStringLiteral("EUR");
        a.price = std::round(itemEuro / rate * 100) / 100;
        a.convertedPrice = std::round(a.price * rate * 100) / 100;
        if (a.listingType == QLatin1String("AuctionWithBIN"))
            a.buyItNow = std::round(euro * 1.3 / rate) + 0.99;

        const int ship = pick(100);
        // 25 in 100 free, 5 pickup, 70 flat; only flat carries a cost.
        a.shippingType = ship < 25 ? QStringLiteral("Free") : ship < 30 ? QStringLiteral("FreePickup") : QStringLiteral("Flat");
        static const double kFlat[] = {4.99, 5.49, 6.99, 9.9, 16.9};
        a.shipping = a.shippingType == QLatin1String("Flat") ? kFlat[pick(int(std::size(kFlat)))] : 0.0;

        a.seller = kSellers[pick(int(kSellers.size()))];
        a.feedback = 3 + pick(4000);
        // 95.0 to 100.0 in steps of 0.1.
        a.positivePercent = 95.0 + pick(51) / 10.0;
        // At least 300 seconds after now and under a week beyond that, so every article is still
        // running when the catalogue is built.
        a.endUtc = now.addSecs(300 + qint64(pick(7 * 24 * 60)) * 60 + pick(60));
        // Started 1 to 10 days before its end.
        a.startUtc = a.endUtc.addDays(-(1 + pick(10)));
        const Condition& c = kConditions[pick(int(std::size(kConditions)))];
        a.conditionId = c.id;
        a.conditionName = QString::fromUtf8(c.name);
        a.bestOffer = !auction && chance(30);
        a.payPal = chance(70);
        a.galleryPlus = chance(15);

        // The index stored is the position the article takes at push_back.
        m_byId.insert(a.itemId, m_articles.size());
        m_articles.push_back(std::move(a));
    }
}

// Gives nullptr for an unknown id; callers turn that into a failure answer or no answer.
const DemoArticle* DemoCatalogue::article(const QString& itemId) const
{
    const auto it = m_byId.constFind(itemId);
    return it == m_byId.constEnd() ? nullptr : &m_articles[*it];
}

DemoPage DemoCatalogue::findPage(const QByteArray& query) const
{
    const QHash<QString, QString> params = queryParameters(query);
    const QString keywords = params.value(QStringLiteral("keywords"));
    const qint32 category = params.value(QStringLiteral("categoryId")).toInt();

    // Item filters come numbered: itemFilter(n).name and itemFilter(n).value(m).
    double minPrice = 0, maxPrice = 0;
    bool freeShipping = false;
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) {
        static const QRegularExpression filterName(QStringLiteral("^itemFilter\\((\\d+)\\)\\.name$"));
        const auto m = filterName.match(it.key());
        if (!m.hasMatch())
            continue;
        // A filter's value is read as "value", falling back to "value(0)"; only the first value
        // counts.
        const QString value = params.value(QStringLiteral("itemFilter(%1).value").arg(m.captured(1)),
                                           params.value(QStringLiteral("itemFilter(%1).value(0)").arg(m.captured(1))));
        if (it.value() == QLatin1String("MinPrice"))
            minPrice = value.toDouble();
        else if (it.value() == QLatin1String("MaxPrice"))
            maxPrice = value.toDouble();
        else if (it.value() == QLatin1String("FreeShippingOnly"))
            freeShipping = value == QLatin1String("true");
    }

    // Gives 0 for a main category or an unknown id.
    const auto parentOf = [this](qint32 id) {
        for (const DemoCategory& c : m_categories)
            if (c.id == id)
                return c.parentId;
        return 0;
    };

    std::vector<const DemoArticle*> hits;
    for (const DemoArticle& a : m_articles) {
        // A category matches its own articles and those of its direct children, so a main category
        // also finds its subcategories.
        if (category != 0 && a.categoryId != category && parentOf(a.categoryId) != category)
            continue;
        if (!keywords.trimmed().isEmpty() && !matchesKeywords(a.title, keywords))
            continue;
        // Bounds are compared in euro on convertedPrice; 0 means no bound.
        if (minPrice > 0 && a.convertedPrice < minPrice)
            continue;
        if (maxPrice > 0 && a.convertedPrice > maxPrice)
            continue;
        if (freeShipping && a.shippingType != QLatin1String("Free"))
            continue;
        hits.push_back(&a);
    }
    // Earliest end first; stable, so articles ending together keep catalogue order and pages
    // repeat between calls.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const DemoArticle* x, const DemoArticle* y) { return x->endUtc < y->endUtc; });

    DemoPage page;
    bool ok = false;
    const int per = params.value(QStringLiteral("paginationInput.entriesPerPage")).toInt(&ok);
    // A missing or unreadable page size falls back to 100; the rest is clamped to 1..100. Page
    // numbers below 1 become 1.
    page.entriesPerPage = ok ? std::clamp(per, 1, 100) : 100;
    const int number = params.value(QStringLiteral("paginationInput.pageNumber")).toInt(&ok);
    page.pageNumber = ok ? std::max(1, number) : 1;
    page.totalEntries = qint32(hits.size());
    // Rounds up: 23 hits at 10 per page give 3 pages; no hits give 0.
    page.totalPages = (page.totalEntries + page.entriesPerPage - 1) / page.entriesPerPage;
    // Page 3 of 23 hits at 10 per page takes hits 20 to 22; a page past the end stays empty but
    // keeps the totals.
    const size_t first = size_t(page.pageNumber - 1) * size_t(page.entriesPerPage);
    for (size_t i = first; i < hits.size() && i < first + size_t(page.entriesPerPage); ++i)
        page.items.push_back(hits[i]);
    return page;
}

// The original host becomes the first path segment under m_base, which is the form the picture
// pattern in answer accepts.
QString DemoCatalogue::pictureUrl(const QString& kind, const DemoArticle& a) const
{
    const QString ext = kind == QLatin1String("plus") ? QStringLiteral(".png") : QStringLiteral(".jpg");
    return m_base + QStringLiteral("/i.ebayimg.com/") + kind + u'/' + a.itemId + ext;
}

// Renders one article as a search result item, with prices, shipping, seller and listing details.
QString DemoCatalogue::itemXml(const DemoArticle& a) const
{
    QString categoryName;
    for (const DemoCategory& c : m_categories)
        if (c.id == a.categoryId)
            categoryName = c.name;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // Counted from the current time rather than from the catalogue's start, so it shrinks between
    // calls and stops at zero. Traced: 90061 seconds give P1DT1H1M1S.
    const qint64 left = std::max<qint64>(0, now.secsTo(a.endUtc));
    const QString timeLeft = QStringLiteral("P%1DT%2H%3M%4S")
                                 .arg(left / 86400)
                                 .arg((left / 3600) % 24)
                                 .arg((left / 60) % 60)
                                 .arg(left % 60);
    const bool auction = a.listingType.startsWith(QLatin1String("Auction"));
    const auto priced = [](const char* name, const QString& currency, double v) {
        return QStringLiteral("<%1 currencyId=\"%2\">%3</%1>").arg(QLatin1String(name), currency, money(v));
    };

    QString x = QStringLiteral("<item>");
    x += el("itemId", a.itemId) + el("title", a.title);
    if (!a.subtitle.isEmpty())
        x += el("subtitle", a.subtitle);
    // Austria, Switzerland and the US get their own site id; every other country is reported as
    // the German site.
    x += el("globalId", a.country == QLatin1String("AT")   ? QStringLiteral("EBAY-AT")
                        : a.country == QLatin1String("CH") ? QStringLiteral("EBAY-CH")
                        : a.country == QLatin1String("US") ? QStringLiteral("EBAY-US")
                                                           : QStringLiteral("EBAY-DE"));
    x += QStringLiteral("<primaryCategory>") + el("categoryId", QString::number(a.categoryId)) +
         el("categoryName", categoryName) + QStringLiteral("</primaryCategory>");
    x += el("galleryURL", pictureUrl(QStringLiteral("thumbs"), a));
    if (a.galleryPlus)
        x += el("galleryPlusPictureURL", pictureUrl(QStringLiteral("plus"), a));
    x += el("viewItemURL", m_base + QStringLiteral("/www.ebay.de/itm/") + a.itemId);
    // PayPal only where drawn; bank transfer always.
    if (a.payPal)
        x += el("paymentMethod", QStringLiteral("PayPal"));
    x += el("paymentMethod", QStringLiteral("MoneyXferAccepted"));
    x += el("autoPay", QStringLiteral("false")) + el("postalCode", a.postalCode) + el("location", a.location) +
         el("country", a.country);
    x += QStringLiteral("<sellerInfo>") + el("sellerUserName", a.seller) +
         el("feedbackScore", QString::number(a.feedback)) +
         el("positiveFeedbackPercent", QString::number(a.positivePercent, 'f', 1)) +
         el("feedbackRatingStar", QStringLiteral("Turquoise")) + el("topRatedSeller", QStringLiteral("false")) +
         QStringLiteral("</sellerInfo>");
    // The search gives shipping costs in euro, the site's currency, at the article's rate.
    const double shippingEuro = a.price > 0 ? std::round(a.shipping * a.convertedPrice / a.price * 100) / 100 : a.shipping;
    // Always labelled EUR: the cost is converted by the article's own ratio of converted to stated
    // price, so it agrees with convertedCurrentPrice.
    x += QStringLiteral("<shippingInfo>") + priced("shippingServiceCost", QStringLiteral("EUR"), shippingEuro) +
         el("shippingType", a.shippingType) + el("shipToLocations", QStringLiteral("DE")) +
         QStringLiteral("</shippingInfo>");
    x += QStringLiteral("<sellingStatus>") + priced("currentPrice", a.currency, a.price) +
         priced("convertedCurrentPrice", QStringLiteral("EUR"), a.convertedPrice);
    // Only auctions report a bid count.
    if (auction)
        x += el("bidCount", QString::number(a.bids));
    x += el("sellingState", QStringLiteral("Active")) + el("timeLeft", timeLeft) + QStringLiteral("</sellingStatus>");
    x += QStringLiteral("<listingInfo>") + el("bestOfferEnabled", a.bestOffer ? QStringLiteral("true") : QStringLiteral("false")) +
         el("buyItNowAvailable", a.buyItNow > 0 ? QStringLiteral("true") : QStringLiteral("false"));
    // The converted buy-it-now price uses the same price ratio as the shipping cost.
    if (a.buyItNow > 0)
        x += priced("buyItNowPrice", a.currency, a.buyItNow) +
             priced("convertedBuyItNowPrice", QStringLiteral("EUR"), std::round(a.buyItNow * a.convertedPrice / a.price * 100) / 100);
    x += el("startTime", isoTime(a.startUtc)) + el("endTime", isoTime(a.endUtc)) + el("listingType", a.listingType) +
         el("gift", QStringLiteral("false")) + QStringLiteral("</listingInfo>");
    x += el("returnsAccepted", QStringLiteral("true"));
    x += QStringLiteral("<condition>") + el("conditionId", QString::number(a.conditionId)) +
         el("conditionDisplayName", a.conditionName) + QStringLiteral("</condition>");
    x += el("isMultiVariationListing", QStringLiteral("false")) + el("topRatedListing", QStringLiteral("false"));
    return x + QStringLiteral("</item>");
}

QByteArray DemoCatalogue::findingAnswer(const QByteArray& query) const
{
    // Only the page's items are rendered, while the pagination block reports the totals of all
    // hits.
    const DemoPage page = findPage(query);
    QString x = QStringLiteral("<?xml version='1.0' encoding='ISO-8859-1'?>"
                               "<findItemsAdvancedResponse xmlns=\"http://www.ebay.com/marketplace/search/v1/services\">");
    x += el("ack", QStringLiteral("Success")) + el("version", QStringLiteral("1.13.0")) +
         el("timestamp", isoTime(QDateTime::currentDateTimeUtc()));
    // The count attribute is the number of items on this page, not totalEntries.
    x += QStringLiteral("<searchResult count=\"%1\">").arg(page.items.size());
    for (const DemoArticle* a : page.items)
        x += itemXml(*a);
    x += QStringLiteral("</searchResult>");
    x += QStringLiteral("<paginationOutput>") + el("pageNumber", QString::number(page.pageNumber)) +
         el("entriesPerPage", QString::number(page.entriesPerPage)) +
         el("totalPages", QString::number(page.totalPages)) + el("totalEntries", QString::number(page.totalEntries)) +
         QStringLiteral("</paginationOutput>");
    x += el("itemSearchURL", m_base + QStringLiteral("/www.ebay.de/sch/i.html"));
    x += QStringLiteral("</findItemsAdvancedResponse>");
    // Asked for in ISO-8859-1, answered so; the catalogue's texts are all Latin-1.
    return x.toLatin1();
}

namespace {

// tradingHead and tradingTail wrap every trading reply; the call name forms the root element, such
// as GetItemResponse.
QString tradingHead(const char* call)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><%1Response xmlns=\"urn:ebay:apis:eBLBaseComponents\">")
               .arg(QLatin1String(call)) +
           el("Timestamp", isoTime(QDateTime::currentDateTimeUtc()));
}

QString tradingTail(const char* call)
{
    return el("Version", QStringLiteral("1193")) + el("Build", QStringLiteral("E1193_CORE_DEMO")) +
           QStringLiteral("</%1Response>").arg(QLatin1String(call));
}

} // namespace

// Renders one article as the trading item reply. An unknown or empty id gives an Ack of Failure
// with an error block, inside the same root element.
QByteArray DemoCatalogue::getItemAnswer(const QString& itemId) const
{
    const DemoArticle* a = article(itemId);
    if (!a) {
        return (tradingHead("GetItem") + el("Ack", QStringLiteral("Failure")) +
                QStringLiteral("<Errors>") +
                el("ShortMessage", QStringLiteral("Der Artikel kann nicht aufgerufen werden.")) +
                el("LongMessage", QStringLiteral("Der Artikel kann nicht aufgerufen werden, da er gelöscht oder "
                                                 "entfernt wurde oder die Artikelnummer ungültig ist.")) +
                el("ErrorCode", QStringLiteral("17")) + el("SeverityCode", QStringLiteral("Error")) +
                el("ErrorParameters", itemId) + el("ErrorClassification", QStringLiteral("RequestError")) +
                QStringLiteral("</Errors>") + tradingTail("GetItem"))
            .toUtf8();
    }
    QString categoryName;
    for (const DemoCategory& c : m_categories)
        if (c.id == a->categoryId)
            categoryName = c.name;
    const auto priced = [](const char* name, const QString& currency, double v) {
        return QStringLiteral("<%1 currencyID=\"%2\">%3</%1>").arg(QLatin1String(name), currency, money(v));
    };
    QString x = tradingHead("GetItem") + el("Ack", QStringLiteral("Success"));
    x += QStringLiteral("<Item>");
    x += el("AutoPay", QStringLiteral("false"));
    x += QStringLiteral("<BestOfferDetails>") + el("BestOfferEnabled", a->bestOffer ? QStringLiteral("true") : QStringLiteral("false")) +
         QStringLiteral("</BestOfferDetails>");
    // Written for every article, including those without a buy-it-now price.
    x += priced("BuyItNowPrice", a->currency, a->buyItNow);
    x += el("Country", a->country) + el("Currency", a->currency) + el("ItemID", a->itemId);
    x += QStringLiteral("<ListingDetails>") + el("StartTime", isoTime(a->startUtc)) + el("EndTime", isoTime(a->endUtc)) +
         el("ViewItemURL", m_base + QStringLiteral("/www.ebay.de/itm/") + a->itemId) +
         el("HasReservePrice", QStringLiteral("false")) + QStringLiteral("</ListingDetails>");
    // Both auction kinds are reported as "Chinese"; other kinds keep their own name.
    x += el("ListingType", a->listingType == QLatin1String("AuctionWithBIN") ? QStringLiteral("Chinese")
                           : a->listingType == QLatin1String("Auction")      ? QStringLiteral("Chinese")
                                                                              : a->listingType);
    // Only the city, the part before the comma.
    x += el("Location", a->location.section(u',', 0, 0));
    if (a->payPal)
        x += el("PaymentMethods", QStringLiteral("PayPal"));
    x += el("PaymentMethods", QStringLiteral("MoneyXferAccepted"));
    x += QStringLiteral("<PrimaryCategory>") + el("CategoryID", QString::number(a->categoryId)) +
         el("CategoryName", categoryName) + QStringLiteral("</PrimaryCategory>");
    x += el("Quantity", QStringLiteral("1"));
    x += QStringLiteral("<Seller>") + el("FeedbackScore", QString::number(a->feedback)) +
         el("PositiveFeedbackPercent", QString::number(a->positivePercent, 'f', 1)) + el("UserID", a->seller) +
         QStringLiteral("</Seller>");
    x += QStringLiteral("<SellingStatus>") + el("BidCount", QString::number(a->bids)) +
         priced("ConvertedCurrentPrice", QStringLiteral("EUR"), a->convertedPrice) +
         priced("CurrentPrice", a->currency, a->price) + el("ListingStatus", QStringLiteral("Active")) +
         QStringLiteral("</SellingStatus>");
    // Pickup articles name a pickup service; free shipping is reported as type Flat with the
    // article's stored cost.
    QString service = a->shippingType == QLatin1String("FreePickup") ? QStringLiteral("Pickup")
                                                                      : QStringLiteral("DE_DHLPaket");
    x += QStringLiteral("<ShippingDetails><ShippingServiceOptions>") + el("ShippingService", service) +
         priced("ShippingServiceCost", a->currency, a->shipping) + el("ShippingServicePriority", QStringLiteral("1")) +
         QStringLiteral("</ShippingServiceOptions>") + el("ShippingType", a->shippingType == QLatin1String("Free") ? QStringLiteral("Flat") : a->shippingType) +
         QStringLiteral("</ShippingDetails>");
    x += el("Site", QStringLiteral("Germany")) + el("Title", a->title);
    if (!a->subtitle.isEmpty())
        x += el("SubTitle", a->subtitle);
    x += QStringLiteral("<PictureDetails>") + el("GalleryType", QStringLiteral("Gallery")) +
         el("GalleryURL", pictureUrl(QStringLiteral("thumbs"), *a)) +
         el("PictureURL", pictureUrl(QStringLiteral("images"), *a)) + QStringLiteral("</PictureDetails>");
    x += el("PostalCode", a->postalCode);
    x += el("ConditionID", QString::number(a->conditionId)) + el("ConditionDisplayName", a->conditionName);
    x += QStringLiteral("</Item>") + tradingTail("GetItem");
    return x.toUtf8();
}

// The reply depends on the request. With a CategoryParent it holds that category followed by its
// children, and nothing for an unknown id. The exact text <LevelLimit>1</LevelLimit> asks for all
// main categories. Any other request gets only the version block, without a CategoryArray.
QByteArray DemoCatalogue::getCategoriesAnswer(const QByteArray& requestBody) const
{
    static const QRegularExpression parentTag(QStringLiteral("<CategoryParent>\\s*(\\d+)\\s*</CategoryParent>"));
    const QString body = QString::fromUtf8(requestBody);
    const auto parent = parentTag.match(body);
    const bool mainOnly = body.contains(QLatin1String("<LevelLimit>1</LevelLimit>"));

    std::vector<const DemoCategory*> list;
    if (parent.hasMatch()) {
        const qint32 id = parent.captured(1).toInt();
        for (const DemoCategory& c : m_categories)
            if (c.id == id)
                list.push_back(&c);
        if (!list.empty())
            for (const DemoCategory& c : m_categories)
                if (c.parentId == id)
                    list.push_back(&c);
    } else if (mainOnly) {
        for (const DemoCategory& c : m_categories)
            if (c.parentId == 0)
                list.push_back(&c);
    }

    QString x = tradingHead("GetCategories") + el("Ack", QStringLiteral("Success"));
    if (parent.hasMatch() || mainOnly) {
        x += QStringLiteral("<CategoryArray>");
        for (const DemoCategory* c : list) {
            // A category is a leaf when no other category names it as parent.
            bool leaf = true;
            for (const DemoCategory& other : m_categories)
                if (other.parentId == c->id)
                    leaf = false;
            // eBay names a main category its own parent.
            const qint32 parentId = c->parentId == 0 ? c->id : c->parentId;
            x += QStringLiteral("<Category>") + el("BestOfferEnabled", QStringLiteral("true")) +
                 el("AutoPayEnabled", QStringLiteral("false")) + el("CategoryID", QString::number(c->id)) +
                 el("CategoryLevel", c->parentId == 0 ? QStringLiteral("1") : QStringLiteral("2")) +
                 el("CategoryName", c->name) + el("CategoryParentID", QString::number(parentId));
            if (leaf)
                x += el("LeafCategory", QStringLiteral("true"));
            x += QStringLiteral("</Category>");
        }
        // The count is the number of categories listed.
        x += QStringLiteral("</CategoryArray>") + el("CategoryCount", QString::number(list.size()));
    }
    x += el("UpdateTime", QStringLiteral("2026-11-02T03:15:00.000Z")) +
         el("CategoryVersion", QString::number(kCategoryVersion)) + el("ReservePriceAllowed", QStringLiteral("true")) +
         el("MinimumReservePrice", QStringLiteral("0.0"));
    x += tradingTail("GetCategories");
    return x.toUtf8();
}

// Gives an empty array for an unknown article or kind; answer then sends no response. The lock is
// held while drawing, so concurrent requests wait for the first drawing of a picture and then
// share its bytes.
QByteArray DemoCatalogue::picture(const QString& kind, const QString& itemId) const
{
    const DemoArticle* a = article(itemId);
    if (!a || (kind != QLatin1String("thumbs") && kind != QLatin1String("plus") && kind != QLatin1String("images")))
        return QByteArray();
    const QString cacheKey = kind + u'/' + itemId;
    QMutexLocker lock(&m_pictureMutex);
    auto it = m_pictures.constFind(cacheKey);
    if (it != m_pictures.constEnd())
        return *it;
    // Main category of the article: its parent, or itself if it has none.
    qint32 main = a->categoryId;
    for (const DemoCategory& c : m_categories)
        if (c.id == a->categoryId && c.parentId != 0)
            main = c.parentId;
    const QByteArray bytes = pictureBytes(kind, *a, main);
    m_pictures.insert(cacheKey, bytes);
    return bytes;
}

// Dispatches on the path; std::nullopt for any path, call or article this catalogue does not
// serve.
std::optional<LoopbackResponse> DemoCatalogue::answer(const LoopbackRequest& request) const
{
    const QByteArray& path = request.path;
    if (path == "/svcs.ebay.com/services/search/FindingService/v1") {
        LoopbackResponse page = LoopbackResponse::ok(findingAnswer(request.query), "text/xml;charset=ISO-8859-1");
        // Only pages after the first are delayed, and only when a delay is set.
        if (m_laterPageDelayMs > 0 && queryParameters(request.query).value(QStringLiteral("paginationInput.pageNumber")).toInt() > 1)
            page.delay(m_laterPageDelayMs);
        return page;
    }

    if (path == "/api.ebay.com/ws/api.dll") {
        // Both trading calls share one path and are told apart by the call-name header; other
        // calls get no answer.
        const QByteArray call = request.header("X-EBAY-API-CALL-NAME");
        if (call == "GetItem") {
            // A missing ItemID tag captures an empty id, which gets the failure answer.
            static const QRegularExpression idTag(QStringLiteral("<ItemID>\\s*([^<\\s]*)\\s*</ItemID>"));
            const QString id = idTag.match(QString::fromUtf8(request.body)).captured(1);
            return LoopbackResponse::ok(getItemAnswer(id), "text/xml;charset=utf-8");
        }
        if (call == "GetCategories")
            return LoopbackResponse::ok(getCategoriesAnswer(request.body), "text/xml;charset=utf-8");
        return std::nullopt;
    }

    static const QRegularExpression pictureAddress(QStringLiteral("^/i\\.ebayimg\\.com/(thumbs|plus|images)/(\\d+)\\.(jpg|png)$"));
    const auto pic = pictureAddress.match(QString::fromLatin1(path));
    if (pic.hasMatch()) {
        const QByteArray bytes = picture(pic.captured(1), pic.captured(2));
        if (bytes.isEmpty())
            return std::nullopt;
        return LoopbackResponse::ok(bytes, pic.captured(3) == QLatin1String("png") ? "image/png" : "image/jpeg");
    }

    static const QRegularExpression pageAddress(QStringLiteral("^/www\\.ebay\\.de/itm/(\\d+)$"));
    const auto itm = pageAddress.match(QString::fromLatin1(path));
    if (itm.hasMatch()) {
        const DemoArticle* a = article(itm.captured(1));
        if (!a)
            return std::nullopt;
        // A minimal item page for the viewItemURL; title and seller are escaped, while the price
        // comes from money.
        const QString html = QStringLiteral("<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>%1</title></head>"
                                            "<body><h1>%1</h1><p>Artikelnummer %2</p><p>%3 %4</p>"
                                            "<p><img src=\"%5\" alt=\"\"></p><p>Verkäufer: %6</p></body></html>")
                                 .arg(esc(a->title), a->itemId, money(a->price), a->currency,
                                      pictureUrl(QStringLiteral("images"), *a), esc(a->seller));
        return LoopbackResponse::ok(html.toUtf8(), "text/html;charset=utf-8");
    }
    return std::nullopt;
}

void DemoCatalogue::installOn(LoopbackServer& server) const
{
    // The handler keeps this pointer, so the catalogue must outlive the server's use of it.
    server.setHandler([this](const LoopbackRequest& request) { return answer(request); });
}
