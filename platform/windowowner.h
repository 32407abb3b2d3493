#pragma once
// A window that takes no input while a window it owns is open (an owned dialog, a box).
class QWidget;

// The owner's window takes no input while a window it owns is open, and shows so (greyed). Qt
// takes the focus from a control it disables and gives it back to none, so the control that had
// it is remembered here, and enabling the window gives it the focus back: the keys the user
// types after the owned window closes go where they went before it opened.
void s_DisableOwner(QWidget* owner);
void s_EnableOwner(QWidget* owner);
