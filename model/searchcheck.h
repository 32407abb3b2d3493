#pragma once
// The form check before every search (and before the form is stored from the toolbar): the
// values of the search mask are copied into the current-search state (model/searchstate.h)
// step by step and checked. It works on a plain copy of the form, so the search panel and
// the tests hand it the same thing.
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// A drop-down list of the mask: the selected position (-1 none) and the item data of the
// selected entry.
struct ListChoice {
    qint32 position = -1;
    qint32 itemData = 0;
    bool selected() const { return position >= 0; }
};

// Check values as the boxes hold them: 0 unticked, 1 ticked, 2 grey.
struct SearchFormValues {
    QString ComboSearchText;
    QString txtPriceMin;
    QString txtPriceMax;
    QString txtPLZ;
    ListChoice ComboKategorie;
    ListChoice ComboGebote;
    ListChoice ComboBuyType;
    ListChoice ComboCondition;
    ListChoice ComboLocation;
    ListChoice ComboDistance;
    ListChoice ComboEndet;
    ListChoice ComboBusinessType;
    qint32 chkPayPal = 0;
    qint32 chkIncludeShipping = 0;
    qint32 chkSearchInDesc = 0;
    qint32 chkShipFree = 0;
    qint32 chkTippFehler = 0;
    qint32 chkRabattsuche = 0;
    qint32 chkNachtsuche = 0;
};

// The item data of the home-site entry of the location list: no location filter.
constexpr qint32 kLocationHomeSite = 9999;

// Copies the form into the current-search state and checks it. False after a warning or a
// declined question; the state then holds what was copied up to the failing step.
bool f_SearchWindowThinking(const SearchFormValues& form);
// The one trimming rule for the texts of the form that go into a request (search text,
// postal code), used by the check and the query builder alike: white space of every kind
// at both ends goes, so a text of tabs counts as empty everywhere.
QString f_TrimSearchInput(const QString& text);
// The characters of text that a request cannot carry (no Windows-1252 character, the code
// page's five unassigned bytes included), each once, in the order they first appear.
QStringList f_UnsendableCharacters(const QString& text);
// Shows the send check's warning naming those characters; true when text held any.
bool f_WarnUnsendable(const QString& text);
// Some blank-separated piece of the text is longer than 98 characters.
bool f_HasOverlongSearchTerm(const QString& text);
// A price field as the user types it in the user's number format ("12,99", "1.299,00");
// nothing for text that is not such a number, so "12.99" is refused rather than read as
// 1299.
std::optional<double> f_ParsePrice(const QString& text);
