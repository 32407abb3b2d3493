#include "platform/MessageBoxDialog.h"

#include "platform/desktopfocus.h"
#include "platform/windowplace.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace {

// Beside the title: the window menu's icon and the close button of a title bar.
constexpr int kTitleButtonsRoom = 100;
// The widest a line of text gets before it wraps, where the screen has room for it.
constexpr int kPreferredTextWidth = 500;
// A text taller than the screen allows keeps at least this many lines in view.
constexpr int kLeastLines = 2;

// The text as a label shows it, but selectable and copyable exactly as it stands: a read-only
// text view without frame or background that reports the size its text needs at the width
// the box gives it.
class BoxText final : public QTextEdit {
public:
    explicit BoxText(QWidget* parent) : QTextEdit(parent)
    {
        setObjectName(QStringLiteral("boxText"));
        setReadOnly(true);
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // A click selects; Tab moves between the buttons only.
        setFocusPolicy(Qt::ClickFocus);
        setFrameShape(QFrame::NoFrame);
        setLineWrapMode(QTextEdit::WidgetWidth);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setContextMenuPolicy(Qt::DefaultContextMenu);
        viewport()->setAutoFillBackground(false);
        setAutoFillBackground(false);
        QPalette p = palette();
        p.setBrush(QPalette::Base, p.brush(QPalette::Window));
        setPalette(p);
        document()->setDocumentMargin(0);
    }

    // The size of the text laid out at width pixels, and without wrapping.
    QSize textSizeAt(int width) const
    {
        QTextDocument doc;
        doc.setDefaultFont(font());
        doc.setDocumentMargin(document()->documentMargin());
        doc.setDefaultTextOption(document()->defaultTextOption());
        doc.setPlainText(toPlainText());
        doc.setTextWidth(width);
        return QSize(int(std::ceil(doc.idealWidth())), int(std::ceil(doc.size().height())));
    }
    int naturalWidth() const { return textSizeAt(QWIDGETSIZE_MAX).width() + cursorWidth(); }

    void setPreferred(const QSize& size)
    {
        m_preferred = size;
        updateGeometry();
    }
    QSize sizeHint() const override { return m_preferred; }
    QSize minimumSizeHint() const override
    {
        return QSize(m_preferred.width(), qMin(m_preferred.height(), fontMetrics().lineSpacing() * kLeastLines));
    }

    // Enter and Esc belong to the box, whatever has the focus.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll)) {
            QTextEdit::keyPressEvent(event);
            return;
        }
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape: event->ignore(); return;
        default: QTextEdit::keyPressEvent(event);
        }
    }

private:
    QSize m_preferred;
};

// The box as a screen reader knows the desktop's boxes: an alert named by its title whose
// value and description are the message.
class BoxAccessible final : public QAccessibleWidget {
public:
    explicit BoxAccessible(MessageBoxDialog* box) : QAccessibleWidget(box, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override
    {
        const auto* box = static_cast<const MessageBoxDialog*>(widget());
        switch (t) {
        case QAccessible::Value:
        case QAccessible::Description: return box->message();
        default: return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface* boxAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("MessageBoxDialog") && object && object->isWidgetType())
        return new BoxAccessible(static_cast<MessageBoxDialog*>(object));
    return nullptr;
}

QScreen* screenOf(const QWidget* box, const QWidget* over)
{
    if (over && over->screen())
        return over->screen();
    if (QScreen* s = QGuiApplication::screenAt(QCursor::pos()))
        return s;
    return box->screen() ? box->screen() : QGuiApplication::primaryScreen();
}

// The frame a window manager has drawn around w, when it has and w shows.
bool drawnFrame(const QWidget* w, QMargins& margins)
{
    return w && w->isVisible() && f_DrawnFrameMargins(w, margins);
}

// The box's frame: its own once drawn, else that of another framed window of the program,
// else a generous guess (thin borders and a title bar), so that a box placed before the
// window manager framed it keeps within the screen all the same.
QMargins frameOf(const QWidget* box, const QWidget* over)
{
    QMargins m;
    if (drawnFrame(box, m) || drawnFrame(over, m))
        return m;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w != box && drawnFrame(w, m))
            return m;
    const int border = 4;
    return QMargins(border, box->fontMetrics().height() + 16, border, border);
}

} // namespace

