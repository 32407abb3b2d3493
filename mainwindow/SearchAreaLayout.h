#pragma once
// The layout of the main window's search area (picSteuerung): the search form from the left,
// the sponsor banner and "Jetzt bei eBay" at the right end beside it, and the wave decoration
// behind them. In an area too narrow for both, the links move below the form at the same
// distance from the right edge and the area grows by their height; they neither lie over the
// form's controls nor go. The area's height so depends on its width, and the layout says so
// (height for width): the window's layout settles the area's height in the same pass in which
// the links move, and the list toolbar below never covers them.
#include <QLayout>

class QWidget;

class SearchAreaLayout : public QLayout {
public:
    // The pieces it places; all are children of area.
    struct Parts {
        QWidget* form = nullptr;
        QWidget* sponsorFrame = nullptr;
        QWidget* sponsorPicture = nullptr;
        QWidget* ebayLink = nullptr;
        QWidget* waves = nullptr;       // right-aligned, at its own width
        QWidget* wavesLeft = nullptr;   // fills the rest to the left
    };
    // The room the two links take right of the form.
    static constexpr int kLinksRoom = 290;
    // The area's least height beside the form; the links' top there.
    static constexpr int kAreaHeight = 184;
    static constexpr int kLinksTop = 136;

    SearchAreaLayout(QWidget* area, const Parts& parts);

    // True where an area of that width leaves no room for the links beside the form.
    bool linksBelow(int width) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    int minimumHeightForWidth(int width) const override { return heightForWidth(width); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    void setGeometry(const QRect& rect) override;

    // The pieces are placed by hand, not held as items.
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int) const override { return nullptr; }
    QLayoutItem* takeAt(int) override { return nullptr; }
    int count() const override { return 0; }

private:
    Parts m_parts;
};
