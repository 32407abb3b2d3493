// Message boxes on the real desktop, as a user reads and answers them: a path in a box is
// copied out exactly as it stands, and the start's box that names unreadable files lies
// within the screen with its button whole and clickable (ctest runs this once more at 200 %,
// where the program sees 683 x 384 pixels).
#include "desktop/DesktopProgram.h"
#include "platform/MessageBoxDialog.h"
#include "platform/messagebox.h"

#include <QAbstractTextDocumentLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTextDocument>
#include <QScrollBar>
#include <QTextEdit>

namespace {

class Boxes : public DesktopProgram {
protected:
    // The open box, shown and framed by the window manager, or nullptr.
    MessageBoxDialog* framedBox()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<MessageBoxDialog*>(w); box && box->isVisible()) {
                const std::uint32_t win = XDesktop::windowOf(box);
                if (x.viewable(win) && !x.frameExtents(win).isNull() && box->windowHandle()->isExposed())
                    return box;
            }
        return nullptr;
    }
    // The window system counts device pixels, the program (at 200 %) half as many.
    static qreal ratio() { return QGuiApplication::primaryScreen()->devicePixelRatio(); }
    // The frame as the window manager drew it, in the program's pixels.
    QRect outerFrame(QWidget* w)
    {
        const std::uint32_t win = XDesktop::windowOf(w);
        const QRect r = x.screenRect(win).marginsAdded(x.frameExtents(win));
        return QRect(QPointF(r.topLeft() / ratio()).toPoint(), QSizeF(r.size() / ratio()).toSize());
    }
    // A real click on the middle of a control, wherever the scale puts it.
    static bool clickControl(QWidget* control)
    {
        return control && XDesktop::click((QPointF(control->mapToGlobal(control->rect().center())) * ratio()).toPoint());
    }
    // A box its steps never answered must not keep the test: it is answered as by Esc.
    static void failsafe()
    {
        QTimer::singleShot(3 * kDesktopWaitMs, [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<MessageBoxDialog*>(w); box && box->isVisible())
                    box->done(vbCancel);
        });
    }
    static std::string text(const QRect& r)
    {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x"
               + std::to_string(r.height());
    }
};

const QString kLongPath = QStringLiteral(
    "/home/benutzer/.local/share/kobrinta4/sicherungen/2026/dezember/"
    "watch_20261213062253_nach_dem_absturz_beim_schliessen_des_programms_wiederhergestellt.dat");

struct Copy {
    const char* name;
    QString prompt;
};

const Copy kCopies[] = {
    {"the path alone", kLongPath},
    {"a path within a sentence",
     QStringLiteral("Die Datei ") + kLongPath + QStringLiteral(" konnte nicht gespeichert werden.")},
};

} // namespace

// The user clicks into the box's text, selects all of it with Ctrl+A and copies it with
// Ctrl+C: the clipboard holds the text exactly, the path without anything put into it, though
// the path is too long for one line of the box.
TEST_F(Boxes, TextCopiedOutOfABoxIsTheTextAsItStands)
{
    for (const Copy& c : kCopies) {
        SCOPED_TRACE(c.name);
        // The hand comes from outside the box each time (a pointer already on the spot makes no move).
        ASSERT_TRUE(XDesktop::moveMouse(QPoint(5, 700)));
        QGuiApplication::clipboard()->clear();
        MessageService* recording = setMessageService(nullptr);
        QString copied;
        int lines = 0;
        bool seen = false;
        whenShown<MessageBoxDialog>([this] { return framedBox(); },
                                    [&](MessageBoxDialog* box) {
                                        seen = true;
                                        QTextEdit* textView = box->textView();
                                        lines = textView->document()->documentLayout()->documentSize().height()
                                                / textView->fontMetrics().lineSpacing();
                                        clickControl(textView);
                                        pumpUntil([textView] { return textView->hasFocus(); }, kDesktopWaitMs);
                                        XDesktop::pressKey(QStringLiteral("ctrl+a"));
                                        XDesktop::pressKey(QStringLiteral("ctrl+c"));
                                        pumpUntil([] { return !QGuiApplication::clipboard()->text().isEmpty(); },
                                                  kDesktopWaitMs);
                                        copied = QGuiApplication::clipboard()->text();
                                        XDesktop::pressKey(QStringLiteral("Return"));
                                    },
                                    kDesktopWaitMs);
        failsafe();
        const int answer = MsgBox(c.prompt, vbExclamation);
        setMessageService(recording);
        ASSERT_TRUE(seen);
        EXPECT_EQ(answer, vbOK);
        EXPECT_GE(lines, 2) << "the text did not wrap";
        EXPECT_EQ(copied, c.prompt) << copied.size() << " characters copied of " << c.prompt.size();
    }
}

