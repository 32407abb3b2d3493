// A helper of the common layer reaching up into the program's state: must not compile.
#include "core/globals.h"

QString probeDataPath()
{
    return g_DataPath;
}
