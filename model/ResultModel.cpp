/*
 * Stores the result rows and serves them to Qt views as a 36-column table; the rest of the program
 * counts rows and columns from 1, the Qt side from 0. Only the first m_shown rows of m_rows are
 * reported to views. The rows behind them are prepared slots that s_DisplayArticleDataInGrid
 * fills, and m_filled counts the leading run of filled rows. m_rowByKey maps an article number to
 * its 0-based row; it is rebuilt when rows are erased or sorted and updated one key at a time when
 * a row is written. With redraw off, growth and cell changes go unannounced; turning it on shows
 * every stored row and repaints the ones shown before.
 */
#include "model/ResultModel.h"

#include "core/runtimeerror.h"
#include "model/resultcells.h"

#include <QFont>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Text columns sort by their shown text, case-insensitively; the article number joins them
// although its kind is Number.
bool isTextColumn(int col)
{
    const ResultColumn& c = f_ResultColumn(col);
    return c.kind == ColumnKind::FreeText || c.kind == ColumnKind::Lookup || col == g_ColArticleNo;
}

qint32 discountPercent(const tArticle& a)
{
    // No promotion or no positive regular price means no discount, which also keeps the division
    // from dividing by zero.
    if (!a.PromoItem || a.Price <= 0)
        return 0;
    // Example: Price 50 and BuyItNowPrice 40 give 100 - 40 * 100 / 50 = 20.
    const double percent = std::nearbyint(100.0 - a.BuyItNowPrice * 100.0 / a.Price);
    // A regular price of a fraction of a cent gives a percent no whole number holds: there is
    // nothing to compare with, as without a regular price.
    if (!(percent >= double(std::numeric_limits<qint32>::min()) && percent <= double(std::numeric_limits<qint32>::max())))
        return 0;
    return qint32(percent);
}

Qt::Alignment alignmentOf(int col)
{
    switch (f_ResultColumn(col).align) {
    case ColumnAlign::Right: return Qt::AlignRight | Qt::AlignVCenter;
    // Centred in its row as every other cell; the view shows from the top a note taller than
    // its cell.
    case ColumnAlign::Wrap:
    case ColumnAlign::Left:
    case ColumnAlign::Path: return Qt::AlignLeft | Qt::AlignVCenter;
    case ColumnAlign::Default: break;
    }
    return Qt::AlignLeft | Qt::AlignVCenter;
}

} // namespace

ResultModel::ResultModel(QObject* parent) : OnePassRemovalModel(parent) {}

void ResultModel::setRowCount(int rows)
{
    rows = std::max(rows, 0);
    const int now = int(m_rows.size());
    if (rows > now) {
        // Prepared rows are filled at once: their keys go in without the index growing.
        m_rowByKey.reserve(rows);
        // New rows are announced only with redraw on and every stored row already shown. Otherwise
        // they wait hidden until showRowsUpTo or setRedraw reveals them.
        if (m_redraw && m_shown == now) {
            beginInsertRows(QModelIndex(), now, rows - 1);
            m_rows.resize(size_t(rows));
            m_shown = rows;
            endInsertRows();
        } else {
            m_rows.resize(size_t(rows));
        }
    } else if (rows < now) {
        // setRowCount(3) on 6 rows removes rows 4..6 through the 1-based range removal, whether
        // they are shown or not.
        removeGridRows(rows + 1, now);
    }
}

void ResultModel::s_ShowFilledRows()
{
    // An unfilled row stops the reveal, even if filled rows lie behind it.
    showRowsUpTo(m_filled);
}

void ResultModel::showRowsUpTo(int rows)
{
    // A count at or below m_shown does nothing: rows are never hidden here.
    rows = std::min(rows, int(m_rows.size()));
    if (rows <= m_shown)
        return;
    beginInsertRows(QModelIndex(), m_shown, rows - 1);
    m_shown = rows;
    endInsertRows();
}

void ResultModel::recountFilledFrom(int from)
{
    // Rows before from are taken as filled without a check.
    m_filled = from;
    while (m_filled < int(m_rows.size()) && m_rows[size_t(m_filled)].has(RowFilled))
        ++m_filled;
}

void ResultModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_rowByKey.clear();
    m_shown = 0;
    m_filled = 0;
    endResetModel();
}

