#pragma once
// The eight program-wide objects, created on first use. Include the class header of the
// object you use.
#include "core/GlobalObject.h"

#include <QStringList>

class clsDLbuffer;
class clsErrorPool;
class clsSiteIDPool;
class clsCurrencyPool;
class clsCountryPool;
class clsHTMLKeyPool;
class clsWatch;
class clsSearchmask;

extern GlobalObject<clsDLbuffer> g_DLbuffer;
extern GlobalObject<clsErrorPool> g_ErrorPool;
extern GlobalObject<clsSiteIDPool> g_SiteIDPool;
extern GlobalObject<clsCurrencyPool> g_CurrencyPool;
extern GlobalObject<clsCountryPool> g_CountryPool;
extern GlobalObject<clsHTMLKeyPool> g_HTMLKeyPool;
extern GlobalObject<clsWatch> g_Watch;
extern GlobalObject<clsSearchmask> g_Searchmask;

// Releases the eight objects in the fixed shut-down order: transfer queue, event log, site
// table, HTML keys, currency table, country table, watch list, search masks.
void s_ReleaseGlobalObjects();
// The names released so far, in order (for tests and diagnostics).
QStringList releasedGlobalObjects();
// Gives tests a program whose objects have not been released yet.
void resetGlobalObjectsForTests();
