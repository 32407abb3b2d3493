#pragma once
// Fetching the language module from the maker's server, and the start-up dialog that insists
// on it while no valid module is in place.
#include <QString>
#include <QtGlobal>
#include <functional>

// Where the module comes from before one is loaded (or when HTML key 2 gives nothing).
QString f_SMFallbackURL();

// Fetches the module once per run: -1 already checked, 0 not newer, 1 newer one installed and
// read, 2 the download or its check failed (the module in use stays).
qint32 f_UpdateLanguageModul();
// Asks the user to download the module until one is in place, or ends the program.
void s_SMfileAlarm();

// The page fetch used by f_UpdateLanguageModul: (address, error text out) -> page text. The
// transfer engine's blocking fetch by default (and again after an empty function); tests
// install their own.
using SMPageFetcher = std::function<QString(const QString& url, QString& errorText)>;
void setSMPageFetcher(SMPageFetcher fetcher);