void ResultModel::removeGridRows(int first, int last)
{
    first = std::max(first, 1);
    last = std::min(last, int(m_rows.size()));
    if (first > last)
        return;
    // Rows not shown yet go without a word to the views.
    const int hiddenFirst = std::max(first, m_shown + 1);
    // Hidden rows lie behind the shown ones, so erasing them first keeps the shown positions that
    // the signal below names. Example: with 8 stored and 5 shown, removing 4..8 drops rows 6..8
    // silently, then rows 4..5 with a signal, and m_shown becomes 3.
    if (hiddenFirst <= last)
        eraseStoredRows(hiddenFirst - 1, last - 1);
    const int shownLast = std::min(last, m_shown);
    if (first <= shownLast) {
        beginRemoveRows(QModelIndex(), first - 1, shownLast - 1);
        eraseStoredRows(first - 1, shownLast - 1);
        m_shown -= shownLast - first + 1;
        endRemoveRows();
    }
    // Rows may leave from anywhere, so the filled run is counted again from the top.
    recountFilledFrom(0);
}

void ResultModel::removeGridRows(const QList<int>& rows)
{
    // A row 0, or one past the shown rows, becomes an index that the one-pass removal skips.
    QList<int> fromZero;
    fromZero.reserve(rows.size());
    for (const int r : rows)
        fromZero.append(r - 1);
    bool reordered = false;
    // Only shown rows can be named; the prepared rows behind them stay behind the kept ones.
    const int shown = m_shown;
    removeRowsInOnePass(fromZero, RowStorage{
        [this, &reordered, shown](const std::vector<int>& order, int kept) {
            // order covers only the shown rows, since rowCount() is m_shown. The prepared rows go
            // between the kept and the dropped rows, so the dropped rows end up last in m_rows.
            std::vector<int> all(order.begin(), order.begin() + kept);
            for (int i = shown; i < int(m_rows.size()); ++i)
                all.push_back(i);
            // Example: with 6 stored and 4 shown, dropping rows 0 and 2 gives order {1,3,0,2} and
            // kept 2. That makes all {1,3,4,5,0,2}, and the index covers 2 + 6 - 4 = 4 rows.
            all.insert(all.end(), order.begin() + kept, order.end());
            applyOrder(m_rows, all);
            // The index holds the kept rows only: the others are on their way out.
            rebuildIndex(kept + int(m_rows.size()) - shown);
            reordered = true;
        },
        [this, &reordered](int first, int last) {
            const int gone = last - first + 1;
            // After a reorder the dropped rows are last in m_rows, so shrinking removes exactly
            // them.
            if (reordered)
                m_rows.resize(m_rows.size() - size_t(gone));
            else
                eraseStoredRows(first, last);
            // Runs between beginRemoveRows and endRemoveRows, so rowCount is already smaller when
            // the views ask afterwards.
            m_shown -= gone;
        },
    });
    recountFilledFrom(0);
}

void ResultModel::eraseStoredRows(int first, int last)
{
    // first and last are 0-based and inclusive; the rows behind them move up, hence the rebuilt
    // index.
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    rebuildIndex();
}

void ResultModel::setRedraw(bool on)
{
    if (m_redraw == on)
        return;
    m_redraw = on;
    if (!on)
        return;
    // Rows shown now are drawn from their values; those shown before may have changed.
    const int before = m_shown;
    showRowsUpTo(int(m_rows.size()));
    if (before > 0)
        emit dataChanged(index(0, 0), index(before - 1, kResultColumnCount - 1));
}

void ResultModel::announceRow(int row)
{
    // row is 1-based; the whole row is repainted.
    if (m_redraw)
        emit dataChanged(index(row - 1, 0), index(row - 1, kResultColumnCount - 1));
}

void ResultModel::rebuildIndex(int rows)
{
    // A negative rows indexes every stored row. Empty numbers are left out, and of two rows with
    // one number the later one wins, as insert replaces.
    const size_t end = rows < 0 ? m_rows.size() : std::min(size_t(rows), m_rows.size());
    m_rowByKey.clear();
    m_rowByKey.reserve(qsizetype(end));
    for (size_t i = 0; i < end; ++i)
        if (!m_rows[i].a.ArticleNo.isEmpty())
            m_rowByKey.insert(m_rows[i].a.ArticleNo, int(i));
}

