/*
 * Defines the eight program-wide objects, each wrapped in a GlobalObject under its own name.
 * s_ReleaseGlobalObjects releases them in a fixed order and records each name in g_released, which
 * tests read through releasedGlobalObjects. resetGlobalObjectsForTests clears that list and calls
 * each object's resetForTests.
 */
#include "core/globalobjects.h"

#include "common/clsSearchmask.h"
#include "common/clsWatch.h"
#include "core/clsCountryPool.h"
#include "core/clsCurrencyPool.h"
#include "core/clsErrorPool.h"
#include "core/clsHTMLKeyPool.h"
#include "core/clsSiteIDPool.h"

GlobalObject<clsDLbuffer> g_DLbuffer("g_DLbuffer");
GlobalObject<clsErrorPool> g_ErrorPool("g_ErrorPool");
GlobalObject<clsSiteIDPool> g_SiteIDPool("g_SiteIDPool");
GlobalObject<clsCurrencyPool> g_CurrencyPool("g_CurrencyPool");
GlobalObject<clsCountryPool> g_CountryPool("g_CountryPool");
GlobalObject<clsHTMLKeyPool> g_HTMLKeyPool("g_HTMLKeyPool");
GlobalObject<clsWatch> g_Watch("g_Watch");
GlobalObject<clsSearchmask> g_Searchmask("g_Searchmask");

namespace {
QStringList g_released;

template <class T>
void releaseOne(GlobalObject<T>& obj)
{
    obj.release();
    // The name is appended only after release returns, so the list shows how far the shut-down
    // got.
    g_released << QString::fromLatin1(obj.name());
}
} // namespace

void s_ReleaseGlobalObjects()
{
    releaseOne(g_DLbuffer);
    releaseOne(g_ErrorPool);
    releaseOne(g_SiteIDPool);
    releaseOne(g_HTMLKeyPool);
    releaseOne(g_CurrencyPool);
    releaseOne(g_CountryPool);
    releaseOne(g_Watch);
    releaseOne(g_Searchmask);
}

QStringList releasedGlobalObjects()
{
    return g_released;
}

void resetGlobalObjectsForTests()
{
    g_released.clear();
    g_DLbuffer.resetForTests();
    g_ErrorPool.resetForTests();
    g_SiteIDPool.resetForTests();
    g_HTMLKeyPool.resetForTests();
    g_CurrencyPool.resetForTests();
    g_CountryPool.resetForTests();
    g_Watch.resetForTests();
    g_Searchmask.resetForTests();
}
