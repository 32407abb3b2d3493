// Shows the category picker over a search form with a small category file, a subcategory
// chosen, and saves a picture of it into the folder given as the first argument. Run it under
// an X server (tools/screenshots.sh uses Xvfb).
#include "shotsupport.h"
#include "core/globals.h"
#include "model/catfile.h"
#include "search/SearchPanel.h"
#include "search/frmCategory.h"
#include "platform/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdio>

namespace {

using shots::AnswerOK;
using shots::save;
using shots::settle;

// Six main categories (parent 0) and nine subcategories. 131090 and 33707 hang under 9801, which
// hangs under 11116, so the tree has three levels.
void writeCategories()
{
    const QList<CatEntry> mains = {{11116, 0, QStringLiteral("Auto & Motorrad: Teile")},
                                   {353, 0, QStringLiteral("Antiquitäten & Kunst")},
                                   {267, 0, QStringLiteral("Bücher & Zeitschriften")},
                                   {11450, 0, QStringLiteral("Kleidung & Accessoires")},
                                   {58058, 0, QStringLiteral("Computer, Tablets & Netzwerk")},
                                   {1, 0, QStringLiteral("Sammeln & Seltenes")}};
    const QList<CatEntry> others = {{9801, 11116, QStringLiteral("Auto-Ersatz- & Reparaturteile")},
                                    {131090, 9801, QStringLiteral("Bremsen & Bremsteile")},
                                    {33707, 9801, QStringLiteral("Motor & Motorenteile")},
                                    {9802, 11116, QStringLiteral("Werkzeug")},
                                    {20081, 353, QStringLiteral("Antiquitäten")},
                                    {550, 353, QStringLiteral("Kunst")},
                                    {1000, 267, QStringLiteral("Romane")},
                                    {1001, 267, QStringLiteral("Sachbücher")},
                                    {175672, 58058, QStringLiteral("Laptops & Netbooks")}};
    f_WriteCatFile(123456, QDate(2026, 12, 12), mains, others);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The output folder is the first argument or the current directory. mkpath creates any missing
    // parents.
    shots::outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(shots::outDir);
    QTemporaryDir data;
    g_DataPath = data.path() + QLatin1Char('/');
    // The category file lives in the temporary folder and is written before any window reads it.
    g_CatFile = g_DataPath + QStringLiteral("cat.dat");
    AnswerOK boxes;
    setMessageService(&boxes);
    writeCategories();

    // The panel and the layout are children of main, so deleting main at the end removes them too.
    auto* main = new QWidget;
    main->setObjectName(QStringLiteral("frmMain"));
    main->setWindowTitle(QStringLiteral("Kobrinta"));
    auto* panel = new SearchPanel(main);
    auto* layout = new QVBoxLayout(main);
    layout->addWidget(panel);
    panel->s_FillCombos();
    // 11116 is the main category above the subcategory picked below.
    panel->s_FillCatCombo(11116);
    main->setGeometry(60, 60, 900, 300);
    main->show();
    loadCategoryWindow(main);
    // The form is given time to draw before the picker opens over it.
    settle(200);

    frmCategory::s_PickCategory(panel);
    frmCategory* cat = categoryWindow();
    cat->move(200, 120);
    cat->Tree->setCurrentItem(cat->nodeOf(131090));
    // 131090 sits two levels down, so scrolling makes sure its node is in view in the picture.
    cat->Tree->scrollToItem(cat->nodeOf(131090));
    save(cat->frameGeometry(), QStringLiteral("frmCategory.png"));

    // The second picture shows the form after the picker's OK.
    cat->cmdOK->click();
    save(main->frameGeometry(), QStringLiteral("frmCategory-chosen.png"));

    g_Closing = true;
    delete main;
    return 0;
}
