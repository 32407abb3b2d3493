#pragma once
// Find in list: a small window beside the result grid that makes the next article whose title
// (optionally subtitle and note) holds a text the grid's current row. It stays open while the
// user works in the grid and remembers its position, text and options ("textsearch").
#include "model/textsearch.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class ResultGrid;

class frmTextSearch : public QWidget {
    Q_OBJECT
public:
    frmTextSearch(ResultGrid* grid, QWidget* owner);

    // Shows the window above owner for the grid when the grid has rows; a window already
    // open is shown again. Returns it (nullptr when nothing was shown).
    static frmTextSearch* s_OpenTextSearchWindow(ResultGrid* grid, QWidget* owner);
    // The open window, else nullptr.
    static frmTextSearch* instance();

    // One search step.
    void cmdSearch_Click();
    TextSearchOptions options() const;

    QLabel* lblSearch = nullptr;
    QLineEdit* txtSearchText = nullptr;
    QGroupBox* fraConditions = nullptr;
    QCheckBox* chkUpperLowerCase = nullptr;
    QCheckBox* chkFullWords = nullptr;
    QCheckBox* chkIncludeSubtitle = nullptr;
    QPushButton* cmdSearch = nullptr;
    QPushButton* cmdClose = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void loadSettings();
    void saveSettings() const;

    QPointer<ResultGrid> m_grid;
    bool m_saved = false;
};
