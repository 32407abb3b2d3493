// "watch.dat" as the program reads it at start-up, listed in the result grid and written back.
// Input: the file's bytes, NUL, a text (UTF-8) the user may have written as a note.
//  - no article without a number reaches the list;
//  - every cell of the listed articles can be drawn;
//  - the articles written and read again give the same text, and the note, title and seller
//    of an article come back as they were, whatever characters they hold.
#include "fuzzsupport.h"
#include "modelfuzzsupport.h"

#include "common/clsWatch.h"
#include "common/cp1252.h"
#include "core/globalobjects.h"
#include "frame/lifecyclecalls.h"
#include "model/watchlist.h"

namespace {

std::vector<tArticle> readBack(const QString& text)
{
    g_Watch.resetForTests();
    lifecycle::s_WatchReadText(text);
    return f_WatchedArticles(nullptr);
}

QString written(const std::vector<tArticle>& articles)
{
    g_Watch.resetForTests();
    for (const tArticle& a : articles)
        s_AddItemRecordsetByAD(a);
    return g_Watch->WriteText();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initModel();
    const QList<QByteArray> p = fuzz::parts(fuzz::bytes(data, size), 2);
    std::vector<tArticle> articles = readBack(cp1252::decode(p[0]));

    ResultModel grid;
    grid.setRowCount(int(articles.size()));
    for (size_t i = 0; i < articles.size(); ++i)
        grid.s_DisplayArticleDataInGrid(int(i) + 1, articles[i]);
    fuzz::checkGrid(grid);

    const QString note = QString::fromUtf8(p[1]);
    tArticle own;
    own.ArticleNo = QStringLiteral("own") + QString::number(articles.size());
    own.ArticleName = own.Memo = own.Seller = note;
    if (!g_Watch->IsArticleWatched(own.ArticleNo))
        articles.push_back(own);

    const QString first = written(articles);
    const QByteArray file = cp1252::encode(first);
    FUZZ_CHECK(cp1252::decode(file) == first, QStringLiteral("the text does not fit the file's code page"));
    const std::vector<tArticle> again = readBack(cp1252::decode(file));
    FUZZ_CHECK(again.size() == articles.size(),
               QStringLiteral("%1 articles written, %2 read").arg(articles.size()).arg(again.size()));
    for (size_t i = 0; i < again.size(); ++i) {
        const tArticle& a = articles[i];
        const tArticle& b = again[i];
        FUZZ_CHECK(a.ArticleNo == b.ArticleNo && a.ArticleName == b.ArticleName && a.Memo == b.Memo &&
                       a.Seller == b.Seller && a.SubTitle == b.SubTitle && a.ThumbURL == b.ThumbURL &&
                       a.PostalCode == b.PostalCode,
                   QStringLiteral("article %1 came back changed").arg(a.ArticleNo));
    }
    FUZZ_CHECK(written(again) == first, QStringLiteral("the list changed on its way through the file"));
    fuzz::takeRuntimeErrors();
    g_Watch.resetForTests();
    return 0;
}
