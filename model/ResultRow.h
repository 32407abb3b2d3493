#pragma once
// One row of the result grid as the model keeps it: the article record plus what the grid
// holds beside it (thumbnail state, the stored countdown and discount, font and colour marks).
// The record's ThumbData is the row's data slot: a write without picture bytes keeps it.
#include "model/tArticle.h"

#include <QtGlobal>

enum RowFlag : quint16 {
    RowStrikeBuyItNow = 1 << 0,  // "buyitnow_price" and "bin_total" struck through
    RowStrikePrice = 1 << 1,     // "price" struck through (discount article)
    RowBoldDiscount = 1 << 2,    // "discount" in bold
    RowRedTotals = 1 << 3,       // "price_total" red: shipping cost unknown
    RowRedBinTotal = 1 << 4,     // "bin_total" red: shipping cost unknown
    RowRedEnds = 1 << 5,         // "ends" and "endcounter" red: the last hour runs
    RowFilled = 1 << 6,          // an article was written into the row
};

// Thumbnail states of the "thumb" cell.
inline constexpr quint8 kThumbNone = 0;
inline constexpr quint8 kThumbLoaded = 1;
inline constexpr quint8 kThumbRequested = 2;  // a picture transfer is queued or running

struct ResultRow {
    tArticle a;
    qint32 endCounter = 0;  // remaining seconds as last computed
    qint32 discount = 0;    // percent shown in "discount"
    quint16 flags = 0;
    quint8 thumbState = kThumbNone;

    bool has(RowFlag f) const { return (flags & f) != 0; }
    void set(RowFlag f, bool on) { flags = on ? quint16(flags | f) : quint16(flags & ~f); }
};
