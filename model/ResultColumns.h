#pragma once
// The result grid's 36 columns: keys, headers, widths, alignment and display formats, and the
// index every other part of the program uses to address a cell. Column indexes count from 1
// (0 is "no column"), as the grid's header right-click and the column chooser expect.
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>

enum class ColumnAlign : quint8 {
    Default,  // the grid's own
    Left,     // single line, left, ellipsis at the end
    Right,    // single line, right, ellipsis at the end
    Path,     // single line, ellipsis in the middle of a path
    Wrap,     // several lines broken at words
};

// How a column's value is typed: free text, text from a lookup, a flag shown only as a
// picture, or a number/date/picture.
enum class ColumnKind : quint8 { Number = 0, Lookup = 2, Flag = 3, FreeText = 13 };

struct ResultColumn {
    const char* key;
    QString header;         // empty for picture-only columns
    const char* headerPic;  // picture key of the header; nullptr when the header has text
    int width;              // pixels
    ColumnAlign align;
    QString format;         // display format; empty = none
    ColumnKind kind;
    QString headerWord;     // the name a picture-only column shows in tooltips and the chooser
};

inline constexpr int kResultColumnCount = 36;

// Column indexes, in the grid's initial left-to-right order.
inline constexpr int g_ColDiscount = 1;
inline constexpr int g_ColWatch = 2;
inline constexpr int g_ColPicture = 3;
inline constexpr int g_ColThumb = 4;
inline constexpr int g_ColPayPal = 5;
inline constexpr int g_ColBestOffer = 6;
inline constexpr int g_ColAuctionType = 7;
inline constexpr int g_ColBinEnabled = 8;
inline constexpr int g_ColRemind = 9;
inline constexpr int g_ColArticleNo = 10;
inline constexpr int g_ColArticleName = 11;
inline constexpr int g_ColSubtitle = 12;
inline constexpr int g_ColCurrency = 13;
inline constexpr int g_ColBuyItNowPrice = 14;
inline constexpr int g_ColPrice = 15;
inline constexpr int g_ColPriceTotal = 16;
inline constexpr int g_ColBinTotal = 17;
inline constexpr int g_ColShippingCost = 18;
inline constexpr int g_ColBidCount = 19;
inline constexpr int g_ColStart = 20;
inline constexpr int g_ColEnds = 21;
inline constexpr int g_ColEndWeekday = 22;
inline constexpr int g_ColEndCounter = 23;
inline constexpr int g_ColCountry = 24;
inline constexpr int g_ColSite = 25;
inline constexpr int g_ColCondition = 26;
inline constexpr int g_ColPLZ = 27;
inline constexpr int g_ColFeedbackScore = 28;
inline constexpr int g_ColPosFeedbackPercent = 29;
inline constexpr int g_ColCategory1 = 30;
inline constexpr int g_ColFullCatPath = 31;
inline constexpr int g_ColFeeIndex = 32;
inline constexpr int g_ColDuration = 33;
inline constexpr int g_ColMemo = 34;
inline constexpr int g_ColExchangeRate = 35;
inline constexpr int g_ColSeller = 36;

// The column with index col (1..36).
const ResultColumn& f_ResultColumn(int col);
// The index of a column key; 0 when there is none.
int f_ResultColumnIndex(const QString& key);

// The header text a tooltip or the column chooser shows: the header, or the header word of a
// picture-only column.
QString f_ResultColumnTitle(int col);

// Representative values of a column whose values are known, the widest a column of its kind
// shows in everyday use (a price up to 9.999,99 and its total with shipping, a 12-digit
// article number, every currency of the language module as shown, the longest remaining
// time); the column needs the room they take in the font
// drawn. Empty for free texts, lookups of any length and the picture columns.
QStringList f_ResultColumnSamples(int col);
// True for the columns that show pictures only: their width does not follow the font.
bool f_IsPictureColumn(int col);

// The twelve columns the grid shows when no saved layout exists.
bool f_IsDefaultVisibleColumnKey(const QString& key);
bool f_IsDefaultVisibleColumn(int column);

// Picture keys of the cell icons.
namespace cellpic {
inline const QString PayPalAccept = QStringLiteral("paypal_accept");
inline const QString ShipcostLookDesc = QStringLiteral("shipcost_lookdesc");
inline const QString ShipcostFree = QStringLiteral("shipcost_free");
inline const QString SelfPickup = QStringLiteral("selfpickup");
inline const QString Picture = QStringLiteral("picture");
inline const QString BestOffer = QStringLiteral("bestoffer");
inline const QString Watch = QStringLiteral("watch");
inline const QString Gallery = QStringLiteral("gallery");
inline const QString PicInDesc = QStringLiteral("picindesc");
inline const QString Remind = QStringLiteral("remind");
inline const QString SK = QStringLiteral("sk");
inline const QString Rabatt = QStringLiteral("rabatt");
// Listing types 1..6; empty for an unknown type.
QString auctionType(qint32 type);
} // namespace cellpic
