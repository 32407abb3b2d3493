#pragma once
// The window of a tooltip: a frameless pop-up that draws a title with an icon and the tip
// text, as a rounded balloon with a stem pointing at its anchor or as a plain rectangle.
// It belongs to the window of its tool: the window system shows it as that window's pop-up
// (on Wayland an xdg pop-up placed relative to it), never as a window of its own, and it
// never takes the keyboard.
#include <QColor>
#include <QString>
#include <QWidget>

class TooltipBalloon : public QWidget {
    Q_OBJECT
public:
    // tool: the widget the tip belongs to; its window becomes the tip's transient parent.
    explicit TooltipBalloon(bool balloon, QWidget* tool = nullptr);
    // True when the window system can show the tip as a pop-up of its tool's window. A tip
    // without that owner would be a window of its own, placed by the desktop and, on Wayland,
    // given the keyboard: it is better not shown.
    bool hasOwnerWindow();

    bool isBalloon() const { return m_balloon; }
    void setText(const QString& text);
    QString text() const { return m_text; }
    // icon: 0 none, 1 information, 2 warning, 3 error (the codes the tooltip's Icon takes).
    void setTitle(qint32 icon, const QString& title);
    QString title() const { return m_title; }
    qint32 icon() const { return m_icon; }
    // An invalid colour means the system's tooltip colour.
    void setTextColor(const QColor& color);
    void setBackColor(const QColor& color);
    QColor textColor() const;
    QColor backColor() const;

    // Shows the tip with its stem at anchor (global), the body below it; centred on the
    // anchor or starting a little left of it.
    void showAt(const QPoint& anchor, bool centered);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSize bodySize() const;
    QPixmap iconPixmap() const;

    bool m_balloon = false;
    bool m_centered = false;
    QString m_text;
    QString m_title;
    qint32 m_icon = 0;
    QColor m_fore;
    QColor m_back;
    int m_stemX = 0;
};
