#pragma once
// The result grid's data: one compact row per article, pre-sized by the caller, found by
// article number through a hash. Rows and columns of the public calls count from 1 (0 is "no
// row"); columns are the g_Col... indexes. The Qt model interface counts from 0 as usual.
#include "model/OnePassRemovalModel.h"
#include "model/ResultColumns.h"
#include "model/ResultRow.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <functional>
#include <vector>

class ResultModel : public OnePassRemovalModel {
    Q_OBJECT
public:
    // Gives the picture of a key (the main window's image list).
    using IconProvider = std::function<QIcon(const QString& key)>;

    explicit ResultModel(QObject* parent = nullptr);

    void setIconProvider(IconProvider provider) { m_icons = std::move(provider); }

    // Rows are added empty or dropped at the end; kept rows keep their values. Rows added
    // while drawing is off are prepared, not shown: the views see them once they are filled
    // and shown (s_ShowFilledRows) or when drawing is switched on again.
    void setRowCount(int rows);
    // Every row, prepared ones included.
    int rowCountAll() const { return int(m_rows.size()); }
    // The rows the views see (rowCount()).
    int shownRowCount() const { return m_shown; }
    // Shows the prepared rows that were filled since, in one insertion: a search shows each
    // page as it has been read, never a row without an article.
    void s_ShowFilledRows();
    // Empties the grid (a new search).
    void clear();
    // Drops the rows first..last (from 1, inclusive).
    void removeGridRows(int first, int last);
    // Drops the given rows (from 1, any order) in one pass, with one renumbering of the
    // article index however many rows go.
    void removeGridRows(const QList<int>& rows);

    // With drawing off, changes are not announced one by one; switching it on again shows the
    // prepared rows and announces the whole grid once.
    void setRedraw(bool on);
    bool redraw() const { return m_redraw; }

    // Writes the record into the existing row (from 1).
    void s_DisplayArticleDataInGrid(int row, const tArticle& article);
    // Fills the record from a row; Category2ID keeps what the record held.
    void s_ReadItemDataFromGrid(tArticle& article, int row) const;
    // The row holding that article number; 0 for none.
    int f_GetRowByKey(const QString& articleNo) const;

    const ResultRow& row(int row) const { return m_rows.at(size_t(row - 1)); }
    QString cellText(int row, int col) const;
    QString cellIconKey(int row, int col) const;
    // The foreground as the grid's colour number; nullopt keeps the default.
    std::optional<qint32> cellForeground(int row, int col) const;
    bool cellStruckThrough(int row, int col) const;
    bool cellBold(int row, int col) const;

    // The thumbnail state and data slot of a row (Part of the thumbnail loading).
    void setThumbnail(int row, const QByteArray& bytes);
    void setThumbState(int row, quint8 state);
    // The note and the watch/remind flags change in place (note dialog, watch list).
    void setMemo(int row, const QString& memo);
    void setWatched(int row, bool watched);
    void setRemind(int row, bool remind);

    // Recomputes the remaining time of the rows first..last (from 1, inclusive) that still
    // run, with drawing off, and announces those cells once. Returns how many rows it computed.
    int refreshCountdown(int first, int last, DateValue ebayNow);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The value a column sorts by (numbers and dates; texts sort by their shown text).
    static double sortNumber(const ResultRow& row, int col);

private:
    void announceRow(int row);
    // The article index over the first rows rows (-1: all).
    void rebuildIndex(int rows = -1);
    // Puts old row perm[i] at row i (from 0); persistent indexes follow their rows.
    void reorderRows(const std::vector<int>& perm);
    // Drops the rows first..last (from 0, inclusive); the article index follows.
    void eraseStoredRows(int first, int last);
    // Shows the stored rows up to rows (from 0, exclusive) in one insertion.
    void showRowsUpTo(int rows);
    // The leading filled rows, counted on from row from (from 0) after rows were written,
    // moved or went.
    void recountFilledFrom(int from);

    std::vector<ResultRow> m_rows;
    QHash<QString, int> m_rowByKey;  // article number -> row from 0
    IconProvider m_icons;
    bool m_redraw = true;
    int m_shown = 0;   // rows the views see: the first m_shown stored rows
    int m_filled = 0;  // the first m_filled stored rows hold an article
};
