#include "search/frmCategory.h"

#include "core/globals.h"

#include <QCloseEvent>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
QPointer<frmCategory> g_category;
}

frmCategory::frmCategory(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("frmCategory"));
    setWindowTitle(QStringLiteral("Kategorie"));
    Tree = new QTreeWidget(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    Tree->setHeaderHidden(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Tree);
    resize(350, 450);
    g_category = this;
}

frmCategory::~frmCategory() = default;

void frmCategory::closeEvent(QCloseEvent* event)
{
    // Until the program ends, closing only hides the window: the tree must stay loaded.
    if (!g_Closing) {
        event->ignore();
        hide();
        return;
    }
    event->accept();
}

frmCategory* categoryWindow()
{
    return g_category.data();
}

frmCategory* loadCategoryWindow(QWidget* owner)
{
    if (!g_category)
        new frmCategory(owner);
    return g_category.data();
}
