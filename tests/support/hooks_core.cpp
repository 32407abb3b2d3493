// Linked into the test programs of the core layer: errors reach the program's handler.
#include "core/globals.h"
#include "core/runtimeerror.h"

namespace {
const bool installed = (s_InstallProgramNames(), installRuntimeErrorHandler(), true);
}
