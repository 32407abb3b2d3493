#include "platform/columnfit.h"

#include <QFont>
#include <QFontMetricsF>
#include <QStyle>
#include <QWidget>

#include <cmath>

namespace {

// Tahoma's digits at 8 points on a 96 dpi screen are 6 pixels wide.
constexpr double kDesignDigitWidth = 6.0;

double digitWidth(const QFont& font)
{
    return QFontMetricsF(font).horizontalAdvance(QStringLiteral("0123456789")) / 10.0;
}

} // namespace

int f_FontScaledWidth(int designWidth, const QFont& font)
{
    const double digits = digitWidth(font);
    if (designWidth <= 0 || !(digits > 0))
        return designWidth;
    return int(std::lround(designWidth * digits / kDesignDigitWidth));
}

int f_CellWidthFor(const QStringList& samples, const QFont& font, const QWidget* view, int extraPixels)
{
    if (samples.isEmpty())
        return 0;
    const QFontMetricsF fm(font);
    double widest = 0;
    for (const QString& s : samples)
        widest = std::max(widest, fm.horizontalAdvance(s));
    // The style draws a cell's text inside a margin on either side; the grid line takes one
    // pixel of the cell, and two more keep a last glyph's overhang clear of the elision.
    const QStyle* style = view ? view->style() : nullptr;
    const int margin = style ? style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1 : 3;
    return int(std::ceil(widest)) + 2 * margin + 1 + 2 + extraPixels;
}
