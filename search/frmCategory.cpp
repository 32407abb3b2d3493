#include "search/frmCategory.h"

#include "common/files.h"
#include "common/window.h"
#include "core/DataFile.h"
#include "core/globals.h"
#include "core/ownedDialog.h"
#include "model/categorytree.h"
#include "search/SearchPanel.h"
#include "search/frmCatUpdate.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace {
QPointer<frmCategory> g_category;
}

frmCategory::frmCategory(QWidget* owner) : QWidget(owner, Qt::Dialog)
{
    setObjectName(QStringLiteral("frmCategory"));
    setWindowTitle(QStringLiteral("Kategorien"));

    lblHinweis = new QLabel(QStringLiteral("Bitte die gewünschte Kategorie auswählen:"), this);
    lblHinweis->setObjectName(QStringLiteral("lblHinweis"));
    Tree = new QTreeWidget(this);
    Tree->setObjectName(QStringLiteral("Tree"));
    // The hint above names the tree for screen readers.
    lblHinweis->setBuddy(Tree);
    Tree->setHeaderHidden(true);
    Tree->setColumnCount(1);
    Tree->setUniformRowHeights(true);
    txtBitteWarten = new QLineEdit(QStringLiteral("Bitte einen Augenblick bitte ..."), this);
    txtBitteWarten->setObjectName(QStringLiteral("txtBitteWarten"));
    txtBitteWarten->setReadOnly(true);
    txtBitteWarten->setAlignment(Qt::AlignCenter);
    txtBitteWarten->hide();
    cmdOK = new QPushButton(QStringLiteral("&OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdAbbrechen = new QPushButton(QStringLiteral("&Abbechen"), this);
    cmdAbbrechen->setObjectName(QStringLiteral("cmdAbbrechen"));
    cmdCatUpdate = new QPushButton(QStringLiteral("&Aktualisieren"), this);
    cmdCatUpdate->setObjectName(QStringLiteral("cmdCatUpdate"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdCatUpdate);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdAbbrechen);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHinweis);
    layout->addWidget(Tree, 1);
    layout->addWidget(txtBitteWarten);
    layout->addLayout(buttons);
    resize(380, 480);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdAbbrechen, &QPushButton::clicked, this, [this] { cmdAbbrechen_Click(); });
    connect(cmdCatUpdate, &QPushButton::clicked, this, [this] { cmdCatUpdate_Click(); });
    connect(Tree, &QTreeWidget::itemDoubleClicked, this, [this] { cmdOK_Click(); });
    // Emptied from outside (at shut-down), the tree is gone for the lookups too.
    connect(Tree->model(), &QAbstractItemModel::modelReset, this, [this] {
        if (!m_populating) {
            m_items.clear();
            s_ClearCategoryTree();
        }
    });

    g_category = this;
    setCategoryTreeView([this](qint32 selectID) { showTree(selectID); });
    s_InstallCategoryLookups(true);
    // A tree built before the window was loaded shows at once.
    if (f_CategoryTreeHasNodes())
        showTree(0);
}

frmCategory::~frmCategory()
{
    // The tree's model empties itself as it goes, after this object's members are gone.
    disconnect(Tree->model(), nullptr, this, nullptr);
    if (g_category == this || !g_category) {
        setCategoryTreeView({});
        s_InstallCategoryLookups(false);
    }
}

void frmCategory::s_PickCategory(SearchPanel* panel)
{
    frmCategory* cat = categoryWindow();
    if (!cat)
        cat = loadCategoryWindow(panel ? panel->window() : nullptr);
    cat->pick(panel);
}

void frmCategory::pick(SearchPanel* panel)
{
    m_panel = panel;
    const qint32 categoryID = panel ? panel->ComboKategorie->currentData().toInt() : 0;
    // The main window (owner) takes no input while the picker shows. Disabled, not blocked
    // by a modal picker: a blocked window ignores its close box, and closing the main window
    // must always end the program. A window stays usable though its owner is disabled.
    if (QWidget* owner = parentWidget())
        s_DisableOwner(owner);
    setEnabled(true);
    show();
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        raise();
    activateWindow();
    s_SafeSetFocus(this);
    QCoreApplication::processEvents();

    if (f_FileExists(g_CatFile)) {
        if (!f_CategoryTreeHasNodes()) {
            showWaitText(QStringLiteral("Kategoriebaum wird aufgebaut, bitte kurz warten ..."));
            for (QPushButton* b : {cmdOK, cmdAbbrechen, cmdCatUpdate})
                b->setEnabled(false);
            s_ReadCategoryTree(categoryID);
            txtBitteWarten->hide();
            for (QPushButton* b : {cmdOK, cmdAbbrechen, cmdCatUpdate})
                b->setEnabled(true);
        } else {
            selectNode(categoryID);
        }
    }
    // Without a file, or with one that could not be read (the user was told), there is no
    // tree; the update writes a new file.
    if (!f_FileExists(g_CatFile) || g_CatData.unreadable())
        showWaitText(QStringLiteral("Bitte auf den Button 'Aktualisieren' klicken!"));
    s_SafeSetFocus(Tree);
}

