#pragma once
// The saved search masks: the record store whose key field is "key" (file "search.dat").
#include "common/clsRecordStore.h"

class clsSearchmask : protected clsRecordStore {
public:
    clsSearchmask();

    // A key no mask has yet: the current time stamp (day number plus the fraction of the day)
    // as a number in the user's format.
    QString f_GetFreeKey() const;
    using clsRecordStore::ModifyItem;
    using clsRecordStore::AddField;
    QString ColValueByKey(const QString& key, const QString& fieldName) const
    {
        return valueByKey(key, fieldName);
    }
    using clsRecordStore::AddItem;
    using clsRecordStore::ClearItemsFields;
    using clsRecordStore::ColValue;
    using clsRecordStore::ItemKey;
    bool KeyExists(const QString& key) const { return hasKey(key); }
    using clsRecordStore::WriteText;
    using clsRecordStore::DelItem;
    using clsRecordStore::ItemCount;
    using clsRecordStore::ReadText;
};