// A text the screen has room for shows whole, without a scroll bar: the reminders' question
// (a title wider than its lines, lines that nearly fill the box) and a short one.
TEST_F(Boxes, ATextTheScreenHasRoomForShowsWholeWithoutScrolling)
{
    const struct {
        const char* name;
        QString prompt;
        QString title;
    } cases[] = {
        {"reminders' question",
         QStringLiteral("Es wurden bereits 10 von 12 Erinnerungsfenstern geöffnet.\r\n\r\n"
                        "Sollen wirklich alle 12 Erinnerungsfenster geöffnet werden?"),
         QStringLiteral("Erinnerungsfenster")},
        {"one short line", QStringLiteral("Suche abgeschlossen."), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(XDesktop::moveMouse(QPoint(5, 700)));
        MessageService* recording = setMessageService(nullptr);
        bool seen = false;
        bool scrollBar = true;
        qreal textHeight = 0;
        int viewHeight = 0;
        whenShown<MessageBoxDialog>([this] { return framedBox(); },
                                    [&](MessageBoxDialog* box) {
                                        seen = true;
                                        QTextEdit* textView = box->textView();
                                        scrollBar = textView->verticalScrollBar()->isVisible();
                                        textHeight = textView->document()->documentLayout()->documentSize().height();
                                        viewHeight = textView->viewport()->height();
                                        XDesktop::pressKey(QStringLiteral("Return"));
                                    },
                                    kDesktopWaitMs);
        failsafe();
        MsgBox(c.prompt, vbOKCancel, c.title);
        setMessageService(recording);
        ASSERT_TRUE(seen);
        EXPECT_FALSE(scrollBar);
        EXPECT_LE(textHeight, viewHeight) << "the text is cut";
    }
}

// Three files that cannot be read (folders in their places): the start tells them in one box.
// It lies within the screen's free area, its button whole, and a real click on it closes it.
TEST_F(Boxes, TheStartsBoxForThreeUnreadableFilesLiesWithinTheScreenAndItsButtonAnswersIt)
{
    // A data folder deep in the user's folders: the box names it six times.
    const QByteArray home = qgetenv("XDG_DATA_HOME");
    const QString deep = dataHome() + QStringLiteral("/Eigene Dateien/Programme und Einstellungen/Auktionen und Schnäppchen");
    qputenv("XDG_DATA_HOME", deep.toUtf8());
    const auto restoreHome = qScopeGuard([&home] { qputenv("XDG_DATA_HOME", home); });
    for (const char* name : {"watch.dat", "search.dat", "kobrinta.ini"})
        ASSERT_TRUE(QDir().mkpath(dataFile(name)));
    MessageService* recording = setMessageService(nullptr);
    QRect frame, button, area;
    QString prompt;
    bool seen = false;
    whenShown<MessageBoxDialog>([this] { return framedBox(); },
                                [&](MessageBoxDialog* box) {
                                    seen = true;
                                    pumpFor(500);
                                    area = box->screen()->availableGeometry();
                                    frame = outerFrame(box);
                                    prompt = box->textView()->toPlainText();
                                    QPushButton* ok = box->buttons().value(0);
                                    if (!ok)
                                        return;
                                    button = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
                                    clickControl(ok);
                                },
                                kDesktopWaitMs);
    failsafe();
    const MainStatus status = Main(QString());
    setMessageService(recording);
    ASSERT_TRUE(seen);
    EXPECT_EQ(prompt.count(QStringLiteral("konnte nicht gelesen werden")), 3) << prompt.toStdString();
    EXPECT_TRUE(area.contains(frame)) << "box " << text(frame) << " in " << text(area);
    EXPECT_TRUE(frame.contains(button) && area.contains(button)) << "button " << text(button);
    // The click answered the box: the start went on.
    EXPECT_EQ(status, MainStatus::Running);
    EXPECT_NE(mainWindow(), nullptr);
}
