#include "platform/messagebox.h"

#include "support/RecordingMessageService.h"

#include <gtest/gtest.h>

// A box shown without a title carries the one the program gave; a box's own title stays.
TEST(MessageBox, ABoxWithoutTitleCarriesTheTitleGiven)
{
    const struct {
        const char* given;
        const char* own;
        const char* shown;
    } cases[] = {
        {"Kobrinta", "", "Kobrinta"},
        {"Anderes Programm", "", "Anderes Programm"},
        {"Anderes Programm", "Eigener Titel", "Eigener Titel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        setDefaultBoxTitle(QString::fromUtf8(c.given));
        RecordingMessageService boxes;
        MsgBox(QStringLiteral("Hallo"), vbOKOnly, QString::fromUtf8(c.own));
        ASSERT_EQ(boxes.boxes.size(), 1);
        EXPECT_EQ(boxes.boxes[0].title, QString::fromUtf8(c.shown));
    }
    setDefaultBoxTitle(QString());
}
