#pragma once
// The category update: asks eBay (GetCategories, German site) for its category version and,
// when it is newer than the one of "cat.dat", fetches the main categories and then every main
// category's subtree, rewrites "cat.dat" and rebuilds the category tree and the search form's
// category combo from it. The file is replaced only after a complete, consistent run.
#include <QString>
#include <QtGlobal>
#include <functional>

// What the update shows and refreshes outside the model.
struct CatUpdateUi {
    // The progress text of the update window.
    std::function<void(const QString& text)> showState;
    // Refills the search form's category combo from the new file, selecting selectID.
    std::function<void(qint32 selectID)> fillCombo;
};

// The fixed values of the requests.
inline constexpr qint16 kCategorySiteID = 77;
inline constexpr qint32 kCategoryCompatibilityLevel = 1193;

// One update. True only when the file was written and the tree and the combo were rebuilt
// (with comboSelectID and treeSelectID selected again). The last state text tells how it
// ended; faults of the answers are in the event log. g_UserCancel stops it: it is cleared at
// the start and looked at while the subtrees are read.
bool s_UpdateCategorysAPI(qint32 comboSelectID, qint32 treeSelectID, const CatUpdateUi& ui);

// How many nodes of a subtree answer are read between two looks at the window's events:
// a hundredth of the count, rounded half to even, at least 1.
qint32 f_CatUpdatePumpStep(qint32 subtreeCount);
