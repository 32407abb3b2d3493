#pragma once
// A saved search mask: one record of g_Searchmask (file "search.dat") holding the search form
// as the user left it. Lists are stored as positions, the category as its id, texts trimmed.
#include "model/searchcheck.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

// The field names of a mask record, in the order they are written.
const QStringList& searchMaskFieldNames();

// The form values a mask gives back, in the order they are put into the form.
struct SearchMaskRecord {
    QString searchtext;
    qint32 categoryid = 0;
    qint32 bids = 0;
    qint32 buytype = 0;
    qint32 condition = 0;
    qint32 country = 0;
    qint32 distance = 0;
    qint32 minutestoend = 0;
    qint32 paypal = 0;
    QString plz;
    QString pricemin;
    QString pricemax;
    qint32 inclshipping = 0;
    qint32 searchindesc = 0;
    qint32 businesstype = 0;
    qint32 shipfree = 0;
    qint32 typingerror = 0;
    qint32 promosearch = 0;
    qint32 nightsearch = 0;
};

// Files the form as a new record of g_Searchmask under key (a free key when key is empty)
// and answers the key. The file is not written here. A key the store already holds is
// reported under "s_AddNewMaskToDAT" and nothing is filed.
QString f_StoreSearchMask(const SearchFormValues& form, const QString& key);
// The record's values; a missing record or field reads as the empty text, a list position
// or check value that is no whole number as 0.
SearchMaskRecord f_ReadSearchMask(const QString& key);
