#pragma once
// Loading one component to see whether it loads; the test run asks this and tests replace it.
#include "komptest/components.h"

#include <QString>

#include <optional>

namespace komptest {

struct LoadError {
    QString description;
    int number = 0;
};

struct LoadResult {
    std::optional<LoadError> error;
    QString filePath; // the file that was loaded, whose version is then read
};

class ComponentLoader {
public:
    virtual ~ComponentLoader() = default;
    virtual LoadResult load(const ComponentEntry& component) = 0;
};

} // namespace komptest
