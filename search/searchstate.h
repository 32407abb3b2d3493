#pragma once
// The options of the search that is running now. The search form copies them in before each
// search; the answer checks read them to tell a search that eBay finds too complex from a
// passing fault.
extern bool g_SearchTippFehler;  // typo variants of the search text are searched too
extern bool g_SearchInDesc;      // titles, descriptions and subtitles are searched
