/*
 * Makes itself the grid window seam while it exists and answers the seam's queries from public
 * lists that a test fills in. Column and row indices are 1-based. Calls for visibility, redraw,
 * font size and global options are appended to calls as text, so a test can check what was asked
 * and in what order.
 */
#pragma once
// A main window for the options dialog and the column chooser: a result grid of named
// columns and rows, the search history, and a record of what the dialogs asked of it.
#include "frame/GridWindowSeam.h"

#include <QList>
#include <QStringList>

class FakeGridWindow final : public GridWindowSeam {
public:
    struct Column {
        QString key;
        QString header;
        QString headerWord;
        bool visible = true;
    };

    // The constructor installs this object as the seam and the destructor uninstalls it, so the
    // seam points here only for the object's lifetime.
    FakeGridWindow() { setGridWindowSeam(this); }
    // The columns the fake's grid shows by default: those of the result list.
    QStringList defaultKeys = {
        QStringLiteral("article_name"), QStringLiteral("currency"),      QStringLiteral("buyitnow_price"),
        QStringLiteral("price"),        QStringLiteral("shipping_cost"), QStringLiteral("bid_count"),
        QStringLiteral("endcounter"),   QStringLiteral("auctiontype"),   QStringLiteral("condition"),
        QStringLiteral("thumb"),        QStringLiteral("watch"),         QStringLiteral("memo"),
    };
    ~FakeGridWindow() override { setGridWindowSeam(nullptr); }

    int gridColCount() const override { return int(columns.size()); }
    QString gridColKey(int c) const override { return column(c).key; }
    QString gridColHeaderText(int c) const override { return column(c).header; }
    QString gridColHeaderWord(int c) const override { return column(c).headerWord; }
    bool gridColVisible(int c) const override { return column(c).visible; }
    // Default visibility comes from whether the key is in defaultKeys, not from the column's
    // stored visible flag.
    bool gridColDefaultVisible(int c) const override { return defaultKeys.contains(column(c).key); }
    void setGridColVisible(int c, bool visible) override
    {
        // The call is recorded even when c is out of range, for example visible(0,1), but then no
        // column changes.
        calls << QStringLiteral("visible(%1,%2)").arg(c).arg(visible ? 1 : 0);
        if (c >= 1 && c <= columns.size())
            columns[c - 1].visible = visible;
    }
    // The first column whose key matches gives its 1-based position. An unknown key gives 0, which
    // column() turns into an empty Column.
    int gridColIndex(const QString& key) const override
    {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].key == key)
                return i + 1;
        return 0;
    }
    void setGridRedraw(bool redraw) override { calls << QStringLiteral("redraw(%1)").arg(redraw ? 1 : 0); }
    QString gridTag() const override { return tag; }
    int gridRowCount() const override { return int(rowHeights.size()); }
    void setGridRowHeight(int row, int height) override
    {
        // Heights for rows outside 1..rowHeights.size() are ignored without being recorded.
        if (row >= 1 && row <= rowHeights.size())
            rowHeights[row - 1] = height;
    }
    void applyGridFontSize() override { calls << QStringLiteral("applyGridFontSize"); }
    void useGlobalViewOptions() override { calls << QStringLiteral("useGlobalViewOptions"); }
    void clearSearchHistory() override { history.clear(); }

    QStringList visibleKeys() const
    {
        QStringList out;
        for (const Column& c : columns)
            if (c.visible)
                out << c.key;
        return out;
    }

    QList<Column> columns;
    QList<int> rowHeights;
    QString tag;
    QStringList history;
    QStringList calls;

private:
    // Any index out of range, including 0, yields a default Column: empty key, header and word,
    // and visible true.
    Column column(int c) const { return (c >= 1 && c <= columns.size()) ? columns[c - 1] : Column{}; }
};
