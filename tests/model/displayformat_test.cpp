// The grid's format language in the German locale.
#include "model/displayformat.h"

#include <gtest/gtest.h>

namespace {

// Sections split at ';' as positive;negative;zero, with '.' grouping and ',' decimals in the
// German locale. An empty negative section falls back to the positive pattern with a minus: -3.5 →
// -3,50. A "" section shows nothing. The escaped \- and \% are literal, so 15 shows as -15%
// without scaling.
TEST(DisplayFormat, ColumnFormatsInGermanLocale)
{
    struct Case {
        double value;
        const char* format;
        const char* shown;
    };
    const Case cases[] = {
        {15, "\\-0\\%;;\"\"", "-15%"},
        {0, "\\-0\\%;;\"\"", ""},
        {1234.5, "#,##0.00;;\"\"", "1.234,50"},
        {0, "#,##0.00;;\"\"", ""},
        {-3.5, "#,##0.00;;\"\"", "-3,50"},
        {0.5, "#,##0.00;;\"\"", "0,50"},
        {1234567.891, "#,##0.00;;\"\"", "1.234.567,89"},
        {0, "#,##0.00;\"\";#,##0.00", "0,00"},
        {-1, "#,##0.00;\"\";#,##0.00", ""},
        {-2, "#,##0.00;\"\";#,##0.00", ""},
        {4.9, "#,##0.00;\"\";#,##0.00", "4,90"},
        {12345, "#,#;;\"\"", "12.345"},
        {7, "#,#;;\"\"", "7"},
        {0, "#,#;;\"\"", ""},
        {99.5, "#,#0.0\"%\";;\"\"", "99,5%"},
        {100, "#,#0.0\"%\";;\"\"", "100,0%"},
        {0, "#,#0.0\"%\";;\"\"", ""},
        {1.0845, "#,#0.000000;\"\";\"\"", "1,084500"},
        {-1.0845, "#,#0.000000;\"\";\"\"", ""},
        {0, "#,#0.000000;\"\";\"\"", ""},
        {1, "\"\";\"\"", ""},
        {-1, "\"\";\"\"", ""},
        {0.125, "0%", "13%"},
    };
    // A bare 0% does scale and round: 0.125 → 12.5 → 13%.
    for (const Case& c : cases)
        EXPECT_EQ(f_FormatNumber(c.value, QString::fromUtf8(c.format)), QString::fromUtf8(c.shown))
            << c.value << " " << c.format;
}

TEST(DisplayFormat, DateAndTime)
{
    // mm is the month and nn the minutes. Single letters drop the leading zero: 7.3.26.
    const DateValue t = datevalue::make(2026, 3, 7, 9, 5, 4);
    EXPECT_EQ(f_FormatDate(t, QStringLiteral("dd.mm.yyyy hh:nn:ss")), QStringLiteral("07.03.2026 09:05:04"));
    EXPECT_EQ(f_FormatDate(t, QStringLiteral("d.m.yy")), QStringLiteral("7.3.26"));
}

} // namespace
