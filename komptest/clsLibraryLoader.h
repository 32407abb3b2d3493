#pragma once
// Loads components the way kobrinta gets them: shared libraries through the dynamic linker,
// plugins from Qt's plugin folders.
#include "komptest/ComponentLoader.h"

namespace komptest {

class clsLibraryLoader final : public ComponentLoader {
public:
    // The error number of a component that cannot be loaded ("error in loading DLL").
    static constexpr int kLoadErrorNumber = 48;

    LoadResult load(const ComponentEntry& component) override;
};

} // namespace komptest
