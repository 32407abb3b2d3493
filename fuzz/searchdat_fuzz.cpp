// "search.dat" as the saved-search manager reads it. Input: the file's bytes, NUL, a mask name
// (UTF-8) the user may type.
//  - every mask the manager lists can be renamed and deleted through its key, all at once;
//  - a mask named with any characters is written into the file's code page and comes back
//    with its name as typed.
#include "fuzzsupport.h"
#include "modelfuzzsupport.h"

#include "common/clsSearchmask.h"
#include "common/cp1252.h"
#include "core/globalobjects.h"
#include "model/SearchMaskTable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initModel();
    const QList<QByteArray> p = fuzz::parts(fuzz::bytes(data, size), 2);
    const QString name = QString::fromUtf8(p[1]);
    g_Searchmask.resetForTests();
    clsSearchmask& store = *g_Searchmask;
    store.ReadText(cp1252::decode(p[0]));

    store.ClearItemsFields();
    const QString ownKey = store.f_GetFreeKey();
    store.AddField(QStringLiteral("key"), ownKey);
    store.AddField(QStringLiteral("name"), name);
    FUZZ_CHECK(store.AddItem(ownKey), ownKey);

    const QString text = store.WriteText();
    const QByteArray file = cp1252::encode(text);
    FUZZ_CHECK(cp1252::decode(file) == text, QStringLiteral("the text does not fit the file's code page"));
    store.ReadText(cp1252::decode(file));
    FUZZ_CHECK(store.ColValueByKey(ownKey, QStringLiteral("name")) == name, QStringLiteral("the name came back changed"));

    SearchMaskTable table;
    table.s_ListSearchItems();
    for (int row = 0; row < table.rowCount(); ++row) {
        const QString key = table.rowKey(row);
        FUZZ_CHECK(store.KeyExists(key), QStringLiteral("row %1 lists the unknown key %2").arg(row).arg(key));
        FUZZ_CHECK(table.setData(table.index(row, SearchMaskTable::ColName), QStringLiteral("Neu"), Qt::EditRole),
                   key);
        FUZZ_CHECK(store.ColValueByKey(key, QStringLiteral("name")) == QLatin1String("Neu"), key);
    }
    const int before = store.ItemCount();
    const int rows = table.rowCount();
    QList<int> all;
    for (int row = 0; row < rows; ++row)
        all.append(row);
    table.deleteRows(all);
    FUZZ_CHECK(store.ItemCount() == before - rows,
               QStringLiteral("%1 masks, %2 rows deleted, %3 left").arg(before).arg(rows).arg(store.ItemCount()));
    fuzz::takeRuntimeErrors();
    g_Searchmask.resetForTests();
    return 0;
}
