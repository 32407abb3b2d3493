#pragma once
// The watch list: the record store whose key field is "article_no" (file "watch.dat").
#include "common/clsRecordStore.h"

class clsWatch : protected clsRecordStore {
public:
    clsWatch();

    using clsRecordStore::AddField;
    using clsRecordStore::AddItem;
    using clsRecordStore::ClearItemsFields;
    using clsRecordStore::ColValue;
    bool IsArticleWatched(const QString& articleNo) const { return hasKey(articleNo); }
    QString ColValueByArticleNo(const QString& articleNo, const QString& fieldName) const
    {
        return valueByKey(articleNo, fieldName);
    }
    using clsRecordStore::WriteText;
    using clsRecordStore::DelItem;
    using clsRecordStore::ItemCount;
    using clsRecordStore::ModifyItem;
    using clsRecordStore::ReadText;
    // Removes the records without an article number (a line that lost it, or a record stored
    // without one); answers how many went. The watch list reader calls it after ReadText.
    qint32 DelItemsWithoutArticleNo() { return dropRecordsWithoutKeyField(); }
};
