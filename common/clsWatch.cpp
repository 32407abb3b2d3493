/*
 * Builds the watch list store keyed by the field "article_no".
 */
#include "common/clsWatch.h"

clsWatch::clsWatch()
    : clsRecordStore(QStringLiteral("article_no"), QStringLiteral("clsWatch.ReadText"))
{
}