void ResultModel::s_DisplayArticleDataInGrid(int row, const tArticle& article)
{
    if (row < 1 || row > int(m_rows.size())) {
        s_HandleRuntimeError(QStringLiteral("s_DisplayArticleDataInGrid"), QStringLiteral("row: %1").arg(row),
                             rterr::subscript());
        return;
    }
    ResultRow& r = m_rows[size_t(row - 1)];

    // The row key: an article number names one row only.
    const QString oldKey = r.a.ArticleNo;
    if (oldKey != article.ArticleNo) {
        // The old number leaves the index only if it points at this row.
        if (!oldKey.isEmpty() && m_rowByKey.value(oldKey, -1) == row - 1)
            m_rowByKey.remove(oldKey);
        if (!article.ArticleNo.isEmpty()) {
            const int holder = m_rowByKey.value(article.ArticleNo, -1);
            // A number held by another row is reported; this row still takes the article but stays
            // out of the index.
            if (holder >= 0 && holder != row - 1)
                s_HandleRuntimeError(QStringLiteral("s_DisplayArticleDataInGrid"),
                                     QStringLiteral("row: %1").arg(row), rterr::keyInUse(article.ArticleNo));
            else
                m_rowByKey.insert(article.ArticleNo, row - 1);
        }
    }

    // The data slot keeps its bytes when the record brings none.
    QByteArray slot = article.HasThumbData ? article.ThumbData : std::move(r.a.ThumbData);
    // Category2ID stays as the stored row had it, not as the record brings it.
    const qint32 category2 = r.a.Category2ID;
    r.a = article;
    r.a.Category2ID = category2;
    r.a.ThumbData = std::move(slot);
    r.a.HasThumbData = !r.a.ThumbData.isEmpty();
    r.thumbState = article.HasThumbData ? kThumbLoaded : kThumbNone;

    // A shipping cost of -1.0 marks it as unknown.
    const bool shippingUnknown = article.ShippingCost == -1.0;
    r.set(RowStrikeBuyItNow, !article.BuyItNowEnabled);
    r.set(RowRedBinTotal, article.BuyItNowPrice > 0 && shippingUnknown);
    r.set(RowStrikePrice, article.PromoItem);
    r.set(RowRedTotals, shippingUnknown);
    r.endCounter = f_RemainingSeconds(article, f_GridNow());
    // Red for the last hour: 1 to 3599 seconds left; 0 or below counts as ended.
    r.set(RowRedEnds, r.endCounter >= 1 && r.endCounter <= 3599);
    r.discount = discountPercent(article);
    r.set(RowBoldDiscount, article.PromoItem);
    r.set(RowFilled, true);
    // Filling the row at m_filled extends the run past any filled rows behind it. Rows filled
    // further down wait for the gap to close.
    if (row - 1 == m_filled)
        recountFilledFrom(m_filled);
    announceRow(row);
}

void ResultModel::s_ReadItemDataFromGrid(tArticle& article, int row) const
{
    if (row < 1 || row > int(m_rows.size())) {
        s_HandleRuntimeError(QStringLiteral("s_ReadItemDataFromGrid"), QStringLiteral("row: %1").arg(row),
                             rterr::subscript());
        return;
    }
    const ResultRow& r = m_rows[size_t(row - 1)];
    // The caller's Category2ID survives the copy, as it does in the write.
    const qint32 category2 = article.Category2ID;
    article = r.a;
    article.Category2ID = category2;
    article.HasThumbData = !article.ThumbData.isEmpty();
}

int ResultModel::f_GetRowByKey(const QString& articleNo) const
{
    if (articleNo.isEmpty())
        return 0;
    // An unknown number gives -1 + 1 = 0, the same as an empty one.
    return m_rowByKey.value(articleNo, -1) + 1;
}

QString ResultModel::cellText(int row, int col) const
{
    return f_CellText(this->row(row), col);
}

QString ResultModel::cellIconKey(int row, int col) const
{
    return f_CellIconKey(this->row(row), col);
}

std::optional<qint32> ResultModel::cellForeground(int row, int col) const
{
    return f_CellForeground(this->row(row), col, f_GridNow());
}

bool ResultModel::cellStruckThrough(int row, int col) const
{
    const ResultRow& r = this->row(row);
    if (col == g_ColBuyItNowPrice)
        return r.has(RowStrikeBuyItNow);
    // The buy-it-now total is struck with the buy-it-now price, but only when that price is
    // positive.
    if (col == g_ColBinTotal)
        return r.a.BuyItNowPrice > 0 && r.has(RowStrikeBuyItNow);
    if (col == g_ColPrice)
        return r.has(RowStrikePrice);
    return false;
}

bool ResultModel::cellBold(int row, int col) const
{
    return col == g_ColDiscount && this->row(row).has(RowBoldDiscount);
}

