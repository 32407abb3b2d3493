#pragma once
// The keys of a toolbar, as the desktop's own programs give them: Tab comes into the toolbar
// at one of its buttons and the next Tab leaves it; the arrows (and Home, End) move along its
// buttons; Space and Return press the button that has the focus; on a button with a menu,
// Return and Down (or Alt+Down) open the menu. Buttons that are disabled or hidden are passed over.
#include <QObject>

class QToolBar;
class QToolButton;

class ToolbarKeys : public QObject {
    Q_OBJECT
public:
    // Takes the toolbar's buttons as they are now into the focus chain; lives with the toolbar.
    explicit ToolbarKeys(QToolBar* bar);

    // The toolbar's buttons in their order along it.
    QList<QToolButton*> buttons() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The button step places from button along the toolbar, round past its ends; nullptr when
    // none can take the focus.
    QToolButton* stepFrom(QToolButton* button, int step) const;
    // Tab leaves the toolbar: the focus goes to the first control after (or before) it that
    // Tab reaches.
    void leave(bool forward) const;

    QToolBar* m_bar;
};
