#pragma once
// The transfer log "inet.log" in the data folder, switched on by "/inetlog".
#include <QString>
#include <functional>

// Appends "dd.mm.yy hh:nn:ss <text> busy=<n>" + CRLF to g_DataPath + "inet.log" while
// g_InetLog is on; touches no file otherwise.
void f_AddLogFile(const QString& text);
// Where f_AddLogFile gets the number of busy HTTP channels. The transfer engine installs
// its counter; until then (or with an empty function) the count is 0.
void setBusyChannelCounter(std::function<int()> counter);
