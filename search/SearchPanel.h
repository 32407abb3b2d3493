#pragma once
// The search mask above the result grid: search text with its history, category, price
// range, the filter lists, the check boxes and the three exclusive special modes (typing
// error, discount, night) with their indicator. The main window embeds the panel in its
// picSteuerung area and connects its signals; the panel itself starts no search.
#include "model/searchcheck.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

class SearchPanel : public QWidget {
    Q_OBJECT
public:
    explicit SearchPanel(QWidget* parent = nullptr);
    ~SearchPanel() override;

    // The controls, named as their objectName.
    QComboBox* ComboSearchText = nullptr;
    QToolButton* picClear = nullptr;
    QToolButton* imgSearch = nullptr;
    QComboBox* ComboKategorie = nullptr;
    QLabel* lblKategorie = nullptr;
    QToolButton* picCat = nullptr;
    QLineEdit* txtPriceMin = nullptr;
    QLineEdit* txtPriceMax = nullptr;
    QLabel* lblPreis = nullptr;
    QLabel* lblPreisBis = nullptr;
    QComboBox* ComboGebote = nullptr;
    QLabel* lblGebote = nullptr;
    QComboBox* ComboBuyType = nullptr;
    QLabel* lblBuyType = nullptr;
    QComboBox* ComboCondition = nullptr;
    QLabel* lblCondition = nullptr;
    QComboBox* ComboBusinessType = nullptr;
    QLabel* lblBusinessType = nullptr;
    QComboBox* ComboLocation = nullptr;
    QLabel* lblLocation = nullptr;
    QComboBox* ComboDistance = nullptr;
    QLabel* lblDistance = nullptr;
    QLineEdit* txtPLZ = nullptr;
    QLabel* lblPLZ = nullptr;
    QComboBox* ComboEndet = nullptr;
    QLabel* lblEndet = nullptr;
    QCheckBox* chkPayPal = nullptr;
    QLabel* lblChkPayPal = nullptr;
    QCheckBox* chkShipFree = nullptr;
    QLabel* lblShipFree = nullptr;
    QCheckBox* chkIncludeShipping = nullptr;
    QLabel* lblchkIncludeShipping = nullptr;
    QCheckBox* chkSearchInDesc = nullptr;
    QLabel* lblChkSearchInDesc = nullptr;
    QCheckBox* chkTippFehler = nullptr;
    QLabel* lblChkTippFehler = nullptr;
    QCheckBox* chkRabattsuche = nullptr;
    QLabel* lblChkRabattsuche = nullptr;
    QCheckBox* chkNachtsuche = nullptr;
    QLabel* lblNachtsuche = nullptr;
    // The mode indicator and the two pictures it takes: mode on, no mode.
    QLabel* imgBirne = nullptr;
    QLabel* imgBirneAn = nullptr;
    QLabel* ImgBirneAus = nullptr;

    // Set while the mode switch runs; keeps it from re-entering through the click events
    // its own changes raise.
    bool bolBirneClicking = false;

    // The six fixed lists and the location list, each on its first entry.
    void s_FillCombos();
    // Where width is narrower than the form's least width (a small screen, a large scale
    // factor), the choice lists give way: they may shrink to a few characters, so that the
    // buttons and every other control of the form stay whole. A long entry then shows cut
    // short, and only in a form narrower than it would like to be.
    void giveWayTo(int width);
    // The category list from "cat.dat": "Alle" and the main categories; selects selectID.
    void s_FillCatCombo(qint32 selectID);
    // Selects the category entry with that id, adding one for a category not listed.
    void s_ShowSelectedCatInCombo(qint32 categoryID);
    void s_ResetSearchMask();
    void s_SetSpecialSearchMode(const QString& mode);
    void s_ToggleCheckBox(QCheckBox* chk);
    // The text of the search field joins the history (called when a search starts).
    void AddSearchTextToHistory();

    // The form as the check and the mask store take it.
    SearchFormValues formValues() const;
    // Files the form as a mask record under key (a free one when empty); answers the key.
    QString s_AddNewMaskToDAT(const QString& key);
    // Puts the record's values into the form; a missing record resets it.
    void s_LoadSearchMaskFromDAT(const QString& key);

    // The history list, first entry first; entries from the settings are appended in order.
    QStringList searchHistory() const;
    void addSearchHistory(const QString& text);
    // Empties the history list; the text in the field stays.
    void clearSearchHistory();

signals:
    // Enter in the search text or the search button.
    void searchRequested();
    // The category button, or opening a category list that has nothing to choose.
    void categoryPickerRequested();
    // The result grid's "discount" column is to be shown or hidden.
    void discountColumnVisibleChanged(bool visible);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void setModeIndicator(bool on);
    void chkShipFree_Click();
    void ComboLocation_Validate();
    // Removes history entry p (from 0) and chooses the one above it, or the new first one.
    void removeHistoryEntry(int p);
    void insertHistoryEntry(int position, const QString& text);
    void setListPosition(QComboBox* combo, qint32 position, const QString& field);
    void setCheckValue(QCheckBox* chk, qint32 value, const QString& field);
};

// Fills a combo as the location list: the home site, Germany, Austria, Switzerland,
// worldwide, a separator line, then every country of the table by name.
void s_FillCountryCombo(QComboBox* combo);

// Border false: the combo shows only its inside, Deflate pixels in from every edge, so that
// its frame is cut off (the cut follows the combo's size). Border true: the whole combo again.
void ComboBorderless(QComboBox* Combo, bool Border, qint32 Deflate);
