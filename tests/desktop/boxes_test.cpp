// Message boxes on the real desktop, as a user reads and answers them: a path in a box is
// copied out exactly as it stands, and the start's box that names unreadable files lies
// within the screen with its button whole and clickable (ctest runs this once more at 200 %,
// where the program sees 683 x 384 pixels).
#include "desktop/DesktopProgram.h"
#include "platform/MessageBoxDialog.h"
#include "platform/messagebox.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <functional>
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
    // Runs show, which opens a box and waits for it; once the window manager has framed the
    // box and given it the keyboard, hands it to act (which answers it). A box its steps never
    // answered is answered as by Esc after a generous limit, and the case fails. Both timers end
    // with this call, so that nothing of one box reaches the next. False when no box showed.
    bool onBox(const std::function<void()>& show, const std::function<void(MessageBoxDialog*)>& act)
    {
        moveAway();
        MessageService* recording = setMessageService(nullptr);
        bool seen = false;
        QElapsedTimer waited;
        waited.start();
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (MessageBoxDialog* box = framedBox()) {
                poll.stop();
                seen = true;
                // Keys go to the window that has the keyboard: the box, once the window
                // manager has given it and the X server sends it the keys (on a busy machine
                // Qt may see the box active a moment before the server's focus moves).
                const std::uint32_t win = XDesktop::windowOf(box);
                pumpUntil([&] { return box->isActiveWindow() && x.inputFocus() == win; }, kDesktopWaitMs);
                act(box);
            } else if (waited.hasExpired(kDesktopWaitMs)) {
                poll.stop();
            }
        });
        poll.start();
        const AnswerLimit limit("the box", [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<MessageBoxDialog*>(w); box && box->isVisible())
                    box->done(vbCancel);
        });
        show();
        setMessageService(recording);
        return seen;
    }
    // MsgBox's answer to a box act answers, or -1 when it never showed.
    int withBox(const QString& prompt, int style, const QString& title, const std::function<void(MessageBoxDialog*)>& act)
    {
        int answer = -1;
        const bool seen = onBox([&] { answer = MsgBox(prompt, style, title); }, act);
        return seen ? answer : -1;
    }
    // The hand comes from outside the box each time (a pointer already on the spot makes no move).
    // (A move to where it rests already waits in vain for the pointer to move.)
    static void moveAway()
    {
        const QPoint away(5, 700);
        const QPoint at = (QPointF(QCursor::pos()) * ratio()).toPoint();
        if ((at - away).manhattanLength() > 2 * ratio())
            XDesktop::moveMouse(away);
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
        QGuiApplication::clipboard()->clear();
        QString copied;
        int lines = 0;
        const int answer = withBox(c.prompt, vbExclamation, QString(), [&](MessageBoxDialog* box) {
            QTextEdit* textView = box->textView();
            lines = textView->document()->documentLayout()->documentSize().height() / textView->fontMetrics().lineSpacing();
            clickControl(textView);
            pumpUntil([textView] { return textView->hasFocus(); }, kDesktopWaitMs);
            XDesktop::pressKey(QStringLiteral("ctrl+a"));
            XDesktop::pressKey(QStringLiteral("ctrl+c"));
            pumpUntil([] { return !QGuiApplication::clipboard()->text().isEmpty(); }, kDesktopWaitMs);
            copied = QGuiApplication::clipboard()->text();
            XDesktop::pressKey(QStringLiteral("Return"));
        });
        ASSERT_NE(answer, -1) << "no box";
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
        bool scrollBar = true;
        qreal textHeight = 0;
        int viewHeight = 0;
        const int answer = withBox(c.prompt, vbOKCancel, c.title, [&](MessageBoxDialog* box) {
            QTextEdit* textView = box->textView();
            scrollBar = textView->verticalScrollBar()->isVisible();
            textHeight = textView->document()->documentLayout()->documentSize().height();
            viewHeight = textView->viewport()->height();
            XDesktop::pressKey(QStringLiteral("Return"));
        });
        ASSERT_NE(answer, -1) << "no box";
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
    QRect frame, button, area;
    QString prompt;
    MainStatus status = MainStatus::Ended;
    const bool seen = onBox([&] { status = Main(QString()); },
                            [&](MessageBoxDialog* box) {
                                area = box->screen()->availableGeometry();
                                prompt = box->textView()->toPlainText();
                                QPushButton* ok = box->buttons().value(0);
                                if (!ok)
                                    return;
                                // Fitted once more when the window manager's frame is known, and
                                // the program told where the box lies before its button is seen.
                                pumpUntil(
                                    [&] {
                                        frame = outerFrame(box);
                                        button = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
                                        return area.contains(frame) && frame.contains(button);
                                    },
                                    kDesktopWaitMs);
                                clickControl(ok);
                            });
    ASSERT_TRUE(seen);
    EXPECT_EQ(prompt.count(QStringLiteral("konnte nicht gelesen werden")), 3) << prompt.toStdString();
    EXPECT_TRUE(area.contains(frame)) << "box " << text(frame) << " in " << text(area);
    EXPECT_TRUE(frame.contains(button) && area.contains(button)) << "button " << text(button);
    // The click answered the box: the start went on.
    EXPECT_EQ(status, MainStatus::Running);
    EXPECT_NE(mainWindow(), nullptr);
}