MessageBoxDialog::MessageBoxDialog(const QString& prompt, const QString& title, int icon, const QList<Button>& buttons,
                                   int defaultIndex, int escapeIndex, QWidget* parent)
    : QDialog(parent), m_escapeIndex(escapeIndex)
{
    static const bool accessibleBoxes = [] {
        QAccessible::installFactory(boxAccessibleFactory);
        return true;
    }();
    Q_UNUSED(accessibleBoxes);
    setObjectName(QStringLiteral("msgBox"));
    setWindowTitle(title);
    setSizeGripEnabled(false);

    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    if (icon >= 0) {
        auto* iconLabel = new QLabel(this);
        iconLabel->setObjectName(QStringLiteral("boxIcon"));
        const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        iconLabel->setPixmap(style()->standardIcon(QStyle::StandardPixmap(icon), nullptr, this).pixmap(size, size));
        iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
        row->addWidget(iconLabel, 0, Qt::AlignTop);
    }
    m_text = new BoxText(this);
    // Lines end as the system ends them; a CR of the program's texts would make an empty line.
    QString text = prompt;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_text->setPlainText(text);
    m_message = text;
    // Not an unnamed field to a screen reader: named by the message, as a box's label is.
    m_text->setAccessibleName(text);
    row->addWidget(m_text, 1);
    column->addLayout(row, 1);
    m_row = row;

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    for (int i = 0; i < buttons.size(); ++i) {
        auto* b = new QPushButton(buttons[i].text, this);
        b->setObjectName(QStringLiteral("boxButton%1").arg(i + 1));
        connect(b, &QPushButton::clicked, this, [this, i] { answerWith(i); });
        buttonRow->addWidget(b);
        b->installEventFilter(this);
        m_buttons << b;
        m_answers << buttons[i].answer;
    }
    buttonRow->addStretch(1);
    column->addLayout(buttonRow);
    if (defaultIndex >= 0 && defaultIndex < m_buttons.size()) {
        m_buttons[defaultIndex]->setDefault(true);
        m_buttons[defaultIndex]->setFocus(Qt::OtherFocusReason);
    }

    // A short message would make the box narrower than its title, which the window manager
    // then cuts.
    QFont titleFont = font();
    titleFont.setBold(true);
    m_titleRoom = QFontMetrics(titleFont).horizontalAdvance(title) + kTitleButtonsRoom;
}

void MessageBoxDialog::setOwner(QWidget* owner)
{
    m_owner = owner ? owner->window() : nullptr;
    if (!m_owner || !m_owner->windowHandle())
        return;
    winId();
    if (windowHandle())
        windowHandle()->setTransientParent(m_owner->windowHandle());
}

void MessageBoxDialog::answerWith(int index)
{
    if (index < 0 || index >= m_answers.size())
        return;
    m_answer = m_answers[index];
    done(m_answer);
}

void MessageBoxDialog::reject()
{
    // Esc and the close box answer as the escape button; a box without one waits for a button.
    if (m_escapeIndex >= 0)
        answerWith(m_escapeIndex);
}

bool MessageBoxDialog::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show: {
        m_fittedFramed = false;
        fitToScreen();
        // A screen reader reads the box out as it appears.
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
        break;
    }
    case QEvent::WindowStateChange:
        // Minimised, a box that sits on another program's window no longer belongs to it: the
        // window manager minimised that window with it, which comes back alone.
        if (isMinimized() && windowHandle() && windowHandle()->transientParent()
            && windowHandle()->transientParent()->type() == Qt::ForeignWindow) {
            const WId owner = windowHandle()->transientParent()->winId();
            windowHandle()->setTransientParent(nullptr);
            f_DesktopPartFromOwner(winId(), owner);
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
        // Once the window manager has put its frame around the box, the frame is known and
        // the box is fitted to it once more.
        if (isVisible() && !m_fittedFramed && frameGeometry() != geometry()) {
            m_fittedFramed = true;
            fitToScreen();
        }
        break;
    default: break;
    }
    return QDialog::event(event);
}

void MessageBoxDialog::keyPressEvent(QKeyEvent* event)
{
    // A button's letter alone presses it, as Alt with it does.
    if (!(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))) {
        for (QPushButton* b : std::as_const(m_buttons)) {
            const QKeySequence letter = b->shortcut();
            if (!letter.isEmpty() && event->key() == letter[0].key()) {
                b->animateClick();
                return;
            }
        }
    }
    if (scrollByKey(event))
        return;
    QDialog::keyPressEvent(event);
}

