// Linked into the component tester's test programs: kobrinta's platform layer, which they use
// to write what the tester reads, knows the program's names as the running program gives them.
#include "core/globals.h"

namespace {
const bool installed = (s_InstallProgramNames(), true);
}