// A plain letter answers a box as the desktop's boxes do: J for "Ja", N for "Nein", whether a
// button or the text (clicked into) has the keyboard.
TEST_F(Boxes, ButtonLettersAloneAnswerTheBox)
{
    const struct {
        const char* name;
        int style;
        const char* key;
        bool intoText;
        int answer;
    } cases[] = {
        {"J in a Ja/Nein box", vbYesNo | vbQuestion, "j", false, vbYes},
        {"N in a Ja/Nein box", vbYesNo | vbQuestion, "n", false, vbNo},
        {"N where Nein is the default", vbYesNo | vbDefaultButton2, "n", false, vbNo},
        {"J in a Ja/Nein/Abbrechen box", vbYesNoCancel, "j", false, vbYes},
        {"J with the text clicked", vbYesNo, "j", true, vbYes},
        {"N with the text clicked", vbYesNoCancel | vbDefaultButton3, "n", true, vbNo},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int answer = withBox(QStringLiteral("Sollen die markierten Artikel gelöscht werden?"), c.style,
                                   QString(), [&](MessageBoxDialog* box) {
                                       if (c.intoText) {
                                           clickControl(box->textView());
                                           pumpUntil([box] { return box->textView()->hasFocus(); }, kDesktopWaitMs);
                                       }
                                       XDesktop::pressKey(QString::fromLatin1(c.key));
                                   });
        EXPECT_EQ(answer, c.answer);
    }
}

// A text taller than the screen allows scrolls from the keyboard while a button has it, as a
// text in a window scrolls: the arrow keys a line, the page keys a page, Home and End to the
// ends.
TEST_F(Boxes, TheKeysScrollALongText)
{
    QStringList lines;
    for (int i = 1; i <= 120; ++i)
        lines << QStringLiteral("Zeile %1 des Berichts über die nicht gespeicherten Dateien").arg(i);
    const struct {
        const char* name;
        QList<const char*> keys;
        // The scroll bar's place afterwards: 0 the top, 1 the bottom, -1 between.
        int where;
    } cases[] = {
        {"Down", {"Down"}, -1},
        {"Page down", {"Next"}, -1},
        {"End", {"End"}, 1},
        {"End, then Home", {"End", "Home"}, 0},
        {"End, then Up", {"End", "Up"}, -1},
        {"End, then Page up", {"End", "Prior"}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int value = -1, maximum = -1;
        bool buttonHasKeyboard = false;
        const int answer = withBox(lines.join(u'\n'), vbOKOnly, QString(), [&](MessageBoxDialog* box) {
            QScrollBar* bar = box->textView()->verticalScrollBar();
            buttonHasKeyboard = box->buttons().value(0) && box->buttons().value(0)->hasFocus();
            for (const char* key : c.keys) {
                const int before = bar->value();
                XDesktop::pressKey(QString::fromLatin1(key));
                pumpUntil([&] { return bar->value() != before; }, kDesktopWaitMs);
            }
            value = bar->value();
            maximum = bar->maximum();
            XDesktop::pressKey(QStringLiteral("Return"));
        });
        EXPECT_EQ(answer, vbOK);
        EXPECT_TRUE(buttonHasKeyboard);
        ASSERT_GT(maximum, 0) << "the text does not scroll";
        if (c.where == 0)
            EXPECT_EQ(value, 0);
        else if (c.where == 1)
            EXPECT_EQ(value, maximum);
        else
            EXPECT_TRUE(value > 0 && value < maximum) << value << " of " << maximum;
    }
}

// The box keeps the size its text needs: the window manager offers no resizing or maximising
// of it, a short text or a long one.
TEST_F(Boxes, TheBoxCannotBeResizedOrMaximised)
{
    const struct {
        const char* name;
        QString prompt;
    } cases[] = {
        {"a short text", QStringLiteral("Suche abgeschlossen.")},
        {"a path", kLongPath},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList actions;
        withBox(c.prompt, vbOKOnly, QString(), [&](MessageBoxDialog* box) {
            const std::uint32_t win = XDesktop::windowOf(box);
            pumpUntil([&] { return !(actions = x.atomNames(win, "_NET_WM_ALLOWED_ACTIONS")).isEmpty(); },
                      kDesktopWaitMs);
            XDesktop::pressKey(QStringLiteral("Return"));
        });
        ASSERT_TRUE(actions.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))) << actions.join(u' ').toStdString();
        for (const char* action : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
            EXPECT_FALSE(actions.contains(QString::fromLatin1(action))) << action;
    }
}

// A screen reader finds the box as the desktop's boxes: an alert named by its title whose
// message is its text, and the text view named by the message rather than an unnamed field.
TEST_F(Boxes, TheBoxIsAnAlertCarryingItsMessage)
{
    const QString prompt = QStringLiteral("Die Datei ") + kLongPath + QStringLiteral(" konnte nicht gespeichert werden.");
    const QString title = QStringLiteral("Dateien nicht gespeichert");
    QAccessible::Role role = QAccessible::NoRole;
    QString name, description, value, textName;
    withBox(prompt, vbExclamation, title, [&](MessageBoxDialog* box) {
        if (QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box)) {
            role = a->role();
            name = a->text(QAccessible::Name);
            description = a->text(QAccessible::Description);
            value = a->text(QAccessible::Value);
        }
        if (QAccessibleInterface* t = QAccessible::queryAccessibleInterface(box->textView()))
            textName = t->text(QAccessible::Name);
        XDesktop::pressKey(QStringLiteral("Return"));
    });
    EXPECT_EQ(role, QAccessible::AlertMessage);
    EXPECT_EQ(name, title);
    EXPECT_EQ(description, prompt);
    EXPECT_EQ(value, prompt);
    EXPECT_EQ(textName, prompt);
}
