#pragma once
// The category window. It is loaded at start-up and kept hidden, so that its tree is always
// there; it refuses to be unloaded until the program is closing.
#include <QWidget>

class QCloseEvent;
class QTreeWidget;

class frmCategory : public QWidget {
    Q_OBJECT
public:
    explicit frmCategory(QWidget* owner = nullptr);
    ~frmCategory() override;

    // Category nodes are keyed "f" + id; the root "Alle" is "f0".
    QTreeWidget* Tree = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The loaded category window, or nullptr.
frmCategory* categoryWindow();
// The category window, loaded (owned by owner, the main window) when it is not loaded yet.
frmCategory* loadCategoryWindow(QWidget* owner);
