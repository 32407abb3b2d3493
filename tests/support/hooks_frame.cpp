// Linked into the test programs of the frame and the layers above it: errors reach the
// program's handler, and its Cancel ends the program the frame's way; what the data files
// tell is shown in boxes, as the program shows it.
#include "core/globals.h"
#include "core/runtimeerror.h"
#include "frame/datafilenotes.h"
#include "frame/startup.h"

namespace {
const bool installed =
    (s_InstallProgramNames(), installRuntimeErrorHandler(), setProgramEndHook(s_EndProgram), installDataFileNotesTeller(), true);
}