bool MessageBoxDialog::eventFilter(QObject* watched, QEvent* event)
{
    // A button takes the arrow keys to move between buttons: those that scroll the text
    // scroll it first, where it scrolls.
    if (event->type() == QEvent::KeyPress && m_buttons.contains(watched))
        return scrollByKey(static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

bool MessageBoxDialog::scrollByKey(QKeyEvent* event)
{
    QScrollBar* bar = m_text->verticalScrollBar();
    if (bar->maximum() <= bar->minimum() || (event->modifiers() & ~Qt::KeypadModifier))
        return false;
    QAbstractSlider::SliderAction action = QAbstractSlider::SliderNoAction;
    switch (event->key()) {
    case Qt::Key_Up: action = QAbstractSlider::SliderSingleStepSub; break;
    case Qt::Key_Down: action = QAbstractSlider::SliderSingleStepAdd; break;
    case Qt::Key_PageUp: action = QAbstractSlider::SliderPageStepSub; break;
    case Qt::Key_PageDown: action = QAbstractSlider::SliderPageStepAdd; break;
    case Qt::Key_Home: action = QAbstractSlider::SliderToMinimum; break;
    case Qt::Key_End: action = QAbstractSlider::SliderToMaximum; break;
    default: return false;
    }
    bar->triggerAction(action);
    return true;
}

void MessageBoxDialog::fitToScreen()
{
    auto* text = static_cast<BoxText*>(m_text);
    QWidget* over = parentWidget() ? parentWidget()->window() : m_owner.data();
    const QScreen* screen = screenOf(this, over);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = frameOf(this, over);
    const QSize room = area.size().shrunkBy(frame);

    // Everything beside the text: the layout's margins, the icon and the gaps, the buttons.
    text->setPreferred(QSize(0, 0));
    layout()->activate();
    const QMargins margins = layout()->contentsMargins();
    const int chromeWidth = m_row->sizeHint().width() + margins.left() + margins.right();
    const int chromeHeight = layout()->sizeHint().height() - m_row->sizeHint().height();
    const int rowLeast = m_row->sizeHint().height();  // the icon's height
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, text);

    const int widest = qMax(1, room.width() - chromeWidth);
    int width = qMin(text->naturalWidth(), qMin(kPreferredTextWidth, widest));
    width = qMax(width, qMin(m_titleRoom - chromeWidth, widest));
    // A pixel or two more than the text takes, so that rounding makes no scroll bar.
    const int height = text->textSizeAt(width).height() + 2;
    const int tallest = qMax(1, room.height() - chromeHeight);
    const bool scrolls = height > tallest;
    if (scrolls && width + scrollBar <= widest)
        width += scrollBar;
    // The scroll bar only where the text is taller than the room: shown once while the text
    // view was narrower (its first layout), it would stay, narrow the text, make it wrap into
    // more lines than measured, and so scroll a text the box has room for.
    text->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    text->setPreferred(QSize(width, scrolls ? tallest : height));
    layout()->activate();
    const QSize size(qMin(room.width(), qMax(layout()->sizeHint().width(), m_titleRoom)),
                     qMin(room.height(), chromeHeight + qMax(rowLeast, scrolls ? tallest : height)));
    // A box's size is its text's: the window manager offers no resizing or maximising, and a
    // tiling Wayland desktop (sway as it comes) floats a box without an owner at that size
    // instead of stretching it to a tile of the screen.
    setFixedSize(size);

    // Centred over the owner where it stands, else on the screen; inside the free area with
    // the frame.
    QRect frameRect(QPoint(0, 0), size.grownBy(frame));
    if (isVisible() && frameGeometry() != geometry()) {
        frameRect.moveTopLeft(frameGeometry().topLeft());
    } else {
        const QRect around = over && over->isVisible() && !over->isMinimized() ? over->frameGeometry() : area;
        frameRect.moveCenter(around.center());
    }
    frameRect = f_KeepInside(frameRect, area);
    // setGeometry places the client area, which every window manager frames where asked.
    setGeometry(QRect(frameRect.topLeft() + QPoint(frame.left(), frame.top()), size));
}
