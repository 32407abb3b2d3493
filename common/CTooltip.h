#pragma once
// A tooltip bound to one window (the tool): after the mouse rests on the tool for DelayTime
// it shows TipText, with an optional title and icon, in a balloon or a plain rectangle, for
// VisibleTime. The main window keeps two, for the result grid's cells and its headers; they
// change TipText while the mouse moves over different parts of the tool.
//
// Style, Centered, VisibleTime and DelayTime take effect at the next Create; text and colours
// reach a live tip at once, title and icon when both are set (a title without an icon, or a
// cleared one, waits for the next Create).
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

class TooltipBalloon;

// Title icons, as the Icon property takes them.
inline constexpr qint32 TTI_NONE = 0;
inline constexpr qint32 TTI_INFO = 1;
inline constexpr qint32 TTI_WARNING = 2;
inline constexpr qint32 TTI_ERROR = 3;

class CTooltip : public QObject {
    Q_OBJECT
public:
    CTooltip();
    ~CTooltip() override;

    // 1 = balloon; any other value a plain rectangle.
    qint32 Style() const { return m_Style; }
    void setStyle(qint32 value) { m_Style = value; }
    // The tip is centred below the tool.
    bool Centered() const { return m_Centered; }
    void setCentered(bool value) { m_Centered = value; }

    // Creates the tip window for the tool parent, replacing any earlier one.
    void Create(QWidget* parent);
    // Ends the tip window; later changes are only stored until the next Create.
    void Destroy();

    qint32 Icon() const { return m_Icon; }
    void setIcon(qint32 value);
    // Colours as Windows colour values (0x00BBGGRR); 0 means the system's tooltip colour.
    qint32 ForeColor() const { return m_ForeColor; }
    void setForeColor(qint32 value);
    QString Title() const { return m_Title; }
    void setTitle(const QString& value);
    qint32 BackColor() const { return m_BackColor; }
    void setBackColor(qint32 value);
    QString TipText() const { return m_TipText; }
    void setTipText(const QString& value);
    qint32 VisibleTime() const { return m_VisibleTime; }
    void setVisibleTime(qint32 ms) { m_VisibleTime = ms; }
    qint32 DelayTime() const { return m_DelayTime; }
    void setDelayTime(qint32 ms) { m_DelayTime = ms; }

    // The live tip window (nullptr before Create and after Destroy) and its tool.
    TooltipBalloon* tipWindow() const { return m_tip.data(); }
    QWidget* parentWindow() const { return m_parent.data(); }
    // The times the live tip was created with.
    int liveDelayTime() const { return m_delay.interval(); }
    int liveVisibleTime() const { return m_pop.interval(); }

    // A Windows colour value as a colour; 0 gives an invalid colour (the system's).
    static QColor f_ColorFromWin(qint32 value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void popUp();
    void hideTip();
    void sendTitle();

    qint32 m_BackColor = 0;
    QString m_Title;
    qint32 m_ForeColor = 0;
    qint32 m_Icon = 0;
    bool m_Centered = false;
    qint32 m_Style = 0;
    QString m_TipText;
    qint32 m_VisibleTime = 5000;
    qint32 m_DelayTime = 500;

    QPointer<TooltipBalloon> m_tip;
    QPointer<QWidget> m_parent;
    bool m_liveCentered = false;
    QPoint m_lastMouse;
    QTimer m_delay;
    QTimer m_pop;
};
