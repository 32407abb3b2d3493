#pragma once
// The large-picture preview: a window without border or caption that shows one article's
// picture over its grid cell, the loading picture until the picture has arrived. It closes
// as soon as the mouse leaves the picture, the picture is clicked, or another window becomes
// active. One at a time; its tag holds the article number whose picture it waits for.
// It is a pop-up of the grid's window, not a window of its own: the window system keeps it
// over its cell (on Wayland, which places no window where the program asks, as an xdg pop-up
// placed relative to the grid's window), and it never takes the keyboard.
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QTimer;

class frmThumbView : public QWidget {
    Q_OBJECT
public:
    // The loaded preview, made on demand as a pop-up of owner's window; the same one while it
    // is loaded.
    static frmThumbView* load(QWidget* owner = nullptr);
    // The loaded preview, or nullptr.
    static frmThumbView* loaded();

    ~frmThumbView() override;

    QString tag() const { return m_tag; }
    void setTag(const QString& articleNo) { m_tag = articleNo; }

    // Picture1 shows the loading picture at (0, 0) and the window takes its size.
    void showLoadingPicture();
    // Picture1 shows the picture and the window takes its size, keeping its top-left corner.
    void showPicture(const QImage& picture);
    // The large picture's height limit in pixels (the size frame's height on this screen).
    int shapeThumbSizeHeight() const;
    bool showsLoadingPicture() const { return m_loading; }

    // 0: the mouse has just entered ctl; 2: it is still inside; 1: it is outside.
    int MouseOverState(QWidget* ctl);
    // The same, where the caller knows whether the mouse is over ctl (a move ctl received
    // tells it by its own position; the global cursor position is not known everywhere).
    int MouseOverState(QWidget* ctl, bool mouseOverCtl);

    QLabel* Picture1 = nullptr;
    QImage picLoading;
    QTimer* TimerLostFocus = nullptr;

signals:
    // The window is being unloaded.
    void unloading();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    explicit frmThumbView(QWidget* parent = nullptr);
    void TimerLostFocus_Timer();

    QString m_tag;
    bool m_captured = false;
    bool m_loading = false;
    bool m_wasActive = false;
    bool m_unloaded = false;
    QWidget* m_activeAtShow = nullptr;
    // The window the desktop held active when the preview opened, where it says (X11).
    std::optional<quintptr> m_desktopActiveAtShow;
};
