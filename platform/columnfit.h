#pragma once
// Column widths for the fonts this machine draws with. The widths of the design are what
// their texts need in the design's font, Tahoma at 8 points on a 96 dpi screen; fontconfig
// gives another face here (and the user may pick another size), so a width is scaled by how
// much wider this font's digits are, and a column whose values are known gets the room its
// widest representative value needs.
#include <QStringList>

class QFont;
class QWidget;

// The design width scaled from the design's font to font: by the width of the digits.
int f_FontScaledWidth(int designWidth, const QFont& font);

// What a cell of view needs to show each of the samples whole in font: the text, the margins
// the style draws a cell's text within, the grid line, and extraPixels (a picture beside the
// text). 0 without samples.
int f_CellWidthFor(const QStringList& samples, const QFont& font, const QWidget* view, int extraPixels = 0);