void ResultModel::setThumbnail(int row, const QByteArray& bytes)
{
    // at() throws std::out_of_range outside 1..size; empty bytes clear the thumbnail and its
    // state.
    ResultRow& r = m_rows.at(size_t(row - 1));
    r.a.ThumbData = bytes;
    r.a.HasThumbData = !bytes.isEmpty();
    r.thumbState = bytes.isEmpty() ? kThumbNone : kThumbLoaded;
    if (m_redraw)
        emit dataChanged(index(row - 1, g_ColThumb - 1), index(row - 1, g_ColThumb - 1));
}

void ResultModel::setThumbState(int row, quint8 state)
{
    m_rows.at(size_t(row - 1)).thumbState = state;
    if (m_redraw)
        emit dataChanged(index(row - 1, g_ColThumb - 1), index(row - 1, g_ColThumb - 1));
}

void ResultModel::setMemo(int row, const QString& memo)
{
    m_rows.at(size_t(row - 1)).a.Memo = memo;
    announceRow(row);
}

void ResultModel::setWatched(int row, bool watched)
{
    m_rows.at(size_t(row - 1)).a.Watched = watched;
    announceRow(row);
}

void ResultModel::setRemind(int row, bool remind)
{
    m_rows.at(size_t(row - 1)).a.Remind = remind;
    announceRow(row);
}

int ResultModel::refreshCountdown(int first, int last, DateValue ebayNow)
{
    first = std::max(first, 1);
    last = std::min(last, int(m_rows.size()));
    int computed = 0;
    for (int row = first; row <= last; ++row) {
        ResultRow& r = m_rows[size_t(row - 1)];
        // Ended rows are neither recomputed nor counted, so they never come back.
        if (r.endCounter <= 0)
            continue;  // ended: keeps showing "Beendet"
        r.endCounter = f_RemainingSeconds(r.a, ebayNow);
        const bool red = r.endCounter >= 1 && r.endCounter <= 3599;
        if (red != r.has(RowRedEnds)) {
            // The end date itself never changes; it is repainted only when its colour does.
            r.set(RowRedEnds, red);
            if (m_redraw)
                emit dataChanged(index(row - 1, g_ColEnds - 1), index(row - 1, g_ColEnds - 1), {Qt::ForegroundRole});
        }
        ++computed;
    }
    // One signal spans first..last of the countdown column, skipped rows included; the return
    // value counts only the recomputed rows.
    if (computed > 0 && m_redraw)
        emit dataChanged(index(first - 1, g_ColEndCounter - 1), index(last - 1, g_ColEndCounter - 1),
                         {Qt::DisplayRole, Qt::ForegroundRole});
    return computed;
}

int ResultModel::rowCount(const QModelIndex& parent) const
{
    // Views see only the shown rows; a valid parent has no children in this flat table.
    return parent.isValid() ? 0 : m_shown;
}

int ResultModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kResultColumnCount;
}

QVariant ResultModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()) || index.column() >= kResultColumnCount)
        return {};
    const ResultRow& r = m_rows[size_t(index.row())];
    const int col = index.column() + 1;
    switch (role) {
    case Qt::DisplayRole: return f_CellText(r, col);
    case Qt::AccessibleTextRole: return f_CellSpokenText(r, col);
    case Qt::DecorationRole: {
        if (!m_icons)
            return {};
        const QString key = f_CellIconKey(r, col);
        return key.isEmpty() ? QVariant() : QVariant(m_icons(key));
    }
    case Qt::ForegroundRole: {
        // Only the start column looks at the clock; reading it costs more than the rest.
        const std::optional<qint32> c = f_CellForeground(r, col, col == g_ColStart ? f_GridNow() : 0.0);
        // Black is left to the view's own text colour.
        return c && *c != kColourBlack ? QVariant(f_ColourToQColor(*c)) : QVariant();
    }
    case Qt::FontRole: {
        // Only the marks are set, so the view's own font fills in face and size.
        const bool strike = cellStruckThrough(index.row() + 1, col);
        const bool bold = cellBold(index.row() + 1, col);
        if (!strike && !bold)
            return {};
        QFont f;
        f.setStrikeOut(strike);
        f.setBold(bold);
        return f;
    }
    case Qt::TextAlignmentRole: return QVariant::fromValue(alignmentOf(col));
    default: return {};
    }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= kResultColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    const ResultColumn& c = f_ResultColumn(section + 1);
    switch (role) {
    case Qt::DisplayRole: return c.header;
    case Qt::DecorationRole:
        if (c.headerPic && m_icons)
            return m_icons(QString::fromLatin1(c.headerPic));
        return {};
    case Qt::ToolTipRole:
    // A picture-only column is named for screen readers as its tooltip names it.
    case Qt::AccessibleTextRole: return f_ResultColumnTitle(section + 1);
    default: return {};
    }
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

