#pragma once
// The interpreter of the language module's HTML keys.
#include <QString>
#include <QtGlobal>

// Runs the recipe of key keyNo from g_HTMLKeyPool over input and returns what is left. A key
// without steps gives the input back; a failing step is reported and leaves the text as it was.
QString f_GetHTMLkeyResult(qint32 keyNo, const QString& input);
