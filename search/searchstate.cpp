/*
 * Defines the two search option flags; both start out false.
 */
#include "search/searchstate.h"

bool g_SearchTippFehler = false;
bool g_SearchInDesc = false;
