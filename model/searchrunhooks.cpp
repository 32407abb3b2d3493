/*
 * A function-local static holds the single installed hook set; installing replaces it with a copy.
 */
#include "model/searchrunhooks.h"

namespace {

SearchRunHooks& installed()
{
    static SearchRunHooks hooks;
    return hooks;
}

} // namespace

void setSearchRunHooks(const SearchRunHooks& hooks)
{
    installed() = hooks;
}

const SearchRunHooks& searchRunHooks()
{
    return installed();
}