double ResultModel::sortNumber(const ResultRow& r, int col)
{
    const tArticle& a = r.a;
    switch (col) {
    case g_ColDiscount: return r.discount;
    case g_ColWatch: return a.Watched;
    case g_ColPicture: return a.PictureKind;
    case g_ColThumb: return r.thumbState;
    case g_ColPayPal: return a.PayPal;
    case g_ColBestOffer: return a.BestOffer;
    case g_ColAuctionType: return a.AuctionType;
    case g_ColBinEnabled: return a.BuyItNowEnabled;
    case g_ColRemind: return a.Remind;
    case g_ColBuyItNowPrice: return a.BuyItNowPrice;
    case g_ColPrice: return a.Price;
    case g_ColPriceTotal:
        // Types 2, 3 and 6 take the buy-it-now price instead of the price, and only positive
        // shipping is added. Example: Price 10, shipping 4.5 and type 1 give 14.5.
        return ((a.AuctionType == 2 || a.AuctionType == 3 || a.AuctionType == 6) ? a.BuyItNowPrice : a.Price) +
               (a.ShippingCost > 0 ? a.ShippingCost : 0.0);
    // No buy-it-now price gives 0; negative shipping counts as 0.
    case g_ColBinTotal: return a.BuyItNowPrice > 0 ? a.BuyItNowPrice + std::max(a.ShippingCost, 0.0) : 0.0;
    case g_ColShippingCost: return a.ShippingCost;
    case g_ColBidCount: return a.BidCount;
    // A missing time sorts as -1e9; a missing end gives weekday 0.
    case g_ColStart: return a.StartTime.value_or(-1e9);
    case g_ColEnds:
    case g_ColEndWeekday:
        return col == g_ColEnds ? a.EndTime.value_or(-1e9)
                                : (a.EndTime ? datevalue::toDate(*a.EndTime).dayOfWeek() : 0);
    case g_ColEndCounter: return r.endCounter;
    case g_ColFeedbackScore: return a.FeedbackScore;
    case g_ColPosFeedbackPercent: return a.PosFeedbackPercent;
    case g_ColFeeIndex: return a.FeeIndex;
    // 0 when either time is missing.
    case g_ColDuration: return a.StartTime && a.EndTime ? *a.EndTime - *a.StartTime : 0.0;
    case g_ColExchangeRate: return a.ExchangeRate;
    default: return 0.0;
    }
}

void ResultModel::sort(int column, Qt::SortOrder order)
{
    const int col = column + 1;
    // The shown rows and the filled ones: prepared rows stay behind them, where a search
    // writes its next articles.
    const size_t count = size_t(std::max(m_shown, m_filled));
    // A bad column or no rows sends no layout signal.
    if (col < 1 || col > kResultColumnCount || count == 0)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);

    std::vector<int> perm(count);
    std::iota(perm.begin(), perm.end(), 0);
    if (isTextColumn(col)) {
        std::vector<QString> keys(count);
        for (size_t i = 0; i < count; ++i)
            keys[i] = f_CellText(m_rows[i], col);
        // stable_sort keeps ties in their previous order. Descending flips the comparison rather
        // than reversing the result, so ties keep that order there too.
        std::stable_sort(perm.begin(), perm.end(), [&](int x, int y) {
            const int c = QString::compare(keys[size_t(x)], keys[size_t(y)], Qt::CaseInsensitive);
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
    } else {
        std::vector<double> keys(count);
        for (size_t i = 0; i < count; ++i)
            keys[i] = sortNumber(m_rows[i], col);
        std::stable_sort(perm.begin(), perm.end(), [&](int x, int y) {
            return order == Qt::AscendingOrder ? keys[size_t(x)] < keys[size_t(y)] : keys[size_t(x)] > keys[size_t(y)];
        });
    }
    // Rows behind count keep their places.
    for (size_t i = count; i < m_rows.size(); ++i)
        perm.push_back(int(i));

    reorderRows(perm);
    // The key index and the filled run follow the moved rows before the views hear of the new
    // layout.
    rebuildIndex();
    recountFilledFrom(0);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ResultModel::reorderRows(const std::vector<int>& perm)
{
    // perm[i] is the old row that goes to row i; persistent indexes follow their rows.
    applyOrder(m_rows, perm);
    followPersistentRows(perm);
}
