#pragma once
// The result list's column header. A title wider than its column ends in "…", as the cells do,
// instead of being cut off inside a letter: the style this program runs with draws a header
// label clipped to its section without eliding it.
#include <QHeaderView>

class ResultGridHeader : public QHeaderView {
public:
    explicit ResultGridHeader(QWidget* parent = nullptr);

    // The text a section shows: its title, elided to the room the style leaves for it.
    QString shownText(int logicalIndex) const;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
};