void frmCategory::showWaitText(const QString& text)
{
    txtBitteWarten->setText(text);
    txtBitteWarten->show();
    txtBitteWarten->repaint();
}

SearchPanel* frmCategory::searchPanel() const
{
    return m_panel;
}

qint32 frmCategory::selectedCategoryID() const
{
    const QTreeWidgetItem* item = Tree->currentItem();
    return item ? f_GetNodeIDbyKey(item->data(0, kTreeKeyRole).toString()) : 0;
}

void frmCategory::cmdOK_Click()
{
    if (f_CategoryTreeHasNodes() && m_panel)
        m_panel->s_ShowSelectedCatInCombo(selectedCategoryID());
    cmdAbbrechen_Click();
}

void frmCategory::cmdAbbrechen_Click()
{
    hide();
    if (QWidget* main = parentWidget()) {
        s_EnableOwner(main);
        // The keyboard goes back by the program's one rule: not to the main window where the
        // user turned to another window of the program meanwhile (a reminder).
        s_SafeSetFocus(main);
    }
}

void frmCategory::cmdCatUpdate_Click()
{
    frmCatUpdate::s_OpenCatUpdate(this);
}

void frmCategory::closeEvent(QCloseEvent* event)
{
    // Until the program ends, closing only hides the window: the tree must stay loaded.
    if (!g_Closing) {
        event->ignore();
        cmdAbbrechen_Click();
        return;
    }
    event->accept();
}

void frmCategory::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        s_RequestHelpPage();
        event->accept();
        return;
    }
    // Enter presses "&OK" (or the focused button), Esc "&Abbechen".
    if (f_HandleDialogKey(this, event, cmdAbbrechen)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmCategory::showEvent(QShowEvent* event)
{
    if (!m_centred) {
        m_centred = true;
        s_CenterFormOnMain(this);
    }
    QWidget::showEvent(event);
}

void frmCategory::showTree(qint32 selectID)
{
    m_populating = true;
    s_SetRedraw(Tree, false);
    Tree->clear();
    m_items.clear();

    const CategoryIndex& index = categoryTree();
    if (const CategoryIndex::Node* rootNode = index.node(CategoryIndex::kRootID)) {
        m_items.reserve(index.count());
        const auto makeItem = [this](const CategoryIndex::Node& n) {
            auto* item = new QTreeWidgetItem(QStringList{n.name});
            item->setData(0, kTreeKeyRole, f_CategoryNodeKey(n.id));
            m_items.insert(n.id, item);
            return item;
        };
        // Built away from the view and handed over whole: the view learns of one new row.
        QTreeWidgetItem* root = makeItem(*rootNode);
        QList<std::pair<QTreeWidgetItem*, const CategoryIndex::Node*>> pending{{root, rootNode}};
        while (!pending.isEmpty()) {
            const auto [item, node] = pending.takeLast();
            QList<QTreeWidgetItem*> children;
            children.reserve(node->children.size());
            for (qint32 childID : node->children) {
                const CategoryIndex::Node* child = index.node(childID);
                QTreeWidgetItem* childItem = makeItem(*child);
                children.append(childItem);
                if (!child->children.isEmpty())
                    pending.append({childItem, child});
            }
            item->addChildren(children);
        }
        Tree->addTopLevelItem(root);
    }

    s_SetRedraw(Tree, true);
    m_populating = false;
    selectNode(selectID);
}

void frmCategory::selectNode(qint32 categoryID)
{
    QTreeWidgetItem* item = m_items.value(categoryID);
    if (!item)
        item = m_items.value(CategoryIndex::kRootID);
    if (!item)
        return;
    Tree->scrollToItem(item);
    item->setExpanded(true);
    Tree->setCurrentItem(item);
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
