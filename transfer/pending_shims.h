#pragma once
// temporary: replaced by the real helper at merge (common/files.h).
#include <QString>

// One line of the transfer log "inet.log", only while g_InetLog is set.
void f_AddLogFile(const QString& text);
// Writes the text as cp1252 bytes, replacing an older file; false on any failure.
bool f_WriteFile(const QString& path, const QString& text);
