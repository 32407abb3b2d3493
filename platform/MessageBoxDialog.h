#pragma once
// The window of a message box: an icon, the text and a row of buttons.
//
// The text is shown as it is and can be selected and copied as it is: a long word (a path)
// wraps where the line ends, at blanks where there are any, else anywhere, without anything
// put into the text. The box keeps, frame included, within the free area of its screen with
// its buttons whole: a text taller than that scrolls above the buttons.
//
// It answers as the desktop's boxes do: a button's letter alone presses it (J and N for Ja
// and Nein), the arrow and page keys scroll a long text whatever has the keyboard, its size
// is fixed, and it is an alert whose message reaches the accessibility tree.
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

class QKeyEvent;
class QLayout;
class QPushButton;
class QTextEdit;

class MessageBoxDialog : public QDialog {
    Q_OBJECT
public:
    struct Button {
        QString text;
        int answer;
    };
    // icon: a QStyle::StandardPixmap of a message box's icon, or -1 for none. defaultIndex
    // and escapeIndex index buttons; an escapeIndex of -1 leaves Esc and the close box
    // without effect.
    MessageBoxDialog(const QString& prompt, const QString& title, int icon, const QList<Button>& buttons,
                     int defaultIndex, int escapeIndex, QWidget* parent = nullptr);

    // The answer of the button pressed, or of the escape button when the box was closed;
    // noAnswer while none was given.
    int answer() const { return m_answer; }
    static constexpr int noAnswer = 0;

    QTextEdit* textView() const { return m_text; }
    // The message as given, for the accessibility tree.
    QString message() const { return m_message; }
    QList<QPushButton*> buttons() const { return m_buttons; }

    // The window the box belongs to without being its child (a child is disabled with its
    // parent): the window system keeps the box above it, and the box is placed over it. Set
    // before the box first shows.
    void setOwner(QWidget* owner);

    // Sizes and places the box, frame included, within the free area of its screen: centred
    // over its parent window, or the screen without one. Called before it shows and again
    // once the window manager has framed it.
    void fitToScreen();

    // Esc and the close box: the escape button's answer; nothing without one.
    void reject() override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void answerWith(int index);
    // Scrolls the text as a scroll key asks, where the text scrolls; false for other keys.
    bool scrollByKey(QKeyEvent* event);

    QPointer<QWidget> m_owner;
    QTextEdit* m_text = nullptr;
    QString m_message;
    QLayout* m_row = nullptr;  // the icon and the text
    QList<QPushButton*> m_buttons;
    QList<int> m_answers;
    int m_escapeIndex = -1;
    int m_answer = noAnswer;
    int m_titleRoom = 0;
    bool m_fittedFramed = false;
};
