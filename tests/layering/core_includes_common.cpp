// The core layer using a helper below it: compiles.
#include "common/text.h"

QString probeTrim(const QString& s)
{
    return s.trimmed();
}
