#pragma once
// The main window's column below the main toolbar where the search area scrolls: the scroll
// area holding the search area, the list toolbar and the list. The list keeps its least height
// (its header and three whole rows where the screen allows them); the search area takes what is
// left, up to the height it wants at the column's width, and scrolls where it gets less; the
// list takes the rest. The height the search area wants is asked at the width of each pass,
// so the pass that moves the links below the form also gives the area their height.
#include <QLayout>

class QScrollArea;
class QWidget;

class MainColumnLayout : public QLayout {
public:
    MainColumnLayout(QWidget* column, QScrollArea* area, QWidget* toolbar, QWidget* list);

    // The height the search area wants at the column's width: all of it in view, with the
    // horizontal bar where the area is wider than the column.
    int areaWantedHeight(int width) const;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

    // The pieces are placed by hand, not held as items.
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int) const override { return nullptr; }
    QLayoutItem* takeAt(int) override { return nullptr; }
    int count() const override { return 0; }

private:
    int toolbarHeight() const;
    QScrollArea* m_area;
    QWidget* m_toolbar;
    QWidget* m_list;
};
