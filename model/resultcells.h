#pragma once
// What the user sees of a result-grid cell: its text, colour, icon and tooltip, made from the
// raw values a row keeps. Table lookups only: these run for every painted cell.
#include "model/ResultRow.h"

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

// Colours in the grid's blue-green-red numbering.
inline constexpr qint32 kColourBlack = 0;
inline constexpr qint32 kColourRed = 255;
inline constexpr qint32 kColourDarkGreen = 0x8000;
inline constexpr qint32 kColourBlue = 0xFF0000;
QColor f_ColourToQColor(qint32 bgr);

// The category tree comes with the search windows; until one is installed every category is
// unknown and has no path.
struct CategoryLookup {
    std::function<std::optional<QString>(qint32 id)> name;  // empty when the tree has no such node
    std::function<QString(qint32 id)> path;                  // levels joined by " / ", no root
};
void s_SetCategoryLookup(CategoryLookup lookup);

QString f_GetConditionText(qint32 code);
// "Bis auf Widerruf" for -1, "1 Tag", otherwise "<n> Tage"; days rounded half to even.
QString f_DurationText(double days);
// "Beendet" at 0 or below, else the remaining time.
QString f_CountdownText(qint32 seconds);
// Converted into euro when conversion is on, the rate is not 0 and the currency is not the
// euro; then formatted with format.
QString f_FormatPrice(double amount, qint32 currencyID, double rate, const QString& format);
// The currency cell's text: "EUR (USD)" style under conversion, else the article's code.
QString f_CurrencyCellText(qint32 currencyID);

// Remaining seconds from ebayNow until the end; 0 without an end.
qint32 f_RemainingSeconds(const tArticle& a, DateValue ebayNow);
// Now on eBay's clock as the grid counts: the PC's now plus the measured difference.
DateValue f_GridNow();

// The shown text of column col (1..36) of a row.
QString f_CellText(const ResultRow& row, int col);
// The foreground colour (kColour...); nullopt keeps the grid's default.
std::optional<qint32> f_CellForeground(const ResultRow& row, int col, DateValue ebayNow);
// The picture key of the cell's icon; empty for none.
QString f_CellIconKey(const ResultRow& row, int col);
// The cell's tooltip by the column table: nullopt means the cut-text rule decides (the whole
// text when it does not fit), an empty text means no tooltip.
std::optional<QString> f_CellTooltip(const ResultRow& row, int col);
// What a screen reader says for the cell: its text, and where a picture says more (a watched
// article, a reminder, free shipping) what the picture's tooltip says.
QString f_CellSpokenText(const ResultRow& row, int col);
