#include "platform/messagebox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QWindow>

namespace {

// Beside the title: the window menu's icon and the close button of a title bar.
constexpr int kTitleButtonsRoom = 100;
// A click that lands this soon after a box appeared may have been aimed before the user could
// see it.
constexpr int kUnseenClickMs = 1000;

// Brings a box in front with the keyboard when it appears, and back in front when a click that
// may have been aimed before the user could see it takes the keyboard away within a moment of
// its appearing: the window manager raises the window the user clicks and gives it the
// keyboard, whichever program it belongs to, and the box would wait unseen behind it. Later
// clicks are the user's choice: the box is then a window like any other, and a program the user
// turns to comes above it. It never asks to stay on top: a window manager may keep a
// stays-on-top box above everything even after the state is withdrawn (icewm does so).
//
// "Appears" is when the window system shows the box (its window exposed, or made active by the
// window manager), not Qt's show event: on a busy machine the two lie well apart, and a moment
// counted from the show event could be over before the user sees anything.
class ForegroundKeeper final : public QObject {
public:
    explicit ForegroundKeeper(QWidget* box) : QObject(box), m_box(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_box)
            return false;
        if (watched == m_box) {
            if (event->type() == QEvent::Show && m_box->windowHandle() && !m_watchesWindow) {
                m_box->windowHandle()->installEventFilter(this);
                m_watchesWindow = true;
            } else if (event->type() == QEvent::WindowActivate) {
                appeared();
            } else if (event->type() == QEvent::WindowDeactivate && withinGuard()) {
                // Asked once the click is handled, or the window manager's answer to it would
                // come after the request.
                QTimer::singleShot(0, this, [this] { bringToFront(); });
            }
        } else if (watched == m_box->windowHandle() && event->type() == QEvent::Expose
                   && m_box->windowHandle()->isExposed()) {
            appeared();
        }
        return false;
    }

private:
    bool withinGuard() const { return m_appeared.isValid() && !m_appeared.hasExpired(kUnseenClickMs); }

    void appeared()
    {
        if (m_appeared.isValid())
            return;
        m_appeared.start();
        bringToFront();
    }

    void bringToFront()
    {
        if (!m_box || !m_box->isVisible())
            return;
        m_box->raise();
        m_box->activateWindow();
    }

    QPointer<QWidget> m_box;
    bool m_watchesWindow = false;
    QElapsedTimer m_appeared;
};

// A word longer than this may be broken inside.
constexpr int kLongWord = 40;

// The box wraps its text at blanks only, and grows as wide as its longest word: a long path
// would make it wider than the screen. Zero-width breaks after the path's separators, and
// every kLongWord characters in what remains without one, let such a word wrap within the
// screen; the text reads as before.
QString breakableText(const QString& text)
{
    constexpr QChar kBreak(0x200B);
    QString out;
    out.reserve(text.size() + text.size() / 8);
    int run = 0;    // characters since the last blank
    int piece = 0;  // characters since the last blank or break
    for (const QChar c : text) {
        out.append(c);
        if (c.isSpace()) {
            run = piece = 0;
            continue;
        }
        ++run;
        ++piece;
        const bool separator = c == QLatin1Char('/') || c == QLatin1Char('\\');
        if (run > kLongWord / 2 && (separator || piece >= kLongWord)) {
            out.append(kBreak);
            piece = 0;
        }
    }
    return out;
}

class QtMessageService final : public MessageService {
public:
    int show(const QString& prompt, int style, const QString& title) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(title);
        box.setText(breakableText(prompt));
        switch (style & 0x70) {
        case vbCritical: box.setIcon(QMessageBox::Critical); break;
        case vbQuestion: box.setIcon(QMessageBox::Question); break;
        case vbExclamation: box.setIcon(QMessageBox::Warning); break;
        case vbInformation: box.setIcon(QMessageBox::Information); break;
        default: break;
        }
        struct Btn { QMessageBox::StandardButton qt; int answer; };
        QList<Btn> buttons;
        switch (style & 0x7) {
        case vbOKCancel: buttons = {{QMessageBox::Ok, vbOK}, {QMessageBox::Cancel, vbCancel}}; break;
        case vbAbortRetryIgnore:
            buttons = {{QMessageBox::Abort, vbAbort}, {QMessageBox::Retry, vbRetry}, {QMessageBox::Ignore, vbIgnore}};
            break;
        case vbYesNoCancel:
            buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}, {QMessageBox::Cancel, vbCancel}};
            break;
        case vbYesNo: buttons = {{QMessageBox::Yes, vbYes}, {QMessageBox::No, vbNo}}; break;
        case vbRetryCancel: buttons = {{QMessageBox::Retry, vbRetry}, {QMessageBox::Cancel, vbCancel}}; break;
        default: buttons = {{QMessageBox::Ok, vbOK}}; break;
        }
        QMessageBox::StandardButtons all;
        for (const Btn& b : buttons)
            all |= b.qt;
        box.setStandardButtons(all);
        // The program speaks German whatever the desktop's language; Qt's own button texts
        // would follow the system locale's translations, or stay English without them.
        const auto german = [](QMessageBox::StandardButton b) -> QString {
            switch (b) {
            case QMessageBox::Ok: return QStringLiteral("OK");
            case QMessageBox::Cancel: return QStringLiteral("Abbrechen");
            case QMessageBox::Abort: return QStringLiteral("Abbrechen");
            case QMessageBox::Retry: return QStringLiteral("Wiederholen");
            case QMessageBox::Ignore: return QStringLiteral("Ignorieren");
            case QMessageBox::Yes: return QStringLiteral("&Ja");
            case QMessageBox::No: return QStringLiteral("&Nein");
            default: return QString();
            }
        };
        for (const Btn& b : buttons)
            if (QAbstractButton* button = box.button(b.qt))
                button->setText(german(b.qt));
        const int defIndex = (style & vbDefaultButton3) ? 2 : (style & vbDefaultButton2) ? 1 : 0;
        if (defIndex < buttons.size())
            box.setDefaultButton(buttons[defIndex].qt);
        // Escape answers Cancel where there is one, else the only button.
        for (const Btn& b : buttons)
            if (b.answer == vbCancel || b.answer == vbNo || buttons.size() == 1)
                box.setEscapeButton(b.qt);
        // A short message would make the box narrower than its title, which the window manager
        // then cuts; the box is made wide enough for the title with its window buttons.
        if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
            QFont titleFont = box.font();
            titleFont.setBold(true);
            const int titleRoom = QFontMetrics(titleFont).horizontalAdvance(title) + kTitleButtonsRoom;
            grid->addItem(new QSpacerItem(titleRoom, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(),
                          0, 1, grid->columnCount());
        }
        if (style & vbMsgBoxSetForeground)
            new ForegroundKeeper(&box);
        box.exec();
        const auto clicked = box.standardButton(box.clickedButton());
        for (const Btn& b : buttons)
            if (b.qt == clicked)
                return b.answer;
        return buttons.size() == 1 ? buttons[0].answer : vbCancel;
    }
};

QtMessageService g_qtService;
MessageService* g_service = nullptr;

} // namespace

MessageService& messageService()
{
    return g_service ? *g_service : g_qtService;
}

MessageService* setMessageService(MessageService* service)
{
    MessageService* previous = g_service;
    g_service = service;
    return previous;
}

int MsgBox(const QString& prompt, int style, const QString& title)
{
    return messageService().show(prompt, style, title.isEmpty() ? kAppTitle : title);
}
