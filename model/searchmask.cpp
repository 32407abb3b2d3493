/*
 * Turns the search form into a saved mask record of g_Searchmask and reads such a record back by
 * key. Storing gathers one pending field per name of searchMaskFieldNames, paired by position with
 * the form values. It then files that set with AddItem under the key. Reading asks the store for
 * each field by key and name, and turns list positions and checks into numbers.
 */
#include "model/searchmask.h"

#include "common/clsSearchmask.h"
#include "common/numbers.h"
#include "common/text.h"
#include "core/globalobjects.h"
#include "core/runtimeerror.h"
#include "model/catfile.h"
#include "platform/clock.h"

const QStringList& searchMaskFieldNames()
{
    // Built once on the first call; the returned reference stays valid for the rest of the
    // program.
    static const QStringList names = {
        QStringLiteral("key"),          QStringLiteral("name"),         QStringLiteral("date"),
        QStringLiteral("searchtext"),   QStringLiteral("categoryid"),   QStringLiteral("bids"),
        QStringLiteral("buytype"),      QStringLiteral("condition"),    QStringLiteral("country"),
        QStringLiteral("distance"),     QStringLiteral("minutestoend"), QStringLiteral("paypal"),
        QStringLiteral("plz"),          QStringLiteral("pricemin"),     QStringLiteral("pricemax"),
        QStringLiteral("inclshipping"), QStringLiteral("searchindesc"), QStringLiteral("businesstype"),
        QStringLiteral("shipfree"),     QStringLiteral("typingerror"),  QStringLiteral("promosearch"),
        QStringLiteral("nightsearch")};
    return names;
}

QString f_StoreSearchMask(const SearchFormValues& form, const QString& key)
{
    clsSearchmask& store = *g_Searchmask;
    // Fields left pending by an earlier store would otherwise be filed with this record.
    store.ClearItemsFields();
    QString k = key;
    if (k.isEmpty())
        k = store.f_GetFreeKey();

    // An unselected category box is stored as 0.
    const qint32 categoryID = form.ComboKategorie.selected() ? form.ComboKategorie.itemData : 0;
    // Trimmed as the check and the query trim it: a text of white space alone is no search text.
    const QString searchText = f_TrimSearchInput(form.ComboSearchText);
    // A category-only search is named after its category: with an empty text and category 12
    // selected, the name is f_SearchCatNameByID(12).
    const QString name = searchText.isEmpty() ? f_SearchCatNameByID(categoryID) : searchText;
    const auto num = [](qint32 n) { return QString::number(n); };

    // The date is written as yyyyMMddHHmmss, so its text sorts in time order. The order and count
    // here must match searchMaskFieldNames, because the loop below pairs the two lists by index.
    const QStringList values = {
        k,
        name,
        Clock::now().toString(QStringLiteral("yyyyMMddHHmmss")),
        searchText,
        num(categoryID),
        num(form.ComboGebote.position),
        num(form.ComboBuyType.position),
        num(form.ComboCondition.position),
        num(form.ComboLocation.position),
        num(form.ComboDistance.position),
        num(form.ComboEndet.position),
        num(form.chkPayPal),
        f_TrimSearchInput(form.txtPLZ),
        f_TrimSearchInput(form.txtPriceMin),
        f_TrimSearchInput(form.txtPriceMax),
        num(form.chkIncludeShipping),
        num(form.chkSearchInDesc),
        num(form.ComboBusinessType.position),
        num(form.chkShipFree),
        num(form.chkTippFehler),
        num(form.chkRabattsuche),
        num(form.chkNachtsuche),
    };
    const QStringList& names = searchMaskFieldNames();
    for (qsizetype i = 0; i < names.size(); ++i)
        store.AddField(names[i], values[i]);

    // AddItem fails when k is already held; k is still returned to the caller in that case.
    if (!store.AddItem(k)) {
        // The record under construction must not slip into the next record that is filed.
        store.ClearItemsFields();
        s_HandleRuntimeError(QStringLiteral("s_AddNewMaskToDAT"), k, rterr::keyInUse());
    }
    return k;
}

SearchMaskRecord f_ReadSearchMask(const QString& key)
{
    const clsSearchmask& store = *g_Searchmask;
    // Key, name and date are stored but not read back into the record.
    const auto text = [&](const char* field) { return store.ColValueByKey(key, QString::fromLatin1(field)); };
    const auto number = [&](const char* field) { return f_ToLong(text(field)); };

    SearchMaskRecord r;
    r.searchtext = text("searchtext");
    r.categoryid = number("categoryid");
    r.bids = number("bids");
    r.buytype = number("buytype");
    r.condition = number("condition");
    r.country = number("country");
    r.distance = number("distance");
    r.minutestoend = number("minutestoend");
    r.paypal = number("paypal");
    r.plz = text("plz");
    r.pricemin = text("pricemin");
    r.pricemax = text("pricemax");
    r.inclshipping = number("inclshipping");
    r.searchindesc = number("searchindesc");
    r.businesstype = number("businesstype");
    r.shipfree = number("shipfree");
    r.typingerror = number("typingerror");
    r.promosearch = number("promosearch");
    r.nightsearch = number("nightsearch");
    return r;
}
